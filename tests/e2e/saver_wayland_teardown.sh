#!/usr/bin/env bash
# How the Linux saver's processes end on a compositor with two outputs: a sway
# nested in a headless sway (its wayland backend) has WL-1 and WL-2, each a
# window of the outer sway, so that closing WL-2's window unplugs that output.
# Every case starts the saver, sees one copy per output, each named vennark
# (pgrep -x vennark counts the parent and every copy), and then:
#   escape    Escape on WL-1: every process gone within 200 ms of the first, exit 0
#   sigterm   SIGTERM to the parent: all gone, the parent by that signal (143)
#   unplug    WL-2 unplugged: its copy goes, WL-1's keeps its process id, the
#             saver says nothing and carries on; SIGTERM then gives 143
#   parent    the parent SIGKILLed: every copy gone within 1 s
#   copy      one copy SIGKILLed: the others are ended, exit 1, one line naming the signal
#   churn     an output plugged and unplugged every 200 ms for 10 s: never more
#             than 8 copies, WL-1's keeps its process id, nothing said
# Nothing the program prints may be a sanitizer's report: with
# VENNARK_LINUX_BIN naming an AddressSanitizer build (scripts/test-extra does)
# this is the sanitizers' run of the Wayland saver; there the leak check that
# every process runs at its end takes its time, and Escape may take 1000 ms.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
work=$(mktemp -d)
pid="" inner_pid="" outer=""
stop_inner() {
  [ -n "$inner_pid" ] && end_process "$inner_pid"
  inner_pid=""
}
cleanup() {
  [ -n "$pid" ] && end_process "$pid"
  pkill -KILL -x -P "$$" vennark 2>/dev/null
  stop_inner
  stop_sway
  rm -rf "$work"
}
trap cleanup EXIT

require sway swaymsg wtype setpriv pgrep
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"
escape_limit=200
nm -D "$bin/vennark" 2>/dev/null | grep -q __asan_init && escape_limit=1000

start_sway "$work" 1280x480 || fail_now "$sway_problem"
outer=$SWAYSOCK
outer_runtime=$XDG_RUNTIME_DIR
outer_display=$outer_runtime/$WAYLAND_DISPLAY
chmod 755 "$outer_runtime"

# start_inner: a new nested sway with two outputs; its sockets exported.
start_inner() {
  local inner=$work/inner run=()
  rm -rf "$inner"
  mkdir -p "$inner/runtime"
  chmod 755 "$inner"
  chmod 700 "$inner/runtime"
  printf 'xwayland disable\ndefault_border none\n' >"$inner/sway.conf"
  chmod 644 "$inner/sway.conf"
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$inner/runtime"
    run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
  env -i PATH=/usr/bin:/bin HOME="$inner" XDG_RUNTIME_DIR="$inner/runtime" \
    WAYLAND_DISPLAY="$outer_display" WLR_BACKENDS=wayland WLR_WL_OUTPUTS=2 \
    WLR_RENDERER=pixman "${run[@]}" sway -c "$inner/sway.conf" >"$inner/sway.log" 2>&1 &
  inner_pid=$!
  export XDG_RUNTIME_DIR=$inner/runtime
  socket="" ipc=""
  inner_answers() { sway_sockets && swaymsg -s "$ipc" -t get_outputs >/dev/null 2>&1; }
  wait_while_running "$inner_pid" 10 "the nested sway to answer" inner_answers
  case $? in
    1) fail_now "the nested sway did not answer within 10 s: $(tail -n 3 "$inner/sway.log")" ;;
    2) fail_now "the nested sway ended: $(tail -n 3 "$inner/sway.log")" ;;
  esac
  export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc
  # A keyboard on the nested seat for as long as it runs.
  wtype -s 3600000 >/dev/null 2>&1 &
  keeper=$!
  sleep 0.3
}

# copies: the saver's copies (children named vennark), as a list of pids.
copies_now() { pgrep -x -P "$pid" vennark | tr '\n' ' '; }
copies_are() {
  copies=$(copies_now)
  [ "$(wc -w <<<"$copies")" -eq "$1" ]
}
wait_copies() {
  wait_while_running "$pid" "$2" "$1 copies of the saver" copies_are "$1" && return 0
  fail "waited $2 s for $1 copies named vennark; found '$copies': $(head -c 2000 "$work/out")"
  return 1
}
alive() { kill -0 "$1" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]; }
none_alive() {
  local p
  for p in "$@"; do alive "$p" && return 1; done
  return 0
}
# gone_within MS PIDS...: every pid gone within MS of now; took: how long it took (ms).
gone_within() {
  local start=${EPOCHREALTIME/./} deadline=$((${EPOCHREALTIME/./} + $1 * 1000))
  shift
  until none_alive "$@"; do
    took=$(((${EPOCHREALTIME/./} - start) / 1000))
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
  done
  took=$(((${EPOCHREALTIME/./} - start) / 1000))
}
# The program's output must hold no sanitizer's report.
clean_output() {
  if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: ' "$work/out"; then
    fail "$1: a sanitizer's report: $(grep -m 3 -E 'ERROR|runtime error|SUMMARY' "$work/out")"
    cp "$work/out" "$root/build/saver_wayland_teardown.$1.log" 2>/dev/null
    return 1
  fi
}
ended_with() {  # ended_with WANTED CASE
  wait_at_most "$pid" 5 "the saver in case $2"
  status=$?
  pid=""
  [ "$status" -eq "$1" ] || { fail "$2: exit code $status, not $1: $(head -c 2000 "$work/out")"; return 1; }
}

case_escape() {
  local all="$pid $copies"
  swaymsg -q focus output WL-1
  wtype -k Escape
  wait_until --busy 5 "a process of the saver to end after Escape" any_gone $all ||
    { fail "escape: nothing ended within 5 s"; return 1; }
  gone_within "$escape_limit" $all ||
    { fail "escape: processes still ran $escape_limit ms after the first ended"; return 1; }
  say "escape: all gone $took ms after the first"
  ended_with 0 escape
}
any_gone() { local p; for p in "$@"; do alive "$p" || return 0; done; return 1; }
case_sigterm() {
  local all=$copies
  kill -TERM "$pid"
  ended_with 143 sigterm || return 1
  gone_within 1000 $all || fail "sigterm: copies still ran after the parent ended"
}
case_unplug() {
  local before=$copies kept
  swaymsg -q -s "$outer" '[title="WL-2"] kill' || { fail "unplug: the outer sway could not close WL-2"; return 1; }
  wait_copies 1 5 || return 1
  sleep 0.5
  kept=$(copies_now)
  [[ " $before " == *" ${kept% } "* ]] || { fail "unplug: WL-1's copy changed: $before, then $kept"; return 1; }
  alive "$pid" || { fail "unplug: the saver ended: $(cat "$work/out")"; return 1; }
  [ ! -s "$work/out" ] || { fail "unplug: the saver said '$(cat "$work/out")'"; return 1; }
  kill -TERM "$pid"
  ended_with 143 unplug
}
case_parent() {
  local all=$copies
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  pid=""
  gone_within 1000 $all || fail "parent: copies still ran 1 s after the parent was killed"
}
case_copy() {
  local all=$copies victim
  victim=${copies%% *}
  kill -KILL "$victim"
  ended_with 1 copy || return 1
  gone_within 1000 $all || { fail "copy: copies still ran"; return 1; }
  [ "$(wc -l <"$work/out")" -eq 1 ] && grep -q "signal 9" "$work/out" ||
    fail "copy: the saver said '$(cat "$work/out")', not one line naming signal 9"
}

# churn_outputs: the nested sway's outputs besides the first two, one a line;
# fails when there are none.
churn_outputs() {
  swaymsg -t get_outputs | grep -oE '"name": "WL-[0-9]+"' | grep -oE 'WL-[0-9]+' | grep -vxE 'WL-[12]'
}
case_churn() {
  local first=${copies%% *} most=0 count
  local name one
  for _ in $(seq 1 50); do
    # swaymsg gives up when sway takes more than 3 s to answer, as a loaded
    # machine can make it; the output may then have come all the same.
    swaymsg -q create_output || wait_until 5 "an answer from the nested sway" churn_outputs ||
      swaymsg -q create_output || { fail "churn: the nested sway made no output"; return 1; }
    sleep 0.1
    name=$(churn_outputs | tr '\n' ' ')
    name=${name% }
    [ -n "$name" ] || { fail "churn: the new output is not among the nested sway's"; return 1; }
    for one in $name; do
      wait_until 2 "the outer sway to close $one" swaymsg -q -s "$outer" "[title=\"$one\$\"] kill" ||
        { fail "churn: the outer sway could not close $one"; return 1; }
    done
    sleep 0.1
    count=$(pgrep -c -x -P "$pid" vennark)
    [ "$count" -gt "$most" ] && most=$count
  done
  say "churn: at most $most copies at once"
  [ "$most" -le 8 ] || { fail "churn: $most copies at once"; return 1; }
  alive "$first" || { fail "churn: WL-1's copy ended: $(cat "$work/out")"; return 1; }
  [ ! -s "$work/out" ] || { fail "churn: the saver said '$(head -c 500 "$work/out")'"; return 1; }
  kill -TERM "$pid"
  ended_with 143 churn
}

ran=0
cases=(escape sigterm unplug parent copy churn)
for name in "${cases[@]}"; do
  [ -n "$inner_pid" ] && alive "$inner_pid" || start_inner
  "$bin/vennark" -delay=5 >"$work/out" 2>&1 &
  pid=$!
  if wait_copies 2 20; then
    counted=$(pgrep -c -x vennark -P "$pid")
    [ "$counted" -eq 2 ] && [ "$(cat "/proc/$pid/comm")" = vennark ] ||
      fail "$name: pgrep -x vennark does not count the parent and its two copies"
    before=$failures
    "case_$name"
    clean_output "$name"
    [ "$failures" -eq "$before" ] && say "$name: ok"
    ran=$((ran + 1))
  fi
  [ -n "$pid" ] && end_process "$pid"
  pid=""
  [ "$name" = unplug ] || [ "$name" = churn ] && { kill "$keeper" 2>/dev/null; stop_inner; export XDG_RUNTIME_DIR=$outer_runtime; }
done
[ "$ran" -eq "${#cases[@]}" ] || fail "ran $ran of ${#cases[@]} cases"
finish "all $ran cases pass"

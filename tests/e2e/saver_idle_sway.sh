#!/usr/bin/env bash
# The idle mode (vennark --idle 3) on a headless sway with two outputs, whose
# configuration makes every full-screen window hold idle off, followed by the
# README's line that exempts the saver: after 3 s without input both outputs
# show rings; a key (wtype) ends both; they come back after the next 3 s, and
# a swayidle timeout standing for a locker fires while the saver shows; Escape
# ends it and it comes back only after the next 3 s; an idle-inhibiting client
# keeps it away; a second --idle ends at once with 0; SIGTERM ends all with
# 143; sway gone ends it with one line and 1. VENNARK_LINUX_BIN: the folder of
# the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
# shellcheck source=lib/idle.sh
source "$root/tests/e2e/lib/idle.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
idle=3
work=$(mktemp -d)
pid="" inhibitor="" locker="" cases=0
cleanup() {
  [ -n "$pid" ] && end_process "$pid" 5
  [ -n "$inhibitor" ] && end_process "$inhibitor"
  [ -n "$locker" ] && end_process "$locker"
  stop_sway
  rm -rf "$work"
}
trap cleanup EXIT

require sway swaymsg swayidle wtype grim setpriv python3
for program in vennark vennark-idle-inhibitor; do
  [ -x "$bin/$program" ] || fail_now "no program at $bin/$program"
done

exempt=$(sed -n '/^<!-- sway-inhibit -->$/,/^<!-- \/sway-inhibit -->$/p' "$root/README.md" |
  sed '/^<!--/d; /^```/d')
grep -q 'inhibit_idle none' <<<"$exempt" || fail_now "the README holds no sway line that exempts the saver: '$exempt'"
start_sway "$work" 640x480 1 "for_window [app_id=\".*\"] inhibit_idle fullscreen
$exempt" || fail_now "$sway_problem"
swaymsg -q create_output || fail_now "swaymsg could not create a second output"
swaymsg -q output HEADLESS-2 mode 400x300 position 640 0 ||
  fail_now "swaymsg could not set the second output's mode"
sway_keyboard

# shows_rings OUTPUT: a screenshot of OUTPUT holds rings (many colours), not
# sway's background; taken at a quarter of the size, which counts fast enough
# on a loaded machine and keeps a plain background plain.
shows_rings() {
  grim -o "$1" -s 0.25 -t ppm "$work/$1.ppm" 2>/dev/null || return 1
  local colours
  read -r colours _ < <(python3 "$root/tests/e2e/x11_tools.py" colours "$work/$1.ppm")
  [ "${colours:-0}" -ge 3 ]
}
# Both outputs covered: the saver runs one copy per output, and both show rings.
covered_place="both outputs"
covered() {
  local saver
  saver=$(saver_of) && [ -n "$saver" ] || return 1
  saver_state="running, pid $saver, $(pgrep -P "$saver" | wc -l) copies"
  [ "$(pgrep -P "$saver" | wc -l)" -eq 2 ] && shows_rings HEADLESS-1 && shows_rings HEADLESS-2
}
idle_mode_ends() { not_running "$pid"; }
# saver_gone WHAT: WHAT ended the saver within 3 s (the caller says the rest).
saver_gone() {
  wait_until 3 "the saver to end after $1" no_saver || fail_now "the saver still ran 3 s after $1"
}

"$bin/vennark" --idle "$idle" --seed 7 >"$work/idle.log" 2>&1 &
pid=$!
started=$(now_ms)
wait_covered "$started" "after the start"
grep -q 'idle signal: org_kde_kwin_idle\|idle signal: ext_idle_notifier_v1' "$work/idle.log" ||
  fail "the idle mode did not say it uses a Wayland idle protocol: $(cat "$work/idle.log")"

# A key that is not Escape ends the saver on both outputs; the idle mode stays.
wtype -k a
pressed=$(now_ms)
saver_gone "a key"
not_running "$pid" && fail_now "the idle mode ended with the saver: $(cat "$work/idle.log")"
passed "a key ended the saver on both outputs in $(($(now_ms) - pressed)) ms"

# It comes back after the next idle time, and the saver's window does not hold
# idle off: a swayidle timeout standing for a locker fires while it shows.
swayidle -w timeout $((idle + 2)) "touch $work/locked" >"$work/swayidle.log" 2>&1 &
locker=$!
wtype -k b
pressed=$(now_ms)
wait_covered "$pressed" "after a key and $idle s without input"
wait_until 8 "the locker's timeout" test -e "$work/locked" ||
  fail_now "swayidle's timeout of $((idle + 2)) s did not fire while the saver showed (its window held idle off?)"
covered || fail_now "the saver ended when swayidle's timeout fired"
passed "a later timeout (a locker's) fired $(($(now_ms) - pressed)) ms after the key, with the saver shown"
end_process "$locker"
locker=""

# Escape ends it too, and it comes back only after the next idle time.
wtype -k Escape
pressed=$(now_ms)
saver_gone "Escape"
wait_covered "$pressed" "after Escape"

# A client holding idle off keeps it away; when that client ends it comes back.
wtype -k c
saver_gone "a key"
"$bin/vennark-idle-inhibitor" >"$work/inhibitor.out" 2>&1 &
inhibitor=$!
wait_until 5 "the inhibiting client" grep -q inhibiting "$work/inhibitor.out" ||
  fail_now "the inhibiting client did not start: $(cat "$work/inhibitor.out")"
sleep $((idle * 2 + 1))
[ -z "$(saver_of)" ] || fail_now "the saver started while a client held idle off"
passed "no saver in $((idle * 2 + 1)) s while a client held idle off"
end_process "$inhibitor"
inhibitor=""
wait_covered "$(now_ms)" "after the inhibiting client ended"

# A second idle mode in the same session ends at once with 0.
before=$(now_ms)
"$bin/vennark" --idle "$idle" >"$work/second.log" 2>&1 &
second=$!
wait_at_most "$second" 3 "a second --idle"
status=$?
if [ "$status" -eq 0 ] && grep -q 'already runs' "$work/second.log"; then
  passed "a second --idle ended with 0 in $(($(now_ms) - before)) ms: $(cat "$work/second.log")"
else
  fail "a second --idle: exit code $status, said: $(cat "$work/second.log")"
fi

# SIGTERM ends the idle mode and the saver on both outputs, with 143.
saver=$(saver_of)
copies=$(pgrep -P "$saver" | tr '\n' ' ')
kill -TERM "$pid"
wait_at_most "$pid" 5 "the idle mode after SIGTERM"
status=$?
pid=""
[ "$status" -eq 143 ] || fail "the idle mode ended with $status after SIGTERM, not 143"
left=""
for p in $saver $copies; do
  kill -0 "$p" 2>/dev/null && left="$left $p"
done
[ -z "$left" ] || fail "after SIGTERM these savers still ran:$left"
[ "$status" -eq 143 ] && [ -z "$left" ] && passed "SIGTERM ended the idle mode (143) and the saver on both outputs"

# sway gone: one line and 1.
"$bin/vennark" --idle 60 >"$work/lost.log" 2>&1 &
pid=$!
wait_until 5 "the idle mode to start" grep -q 'idle mode:' "$work/lost.log" ||
  fail_now "the idle mode did not start: $(cat "$work/lost.log")"
stop_sway
wait_at_most "$pid" 5 "the idle mode after sway ended"
status=$?
pid=""
lines=$(wc -l <"$work/lost.log")
if [ "$status" -eq 1 ] && [ "$lines" -eq 2 ] && grep -q 'lost the connection to the Wayland compositor' "$work/lost.log"; then
  passed "sway gone: exit code 1 and one line"
else
  fail "sway gone: exit code $status, said: $(cat "$work/lost.log")"
fi

finish "$cases cases passed"

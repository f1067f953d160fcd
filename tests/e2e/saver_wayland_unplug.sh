#!/usr/bin/env bash
# An output unplugged while the Linux saver runs: a sway nested in a headless
# sway (its wayland backend) has two outputs, WL-1 and WL-2, each a window of
# the outer sway; closing WL-2's window takes that output away, as unplugging a
# monitor does. Its saver goes, the other output's stays, and the program says
# nothing and still ends by SIGTERM (143). VENNARK_LINUX_BIN: the folder of the
# programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
work=$(mktemp -d)
pid="" inner_pid=""
trap '[ -n "$pid" ] && end_process "$pid"; [ -n "$inner_pid" ] && end_process "$inner_pid"; stop_sway; rm -rf "$work"' EXIT

require sway swaymsg setpriv
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"

start_sway "$work" 1280x480 || fail_now "$sway_problem"
outer=$SWAYSOCK
# The inner sway, as the outer one runs: as nobody where this runs as root.
inner=$work/inner
mkdir -p "$inner/runtime"
chmod 755 "$inner" "$XDG_RUNTIME_DIR"
chmod 700 "$inner/runtime"
printf 'xwayland disable\ndefault_border none\n' >"$inner/sway.conf"
chmod 644 "$inner/sway.conf"
run=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$inner/runtime"
  run=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
env -i PATH=/usr/bin:/bin HOME="$inner" XDG_RUNTIME_DIR="$inner/runtime" \
  WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" WLR_BACKENDS=wayland WLR_WL_OUTPUTS=2 \
  WLR_RENDERER=pixman "${run[@]}" sway -c "$inner/sway.conf" >"$inner/sway.log" 2>&1 &
inner_pid=$!
export XDG_RUNTIME_DIR=$inner/runtime
socket="" ipc=""
inner_answers() {
  sway_sockets && swaymsg -s "$ipc" -t get_outputs >/dev/null 2>&1
}
wait_while_running "$inner_pid" 10 "the nested sway to answer" inner_answers
case $? in
  1) fail_now "the nested sway did not answer within 10 s: $(tail -n 3 "$inner/sway.log")" ;;
  2) fail_now "the nested sway ended: $(tail -n 3 "$inner/sway.log")" ;;
esac
export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc
cases 2

# copies_within N SECONDS: until the saver runs N copies, one per output.
copies_are() { [ "$(pgrep -c -P "$pid")" -eq "$1" ]; }
copies_within() {
  wait_while_running "$pid" "$2" "$1 copies of the saver" copies_are "$1"
  case $? in
    1) fail_now "the saver runs $(pgrep -c -P "$pid") copies after $2 s, not $1" ;;
    2) fail_now "the saver ended: $(cat "$work/out")" ;;
  esac
}
"$bin/vennark" >"$work/out" 2>&1 &
pid=$!
copies_within 2 10
sleep 0.5
swaymsg -q -s "$outer" '[title="WL-2"] kill' || fail_now "the outer sway could not close WL-2's window"
copies_within 1 5
sleep 1
kill -0 "$pid" 2>/dev/null || fail_now "an output unplugged ended the saver: $(cat "$work/out")"
[ "$(pgrep -c -P "$pid")" -eq 1 ] || fail_now "the other output's saver did not stay"
case_done "an output unplugged takes only its own saver away"
kill -TERM "$pid"
wait_at_most "$pid" 5 "the saver after SIGTERM"
status=$?
pid=""
[ "$status" -eq 143 ] || fail_now "SIGTERM after an output was unplugged: exit code $status: $(cat "$work/out")"
[ ! -s "$work/out" ] || fail_now "an output unplugged: the saver said '$(cat "$work/out")'"
case_done "silent, and SIGTERM then gives 143"
finish "an output unplugged takes only its own saver away; SIGTERM then gives 143"

#!/usr/bin/env bash
# The Linux saver on a sway that has a pointer: sway nested in a private Xvfb
# (its x11 backend) with two outputs, two X windows side by side, where the X
# server's pointer and keyboard are the seat's and X's cursor is the one sway
# shows. Over the empty desktop the cursor is visible; over the saver it is
# hidden on both outputs, as the pointer moves between them; Escape from the X
# keyboard (xdotool) ends both savers with 0 after the pointer, and with it
# sway's focus, moved to either output. (Closing an output's window does not
# take the output away in sway 1.7, so unplugging is not tried here.)
# VENNARK_LINUX_BIN: the folder of the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
xvfb_pid="" xvfb_display=""  # set by start_xvfb
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && end_process "$pid"; stop_sway; stop_xvfb "${xvfb_pid:-}"; rm -rf "$work"' EXIT

require sway swaymsg setpriv Xvfb xdotool python3
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"

start_xvfb xvfb_pid xvfb_display 1280x480x24 30 || fail_now "Xvfb did not start"
sway_x11_display=$xvfb_display sway_x11_outputs=2 start_sway "$work" 640x480 ||
  fail_now "$sway_problem"
x() { DISPLAY=$xvfb_display "$@"; }
# The outputs' windows, at the X screen's origin both, go side by side.
mapfile -t outputs < <(x xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p')
[ "${#outputs[@]}" -eq 2 ] || fail_now "sway made ${#outputs[@]} output windows in X, not 2"
x xdotool windowmove "${outputs[1]}" 640 0 || fail_now "xdotool could not move an output's window"
# cursor_after_move X Y: moves X's pointer there and prints whether the cursor shows.
cursor_after_move() {
  x xdotool mousemove "$1" "$2" || fail_now "xdotool could not move the pointer"
  sleep 0.4
  x $tools cursor
}
[ "$(cursor_after_move 100 100)" = visible ] ||
  fail_now "over sway's empty desktop the cursor is not visible: the test cannot tell a hidden one"

saver_windows() { [ "$(swaymsg -t get_tree | grep -c '"app_id": "vennark"')" -eq "$1" ]; }
start_saver() {
  "$bin/vennark" >"$work/out" 2>&1 &
  pid=$!
  wait_while_running "$pid" 10 "$1 saver windows in sway's tree" saver_windows "$1"
  case $? in
    1) fail_now "not $1 saver windows in sway's tree within 10 s" ;;
    2) fail_now "the saver ended: $(cat "$work/out")" ;;
  esac
  sleep 0.5
}
end_by_escape() {  # end_by_escape WHAT
  x xdotool key Escape || fail_now "xdotool could not press Escape"
  wait_at_most "$pid" 5 "the saver after Escape $1"
  status=$?
  pid=""
  [ "$status" -eq 0 ] || fail_now "Escape $1: exit code $status: $(cat "$work/out")"
}

# The cursor at 4 places over the savers; Escape with the pointer on each output.
cases 6
start_saver 2
for at in "300 200" "900 200" "50 400" "1200 30"; do
  # shellcheck disable=SC2086
  [ "$(cursor_after_move $at)" = hidden ] || fail_now "over the saver at $at the cursor is visible"
  case_done "the cursor hidden at $at"
done
say "the cursor is hidden over the savers of both outputs as the pointer moves between them"
end_by_escape "with the pointer on the second output"
case_done "Escape with the pointer on the second output"
start_saver 2
cursor_after_move 1000 300 >/dev/null
cursor_after_move 200 300 >/dev/null
end_by_escape "after the pointer moved back to the first output"
case_done "Escape after the pointer moved back to the first output"
finish "Escape from the X keyboard ends both with 0, the pointer on either output"

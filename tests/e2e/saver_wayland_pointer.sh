#!/usr/bin/env bash
# The Linux saver on a sway that has a pointer: sway nested in a private Xvfb
# (its x11 backend), where the X server's pointer and keyboard are the seat's
# and X's cursor is the one sway shows. Over the empty desktop the cursor is
# visible; over the saver it is hidden, also after the pointer moved; Escape
# from the X keyboard (xdotool) ends the saver with 0.
# VENNARK_LINUX_BIN: the folder of the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/sway.sh
source "$root/tests/e2e/lib/sway.sh"
# shellcheck source=lib/xvfb.sh
source "$root/tests/e2e/lib/xvfb.sh"
# shellcheck source=lib/wait.sh
source "$root/tests/e2e/lib/wait.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
tools="python3 $root/tests/e2e/x11_tools.py"
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && end_process "$pid"; stop_sway; stop_xvfb; rm -rf "$work"' EXIT

say() { echo "saver_wayland_pointer: $*" >&2; }
fail() {
  say "$*"
  exit 1
}
for tool in sway swaymsg setpriv Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || { say "cannot run: $tool is not installed (scripts/bootstrap installs it)"; exit 77; }
done
[ -x "$bin/vennark" ] || fail "no program at $bin/vennark"

start_xvfb 640x480x24 30 || fail "Xvfb did not start"
sway_x11_display=$xvfb_display start_sway "$work" 640x480 || fail "$sway_problem"
x() { DISPLAY=$xvfb_display "$@"; }
# cursor_after_move X Y: moves X's pointer there and prints whether the cursor shows.
cursor_after_move() {
  x xdotool mousemove "$1" "$2" || fail "xdotool could not move the pointer"
  sleep 0.5
  x $tools cursor
}
# sway's output window covers the X screen's top-left corner.
[ "$(cursor_after_move 100 100)" = visible ] ||
  fail "over sway's empty desktop the cursor is not visible: the test cannot tell a hidden one"

"$bin/vennark" >"$work/out" 2>&1 &
pid=$!
deadline=$((SECONDS + 10))
until swaymsg -t get_tree | grep -q '"app_id": "vennark"'; do
  kill -0 "$pid" 2>/dev/null || fail "the saver ended: $(cat "$work/out")"
  [ "$SECONDS" -lt "$deadline" ] || fail "no saver window in sway's tree within 10 s"
  sleep 0.1
done
sleep 0.5
for at in "300 200" "50 400" "600 30"; do
  # shellcheck disable=SC2086
  [ "$(cursor_after_move $at)" = hidden ] || fail "over the saver at $at the cursor is visible"
done
say "the cursor is hidden over the saver, and stays hidden as the pointer moves"

x xdotool key Escape || fail "xdotool could not press Escape"
wait_at_most "$pid" 5 "the saver after Escape"
status=$?
pid=""
[ "$status" -eq 0 ] || fail "Escape from the X keyboard: exit code $status: $(cat "$work/out")"
say "Escape from the X keyboard ends it with 0"
echo "saver_wayland_pointer: ok"

#!/usr/bin/env bash
# The idle mode (vennark --idle 3) under GNOME's window manager, mutter, on
# Xvfb with a session bus of its own: it reads org.gnome.Mutter.IdleMonitor.
# After 3 s without input the saver covers the screen with rings; pointer
# motion (xdotool) ends it; it comes back after the next 3 s; a key ends it;
# mutter gone ends the idle mode with one line and 1.
# VENNARK_LINUX_BIN: the folder of the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
idle=3
work=$(mktemp -d)
pid="" xvfb_pid="" xvfb_display="" mutter_pid="" bus_pid="" cases=0
cleanup() {
  [ -n "$pid" ] && end_process "$pid" 5
  [ -n "$mutter_pid" ] && end_process "$mutter_pid" 5
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  stop_xvfb "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

require mutter dbus-daemon gdbus Xvfb xdotool xwd convert python3
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"
start_xvfb xvfb_pid xvfb_display 320x240x24 || fail_now "no Xvfb"
export DISPLAY=$xvfb_display XDG_RUNTIME_DIR=$work
unset WAYLAND_DISPLAY
# A session bus of this script's own, ended by its pid.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
  fail_now "dbus-daemon did not start a session bus"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")
export DBUS_SESSION_BUS_ADDRESS
mutter --x11 --replace --sm-disable >"$work/mutter.log" 2>&1 &
mutter_pid=$!
monitor_answers() {
  gdbus call --session --dest org.gnome.Mutter.IdleMonitor \
    --object-path /org/gnome/Mutter/IdleMonitor/Core \
    --method org.gnome.Mutter.IdleMonitor.GetIdletime >/dev/null 2>&1
}
wait_while_running "$mutter_pid" 30 "mutter's idle monitor on the session bus" monitor_answers ||
  fail_now "mutter's idle monitor did not answer within 30 s: $(tail -n 5 "$work/mutter.log")"

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
passed() {
  cases=$((cases + 1))
  say "ok: $*"
}
saver_of() { pgrep -P "$pid" | head -n 1; }
no_saver() { [ -z "$(saver_of)" ]; }
# covered: the saver runs and a screenshot shows rings: two colours or more
# besides black, none on most of the screen.
covered() {
  [ -n "$(saver_of)" ] || return 1
  xwd -root -silent | convert xwd:- "$work/screen.ppm" 2>/dev/null || return 1
  read -r colours lit commonest total < <($tools census "$work/screen.ppm")
  [ "$colours" -ge 2 ] && [ "$lit" -gt 0 ] && [ "$commonest" -lt $((total * 9 / 10)) ]
}
wait_covered() {
  wait_while_running "$pid" $((idle + 10)) "the screen covered $2" covered ||
    fail_now "the screen was not covered $((idle + 10)) s $2: $(cat "$work/idle.log")"
  local after=$(($(now_ms) - $1))
  [ "$after" -ge $((idle * 1000 - 500)) ] || fail_now "covered $after ms $2, before the idle time"
  passed "the screen covered $after ms $2"
}
wait_no_saver() {
  wait_until 3 "the saver to end after $1" no_saver || fail_now "the saver still ran 3 s after $1"
  not_running "$pid" && fail_now "the idle mode ended with the saver: $(cat "$work/idle.log")"
  passed "$1 ended the saver"
}

xdotool mousemove 10 10
"$bin/vennark" --idle "$idle" --seed 7 >"$work/idle.log" 2>&1 &
pid=$!
wait_covered "$(now_ms)" "after the start"
grep -q 'idle signal: org.gnome.Mutter.IdleMonitor' "$work/idle.log" ||
  fail "the idle mode did not say it reads org.gnome.Mutter.IdleMonitor: $(cat "$work/idle.log")"

xdotool mousemove 200 150
wait_no_saver "pointer motion"
wait_covered "$(now_ms)" "after pointer motion and $idle s without input"
xdotool key a
wait_no_saver "a key"

# mutter gone: one line and 1.
end_process "$mutter_pid" 5
mutter_pid=""
wait_at_most "$pid" 8 "the idle mode after mutter ended"
status=$?
pid=""
if [ "$status" -eq 1 ] && [ "$(grep -c 'lost the connection to org.gnome.Mutter.IdleMonitor' "$work/idle.log")" -eq 1 ]; then
  passed "mutter gone: exit code 1 and one line"
else
  fail "mutter gone: exit code $status, said: $(cat "$work/idle.log")"
fi

finish "$cases cases passed"

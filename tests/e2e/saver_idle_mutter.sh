#!/usr/bin/env bash
# The idle mode (vennark --idle 3) under GNOME's window manager, mutter, on
# Xvfb with a session bus of its own: it reads org.gnome.Mutter.IdleMonitor.
# After 3 s without input the saver covers the screen with rings; pointer
# motion (xdotool) ends it; it comes back after the next 3 s; a key ends it;
# with gnome-session running (its logind calls go to a bus of their own that
# answers nothing), an idle inhibitor (gnome-session-inhibit --inhibit idle)
# keeps it away, and once that ends it comes; mutter gone ends the idle mode
# with one line and 1. Then mutter as a Wayland compositor, as GNOME on
# Wayland runs it (headless, one virtual monitor): with WAYLAND_DISPLAY set
# and no Wayland idle protocol offered, the idle mode still reads mutter's idle
# monitor, and the saver runs as a Wayland client there; no input can be sent
# to a headless mutter, so its test method ResetIdletime (what input does to
# the idle time) stands for it.
# VENNARK_LINUX_BIN: the folder of the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
# shellcheck source=lib/idle.sh
source "$root/tests/e2e/lib/idle.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
idle=3
work=$(mktemp -d)
pid="" xvfb_pid="" xvfb_display="" mutter_pid="" bus_pid="" cases=0 wayland_mutter=""
saver_copy=""
session_pid="" system_bus_pid="" inhibitor=""
cleanup() {
  [ -n "$pid" ] && end_process "$pid" 5
  [ -n "$wayland_mutter" ] && end_process "$wayland_mutter" 5
  [ -n "$inhibitor" ] && end_process "$inhibitor"
  [ -n "$session_pid" ] && end_process "$session_pid" 5
  [ -n "$system_bus_pid" ] && kill "$system_bus_pid" 2>/dev/null
  [ -n "$mutter_pid" ] && end_process "$mutter_pid" 5
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  stop_xvfb "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

require mutter dbus-daemon gdbus gnome-session-inhibit Xvfb xdotool xwd convert python3
[ -x /usr/libexec/gnome-session-binary ] || {
  say "cannot run: no /usr/libexec/gnome-session-binary (scripts/bootstrap installs gnome-session-bin)"
  exit 77
}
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

# covered: the saver runs and a screenshot shows rings: two colours or more
# besides black, none on most of the screen.
covered() {
  local saver
  saver=$(saver_of)
  [ -n "$saver" ] || return 1
  saver_state="running, pid $saver, no rings yet"
  x_screen_shows_rings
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

# gnome-session's idle inhibitor. gnome-session wants a system bus for logind:
# it gets one of its own, where nothing answers, as in a container.
system_bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
  fail_now "dbus-daemon did not start a bus for gnome-session's system bus"
system_bus_pid=$(sed -n 2p <<<"$system_bus")
mkdir -p "$work/home/.config/gnome-session/sessions"
printf '[GNOME Session]\nName=Test\nRequiredComponents=\n' \
  >"$work/home/.config/gnome-session/sessions/vennark-test.session"
DBUS_SYSTEM_BUS_ADDRESS=$(sed -n 1p <<<"$system_bus") HOME=$work/home \
  /usr/libexec/gnome-session-binary --builtin --session=vennark-test >"$work/session.log" 2>&1 &
session_pid=$!
inhibited() {
  gdbus call --session --dest org.gnome.SessionManager --object-path /org/gnome/SessionManager \
    --method org.gnome.SessionManager.IsInhibited 8 2>/dev/null | grep -q true
}
session_answers() {
  gdbus call --session --dest org.gnome.SessionManager --object-path /org/gnome/SessionManager \
    --method org.gnome.SessionManager.IsInhibited 8 >/dev/null 2>&1
}
wait_while_running "$session_pid" 20 "gnome-session on the session bus" session_answers ||
  fail_now "gnome-session did not answer within 20 s: $(tail -n 5 "$work/session.log")"
# The inhibitor lasts as long as its command, and ends with it.
held=$((idle * 3))
gnome-session-inhibit --inhibit idle --reason test sleep "$held" >/dev/null 2>&1 &
inhibitor=$!
wait_until 10 "gnome-session to hold the idle inhibitor" inhibited ||
  fail_now "gnome-session-inhibit did not inhibit idle"
xdotool key b
wait_until 3 "the saver to end after a key" no_saver || fail_now "the saver still ran 3 s after a key"
saver_or_inhibitor_ended() { ! no_saver || not_running "$inhibitor"; }
wait_until $((held + 5)) "the inhibitor to end" saver_or_inhibitor_ended ||
  fail_now "gnome-session-inhibit still ran $((held + 5)) s after it started"
no_saver || fail_now "the saver started while gnome-session held an idle inhibitor"
wait "$inhibitor"
inhibitor=""
passed "no saver while gnome-session held an idle inhibitor ($held s)"
removed=$(now_ms)
wait_while_running "$pid" 10 "the saver after the inhibitor ended" covered ||
  fail_now "the saver did not come within 10 s after the inhibitor ended: $(cat "$work/idle.log")"
passed "the saver came $(($(now_ms) - removed)) ms after the inhibitor ended, the user idle all along"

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

# mutter as a headless Wayland compositor on the same session bus.
MUTTER_DEBUG_RESET_IDLETIME=1 mutter --headless --wayland --no-x11 --virtual-monitor 320x240 \
  --wayland-display wayland-mutter >"$work/wayland-mutter.log" 2>&1 &
wayland_mutter=$!
wait_while_running "$wayland_mutter" 30 "mutter's Wayland socket and idle monitor" \
  sh -c "test -S '$XDG_RUNTIME_DIR/wayland-mutter'" && wait_until 30 "mutter's idle monitor" monitor_answers ||
  fail_now "mutter as a Wayland compositor did not come up within 30 s: $(tail -n 5 "$work/wayland-mutter.log")"
# The saver's copy on the virtual monitor runs.
copy_runs() {
  local saver
  saver=$(saver_of) && [ -n "$saver" ] && saver_copy=$(pgrep -P "$saver" | head -n 1) && [ -n "$saver_copy" ]
}
reset_idle_time() {
  gdbus call --session --dest org.gnome.Mutter.IdleMonitor \
    --object-path /org/gnome/Mutter/IdleMonitor/Core \
    --method org.gnome.Mutter.IdleMonitor.ResetIdletime >/dev/null
}
WAYLAND_DISPLAY=wayland-mutter "$bin/vennark" --idle "$idle" --seed 7 >"$work/wayland-idle.log" 2>&1 &
pid=$!
started=$(now_ms)
wait_while_running "$pid" $((idle + 30)) "the saver on mutter's virtual monitor" copy_runs ||
  fail_now "no saver on mutter's virtual monitor within $((idle + 30)) s: $(cat "$work/wayland-idle.log")"
after=$(($(now_ms) - started))
[ "$after" -ge $((idle * 1000 - 500)) ] || fail_now "the saver came $after ms after the start, before the idle time"
grep -q 'idle signal: org.gnome.Mutter.IdleMonitor' "$work/wayland-idle.log" ||
  fail_now "with WAYLAND_DISPLAY set the idle mode did not read mutter's idle monitor: $(cat "$work/wayland-idle.log")"
sleep 1
kill -0 "$saver_copy" 2>/dev/null || fail_now "the saver's copy on mutter's Wayland output ended: $(cat "$work/wayland-idle.log")"
passed "mutter on Wayland: the saver's copy ran $after ms after the start, from mutter's idle monitor"
reset_idle_time || fail_now "mutter's ResetIdletime failed"
wait_no_saver "mutter's idle time reset"
reset_at=$(now_ms)
wait_while_running "$pid" $((idle + 30)) "the saver back on mutter's virtual monitor" copy_runs ||
  fail_now "the saver did not come back on mutter's virtual monitor: $(cat "$work/wayland-idle.log")"
after=$(($(now_ms) - reset_at))
[ "$after" -ge $((idle * 1000 - 500)) ] || fail_now "the saver came back $after ms after the reset, before the idle time"
passed "mutter on Wayland: the saver came back $after ms after the reset"

finish "$cases cases passed"

#!/usr/bin/env bash
# The idle mode (vennark --idle 3) under KDE's compositor, kwin_wayland, nested
# in Xvfb with a session bus of its own: it reads ext_idle_notifier_v1 (kwin
# offers org_kde_kwin_idle too; the sway test reads that one). After 3 s
# without input the saver covers kwin's output with rings (seen in Xvfb's
# screenshot, where kwin's output is a window); pointer motion (xdotool, which
# kwin takes as its seat's input) ends it; it comes back after the next 3 s; a
# key ends it. VENNARK_LINUX_BIN: the folder of the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
# shellcheck source=lib/idle.sh
source "$root/tests/e2e/lib/idle.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
idle=3
work=$(mktemp -d)
pid="" xvfb_pid="" xvfb_display="" kwin_pid="" bus_pid="" cases=0
cleanup() {
  [ -n "$pid" ] && end_process "$pid" 5
  [ -n "$kwin_pid" ] && end_process "$kwin_pid" 5
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  stop_xvfb "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

require kwin_wayland dbus-daemon Xvfb xdotool xwd convert python3
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"
# Debian gives kwin_wayland the file capability cap_sys_resource; where the
# system may not grant it (a container's bounding set) the program cannot be
# started at all, and a copy without it runs. kwin uses its own Qt platform
# only in a program named kwin_wayland, so the copy keeps that name.
kwin=kwin_wayland
if ! kwin_wayland --version >/dev/null 2>&1; then
  mkdir "$work/kwin"
  cp "$(command -v kwin_wayland)" "$work/kwin/kwin_wayland"
  kwin=$work/kwin/kwin_wayland
  "$kwin" --version >/dev/null 2>&1 || {
    say "cannot run: kwin_wayland does not start here: $("$kwin" --version 2>&1 | tail -n 1)"
    exit 77
  }
fi
start_xvfb xvfb_pid xvfb_display 640x480x24 || fail_now "no Xvfb"
mkdir -m 700 "$work/runtime"
export DISPLAY=$xvfb_display XDG_RUNTIME_DIR=$work/runtime
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) ||
  fail_now "dbus-daemon did not start a session bus"
DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")
export DBUS_SESSION_BUS_ADDRESS
# QPainter compositing: Xvfb has no OpenGL worth asking for.
KWIN_COMPOSE=Q HOME=$work "$kwin" --x11-display "$DISPLAY" --socket wayland-kwin \
  --width 640 --height 480 >"$work/kwin.log" 2>&1 &
kwin_pid=$!
wait_while_running "$kwin_pid" 30 "kwin's socket" test -S "$XDG_RUNTIME_DIR/wayland-kwin" ||
  fail_now "kwin made no socket within 30 s: $(tail -n 5 "$work/kwin.log")"
export WAYLAND_DISPLAY=wayland-kwin

covered_place="kwin's output"
# covered: the saver runs a copy on kwin's output and Xvfb's screenshot shows
# rings: two colours or more besides black, none on most of the screen.
covered() {
  local saver
  saver=$(saver_of) && [ -n "$saver" ] || return 1
  saver_state="running, pid $saver, no copy on kwin's output yet"
  pgrep -P "$saver" >/dev/null || return 1
  saver_state="running, pid $saver, no rings yet"
  x_screen_shows_rings
}

"$bin/vennark" --idle "$idle" --seed 7 >"$work/idle.log" 2>&1 &
pid=$!
wait_covered "$(now_ms)" "after the start"
grep -q 'idle signal: ext_idle_notifier_v1' "$work/idle.log" ||
  fail "the idle mode did not say it reads ext_idle_notifier_v1: $(cat "$work/idle.log")"

xdotool mousemove 100 100 sleep 0.2 mousemove 300 200
wait_no_saver "pointer motion"
wait_covered "$(now_ms)" "after pointer motion and $idle s without input"
xdotool key a
wait_no_saver "a key"

finish "$cases cases passed"

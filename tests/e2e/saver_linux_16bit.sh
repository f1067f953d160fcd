#!/usr/bin/env bash
# The Linux saver on a 16-bit display, where the window surface's pixels are not
# the screen's 32-bit ones and every part shown is converted: the X11 screen
# tests that read the display back find the back buffer there in the bits the
# display keeps; the program's window covers the display, 120 frames of a fixed
# seed show rings in several colours on black, and a held Escape ends it with 0.
# Starts a private Xvfb of its own; VENNARK_LINUX_BIN is the folder of the
# programs (default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
xvfb_pid="" xvfb_display=""  # set by start_xvfb
saver=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark
width=320
height=240
# A fixed picture: how much of a small display the rings cover depends on the
# seed and on how many frames were shown.
frames=120
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; stop_xvfb "${xvfb_pid:-}"; rm -rf "$work"' EXIT

require Xvfb
[ -x "$saver" ] || fail_now "no program at $saver"

start_xvfb xvfb_pid xvfb_display "${width}x${height}x16" || exit 1
display=$xvfb_display
export DISPLAY=$display
depth=$(xdpyinfo 2>/dev/null | awk '/depth of root window/ { print $5; exit }')
[ "$depth" = 16 ] || { say "no 16-bit display at $display"; exit 77; }


bin=$(dirname "$saver")
# The screen tests, the window's place, the frames shown, Escape.
cases 4
if [ -x "$bin/vennark-x11-tests" ]; then
  timeout --kill-after=10 300 "$bin/vennark-x11-tests" --gtest_brief=1 \
    --gtest_filter='*X11ScreenTest.TheDisplayShowsTheBackBuffer*:*X11ScreenTest.AWindowMadeLarger*' ||
    fail "the X11 screen tests failed on the 16-bit display"
  case_done "the X11 screen tests on a 16-bit display"
else
  say "SKIPPED: the X11 screen tests: no program at $bin/vennark-x11-tests"
  cases 3
  skipped=1
fi

"$saver" --seed 20 --frames "$frames" --frames-report "$work/frames" >"$work/out" 2>&1 &
pid=$!
if ! window=$(wait_for_window "$pid" 10 --pid "$pid"); then
  fail "no window appeared: $(cat "$work/out")"
else
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,$width,$height" ] ||
    fail "window at $X,$Y size ${WIDTH}x$HEIGHT, display ${width}x$height"
  case_done "the window covers the display"
  wait_frames "$work/frames" "$frames" 15 "$pid"
  shown=$(cat "$work/frames" 2>/dev/null)
  [ "$shown" = "$frames" ] || fail "${shown:-no} frames of $frames shown after 15 s"
  xwd -root -silent | convert xwd:- "$work/screen.ppm"
  read -r colours lit < <($tools colours "$work/screen.ppm")
  if [[ ! ${colours:-} =~ ^[0-9]+$ || ! ${lit:-} =~ ^[0-9]+$ ]]; then
    fail "cannot read colours and lit pixels of the screen: '${colours:-} ${lit:-}'"
  else
    [ "$colours" -ge 2 ] || fail "only $colours colours after $frames frames"
    [ "$lit" -gt 0 ] && [ "$lit" -lt $((width * height * 9 / 10)) ] ||
      fail "$lit of $((width * height)) pixels lit: not rings on black"
  fi
  case_done "$frames frames show rings in several colours on black"
  if hold_escape "$pid" 2; then
    pid=""
    [ "$escape_status" -eq 0 ] || fail "exit code $escape_status after Escape"
  else
    fail "still running 2 s after Escape was held"
  fi
  case_done "a held Escape ends it with 0"
fi

finish || exit 1
[ -n "${skipped:-}" ] && exit 77
say "all checks passed"

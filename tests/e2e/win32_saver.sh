#!/usr/bin/env bash
# The Windows program as a user meets it, under Wine on a virtual X display:
# its window covers the display with the pointer hidden, rings in several
# colours appear on black, a close request leaves it running, keypad plus and
# minus change the pause between frames (measured from the times of its
# presents), and a held Escape ends it with exit code 0.
#
# It runs under Debian 13's Wine (scripts/wine-root) and checks the screenshot
# of the display itself: a black display fails. Only where that root cannot be
# made does it run under this machine's Wine and say so. Debian 12's Wine 8.0
# never copies what Direct3D presents into a child window to the display: its
# packaging patch warnings/uninitialized-variables.patch changes X11DRV_GetDC
# so that a child window's device context gets X drawable 0, and every copy of
# a presented frame fails with BadDrawable. The program's screen is such a
# child window. So under that Wine alone, when the display is black where the
# window is, the test reads the frames from the X window into which Wine
# renders the child window (found by its X id), and says so.
#
# VENNARK_DISPLAY (or DISPLAY) names the display; VENNARK_WINDOWS_BIN the
# folder of the program (default build/windows64/bin). VENNARK_SCREENSHOT=FILE
# keeps the picture that was checked.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
export DISPLAY=${VENNARK_DISPLAY:-${DISPLAY:-}}
program=${VENNARK_WINDOWS_BIN:-$root/build/windows64/bin}/vennark.exe
work=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  xdotool keyup Escape keyup KP_Add keyup KP_Subtract 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

[ -n "$DISPLAY" ] || fail_now "no X display"
[ -f "$program" ] || fail_now "no program at $program"
check_name="win32_saver ($(basename "$(dirname "$(dirname "$program")")"))"

# Which Wine: the root's unless it cannot be made here. Debian 13's Wine ends
# the program within two seconds of Escape; Debian 12's takes about four.
if [ "${VENNARK_WINE:-}" != host ] && why=$("$root/scripts/wine-root" make); then
  on_display_only=1 escape_limit=5
else
  export VENNARK_WINE=host
  on_display_only="" escape_limit=20
  say "no Debian 13 Wine here (${why:-VENNARK_WINE=host}); under this machine's $(/usr/lib/wine/wine64 --version 2>/dev/null), frames may be read off the display"
fi

read -r display_width display_height < <(xdpyinfo | awk '/dimensions:/ { split($2, s, "x"); print s[1], s[2] }')
total=$((display_width * display_height))

# The pause starts at 40 ms so that both keys have room to move it.
WINEDEBUG=+timestamp,+d3d9 "$root/scripts/wine-run" --display "$DISPLAY" "$program" -delay=40 \
  2>"$work/trace" >/dev/null &
pid=$!

# The host window: Wine's X window of the program's class that covers the display.
# It shows about 3 s after the start; a minute is the limit.
window="" seen=""
covering_window() {
  local candidate
  seen=""
  for candidate in $(xdotool search --onlyvisible --classname '^vennark\.exe$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$candidate")"
    seen="$seen ${WIDTH}x$HEIGHT+$X+$Y"
    if [ "$WIDTH" -ge "$display_width" ] && [ "$HEIGHT" -ge "$display_height" ]; then
      window=$candidate
      return 0
    fi
  done
  return 1
}
wait_while_running "$pid" 60 "a window covering the display" covering_window
if [ -z "$window" ]; then
  # What is needed to tell a program that ended from one that never showed.
  if kill -0 "$pid" 2>/dev/null; then
    fail "no window covering the display appeared within a minute; the program still runs;" \
      "its visible windows:${seen:- none}"
  else
    wait "$pid"
    fail "the program ended with exit code $? before a window covered the display"
    pid=""
  fi
  say "the last lines of its Wine trace:"
  tail -n 5 "$work/trace" >&2
  exit 1
fi
covers_the_display "$window" "$display_width" "$display_height"

# presents: how many frames the program has presented so far.
presents() { grep -c 'd3d9_device_Present' "$work/trace"; }
# frame_interval: the median time between presents over the next two seconds, in ms.
frame_interval() {
  local first
  first=$(presents)
  sleep 2
  grep 'd3d9_device_Present' "$work/trace" | tail -n +"$((first + 1))" |
    awk -F: '{ t = $1 * 1000; if (NR > 1) print t - last; last = t }' |
    sort -n | awk '{ v[NR] = $1 } END { if (NR) printf "%d\n", v[int((NR + 1) / 2)]; else print 0 }'
}

# Rings on black, a few seconds in.
sleep 3
xwd -root -silent | convert xwd:- "$work/screen.ppm"
read -r colours lit < <($tools colours "$work/screen.ppm")
picture=$work/screen.ppm
if [ "$lit" -eq 0 ] && [ -z "$on_display_only" ]; then
  # Black where the window is: look for the frames in Wine's X window for the
  # child window, of the display's size and with no class, which Wine keeps
  # off the display inside a 1x1 window of its own.
  frames=$(xwininfo -root -tree |
    awk -v size="${display_width}x$display_height" '$1 ~ /^0x/ && index($0, ": ()  " size "+") { print $1; exit }')
  if [ -n "$frames" ]; then
    xwd -id "$frames" -silent | convert xwd:- "$work/frames.ppm"
    read -r colours lit < <($tools colours "$work/frames.ppm")
    picture=$work/frames.ppm
    say "the display is black where the window is; frames read from Wine's X window $frames for the screen's child window"
  else
    fail "the display is black and Wine has no X window for the screen's child window"
  fi
elif [ "$lit" -eq 0 ]; then
  fail "the display is black where the window is"
else
  say "rings on the display itself"
fi
[ "$colours" -ge 2 ] || fail "only $colours colours after four seconds"
[ "$lit" -gt 0 ] && [ "$lit" -lt $((total * 9 / 10)) ] || fail "$lit of $total pixels lit: not rings on black"
[ -n "${VENNARK_SCREENSHOT:-}" ] && convert "$picture" "$VENNARK_SCREENSHOT"

$tools close "$window"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "a close request ended the saver"

# tap KEY COUNT: presses and lets go of a key, each press held over several frames.
tap() {
  for _ in $(seq "$2"); do
    xdotool keydown "$1"
    sleep 0.15
    xdotool keyup "$1"
    sleep 0.15
  done
}
xdotool windowfocus --sync "$window" 2>/dev/null
start=$(frame_interval)
tap KP_Add 30 # 40 ms down to 10
faster=$(frame_interval)
tap KP_Subtract 25 # 10 up to 30, then 60
slower=$(frame_interval)
say "$start ms between frames at -delay=40, $faster ms after 30 presses of keypad plus, $slower ms after 25 of keypad minus"
[ "$faster" -gt 0 ] && [ "$faster" -le $((start - 20)) ] ||
  fail "keypad plus did not shorten the pause: $start ms, then $faster ms between frames"
# The interval between presents is the pause plus the frame's own time, which
# varies with the Wine; 60 ms between frames is out of reach without the jump.
[ "$slower" -ge 60 ] && [ "$slower" -gt "$faster" ] ||
  fail "keypad minus did not lengthen the pause to 60 ms: $faster ms, then $slower ms between frames"

started=$(date +%s%N)
if ! hold_escape "$pid" "$escape_limit"; then
  fail "still running $escape_limit s after Escape was held"
else
  pid=""
  [ "$escape_status" -eq 0 ] || fail "exit code $escape_status after Escape"
  say "ended $((($(date +%s%N) - started) / 1000000)) ms after Escape, most of it Wine's teardown"
fi

finish "all checks passed"

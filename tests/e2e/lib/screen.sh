# shellcheck shell=bash
# Sourced by the end-to-end tests that look at a saver on an X display.
# covers_the_display WINDOW WIDTH HEIGHT: the window lies over the whole
# WIDTHxHEIGHT display, and the pointer, moved over it, is hidden; fails (and
# the script goes on) where either is not so.
covers_the_display() {
  # shellcheck disable=SC2034 # SCREEN and WINDOW come with the eval, unread
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  [ "$X,$Y,$WIDTH,$HEIGHT" = "0,0,$2,$3" ] ||
    fail "window at $X,$Y size ${WIDTH}x$HEIGHT, display ${2}x$3"
  xdotool mousemove 100 100
  sleep 1
  [ "$(python3 "$(dirname "${BASH_SOURCE[0]}")/../x11_tools.py" cursor)" = hidden ] ||
    fail "the pointer is visible over the saver"
}

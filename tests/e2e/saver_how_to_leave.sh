#!/usr/bin/env bash
# What someone who starts the Linux saver sees about leaving it, on a virtual X
# display: started from a terminal (a pseudo-terminal through `script`) it
# prints exactly one line on the error output, naming Escape, and Escape then
# ends it with exit code 0; started without a terminal, or from one but in a
# given window (-root, as XScreenSaver starts it), it prints nothing. Its own
# window is called "Vennark" by its title (WM_NAME, _NET_WM_NAME) and its class
# (WM_CLASS "vennark", "Vennark"). VENNARK_DISPLAY (or DISPLAY) names the
# display, else a private Xvfb is started; VENNARK_LINUX_BIN the folder of the
# programs (default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
xvfb_pid="" xvfb_display=""  # set by start_xvfb
saver=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && end_process "$pid"; xdotool keyup Escape 2>/dev/null; stop_xvfb "${xvfb_pid:-}"; rm -rf "$work"' EXIT

[ -x "$saver" ] || fail_now "no program at $saver"
require_or_fail script xprop xdotool
export DISPLAY=${VENNARK_DISPLAY:-${DISPLAY:-}}
if [ -z "$DISPLAY" ]; then
  start_xvfb xvfb_pid xvfb_display 640x480x24 || exit 1
  DISPLAY=$xvfb_display
fi
# Its own window on this X display: not in XScreenSaver's, not on a compositor.
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY

cases 4
expected_line='vennark: press Escape to end the saver (the mouse and other keys do not)'

# run_and_escape WHAT COMMAND...: starts COMMAND in the background, waits for the
# saver's window (sets window), and ends it with a held Escape; sets status.
run_and_escape() {
  local what=$1
  shift
  xdotool keyup Escape 2>/dev/null
  "$@" &
  pid=$!
  window=$(wait_for_window "$pid" 60 --class Vennark)
  [ -n "$window" ] || fail "$what: no window of class Vennark appeared within 60 s"
  if hold_escape "$pid" 10; then
    status=$escape_status
  else
    fail "$what: still running 10 s after Escape was held"
    end_process "$pid"
    status=124
  fi
  pid=""
}

# From a terminal: the one line, on the error output (script's typescript takes
# the terminal's output; the program's standard output goes to a file of its own).
run_and_escape "from a terminal" \
  script -qefc "exec '$saver' -delay=20 >'$work/terminal-stdout'" "$work/typescript" </dev/null >/dev/null
[ "$status" -eq 0 ] || fail "from a terminal: exit code $status after Escape"
said=$(tr -d '\r' <"$work/typescript" | grep -v '^Script \(started\|done\)')
[ "$said" = "$expected_line" ] || fail "from a terminal the program said: '$said', not the one line '$expected_line'"
[ -s "$work/terminal-stdout" ] && fail "from a terminal it wrote on its standard output: $(head -c 200 "$work/terminal-stdout")"
case_done "from a terminal: one line, and Escape ends it"

# Its own window's names, read while it runs; then without a terminal: silence.
xdotool keyup Escape 2>/dev/null
"$saver" >"$work/out" 2>"$work/err" &
pid=$!
window=$(wait_for_window "$pid" 60 --pid "$pid")
if [ -z "$window" ]; then
  fail "without a terminal: no window appeared within 60 s; output: $(cat "$work/out" "$work/err")"
else
  xprop -id "$window" WM_NAME _NET_WM_NAME WM_CLASS >"$work/names" 2>&1
  for property in 'WM_NAME(STRING) = "Vennark"' '_NET_WM_NAME(UTF8_STRING) = "Vennark"' \
    'WM_CLASS(STRING) = "vennark", "Vennark"'; do
    grep -qxF "$property" "$work/names" || fail "the window lacks $property; xprop says: $(tr '\n' ';' <"$work/names")"
  done
  case_done "the window is named Vennark"
  if hold_escape "$pid" 10; then
    [ "$escape_status" -eq 0 ] || fail "without a terminal: exit code $escape_status after Escape"
  else
    fail "without a terminal: still running 10 s after Escape was held"
    end_process "$pid"
  fi
fi
pid=""
[ -s "$work/err" ] && fail "without a terminal it printed: $(head -c 200 "$work/err")"
[ -s "$work/out" ] && fail "without a terminal it wrote on its standard output: $(head -c 200 "$work/out")"
case_done "without a terminal: silence, and Escape ends it"

# From a terminal, but in a given window, as XScreenSaver starts it: Escape is
# not the saver's there, so nothing is said; SIGTERM ends it, as the daemon does.
# A frame shown means it is past the point where the line would have been said.
script -qefc "exec '$saver' -root --frames-report '$work/frames'" "$work/root-typescript" \
  </dev/null >/dev/null &
pid=$!
wait_while_running "$pid" 60 "a frame with -root from a terminal" test -s "$work/frames"
[ -s "$work/frames" ] || fail "with -root from a terminal: no frame reported within 60 s"
# SIGTERM to the saver itself (script's own shell is replaced by it), as the
# daemon sends it; script then ends with it.
kill "$(pgrep -P "$pid" -x vennark)" 2>/dev/null
wait_at_most "$pid" 10 "saver_how_to_leave: the saver with -root after SIGTERM"
status=$?
[ "$status" -eq 143 ] || fail "with -root from a terminal: status $status after SIGTERM, not 143"
pid=""
said=$(tr -d '\r' <"$work/root-typescript" | grep -v '^Script \(started\|done\)')
[ -z "$said" ] || fail "with -root from a terminal the program said: '$said'"
case_done "with -root from a terminal: silence, and SIGTERM ends it"

finish || exit 1
say "one line from a terminal, none without one or in a given window; the window is named Vennark"

#!/usr/bin/env bash
# The idle mode (vennark --idle 3) on an X server alone (Xvfb, no window
# manager, no session bus), as in an X11 session without a desktop's idle
# monitor: it reads the server's IDLETIME. After 3 s without input the saver
# covers the screen with rings; a key (xdotool) ends it; it comes back after
# the next 3 s and a button ends it; an application that keeps resetting the
# screen saver (XResetScreenSaver, as SDL programs and video players do) keeps
# it away; started from a terminal, the saver it shows does not say that only
# Escape ends it; the X server gone ends it with one line and 1. Before that, what
# ends it at once: no idle signal at all (1) and mistyped options (2), each
# with one line.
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
pid="" xvfb_pid="" xvfb_display="" holder="" cases=0
cleanup() {
  [ -n "$pid" ] && end_process "$pid" 5
  [ -n "$holder" ] && end_process "$holder"
  stop_xvfb "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT

require Xvfb xdotool xwd convert python3 script
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"

# ARGUMENTS | exit code | the line's words: nothing to ask (no display, no
# session bus), then what was typed wrong.
while IFS='|' read -r arguments want words; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: XDG_RUNTIME_DIR="$work" \
    timeout 10 "$bin/vennark" $arguments >"$work/out" 2>&1
  status=$?
  if [ "$status" -eq "$want" ] && [ "$(wc -l <"$work/out")" -eq 1 ] && grep -qF -- "$words" "$work/out"; then
    cases=$((cases + 1))
  else
    fail "vennark $arguments: exit code $status (wanted $want), said: $(cat "$work/out")"
  fi
done <<'EOF'
--idle 3|1|offers no idle signal
--idle 0|2|--idle: expected a whole number from 1 to 86400, not '0'
--idle=86401|2|--idle: expected a whole number from 1 to 86400
--idle|2|--idle
--idle 3 -root|2|-root does not go with --idle
--idle 3 -window-id 0x20|2|-window-id does not go with --idle
--idle 3 --seed abc|2|--seed
EOF
say "ok: $cases cases of what ends the idle mode at once"

start_xvfb xvfb_pid xvfb_display 320x240x24 || fail_now "no Xvfb"
# No session bus: GNOME's idle monitor is not asked.
export DISPLAY=$xvfb_display DBUS_SESSION_BUS_ADDRESS=disabled: XDG_RUNTIME_DIR=$work
unset WAYLAND_DISPLAY

# covered: the saver runs and a screenshot shows rings: two colours or more
# (x_screen_shows_rings).
covered() {
  local saver
  saver=$(saver_of)
  [ -n "$saver" ] || return 1
  saver_state="running, pid $saver, no rings yet"
  x_screen_shows_rings
}

"$bin/vennark" --idle "$idle" --seed 7 >"$work/idle.log" 2>&1 &
pid=$!
wait_covered "$(now_ms)" "after the start"
grep -q "idle signal: the X server's IDLETIME" "$work/idle.log" ||
  fail "the idle mode did not say it reads the X server's IDLETIME: $(cat "$work/idle.log")"

xdotool key a
wait_no_saver "a key"
wait_covered "$(now_ms)" "after a key and $idle s without input"
xdotool click 1
wait_no_saver "a button"

# An application that resets the screen saver every second keeps it away.
python3 -c '
import ctypes, time
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
print("resetting", flush=True)
while True:
    x11.XResetScreenSaver(display)
    x11.XFlush(display)
    time.sleep(1)
' >"$work/holder.out" 2>&1 &
holder=$!
wait_until 20 "the application that resets the screen saver" grep -q resetting "$work/holder.out" ||
  fail_now "the application that resets the screen saver did not start: $(cat "$work/holder.out")"
sleep $((idle * 2 + 1))
no_saver || fail_now "the saver started while an application kept resetting the screen saver"
passed "no saver in $((idle * 2 + 1)) s while an application kept resetting the screen saver"
end_process "$holder"
holder=""
wait_covered "$(now_ms)" "after that application ended"

# From a terminal (script's pseudo-terminal): the idle mode says its one line,
# and the saver it starts does not claim that only Escape ends it.
xdotool key e
wait_no_saver "a key"
end_process "$pid" 5
pid=""
script -qefc "exec '$bin/vennark' --idle $idle" "$work/typescript" </dev/null >/dev/null 2>&1 &
terminal=$!
shows_rings() {
  xwd -root -silent | convert xwd:- "$work/screen.ppm" 2>/dev/null || return 1
  read -r colours lit commonest total < <($tools census "$work/screen.ppm")
  [ "$colours" -ge 2 ] && [ "$lit" -gt 0 ] && [ "$commonest" -lt $((total * 9 / 10)) ]
}
wait_while_running "$terminal" $((idle + 30)) "the saver started from a terminal" shows_rings ||
  fail_now "the idle mode started from a terminal showed no saver: $(cat "$work/typescript")"
xdotool key f
end_process "$terminal" 5
said=$(tr -d '\r' <"$work/typescript")
if grep -q 'idle mode:' <<<"$said" && ! grep -q 'press Escape' <<<"$said"; then
  passed "from a terminal: the idle mode's line, and no word that only Escape ends the saver"
else
  fail "from a terminal the idle mode and its saver said: $said"
fi
"$bin/vennark" --idle "$idle" >"$work/idle.log" 2>&1 &
pid=$!
wait_until 5 "the idle mode to start again" grep -q 'idle mode:' "$work/idle.log" ||
  fail_now "the idle mode did not start again: $(cat "$work/idle.log")"

# The X server gone: one line and 1.
stop_xvfb "$xvfb_pid"
xvfb_pid=""
wait_at_most "$pid" 8 "the idle mode after the X server ended"
status=$?
pid=""
if [ "$status" -eq 1 ] && [ "$(grep -c 'lost the connection to the X server' "$work/idle.log")" -eq 1 ]; then
  passed "the X server gone: exit code 1 and one line"
else
  fail "the X server gone: exit code $status, said: $(cat "$work/idle.log")"
fi

finish "$cases cases passed"

#!/usr/bin/env bash
# The Linux saver as a user meets it, on a virtual X display: the window covers
# the display with the pointer hidden, rings in several colours appear on black,
# a close request leaves it running, a held Escape ends it with exit code 0 and
# SIGTERM or SIGINT by that signal, promptly whatever it waits for,
# every form of "delay=" is accepted, --help and --version answer, a bad option
# of the Linux build or a malformed window id is a usage fault (exit code 2),
# and without a usable display, or when the X server goes away, the program
# says so in one line and exits 1. VENNARK_DISPLAY
# (or DISPLAY) names the display; VENNARK_LINUX_BIN the folder of the programs
# (default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
xvfb_pid="" xvfb_display=""  # set by start_xvfb
export DISPLAY=${VENNARK_DISPLAY:-${DISPLAY:-}}
# Run inside XScreenSaver the program would draw in its window instead.
unset XSCREENSAVER_WINDOW
saver=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; xdotool keyup Escape 2>/dev/null; stop_xvfb "${xvfb_pid:-}"; rm -rf "$work"' EXIT

[ -n "$DISPLAY" ] || fail_now "no X display"
[ -x "$saver" ] || fail_now "no program at $saver"

read -r display_width display_height < <(xdpyinfo | awk '/dimensions:/ { split($2, s, "x"); print s[1], s[2] }')

# start ARGS...: starts the saver and waits for its window; sets pid and window.
# The wait is long: on a loaded two-core machine, with the display shared by
# earlier steps, a start has taken several seconds. When no window comes, says
# whether the program still runs, its exit code, its windows and its output.
start() {
  local started status what=${*:-(no arguments)}
  started=$(date +%s%N)
  # No key held by an earlier step may reach the new saver (Escape would end it).
  xdotool keyup Escape KP_Add KP_Subtract 2>/dev/null
  "$saver" "$@" >"$work/out" 2>&1 &
  pid=$!
  window=$(wait_for_window "$pid" 60 --pid "$pid")
  local took=$((($(date +%s%N) - started) / 1000000))
  if [ -n "$window" ]; then
    [ "$took" -gt 5000 ] && say "the window took $took ms to appear for: $what"
    return 0
  fi
  if kill -0 "$pid" 2>/dev/null; then
    fail "no window appeared within $took ms for: $what; the program still runs," \
      "with windows (mapped or not): $(xdotool search --pid "$pid" 2>/dev/null | tr '\n' ' ')" \
      "output: $(cat "$work/out")"
    kill "$pid"
    wait_at_most "$pid" 5 "saver_linux: the saver that showed no window, after SIGTERM"
  else
    wait "$pid"
    status=$?
    fail "no window appeared for: $what; the program ended after $took ms with exit code $status," \
      "output: $(cat "$work/out")"
  fi
  pid=""
  return 1
}

# escape_ends: holds Escape and expects the program to end with 0 within 5 s
# (the saver leaves within a frame; the rest is slack for a loaded machine).
escape_ends() {
  local started
  started=$(date +%s%N)
  if ! hold_escape "$pid" 5; then
    fail "still running 5 s after Escape was held ($*)"
    kill "$pid"
    wait_at_most "$pid" 5 "saver_linux: the saver that Escape did not end, after SIGTERM"
  else
    [ "$escape_status" -eq 0 ] || fail "exit code $escape_status after Escape ($*)"
    say "ended $(( ($(date +%s%N) - started) / 1000000 )) ms after Escape ($*)"
  fi
  pid=""
}

# rings_on_black: a screenshot shows rings: two colours or more besides black,
# none of them covering most of the screen (the window holds what was under it
# until the first frame: Xvfb's black and white weave). How much is lit says
# nothing: rings only add up, and within seconds they light most pixels.
rings_on_black() {
  xwd -root -silent | convert xwd:- "$work/screen.ppm"
  read -r colours lit commonest total < <($tools census "$work/screen.ppm")
  [ "$colours" -ge 2 ] && [ "$lit" -gt 0 ] && [ "$commonest" -lt $((total * 9 / 10)) ]
}

# The full visit, with the default delay.
if start; then
  covers_the_display "$window" "$display_width" "$display_height"
  # Rings within 10 s: on a busy machine the first frames may come later than
  # the window.
  wait_until 10 "rings on black" rings_on_black ||
    fail "no rings after 10 s: $colours colours besides black, $lit pixels lit, the commonest colour on $commonest of $total"
  [ -n "${VENNARK_SCREENSHOT:-}" ] && convert "$work/screen.ppm" "$VENNARK_SCREENSHOT"
  $tools close "$window"
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || fail "a close request ended the saver"
  escape_ends "after a close request"
fi

# Every form of the delay parameter starts the saver and lets Escape end it.
while IFS= read -r args; do
  eval "set -- $args"
  start "$@" && sleep 0.3 && escape_ends "$args"
done <<'FORMS'
-delay=20
-delay= 20
-delay 20
"-delay= 20"
DELAY=7
delay = 7
'-delay=$1F'
-delay=%101
-delay=12.9
-delay=300
-delay=-3
-delay=abc
-delay=
"" -delay=20
/s
/p 1234
FORMS

# SIGTERM, as a session manager or the daemon sends it, ends the saver cleanly
# within a frame, also in its own window, and then by that signal (143).
if start -delay=20; then
  started=$(date +%s%N)
  kill -TERM "$pid"
  wait_at_most "$pid" 10 "saver_linux: the saver after SIGTERM"
  status=$?
  took=$((($(date +%s%N) - started) / 1000000))
  [ "$status" -eq 143 ] && [ "$took" -lt 5000 ] && [ ! -s "$work/out" ] ||
    fail "SIGTERM: status $status after $took ms, output: $(cat "$work/out")"
  pid=""
fi

# --help and --version answer and exit 0 without opening anything.
for option in --help --version; do
  output=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 5 "$saver" -delay=20 "$option" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$option: exit code $status"
  case $option in
    --help) [[ $output == Usage:*delay=MS*-window-id*Escape* ]] || fail "--help printed: $output" ;;
    --version) [[ $output =~ ^vennark\ [0-9]+\.[0-9]+$ ]] || fail "--version printed: $output" ;;
  esac
done

# What was typed wrong (the Linux build's own options, a malformed window id)
# is one line and exit code 2, told before any display is looked for; what
# the environment refuses, one line and exit code 1.
while IFS='|' read -r case want variables args; do
  eval "env $variables timeout 5 \"\$saver\" $args" >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq "$want" ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] ||
    fail "$case: exit code $status, not $want, error output: $(cat "$work/err")"
done <<'BADOPTIONS'
no number after --frames|2|-u DISPLAY -u WAYLAND_DISPLAY|--frames x
a negative seed|2|-u DISPLAY -u WAYLAND_DISPLAY|-delay=20 --seed=-1
no value for --frames-report|2|-u DISPLAY -u WAYLAND_DISPLAY|--frames-report
-window-id zz|2|-u DISPLAY -u WAYLAND_DISPLAY|-window-id zz
-window-id without an id|2|-u DISPLAY -u WAYLAND_DISPLAY|-delay=5 -window-id
XSCREENSAVER_WINDOW not an id|1|-u DISPLAY -u WAYLAND_DISPLAY XSCREENSAVER_WINDOW=zz|
a counter file in no folder|1|DISPLAY="$DISPLAY"|--frames-report "$work/none/frames"
BADOPTIONS

# A value in a message is shown whole on one line: UTF-8 as it is, control
# characters as \xNN. VARIABLE|ARGUMENTS|MESSAGE
while IFS='|' read -r variable args message; do
  eval "env -u DISPLAY -u WAYLAND_DISPLAY $variable timeout 5 \"\$saver\" $args" >"$work/out" 2>"$work/err"
  [ "$(cat "$work/err")" = "vennark: $message" ] ||
    fail "message for $variable $args: $(cat "$work/err")"
done <<'MESSAGES'
XSCREENSAVER_WINDOW=$'12\n'||XSCREENSAVER_WINDOW: '12\x0a' is not a window id (decimal, or hexadecimal after 0x)
|-window-id $'\e[2Jcafé\xff'|-window-id: '\x1b[2Jcafé\xff' is not a window id (decimal, or hexadecimal after 0x)
MESSAGES

# --help gives the exit codes, and says what an out-of-range delay becomes,
# which vennark-render --settings, reading the parameters as the saver does,
# confirms: the value modulo 256, and 128 to 255 taken as 0.
usage=$("$saver" --help)
for phrase in "-delay=300 is 44, -delay=500 is 0" "128+N  ended by signal N" \
  "2    what was typed wrong"; do
  [[ $usage == *"$phrase"* ]] || fail "--help does not say: $phrase"
done
render=${saver%/*}/vennark-render
for delay in 0 127 128 255 256 300 500 -1 -200 70000; do
  want=$(((delay % 256 + 256) % 256))
  [ "$want" -lt 128 ] || want=0
  got=$("$render" --settings -- "-delay=$delay" | sed -n 's/^frame_delay=//p')
  [ "$got" = "$want" ] || fail "-delay=$delay becomes $got, not $want as --help says"
done

# Without a display that can show a window: one line on the error output and
# exit code 1 within seconds, never a saver running where no key can reach it
# (it needs about 0.1 s; the limit leaves room for a machine busy with others).
# The display with no X server has a number far above those the other steps'
# servers take.
while IFS='|' read -r case variables; do
  started=$(date +%s%N)
  eval "env $variables timeout 5 \"\$saver\"" >"$work/out" 2>"$work/err"
  status=$?
  took=$((($(date +%s%N) - started) / 1000000))
  lines=$(wc -l <"$work/err")
  [ "$status" -eq 1 ] && [ "$took" -lt 4000 ] && [ "$lines" -eq 1 ] && [ ! -s "$work/out" ] ||
    fail "$case: exit code $status after $took ms, error output: $(cat "$work/err")"
done <<'NODISPLAY'
no display variables|-u DISPLAY -u WAYLAND_DISPLAY
no X server at DISPLAY|-u WAYLAND_DISPLAY DISPLAY=:659
a DISPLAY that names no display|-u WAYLAND_DISPLAY DISPLAY=not-a-display
no compositor at WAYLAND_DISPLAY, no DISPLAY|-u DISPLAY WAYLAND_DISPLAY=vennark-none-659
NODISPLAY

# --- SIGTERM and SIGINT end the program promptly, whatever it waits for, by
# that signal. Every wait here has a limit and says what it waited for.
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

# stops_by SIGNAL LIMIT_MS WHAT: sends SIGNAL to $pid, which must end by it
# within LIMIT_MS (it is killed after 5 s).
stops_by() {
  local signal=$1 limit=$2 what=$3 started status took
  started=$(date +%s%N)
  kill -s "$signal" "$pid"
  counting wait_until 5 "$what to end after SIG$signal" not_running "$pid" || kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  status=$?
  took=$(ms_since "$started")
  [ "$status" = $((128 + $(kill -l "$signal"))) ] && [ "$took" -lt "$limit" ] ||
    fail "$what: status $status $took ms after SIG$signal; output: $(cat "$work/out")"
  pid=""
}

# launch ENV... -- ARGS...: starts the saver in the background under env ENV,
# every signal at its default unless ENV says otherwise; sets pid.
launch() {
  local variables=()
  while [ "$1" != -- ]; do variables+=("$1") && shift; done
  shift
  rm -f "$work/frames"  # no count of an earlier run may pass for this one's
  env --default-signal "${variables[@]}" "$saver" "$@" >"$work/out" 2>&1 &
  pid=$!
}

# In its own window, and holding the picture after --frames N until Escape.
while IFS='|' read -r case signal args; do
  # shellcheck disable=SC2086 # the options
  launch -- --frames-report "$work/frames" $args
  counting wait_until 60 "3 frames of: $case" frames_at_least "$work/frames" 3 &&
    stops_by "$signal" 1500 "$case"
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
done <<'RUNNING'
running, SIGTERM|TERM|-delay=5
running, SIGINT|INT|-delay=5
holding the picture after --frames 3, SIGTERM|TERM|--frames 3
holding the picture after --frames 3, SIGINT|INT|--frames 3
RUNNING

# Started with SIGINT ignored (a background job, nohup): SIGINT stays ignored.
launch --ignore-signal=INT -- --frames-report "$work/frames" -delay=5
if counting wait_until 60 "3 frames with SIGINT ignored" frames_at_least "$work/frames" 3; then
  kill -INT "$pid"
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "SIGINT ended a saver started with SIGINT ignored"
fi
kill -0 "$pid" 2>/dev/null && stops_by TERM 2000 "SIGTERM after an ignored SIGINT"

# An X display that accepts the connection and never answers. The listener
# takes the first free display number from 70 itself, since anything else
# started meanwhile (another test's Xvfb) may take a number found free.
silent_display() {  # a listener at /tmp/.X11-unix/XN for 60 s; writes N, notes each connection
  python3 - "$work/number" "$work/connected" <<'PY' &
import os, signal, socket, sys, time
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
listener = socket.socket(socket.AF_UNIX)
for number in range(70, 100):
    path = "/tmp/.X11-unix/X%d" % number
    try:
        listener.bind(path)
        break
    except OSError:
        pass
else:
    sys.exit("no free display number from 70 to 99")
listener.listen(8)
listener.settimeout(0.1)
open(sys.argv[1] + ".new", "w").write(str(number))
os.rename(sys.argv[1] + ".new", sys.argv[1])
held, end = [], time.time() + 60
try:
    while time.time() < end:
        try:
            held.append(listener.accept()[0])
            open(sys.argv[2], "a").write("x")
        except socket.timeout:
            pass
finally:
    os.unlink(path)
PY
  listener=$!
}
connected() { [ -s "$work/connected" ]; }
mkdir -p /tmp/.X11-unix
silent_display
counting wait_until 20 "the silent display's socket" test -s "$work/number"
number=$(cat "$work/number" 2>/dev/null)
for signal in TERM INT; do
  : >"$work/connected"
  launch -u WAYLAND_DISPLAY DISPLAY=":$number" --
  counting wait_until 10 "a connection to the silent display" connected &&
    stops_by "$signal" 1000 "waiting for a display that never answers"
  kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
done
kill "$listener" 2>/dev/null
wait "$listener" 2>/dev/null

# An X server stopped with SIGSTOP while the saver runs on it.
if command -v Xvfb >/dev/null; then
  for signal in TERM INT; do
    start_xvfb xvfb_pid xvfb_display 320x240x24 10
    launch DISPLAY="$xvfb_display" -- --frames-report "$work/frames" -delay=5
    if counting wait_until 30 "3 frames on the private display" frames_at_least "$work/frames" 3; then
      kill -STOP "$xvfb_pid"
      sleep 0.3
      stops_by "$signal" 4000 "a stopped X server"
    fi
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
    kill -CONT "$xvfb_pid"
    stop_xvfb "${xvfb_pid:-}"
  done
else
  say "SKIPPED the stopped X server: no Xvfb"
fi

# On a private display: a parent's wait sees the saver killed by SIGTERM (not
# an exit with 143); an X server that goes away ends it with one line of its
# own and exit code 1; a screen wider than the largest picture the device
# makes (16384) is refused with one line that names that limit.
if ! command -v Xvfb >/dev/null; then
  say "SKIPPED the parent's wait, the X server going away and the largest size: no Xvfb"
elif ! start_xvfb xvfb_pid xvfb_display 320x240x24 30; then
  fail "no private display for the parent's wait, the X server going away and the largest size"
else
  rm -f "$work/frames"
  ended=$(env -u WAYLAND_DISPLAY DISPLAY="$xvfb_display" python3 "$root/tests/e2e/lib/ended_by.py" \
    TERM "$work/frames" 60 "$saver" --frames-report "$work/frames" -delay=5)
  [ "$ended" = "killed by SIGTERM" ] || fail "SIGTERM, seen by the parent's wait: $ended"

  launch -u WAYLAND_DISPLAY DISPLAY="$xvfb_display" -- --frames-report "$work/frames" -delay=5
  if counting wait_until 30 "3 frames before the X server goes away" frames_at_least "$work/frames" 3; then
    kill -KILL "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    wait_at_most "$pid" 10 "the saver after its X server went away"
    status=$?
    [ "$status" = 1 ] &&
      [ "$(cat "$work/out")" = "vennark: lost the connection to the X server (DISPLAY='$xvfb_display')" ] ||
      fail "the X server gone: exit code $status, output: $(cat "$work/out")"
  fi
  pid=""
  stop_xvfb "${xvfb_pid:-}"

  for geometry in 16385x64x24 64x16385x24; do
    if start_xvfb xvfb_pid xvfb_display "$geometry" 30; then
      env -u WAYLAND_DISPLAY DISPLAY="$xvfb_display" timeout 20 "$saver" >"$work/out" 2>&1
      status=$?
      size=${geometry%x24}
      [ "$status" = 1 ] && [ "$(cat "$work/out")" = "vennark: cannot make a screen of ${size/x/ x } pixels (the largest picture the device makes is 16384 x 16384)" ] ||
        fail "a $geometry screen: exit code $status, output: $(cat "$work/out")"
      stop_xvfb "${xvfb_pid:-}"
    else
      say "SKIPPED the $geometry screen: Xvfb did not start with it"
    fi
  done
fi

# Without a session bus, no bus is started that outlives the saver (libdbus
# would run dbus-launch --autolaunch). On a display of its own, where no
# earlier run can have left a bus; what the saver started carries its marker
# in its environment.
if command -v dbus-launch >/dev/null && command -v Xvfb >/dev/null; then
  start_xvfb xvfb_pid xvfb_display 320x240x24 10
  marker="VENNARK_BUS_PROBE=$$"
  launch -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$work" DISPLAY="$xvfb_display" \
    "$marker" -- --frames-report "$work/frames" -delay=5
  counting wait_until 60 "3 frames without a session bus" frames_at_least "$work/frames" 3 &&
    stops_by TERM 2000 "without a session bus"
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
  sleep 0.5
  left=$(grep -lzx "$marker" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 | tr '\n' ' ')
  left=${left% }
  if [ -n "$left" ]; then
    fail "processes left after a run without a session bus: $(ps -o pid=,args= -p "${left// /,}")"
    # shellcheck disable=SC2086 # one number each
    kill $left 2>/dev/null
  fi
  stop_xvfb "${xvfb_pid:-}"
else
  say "SKIPPED the session bus check: no dbus-launch (dbus-x11) or no Xvfb"
fi

finish "all checks passed"

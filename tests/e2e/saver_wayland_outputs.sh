#!/usr/bin/env bash
# The Linux saver on a headless sway with two outputs, as a user with two
# monitors has it: HEADLESS-1 at 640x480 and scale 1, HEADLESS-2 at 400x300
# and scale 2, then 1.5 (sway 1.7 offers wp_viewporter but not the
# fractional-scale protocol). Each output's saver is titled "Vennark". With a
# seed and a frame count each output's screen is byte for byte vennark-render's
# picture at its device size; at 1.5 the second is lit edge to edge as the
# render is (what sway's own scaling changes is printed). Escape with the
# keyboard on either output ends both with 0; SIGTERM and SIGINT end both and
# then the program by that signal (as a parent's wait sees it); an output made while it runs is covered; a new
# mode of an output while it runs is followed (the render's picture at the new
# size, no black bars); a compositor that never answers is given up within the
# time limit, for X11 where DISPLAY is set, else with exit code 1. Pictures of
# a failed comparison are kept under build/saver_wayland_outputs.
# VENNARK_LINUX_BIN: the folder of the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
xvfb_pid="" xvfb_display=""  # set by start_xvfb
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
kept=$root/build/saver_wayland_outputs
seed=31
work=$(mktemp -d)
pid="" copies="" silent_pid=""
cleanup() {
  [ -n "$pid" ] && end_process "$pid"
  # Copies whose parent was killed end with it; any left are ended here.
  for copy in $copies; do kill "$copy" 2>/dev/null; done
  [ -n "$silent_pid" ] && end_process "$silent_pid"
  stop_sway
  stop_xvfb "${xvfb_pid:-}"
  rm -rf "$work"
}
trap cleanup EXIT

require sway swaymsg grim wtype setpriv python3 Xvfb xdotool
for program in vennark vennark-render; do
  [ -x "$bin/$program" ] || fail_now "no program at $bin/$program"
done
rm -rf "$kept"

start_saver() {
  "$bin/vennark" "$@" >"$work/out" 2>&1 &
  pid=$!
}
# copies_of_saver: the saver's copies, one per output, as a list of pids.
copies_of_saver() { pgrep -P "$pid" | tr '\n' ' '; }
# wait_copies N SECONDS: until the saver runs N copies; their pids in $copies.
copies_are() {
  copies=$(copies_of_saver)
  [ "$(wc -w <<<"$copies")" -eq "$1" ]
}
wait_copies() {
  wait_while_running "$pid" "$2" "$1 copies of the saver" copies_are "$1" && return 0
  fail_now "waited $2 s for $1 copies of the saver, one per output; found '$copies': $(cat "$work/out")"
}
# wait_end SECONDS WHAT: until the saver ends; its exit code in status, and none of its copies left.
wait_end() {
  wait_at_most "$pid" "$1" "the saver after $2"
  status=$?
  pid=""
  [ "$status" -ne 124 ] || fail_now "the saver still ran $1 s after $2"
  for copy in $copies; do
    kill -0 "$copy" 2>/dev/null && fail_now "after $2 the copy $copy of the saver still runs"
  done
  copies=""
}
# shoot OUTPUT FILE.ppm: the output's device pixels (grim otherwise takes the
# scale of another output at times).
shoot() {
  local scale
  scale=$(swaymsg -t get_outputs | python3 -c 'import json, sys
print(next(o["scale"] for o in json.load(sys.stdin) if o["name"] == sys.argv[1]))' "$1") ||
    fail_now "swaymsg could not tell the scale of $1"
  grim -o "$1" -s "$scale" -t ppm "$2" || fail_now "grim could not take a screenshot of $1"
}
keep() {
  mkdir -p "$kept"
  cp "$@" "$kept/"
}
# wait_picture OUTPUT RENDER.ppm SECONDS: until the output shows the render's picture.
verdict=""
shows_render() {
  shoot "$1" "$work/$1.ppm"
  verdict=$($compare "$2" "$work/$1.ppm")
}
wait_picture() {
  wait_while_running "$pid" "$3" "$1 to show vennark-render's picture" shows_render "$1" "$2" && return 0
  keep "$2" "$work/$1.ppm"
  fail_now "$1 did not show vennark-render's picture within $3 s: $verdict (both in $kept)"
}
# wait_still OUTPUT SECONDS: until two screenshots of the output a moment apart are equal.
still() {
  sleep 0.5
  shoot "$1" "$work/$1.next.ppm"
  $compare "$work/$1.ppm" "$work/$1.next.ppm" >/dev/null && return 0
  mv "$work/$1.next.ppm" "$work/$1.ppm"
  return 1
}
wait_still() {
  shoot "$1" "$work/$1.ppm"
  wait_until "$2" "$1 to stand still" still "$1" || fail_now "$1 still changed after $2 s"
}
render() {  # render WIDTHxHEIGHT FRAMES FILE.ppm
  "$bin/vennark-render" --size "$1" --seed "$seed" --frames "$2" --screen "$3" -- -delay=0 ||
    fail_now "vennark-render failed at $1"
}
ring_count() { "$bin/vennark-render" --size "$1" --settings | sed -n 's/^ring_count=//p'; }

start_sway "$work" 640x480 || fail_now "$sway_problem"
sway_keyboard
swaymsg -q create_output || fail_now "swaymsg could not create a second output"
swaymsg -q output HEADLESS-2 mode 400x300 position 640 0 scale 2 ||
  fail_now "swaymsg could not set up the second output"

# 1. Both outputs covered, each with the render's picture at its device size.
frames=$(($(ring_count 640x480) + 60))
render 640x480 "$frames" "$work/render-640.ppm"
render 400x300 "$frames" "$work/render-400.ppm"
start_saver --seed "$seed" --frames "$frames" -delay=0
wait_copies 2 10
wait_picture HEADLESS-1 "$work/render-640.ppm" 60
wait_picture HEADLESS-2 "$work/render-400.ppm" 60
titled=$(swaymsg -t get_tree | grep -c '"name": "Vennark"')
[ "$titled" -eq 2 ] || fail_now "$titled windows titled Vennark in sway's tree, not 2"
say "two outputs covered, at scales 1 and 2: each equals vennark-render's picture at its size; both titled Vennark"
kill -TERM "$pid"
wait_end 5 "SIGTERM"

# 1b. At scale 1.5, which sway 1.7 tells as 2 with a configure of 267x200, the
# second output is lit edge to edge as the render is; sway's own scaling
# resamples the picture (how many pixels it changes is printed). The first
# output is not looked at here: with an output scaled by a fraction, sway 1.7's
# software renderer gives grim only the background of an output of scale 1.
swaymsg -q output HEADLESS-2 scale 1.5 || fail_now "swaymsg could not scale the second output"
start_saver --seed "$seed" --frames "$frames" -delay=0
wait_copies 2 10
wait_still HEADLESS-2 60
read -r -a want < <($edges "$work/render-400.ppm")
read -r -a got < <($edges "$work/HEADLESS-2.ppm")
for side in 0 1 2 3; do
  if [ $((got[side] - want[side])) -gt 1 ] || [ $((want[side] - got[side])) -gt 1 ]; then
    keep "$work/render-400.ppm" "$work/HEADLESS-2.ppm"
    fail_now "HEADLESS-2 at scale 1.5: black edges (left right top bottom) ${got[*]}, the render's ${want[*]} (both in $kept)"
  fi
done
read -r shown_colours _ < <(python3 "$root/tests/e2e/x11_tools.py" colours "$work/HEADLESS-2.ppm")
read -r render_colours _ < <(python3 "$root/tests/e2e/x11_tools.py" colours "$work/render-400.ppm")
say "at scale 1.5 the output is lit to its edges as the render; sway resamples it: $shown_colours colours against the render's $render_colours ($($compare "$work/render-400.ppm" "$work/HEADLESS-2.ppm"))"
kill -TERM "$pid"
wait_end 5 "SIGTERM"
swaymsg -q output HEADLESS-2 scale 2 || fail_now "swaymsg could not scale the second output back"

# 2. Escape with the keyboard on either output ends both with 0.
for output in HEADLESS-2 HEADLESS-1 HEADLESS-2; do
  start_saver -delay=5
  wait_copies 2 10
  sleep 0.5
  swaymsg -q focus output "$output" || fail_now "swaymsg could not focus $output"
  wtype -k Escape
  wait_end 5 "Escape on $output"
  [ "$status" -eq 0 ] || fail_now "Escape on $output: exit code $status: $(cat "$work/out")"
done
say "Escape on either output ends both with 0"

# 3. SIGTERM and SIGINT end both, and then the program by that signal, as a
# parent's wait sees it (WIFSIGNALED; a shell's 143 cannot tell the two apart).
for name in TERM INT; do
  python3 - "$bin/vennark" "$name" <<'PYTHON' >"$work/signalled" 2>&1 || fail_now "SIG$name: $(cat "$work/signalled")"
import os, signal, subprocess, sys, time
number = getattr(signal, "SIG" + sys.argv[2])
# SIGINT as a terminal would send it: not ignored, as a background job's is.
saver = subprocess.Popen([sys.argv[1]], preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
deadline = time.monotonic() + 10
while time.monotonic() < deadline:
    copies = subprocess.run(["pgrep", "-P", str(saver.pid)], capture_output=True, text=True).stdout.split()
    if len(copies) == 2:
        break
    time.sleep(0.05)
else:
    sys.exit("no two copies within 10 s")
time.sleep(0.5)
saver.send_signal(number)
try:
    status = saver.wait(timeout=5)
except subprocess.TimeoutExpired:
    saver.kill()
    sys.exit("still running 5 s after the signal")
if status != -number:
    sys.exit("ended with %s, not by the signal %d" % (status, number))
time.sleep(0.2)
left = [c for c in copies if os.path.exists("/proc/" + c) and open("/proc/%s/stat" % c).read().split()[2] != "Z"]
if left:
    sys.exit("copies %s still run" % left)
PYTHON
done
say "SIGTERM and SIGINT end both, and the program by that signal"

# 4. An output made while it runs is covered (sway 1.7 cannot take a headless
# output away again: its "disable" fails to commit). Its copy starts within
# milliseconds on a quiet machine; the limit leaves room for the suite's own
# load, and its first frames may take longer still.
start_saver
wait_copies 2 10
swaymsg -q create_output || fail_now "swaymsg could not create a third output"
wait_copies 3 3
third_shows_rings() {
  shoot HEADLESS-3 "$work/third.ppm"
  read -r colours _ < <(python3 "$root/tests/e2e/x11_tools.py" colours "$work/third.ppm")
  [ "$colours" -ge 2 ]
}
wait_until 10 "rings on the output made while the saver ran" third_shows_rings ||
  fail_now "the output made while the saver ran shows $colours colours, not rings"
say "an output made while it runs is covered"
swaymsg -q focus output HEADLESS-1
wtype -k Escape
wait_end 5 "Escape after an output came"
[ "$status" -eq 0 ] || fail_now "Escape after an output came: exit code $status: $(cat "$work/out")"

# 5. A new mode while it runs: the render's picture at the new size, no black bars.
frames=$(($(ring_count 800x600) + 60))
render 800x600 "$frames" "$work/render-800.ppm"
start_saver --seed "$seed" --frames "$frames" -delay=0
wait_copies 3 10  # HEADLESS-3 stays
sleep 0.3
swaymsg -q output HEADLESS-1 mode 800x600 || fail_now "swaymsg could not change the mode"
wait_picture HEADLESS-1 "$work/render-800.ppm" 60
say "a mode change while it runs: the output shows the render's 800x600 picture"
kill -TERM "$pid"
wait_end 5 "SIGTERM after a mode change"

# 6. A compositor that accepts the connection and never answers.
silent=$XDG_RUNTIME_DIR/silent-0
python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
time.sleep(120)' "$silent" &
silent_pid=$!
wait_until 30 "the silent socket" test -S "$silent" || fail_now "the silent socket did not come up"
# Without DISPLAY: exit code 1 and one line, within the limit.
started=$(date +%s%N)
env -u DISPLAY WAYLAND_DISPLAY=silent-0 timeout 10 "$bin/vennark" >"$work/silent" 2>&1
status=$?
took=$((($(date +%s%N) - started) / 1000000))
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/silent")" -eq 1 ] && grep -q "did not answer" "$work/silent" ||
  fail_now "a silent compositor without DISPLAY: exit code $status after $took ms: $(cat "$work/silent")"
[ "$took" -lt 5000 ] || fail_now "a silent compositor without DISPLAY took $took ms to give up"
say "a silent compositor, no DISPLAY: exit code 1 after $took ms: $(cat "$work/silent")"
# With DISPLAY: the saver goes on with X11.
start_xvfb xvfb_pid xvfb_display 320x240x24 10 || fail_now "Xvfb did not start"
started=$SECONDS
DISPLAY=$xvfb_display WAYLAND_DISPLAY=silent-0 start_saver -delay=5
DISPLAY=$xvfb_display wait_for_window "$pid" 10 --class vennark >/dev/null ||
  fail_now "a silent compositor with DISPLAY set: no X11 window within 10 s: $(cat "$work/out")"
grep -q "did not answer.*trying X11" "$work/out" ||
  fail_now "a silent compositor with DISPLAY set: the line is '$(cat "$work/out")'"
say "a silent compositor with DISPLAY set: an X11 window after $((SECONDS - started)) s"
kill -TERM "$pid"
wait_end 5 "SIGTERM on X11"
# Both gone: one line with both reasons. The display is a number far above
# those that the other steps' servers take (each the lowest free one), with no
# server: the number of the one just ended may already be another's.
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
no_server=600
while [ -e "/tmp/.X11-unix/X$no_server" ] || [ -e "/tmp/.X$no_server-lock" ]; do
  no_server=$((no_server + 1))
done
DISPLAY=:$no_server WAYLAND_DISPLAY=silent-0 timeout 20 "$bin/vennark" >"$work/both" 2>&1
status=$?
[ "$status" -eq 1 ] && grep -q "Wayland compositor .*did not answer.*; X11: " "$work/both" ||
  fail_now "a silent compositor and no X server: exit code $status: $(cat "$work/both")"
say "a silent compositor and no X server: $(tail -n 1 "$work/both")"
say "ok"

#!/usr/bin/env bash
# The Linux saver on a headless sway, as a Wayland user has it: it shows rings
# (a grim screenshot), and with a seed and a frame count its screen is byte for
# byte vennark-render's picture, also where DISPLAY names an X display as well
# (Wayland is chosen) and on an output of scale 2 (the saver covers the
# output's device pixels). Escape sent by wtype, held or tapped, ends it with
# exit code 0 on every try; a close request is ignored; keypad minus and plus
# change its speed; SIGTERM ends it by that signal (status 143), and a compositor that goes away ends
# it with exit code 1 and one line; the graphics-device suite passes on the
# Wayland device. Pictures of a failed comparison are kept
# under build/saver_wayland. VENNARK_LINUX_BIN: the folder of the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
kept=$root/build/saver_wayland
seed=20
width=1024 height=768
work=$(mktemp -d)
pid=""
# Every saver started here is ended here: by its step, or by the next start, or on exit.
trap '[ -n "$pid" ] && end_process "$pid"; stop_sway; rm -rf "$work"' EXIT

require sway swaymsg grim wtype setpriv python3
for program in vennark vennark-render; do
  [ -x "$bin/$program" ] || fail_now "no program at $bin/$program"
done
rm -rf "$kept"
# Rings, Escape 6 times, other keys, the seeded picture, a close request, keypad
# minus and plus, SIGTERM, scale 2, no compositor, the compositor gone, the suite.
cases 17

# wtype (Debian 12's 0.4) gives the keys it sends the Linux key codes 1, 2, 3...
# in the order they first appear in its arguments, with a keymap of its own. The
# saver reads key codes, as a keyboard sends them, and never the keymap; so that
# a keypad key arrives with its own code (minus 74, plus 78), as many other keys
# come first, only released (which no key of the saver reacts to).
padding=()
for key in F{1..35} {a..z} {0..9} space comma period slash minus equal; do padding+=(-p "$key"); done
send_key() {  # send_key KEYCODE WTYPE-ARGUMENTS...
  local code=$1
  shift
  wtype "${padding[@]:0:$(((code - 1) * 2))}" "$@"
}

# start_saver ARGUMENTS...: the saver, counting its frames in $work/frames.
start_saver() {
  if [ -n "$pid" ]; then
    end_process "$pid"
    pid=""
  fi
  rm -f "$work/frames"
  "$bin/vennark" --frames-report "$work/frames" "$@" >"$work/out" 2>&1 &
  pid=$!
}
# wait_end SECONDS WHAT: until the saver ends; its exit code in status.
wait_end() {
  wait_at_most "$pid" "$1" "the saver after $2"
  status=$?
  pid=""
  [ "$status" != 124 ] || fail_now "waited $1 s for the saver to end after $2; it still ran"
}
# rate SECONDS: frames per second over that time; else says what it read instead
# of a frame count, and fails.
rate() {
  local first last
  first=$(count_in "$work/frames") || { echo "a frame count of $first"; return 1; }
  sleep "$1"
  last=$(count_in "$work/frames") || { echo "a frame count of $last"; return 1; }
  echo $(((last - first) / $1))
}
screenshot() {  # screenshot FILE.ppm
  grim -t ppm "$1" || fail_now "grim could not take a screenshot"
}
# expect_render NAME: the screenshot equals vennark-render's picture.
expect_render() {
  if ! verdict=$($compare "$work/render.ppm" "$work/$1.ppm"); then
    mkdir -p "$kept"
    cp "$work/render.ppm" "$work/$1.ppm" "$kept/"
    fail_now "$1: the screenshot differs from vennark-render's picture: $verdict (both in $kept)"
  fi
}

start_sway "$work" "${width}x$height" || fail_now "$sway_problem"
sway_keyboard

# 1. Rings, in a screenshot.
start_saver
wait_frames "$work/frames" 100 20 "$pid" || fail_now "the saver: $(cat "$work/out")"
screenshot "$work/shown.ppm"
read -r colours _ < <($tools colours "$work/shown.ppm")
[ "$colours" -ge 2 ] || fail_now "the screenshot has $colours colours, not rings"
say "rings: $colours colours on the screen"
kill -TERM "$pid"
wait_end 5 "SIGTERM after the rings"
case_done "rings in a screenshot"

# 2. Held Escape and tapped Escape end it with 0, each on fresh runs.
for try in 1 2 3; do
  for how in held tapped; do
    start_saver
    wait_frames "$work/frames" 20 20 "$pid" || fail_now "the saver: $(cat "$work/out")"
    if [ "$how" = held ]; then
      wtype -P Escape
      sleep 0.2
      wtype -p Escape
    else
      wtype -k Escape
    fi
    wait_end 5 "a $how Escape (try $try)"
    [ "$status" -eq 0 ] || fail_now "a $how Escape (try $try) ended it with exit code $status: $(cat "$work/out")"
    case_done "a $how Escape (try $try)"
  done
done
say "Escape: held and tapped, three times each, exit code 0"

# 2b. Text, modifiers and keys of many keymaps (each wtype uploads its own) only
# pass by; the first key wtype sends has code 1, Escape's, so it is only released.
start_saver
wait_frames "$work/frames" 20 20 "$pid" || fail_now "the saver: $(cat "$work/out")"
for text in "The quick brown fox" "жёлтый ☃ 🙂 ü ß" "1234567890-=[];'\\,./"; do
  wtype -p F1 -M ctrl -M alt "$text" -m alt -m ctrl -M shift -k Return -k Tab -k BackSpace \
    -m shift -k Up -k KP_Enter -k Super_L || fail_now "wtype could not send '$text'"
done
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail_now "keys other than Escape ended the saver: $(cat "$work/out")"
shown=$(count_in "$work/frames") || fail_now "the saver's frame count file holds $shown"
wait_frames "$work/frames" $((shown + 10)) 10 "$pid" || fail_now "the saver: $(cat "$work/out")"
wtype -k Escape
wait_end 5 "Escape after other keys"
[ "$status" -eq 0 ] || fail_now "Escape after other keys: exit code $status: $(cat "$work/out")"
say "other keys, modifiers and keymaps pass by"
case_done "other keys pass by"

# 3. The same picture as vennark-render, with DISPLAY set as well where there is one.
ring_count=$("$bin/vennark-render" --size "${width}x$height" --settings | sed -n 's/^ring_count=//p')
[[ $ring_count =~ ^[0-9]+$ ]] || fail_now "cannot read ring_count from vennark-render --settings: '$ring_count'"
frames=$((ring_count + 100))
"$bin/vennark-render" --size "${width}x$height" --seed "$seed" --frames "$frames" \
  --screen "$work/render.ppm" -- -delay=0 || fail_now "vennark-render failed"
# Where no X display is named, one that is not there shows that X11 is not even tried.
both=${DISPLAY:-${VENNARK_DISPLAY:-:59}}
DISPLAY=$both start_saver --seed "$seed" --frames "$frames" -delay=0
wait_frames "$work/frames" "$frames" 120 "$pid" || fail_now "the saver: $(cat "$work/out")"
sleep 0.5  # the last frame on its way through the compositor
screenshot "$work/seeded.ppm"
expect_render seeded
say "the screen equals vennark-render's picture, with DISPLAY=$both set as well"
case_done "the seeded picture"

# 4. A close request changes nothing; Escape still ends the held picture.
swaymsg -q '[app_id="vennark"] kill' || fail_now "swaymsg could not ask the saver's window to close"
sleep 1
kill -0 "$pid" 2>/dev/null || fail_now "a close request ended the saver: $(cat "$work/out")"
screenshot "$work/after_close.ppm"
expect_render after_close
wtype -k Escape
wait_end 5 "Escape after a close request"
[ "$status" -eq 0 ] || fail_now "Escape after a close request: exit code $status"
say "a close request is ignored"
case_done "a close request"

# rate_around_key DELAY CODE KEYSYM: starts the saver with -delay=DELAY and
# sets before and after to its frames/s around a press of the key.
# rate_around_key DELAY CODE KEY [TIMES]: the frame rate at -delay=DELAY, then
# after KEY was tapped TIMES times (default once), a tenth of a second apart so
# that every tap falls in a frame of its own.
rate_around_key() {
  start_saver -delay="$1"
  wait_frames "$work/frames" 10 20 "$pid" || fail_now "the saver: $(cat "$work/out")"
  before=$(rate 2)
  for _ in $(seq "${4:-1}"); do
    send_key "$2" -k "$3"
    sleep 0.1
  done
  sleep 0.3
  after=$(rate 2)
  [[ $before =~ ^[0-9]+$ && $after =~ ^[0-9]+$ ]] ||
    fail_now "-delay=$1, key $3: cannot tell the frame rates: before '$before', after '$after'"
}

# 5. Keypad minus slows it down (past 30 ms the pause jumps to 60), keypad plus speeds it up.
rate_around_key 31 74 KP_Subtract
[ $((after * 4)) -lt $((before * 3)) ] || fail_now "keypad minus: $before frames/s before, $after after"
say "keypad minus: $before frames/s, then $after"
case_done "keypad minus"
wtype -k Escape
wait_end 5 "Escape"
# From 20 ms down to 5: a change that a busy machine's slower frames cannot hide
# (from 1 to 0 ms it could, where a frame costs as much as the pause).
rate_around_key 20 78 KP_Add 15
[ $((after * 3)) -gt $((before * 4)) ] || fail_now "keypad plus: $before frames/s before, $after after"
say "keypad plus: $before frames/s, then $after"
case_done "keypad plus"

# 6. SIGTERM ends it by that signal: a shell sees 143.
kill -TERM "$pid"
wait_end 5 "SIGTERM"
[ "$status" -eq 143 ] || fail_now "SIGTERM: exit code $status: $(cat "$work/out")"
case_done "SIGTERM"

# 7. On an output of scale 2 the saver still covers its 1024x768 device pixels.
swaymsg -q output HEADLESS-1 scale 2 || fail_now "swaymsg could not scale the output"
start_saver --seed "$seed" --frames "$frames" -delay=0
wait_frames "$work/frames" "$frames" 120 "$pid" || fail_now "the saver: $(cat "$work/out")"
sleep 0.5
screenshot "$work/scaled.ppm"
expect_render scaled
say "at scale 2 the screen is the output's ${width}x$height pixels, equal to vennark-render's"
case_done "scale 2"

# 8. Where WAYLAND_DISPLAY names no compositor and there is no X display: one line, exit code 1.
env -u DISPLAY WAYLAND_DISPLAY=wayland-59 timeout 5 "$bin/vennark" >"$work/none" 2>&1
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/none")" -eq 1 ] ||
  fail_now "no compositor at WAYLAND_DISPLAY and no DISPLAY: exit code $status: $(cat "$work/none")"
case_done "no compositor"

# 9. A compositor that goes away ends it with exit code 1 and one line.
stop_sway
wait_end 5 "the compositor ended"
lines=$(wc -l <"$work/out")
[ "$status" -eq 1 ] && [ "$lines" -eq 1 ] ||
  fail_now "after the compositor ended: exit code $status, $lines lines: $(cat "$work/out")"
say "the compositor gone: exit code 1, '$(cat "$work/out")'"
case_done "the compositor gone"
# 10. The graphics-device suite on the Wayland device (with the Wayland bindings'
# other tests: the key-code table), in floating windows at the
# output's origin, where grim reads what they show.
mkdir -p "$work/suite"
start_sway "$work/suite" "${width}x$height" 1 'default_floating_border none
for_window [app_id="vennark"] floating enable, move absolute position 0 0' || fail_now "$sway_problem"
timeout 300 "$bin/vennark-wayland-tests" --gtest_filter='*GraphicsDeviceSuite*:*LinuxKey*' --gtest_brief=1 \
  >"$work/suite.log" 2>&1 || fail_now "the graphics-device suite on Wayland: $(tail -n 20 "$work/suite.log")"
! grep -q '^\[  SKIPPED \]' "$work/suite.log" ||
  fail_now "the graphics-device suite skipped tests: $(grep -A3 SKIPPED "$work/suite.log" | head -n 8)"
stop_sway
case_done "the graphics-device suite"
finish "the graphics-device suite passes on the Wayland device, and the key-code table"

#!/usr/bin/env bash
# The Linux saver's screen, read back from its window on a virtual X display,
# is byte for byte the picture vennark-render makes for the same display size,
# seed and number of frames: after the first frame, and after a second ring
# sequence has begun. On a difference it says how many pixels differ and by how
# much at most, and keeps both pictures under build/saver_matches_render.
# The comparison is first checked on two equal and two different pictures.
# VENNARK_DISPLAY (or DISPLAY) names the display, whose size is used;
# VENNARK_LINUX_BIN the folder of the programs (default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
export DISPLAY=${VENNARK_DISPLAY:-${DISPLAY:-}}
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
kept=$root/build/saver_matches_render
seed=20
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; xdotool keyup Escape 2>/dev/null; rm -rf "$work"' EXIT

[ -n "$DISPLAY" ] || { say "cannot run: no X display"; exit 77; }
require xdpyinfo xdotool xwd convert python3
for program in vennark vennark-render; do
  [ -x "$bin/$program" ] || fail_now "no program at $bin/$program"
done

cases 2
rm -rf "$kept"  # pictures of an earlier run would mislead
read -r width height < <(xdpyinfo | awk '/dimensions:/ { split($2, s, "x"); print s[1], s[2] }')
[[ ${width:-} =~ ^[0-9]+$ && ${height:-} =~ ^[0-9]+$ ]] ||
  fail_now "cannot read the display's size from xdpyinfo: '${width:-}x${height:-}'"
# The first frame (drawn on a window that showed nothing of it yet), and a frame
# past the end of the first ring sequence, so that a second one has begun.
ring_count=$("$bin/vennark-render" --size "${width}x$height" --settings | sed -n 's/^ring_count=//p')
[[ $ring_count =~ ^[0-9]+$ ]] || fail_now "cannot read ring_count from vennark-render --settings: '$ring_count'"
frames=$((ring_count + 100))
for count in 1 "$frames"; do
  "$bin/vennark-render" --size "${width}x$height" --seed "$seed" --frames "$count" \
    --screen "$work/render-$count.ppm" -- -delay=0 || fail_now "vennark-render failed"
done
cp "$work/render-$frames.ppm" "$work/render.ppm"
# The comparison itself: equal pictures pass, one byte off by 3 fails and says so.
cp "$work/render.ppm" "$work/same.ppm"
$compare "$work/render.ppm" "$work/same.ppm" >/dev/null ||
  fail_now "the comparison finds a difference between equal pictures"
python3 - "$work/render.ppm" "$work/changed.ppm" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[-1] = (data[-1] + 3) % 256
open(sys.argv[2], "wb").write(data)
PY
if verdict=$($compare "$work/render.ppm" "$work/changed.ppm") ||
  [[ $verdict != "1 of $((width * height)) pixels differ, the largest difference 3 "* ]]; then
  say "the comparison missed one changed pixel: $verdict"
  exit 1
fi

# compare_after FRAMES: the saver, stopped after FRAMES frames (its counter file
# says when), read from its window and compared with vennark-render's picture;
# Escape still ends the held picture, with exit code 0.
compare_after() {
  local frames=$1 shown="" window status=0 verdict
  "$bin/vennark" --seed "$seed" --frames "$frames" --frames-report "$work/frames" -delay=0 \
    >"$work/out" 2>&1 &
  pid=$!
  wait_frames "$work/frames" "$frames" 120 "$pid"
  shown=$(cat "$work/frames" 2>/dev/null)
  [ "$shown" = "$frames" ] || { say "the saver showed ${shown:-no} frames of $frames: $(cat "$work/out")"; return 1; }
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] || { say "the saver has no visible window"; return 1; }
  # The last frame may still be on its way through the X server.
  sleep 0.5
  xwd -id "$window" -silent | convert xwd:- "$work/saver.ppm" || { say "cannot read the window"; return 1; }
  if hold_escape "$pid" 2; then
    pid=""
    [ "$escape_status" -eq 0 ] || { say "exit code $escape_status after Escape"; status=1; }
  else
    say "still running 2 s after Escape was held"
    status=1
  fi
  rm -f "$work/frames"
  if ! verdict=$($compare "$work/saver.ppm" "$work/render-$frames.ppm"); then
    mkdir -p "$kept"
    cp "$work/saver.ppm" "$kept/saver-$frames.ppm"
    cp "$work/render-$frames.ppm" "$kept/render-$frames.ppm"
    say "${width}x$height, seed $seed, $frames frames: $verdict"
    say "both pictures are in $kept (saver-$frames.ppm, read from the window; render-$frames.ppm)"
    return 1
  fi
  [ "$status" -eq 0 ] && say "${width}x$height, seed $seed, $frames frames: $verdict"
  return "$status"
}

counting compare_after 1
case_done "after the first frame"
counting compare_after "$frames"
case_done "after $frames frames, in a second ring sequence"
finish

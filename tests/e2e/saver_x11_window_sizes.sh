#!/usr/bin/env bash
# The Linux saver in a window of another program (-window-id) of any size from
# 1x1 up: in windows of 1x1, 2x2, 1x10 and 10x1 it keeps showing frames; in a
# window that starts at 1x1, grows, shrinks to 1x1 again and grows once more it
# follows every size and shows rings after each growth. SIGTERM ends it by
# that signal (status 143). All of it on a display with MIT-SHM (shared
# images, whose page-rounded segments hide a write past an image's end) and on
# one without it (images in the program's own memory, as over TCP), each a
# private Xvfb;
# VENNARK_LINUX_BIN is the folder of the programs (default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
work=$(mktemp -d)
xvfb_pid="" xvfb_display=""  # set by start_xvfb
pid=""
holder_pid=""
trap '[ -n "$pid" ] && end_process "$pid"; [ -n "$holder_pid" ] && end_process "$holder_pid"; stop_xvfb "${xvfb_pid:-}"; rm -rf "$work"' EXIT

require Xvfb xdotool xdpyinfo python3
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"

server=""

# read_frames: the count the program reported, in frames; a report that is not
# one count ends the script at once.
read_frames() {
  frames=$(cat "$work/frames" 2>/dev/null || echo 0)
  [[ $frames =~ ^[0-9]+$ ]] || fail_now "the frames report reads '${frames//$'\n'/\\n}', not a count"
}

# frames_go_on WHAT: the counter grows by 20 frames within 10 s, the program alive.
frames_go_on() {
  local from
  read_frames
  from=$frames
  wait_while_running "$pid" 10 "20 frames more" frames_at_least "$work/frames" $((from + 20))
  case $? in
    0) return 0 ;;
    2)
      fail "${server:+$server: }$1: the program ended: $(cat "$work/out")"
      return 1
      ;;
  esac
  read_frames
  fail "${server:+$server: }$1: $((frames - from)) frames in 10 s"
  return 1
}

# rings_shown WHAT: within 10 s the window shows rings: two colours or more
# besides black (the window's owner paints it in one grey).
two_colours_lit() {
  lit=$($pixels lit "$window")
  [[ $lit =~ ,\ ([0-9]+)\ colours ]] && [ "${BASH_REMATCH[1]}" -ge 2 ]
}
rings_shown() {
  lit=""
  wait_until 10 "rings in the window" two_colours_lit && return 0
  fail "${server:+$server: }$1: no rings: $lit"
  return 1
}

start() {  # W H: a window of another program of that size, and the saver in it
  rm -f "$work/holder"  # a holder file of the window before would pass the wait
  $tools window "$1" "$2" >"$work/holder" &
  holder_pid=$!
  wait_until 10 "the window to give" test -s "$work/holder"
  window=$(cat "$work/holder")
  rm -f "$work/frames"
  env -u XSCREENSAVER_WINDOW "$bin/vennark" -window-id "$window" -delay=1 \
    --frames-report "$work/frames" >"$work/out" 2>&1 &
  pid=$!
}

stop() {  # WHAT: SIGTERM ends the saver by that signal (status 143)
  kill -TERM "$pid" 2>/dev/null
  if ! wait_until 3 "the program to end" not_running "$pid"; then
    fail "${server:+$server: }$1: still running 3 s after SIGTERM"
    end_process "$pid"
  else
    wait "$pid"
    local status=$?
    [ "$status" -eq 143 ] || fail "${server:+$server: }$1: exit code $status after SIGTERM: $(cat "$work/out")"
  fi
  pid=""
  end_process "$holder_pid"
  holder_pid=""
}

resize() {  # W H
  xdotool windowsize "$window" "$1" "$2"
}

for server in "with MIT-SHM" "without MIT-SHM"; do
  without=()
  [ "$server" = "without MIT-SHM" ] && without=(-extension MIT-SHM)
  start_xvfb xvfb_pid xvfb_display 640x480x24 30 "${without[@]}" || { fail "${server:+$server: }Xvfb did not start"; continue; }
  export DISPLAY=$xvfb_display
  if [ ${#without[@]} -gt 0 ] && xdpyinfo -queryExtensions | grep -q MIT-SHM; then
    fail "${server:+$server: }Xvfb kept MIT-SHM"
    stop_xvfb "${xvfb_pid:-}"
    continue
  fi

  for size in 1x1 2x2 1x10 10x1; do
    start "${size%x*}" "${size#*x}"
    frames_go_on "a ${size} window" && say "$server: a $size window shows frames"
    stop "a $size window"
  done

  # Sizes that are not whole 16-pixel cells, shrinking as well as growing.
  start 1 1
  frames_go_on "growing window at 1x1"
  steps="320x240 1x1 160x120 1x1 200x40 37x23 200x150"
  for size in $steps; do
    resize "${size%x*}" "${size#*x}"
    frames_go_on "growing window at $size" || break
    # Rings are sure to cross a window of 40 x 40 and more within the wait.
    if [ "${size%x*}" -ge 40 ] && [ "${size#*x}" -ge 40 ]; then
      rings_shown "growing window at $size" || break
    fi
    if [ "$size" != 1x1 ]; then
      got=$($pixels lit "$window")
      [[ $got == "$size "* ]] || { fail "${server:+$server: }the window is not $size: $got"; break; }
    fi
    say "$server: the window made $size: $($pixels lit "$window")"
  done
  stop "growing window"
  stop_xvfb "${xvfb_pid:-}"
done

finish "all cases pass"

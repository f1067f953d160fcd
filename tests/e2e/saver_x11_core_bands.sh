#!/usr/bin/env bash
# The Linux saver on a large 16-bit display without MIT-SHM (as over TCP or
# VNC), under valgrind: every exposure of its window is redrawn as core images
# whose pixels are converted into a band buffer, many bands to a window this
# size (256 KiB of 2-byte pixels is 68 rows of 1920). After its frames, three
# exposures (another window shown over it and gone: the whole window, a part,
# the whole again) each redraw it; valgrind then finds no invalid access, the
# window is exactly vennark-render's picture of the same size, seed and frames
# in the display's 5-6-5 bits, and Escape ends it with 0. Starts a private Xvfb
# of its own; VENNARK_LINUX_BIN is the folder of the programs (default
# build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
seed=20
frames=20
work=$(mktemp -d)
xvfb_pid="" xvfb_display=""  # set by start_xvfb
pid="" cover_pid=""

stop_programs() {
  [ -n "$pid" ] && end_process "$pid" 10
  [ -n "$cover_pid" ] && end_process "$cover_pid"
  pid="" cover_pid=""
}
trap 'stop_programs; stop_xvfb "${xvfb_pid:-}"; rm -rf "$work"' EXIT

require Xvfb xdpyinfo xdotool valgrind python3
for program in vennark vennark-render; do
  [ -x "$bin/$program" ] || fail_now "no program at $bin/$program"
done

# The screen sizes, each a display of its own; the window covers it.
sizes="
1920x1080
"
cases "$(grep -c . <<<"$sizes")"

# cover W H: shows a window of that size at the top left over the saver's,
# then takes it away, which exposes what it covered.
cover() {
  rm -f "$work/cover"
  $tools window "$1" "$2" >"$work/cover" &
  cover_pid=$!
  wait_until 10 "the covering window" test -s "$work/cover" || return 1
  end_process "$cover_pid"
  cover_pid=""
}

# shows_render WINDOW: the window holds the reference picture (the verdict in
# $work/verdict).
shows_render() { $pixels compare "$1" "$work/render.ppm" >"$work/verdict"; }

# findings: valgrind's summary and its first reports, a line each.
findings() {
  grep -m 1 "ERROR SUMMARY" "$work/valgrind.log" | sed 's/^==[0-9]*== *//'
  grep -m 3 -A 4 "Invalid\|uninitialised\|Process terminating" "$work/valgrind.log" |
    sed 's/^==[0-9]*== */  /'
}

run_case() {  # WIDTHxHEIGHT
  local size=$1 name="${1}x16, no MIT-SHM" window status
  if ! start_xvfb xvfb_pid xvfb_display "${size}x16" 30 -extension MIT-SHM; then
    fail "$name: Xvfb did not start"
    return
  fi
  export DISPLAY=$xvfb_display
  if xdpyinfo | grep -q MIT-SHM; then
    fail "$name: Xvfb kept MIT-SHM"
    return
  fi
  rm -f "$work/frames"
  # env execs valgrind, which is the program: $pid is the program itself.
  env -u XSCREENSAVER_WINDOW valgrind --error-exitcode=99 --log-file="$work/valgrind.log" \
    --suppressions="$root/tests/valgrind.supp" "$bin/vennark" --seed "$seed" --frames "$frames" \
    --frames-report "$work/frames" -delay=0 >"$work/out" 2>&1 &
  pid=$!
  if ! wait_frames "$work/frames" "$frames" 40 "$pid"; then
    if not_running "$pid"; then
      wait "$pid"
      status=$?
      pid=""
      fail "$name: ended with status $status before its $frames frames; valgrind: $(findings)"
    else
      fail "$name: $frames frames were not shown in 40 s"
    fi
    return
  fi
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  [ -n "$window" ] || { fail "$name: no window of the program"; return; }
  local width=${size%x*} height=${size#*x}
  cover "$width" "$height" && cover $((width / 2 + 7)) $((height / 2 + 3)) &&
    cover "$width" "$height" || { fail "$name: the covering window did not show"; return; }
  "$bin/vennark-render" --size "$size" --seed "$seed" --frames "$frames" \
    --screen "$work/render.ppm" -- -delay=0 >/dev/null || { fail "$name: vennark-render failed"; return; }
  # The last exposure's redraw is slow under valgrind: the window must match
  # within a while.
  local verdict
  if wait_until 20 "the window to show the picture again" shows_render "$window"; then
    say "$name: after three exposures: $(cat "$work/verdict")"
  else
    fail "$name: after three exposures: $(cat "$work/verdict")"
  fi
  if hold_escape "$pid" 20; then
    pid=""
    status=$escape_status
    verdict=$(findings)
    if [ "$status" -eq 0 ] && [[ $verdict == "ERROR SUMMARY: 0 errors"* ]]; then
      say "$name: valgrind: $verdict"
    else
      fail "$name: exit code $status after Escape; valgrind: $verdict"
    fi
  else
    fail "$name: still running 20 s after Escape was held"
  fi
}

while read -r size; do
  [ -n "$size" ] || continue
  run_case "$size"
  stop_programs
  stop_xvfb "$xvfb_pid"
  xvfb_pid=""
  case_done "$size"
done <<<"$sizes"

finish "all cases pass" || exit 1

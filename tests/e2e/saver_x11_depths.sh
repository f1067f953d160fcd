#!/usr/bin/env bash
# The Linux saver on X displays of every depth a screen saver meets, in its own
# window, in the root window (-root) and in a window of another program
# (-window-id): at depths 15, 16, 24 and 30 the window's pixels, read as the
# server holds them, are exactly vennark-render's picture of the same size, seed
# and frames, brought to the display's format (channels cut to their top bits,
# or widened by repeating them); at depth 8 (PseudoColor) the program says in
# one line that it cannot show pictures there and exits 1 at once. A display
# without MIT-SHM (as over TCP) gets core images and the same picture; so does
# a program whose segments the server cannot attach (the program in an IPC
# namespace of its own, as a server on another machine or in a container is).
# Which images drew the frames is seen from outside, by the bytes the program
# writes (/proc/PID/io): with MIT-SHM a frame is a few requests, while a core
# image carries its pixels, so a program that stops using its segments fails.
# Each depth gets a private Xvfb; VENNARK_LINUX_BIN is the folder of the
# programs (default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
screen=480x360
given=200x150  # the other program's window
seed=20
frames=300
work=$(mktemp -d)
xvfb_pid="" xvfb_display=""  # set by start_xvfb
pid=""
holder_pid=""

stop_all() {
  stop_all_but_display
  stop_xvfb "${xvfb_pid:-}"
}
trap 'stop_all; rm -rf "$work"' EXIT

require Xvfb xdpyinfo xdotool xwininfo python3
for program in vennark vennark-render; do
  [ -x "$bin/$program" ] || fail_now "no program at $bin/$program"
done

# depth  window  what is expected  the X server
cases="
15 own    picture  shm
16 own    picture  shm
16 root   picture  shm
16 given  picture  shm
24 own    picture  shm
24 root   picture  shm
24 given  picture  shm
30 own    picture  shm
30 root   picture  shm
30 given  picture  shm
8  own    refusal  shm
8  root   refusal  shm
8  given  refusal  shm
24 own    picture  noshm
16 given  picture  noshm
24 own    picture  refused
16 given  picture  refused
"


# The program in an IPC namespace of its own, where the server cannot see its
# segments; as root, or else in a user namespace of its own.
if unshare --ipc true 2>/dev/null; then
  apart=(unshare --ipc)
elif unshare --user --map-root-user --ipc true 2>/dev/null; then
  apart=(unshare --user --map-root-user --ipc)
else
  apart=()
  say "SKIPPED: the cases where the server cannot attach the segments: unshare --ipc is refused here"
  cases=$(grep -v ' refused$' <<<"$cases")
  skipped=1
fi

# Every row left is a case that must run.
cases "$(grep -c . <<<"$cases")"

# Bytes the program wrote per frame shown, by "DEPTH WINDOW SERVER": the same
# frames cost the same bytes as core images, and a few requests through shared
# segments (where some frames still go as core images while both segments are
# being read, more on a busy machine).
declare -A per_frame_of=()

start_display() {  # DEPTH shm|noshm|refused: a private Xvfb of that depth, as DISPLAY
  local without=()
  [ "$2" = noshm ] && without=(-extension MIT-SHM)
  start_xvfb xvfb_pid xvfb_display "${screen}x$1" 30 "${without[@]}" || return 1
  export DISPLAY=$xvfb_display
}

run_case() {  # DEPTH WINDOW EXPECTED SERVER
  local depth=$1 mode=$2 expected=$3 size=$screen window="" arguments=() status
  local name="depth $depth, $mode window" runner=()
  [ "$4" = noshm ] && name="$name, no MIT-SHM"
  [ "$4" = refused ] && name="$name, segments refused" runner=("${apart[@]}")
  if [ "$mode" = given ]; then
    rm -f "$work/holder"  # a holder file of the window before would pass the wait
    $tools window "${given%x*}" "${given#*x}" >"$work/holder" &
    holder_pid=$!
    wait_until 10 "the window to give" test -s "$work/holder"
    window=$(cat "$work/holder")
    [ -n "$window" ] || { fail "$name: no window to give"; return; }
    arguments=(-window-id "$window")
    size=$given
  elif [ "$mode" = root ]; then
    window=$(xwininfo -root | awk '/Window id:/ { print $4 }')
    arguments=(-root)
  fi
  rm -f "$work/frames"
  # unshare and env each exec the next, so that $pid is the program itself.
  "${runner[@]}" env -u XSCREENSAVER_WINDOW "$bin/vennark" "${arguments[@]}" --seed "$seed" \
    --frames "$frames" --frames-report "$work/frames" -delay=0 >"$work/out" 2>&1 &
  pid=$!
  if [ "$expected" = refusal ]; then
    if ! wait_until 10 "the program to end" not_running "$pid"; then
      fail "$name: still running after 10 s, where it cannot show pictures"
    else
      wait "$pid"
      status=$?
      pid=""
      local wanted="vennark: cannot show pictures on a depth-8 PseudoColor display"
      [ "$status" -eq 1 ] || fail "$name: exit code $status, not 1"
      if [ "$(cat "$work/out")" = "$wanted" ]; then
        say "$name: exit code $status, '$wanted'"
      else
        fail "$name: said '$(cat "$work/out")', not '$wanted'"
      fi
    fi
    stop_all_but_display
    return
  fi
  if ! wait_frames "$work/frames" "$frames" 15 "$pid"; then
    fail "$name: ${frames} frames were not shown: $(cat "$work/out")"
    stop_all_but_display
    return
  fi
  local written per_frame
  # Written so far, most of it while the frames were drawn.
  written=$(awk '/^wchar:/ { print $2 }' "/proc/$pid/io" 2>/dev/null)
  if [ -z "$written" ]; then
    fail "$name: cannot read the program's /proc/$pid/io"
  else
    per_frame=$((written / frames))
    per_frame_of["$depth $mode $4"]=$per_frame
    say "$name: $per_frame bytes written per frame"
  fi
  if [ "$mode" = own ]; then
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)
  fi
  "$bin/vennark-render" --size "$size" --seed "$seed" --frames "$frames" \
    --screen "$work/render.ppm" -- -delay=0 >/dev/null || { fail "$name: vennark-render failed"; return; }
  # The last frame may still be on its way through the X server.
  sleep 0.5
  local verdict
  if verdict=$($pixels compare "$window" "$work/render.ppm"); then
    say "$name: $verdict"
  else
    fail "$name: $verdict"
  fi
  # SIGTERM ends it in any window, by that signal (status 143).
  kill -TERM "$pid"
  if ! wait_until 3 "the program to end" not_running "$pid"; then
    fail "$name: still running 3 s after SIGTERM"
  else
    wait "$pid"
    status=$?
    pid=""
    [ "$status" -eq 143 ] || fail "$name: exit code $status after SIGTERM"
  fi
  stop_all_but_display
}

stop_all_but_display() {
  [ -n "$pid" ] && end_process "$pid"
  [ -n "$holder_pid" ] && end_process "$holder_pid"
  pid="" holder_pid=""
}

current=""
while read -r depth mode expected server; do
  [ -n "$depth" ] || continue
  if [ "$depth $server" != "$current" ]; then
    stop_all
    current="$depth $server"
    if ! start_display "$depth" "$server"; then
      fail "depth $depth: Xvfb did not start"
      continue
    fi
    if [ "$server" = noshm ] && xdpyinfo | grep -q MIT-SHM; then
      fail "depth $depth: Xvfb kept MIT-SHM"
      continue
    fi
    actual=$(xdpyinfo | awk '/depth of root window/ { print $5; exit }')
    [ "$actual" = "$depth" ] || { fail "depth $depth: Xvfb made a display of depth $actual"; continue; }
  fi
  run_case "$depth" "$mode" "$expected" "$server"
  case_done "depth $depth, $mode window, $server"
done <<<"$cases"
stop_all

# Where a case ran both ways: through shared segments, less than half the bytes
# of core images (most frames shared); with the segments refused, core images.
for key in "${!per_frame_of[@]}"; do
  [[ $key == *" noshm" ]] || continue
  core=${per_frame_of[$key]} case=${key% noshm}
  name="depth ${case% *}, ${case#* } window"
  shared=${per_frame_of["$case shm"]:-}
  if [ -n "$shared" ] && [ $((2 * shared)) -ge "$core" ]; then
    fail "$name: $shared bytes a frame with MIT-SHM, $core without: most frames went as core images, not through the shared segments"
  fi
  refused=${per_frame_of["$case refused"]:-}
  if [ -n "$refused" ] && [ $((2 * refused)) -lt "$core" ]; then
    fail "$name: $refused bytes a frame with the segments refused, $core without MIT-SHM: the segments were not refused, and this case tests nothing"
  fi
done

finish || exit 1
[ -n "${skipped:-}" ] && exit 77
say "all cases pass"

#!/usr/bin/env bash
# vennark-render given bad input: every malformed option or value, alone or
# among good ones, ends with status 2, one line on standard error, nothing on
# standard output and no file made; an output that fails part-way through
# (file size limit, full device) ends with status 1, one line, and no partial
# file; too little memory ends it with status 1 and one line; a signal that
# ends it mid-write leaves no temporary file and the old picture whole. Usage: tests/e2e/render_bad_input.sh (VENNARK_LINUX_BIN names
# the folder of the programs, default build/linux/bin).
set -uo pipefail
shopt -s nullglob

root=$(cd "$(dirname "$0")/../.." && pwd)
render=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark-render
[ -x "$render" ] || {
  echo "render_bad_input: no program at $render" >&2
  exit 1
}
work=$(mktemp -d)
full=$work/full  # a small tmpfs, mounted where the machine allows
cleanup() {
  mountpoint -q "$full" && umount "$full"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/cwd" "$work/log"
failures=0
checked=0

fail() {
  echo "render_bad_input: $*" >&2
  failures=$((failures + 1))
}

# expect STATUS ARGS...: runs the renderer in an empty folder and checks the
# status, the single message line and that nothing was written there. Only
# builtins on the way, since a run takes little more than a fork.
expect() {
  local want=$1
  shift
  checked=$((checked + 1))
  (cd "$work/cwd" && exec "$render" "$@") >"$work/log/out" 2>"$work/log/err"
  local status=$? shown lines left
  mapfile -t lines <"$work/log/err"
  left=("$work"/cwd/* "$work"/cwd/.[!.]*)
  printf -v shown '%q ' "$@"
  if [ "$status" != "$want" ]; then
    fail "status $status, not $want, for: ${shown:0:300}"
  elif [ "${#lines[@]}" != 1 ] || [ "${lines[0]:0:16}" != "vennark-render: " ]; then
    fail "not one message line for: ${shown:0:300}: ${lines[*]:0:3}"
  elif [ -s "$work/log/out" ]; then
    fail "standard output written for: ${shown:0:300}"
  elif [ "${#left[@]}" != 0 ]; then
    fail "files left for: ${shown:0:300}: ${left[*]}"
    rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
  fi
}

long=$(head -c 5000 /dev/zero | tr '\0' 7)

# --- malformed options and values, one at a time
bad_arguments=(
  $'--bogus\nsecond line' $'--size=8x8\n' $'--seed\t1' $'\x1b[2J' $'--frames=1\x7f' $'\xff\xfe'
  - --= = --size= --seed= --frames= --every= --screen= --sprite= --frames-dir=
  --SIZE=8x8 --Seed=1 $'\xe2\x80\x94size=8x8' --size=8 --size=x --size=8x8x8 --size=8x-8
  --size=8x0 --size=0x8 "--size= 8x8" "--size=8x8 " --size=1e3x8 --size=0x10x8
  --seed=-0 --seed=+1 --seed=0x10 --seed=1.0 --seed=4294967296 "--seed=$long"
  --frames=-1 --frames=2147483648 --frames=1e3 "--frames=$long" --every=0 --every=-1
  --screen=a.gif --screen=a.png.bak --sprite=.ppm.x "--screen=$long.jpg" --frames-dir=
)
for argument in "${bad_arguments[@]}"; do
  expect 2 --size 8x8 --frames 1 "$argument"
done
# A value missing at the very end, after good options.
for option in --size --seed --frames --every --screen --sprite --frames-dir; do
  expect 2 --size 8x8 --frames 1 "$option"
done
expect 2 --every 2  # --every without --frames-dir

# --- bad arguments among good ones, in a repeatable random order
RANDOM=2026
good=(--size 8x8 --seed 5 --frames 1 --frames=0 --size=4x3 --seed=0 --settings --version)
bad=(--nope --size=9 --seed=x --frames=-3 --every=0 --screen=a.bmp --sprite= stray
  $'--frames=1\n' "--size=$long" --frames-dir= --every)
for _ in $(seq 100); do
  arguments=()
  for _ in $(seq $((RANDOM % 4))); do arguments+=("${good[RANDOM % ${#good[@]}]}"); done
  arguments+=("${bad[RANDOM % ${#bad[@]}]}")
  for _ in $(seq $((RANDOM % 3))); do arguments+=("${good[RANDOM % ${#good[@]}]}"); done
  expect 2 "${arguments[@]}"
done

# --- outputs that fail part-way: nothing partial is left behind. The message
# goes through a pipe, which the file size limit does not touch.
limited() {  # BLOCKS ARGS...: the renderer with files limited to BLOCKS; the limit's signal ignored
  local blocks=$1
  shift
  (cd "$work/cwd" && trap '' XFSZ && ulimit -f "$blocks" && exec "$render" "$@" 2>&1 >/dev/null)
}
checked=$((checked + 1))
message=$(limited 8 --size 256x256 --seed 1 --frames 3 --screen big.ppm)
status=$?
[ "$status" = 1 ] && [ "$(wc -l <<<"$message")" = 1 ] && [ -z "$(ls -A "$work/cwd")" ] ||
  fail "screen over the file size limit: status $status, left: $(ls -A "$work/cwd" | tr '\n' ' ')," \
    "message: $message"
rm -rf "${work:?}/cwd" && mkdir "$work/cwd"

checked=$((checked + 1))
message=$(limited 0 --size 64x48 --seed 1 --frames 3 --frames-dir frames)
status=$?
[ "$status" = 1 ] && [ "$(wc -l <<<"$message")" = 1 ] && [ -z "$(ls -A "$work/cwd/frames")" ] ||
  fail "frame over the file size limit: status $status, left:" \
    "$(ls -A "$work/cwd/frames" | tr '\n' ' '), message: $message"
rm -rf "${work:?}/cwd" && mkdir "$work/cwd"

# --- too little memory (address space limited with ulimit -v, in KiB): one
# line naming what could not be allocated and its size, status 1, nothing
# left behind. A render needs one screen (8 bytes a pixel: the back buffer
# and what was presented), one sprite (4), the sprite's copy for drawing with
# GDI calls (4; the saver would do without it, but its sprite then stays
# transparent and the picture black: a render counts it as failed) and one
# picture (3). The figure --help gives, plus 64 MiB for the program and its
# libraries, is enough for 8192x8192.
per_pixel=$("$render" --help | grep -o 'about [0-9]* bytes a pixel' | grep -o '[0-9]*')
enough=$((${per_pixel:-0} * 8192 * 8192 / 1024 + 65536))
memory_cases=(
  "300000 8192x8192 --screen s.ppm|a 8192x8192 screen (512 MiB)"
  "2000000 16384x16384 --screen s.ppm|a 16384x16384 screen (2048 MiB)"
  "600000 8192x8192 --screen s.png|a 8192x8192 sprite (256 MiB)"
  "1150000 8192x8192 --sprite s.ppm|a 8192x8192 picture (192 MiB)"
  "1150000 8192x8192 --frames-dir frames|a 8192x8192 picture (192 MiB)"
  "260000 4096x4096 --frames 50 --screen t.ppm --sprite ts.ppm|a 4096x4096 surface (64 MiB)"
  "1000000 8192x8192 --frames 50 --screen t.ppm --sprite ts.ppm|a 8192x8192 surface (256 MiB)"
  "$enough 8192x8192 --screen s.ppm --sprite t.ppm|"
)
for case in "${memory_cases[@]}"; do
  read -r limit size outputs <<<"${case%%|*}"
  want=${case#*|}
  checked=$((checked + 1))
  # shellcheck disable=SC2086 # the options and their values
  message=$(cd "$work/cwd" && ulimit -v "$limit" &&
    exec "$render" --size "$size" --seed 1 --frames 1 $outputs 2>&1 >/dev/null)
  status=$?
  remains=$(cd "$work/cwd" && printf '%s ' .[!.]* * frames/.[!.]* frames/*)
  remains=${remains% }
  if [ -z "$want" ]; then
    [ "$status" = 0 ] && [ -z "$message" ] && [ "$remains" = "s.ppm t.ppm" ] ||
      fail "$size in $limit KiB: status $status, left: $remains, message: $message"
  else
    [ "$status" = 1 ] && [ "$(wc -l <<<"$message")" = 1 ] &&
      [ "$message" = "vennark-render: cannot allocate memory for $want" ] &&
      [[ "$remains" == "" || "$remains" == "frames" ]] ||
      fail "$size in $limit KiB: status $status, left: $remains, message: $message"
  fi
  rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
done

# --- a full device: the same system reason for PNG and PPM, nothing left but
# what filled it
if mkdir "$full" && mount -t tmpfs -o size=1m tmpfs "$full" 2>"$work/log/mount"; then
  head -c 2M /dev/zero >"$full/filler" 2>/dev/null
  # Pictures larger than the stream's buffer, so that libpng itself meets the fault.
  for output in "--screen full.png" "--screen full.ppm" "--frames-dir frames --every 20"; do
    checked=$((checked + 1))
    # shellcheck disable=SC2086 # the options and their values
    message=$(cd "$full" && "$render" --size 1024x1024 --seed 1 --frames 20 $output 2>&1 >/dev/null)
    status=$?
    remains=$(cd "$full" && printf '%s ' .[!.]* * frames/.[!.]* frames/*)
    [ "$status" = 1 ] && [ "$(wc -l <<<"$message")" = 1 ] &&
      [[ "$message" == *": No space left on device" ]] &&
      [[ "$remains" == "filler " || "$remains" == "filler frames " ]] ||
      fail "$output on a full device: status $status, left: $remains, message: $message"
    rm -rf "$full/frames"
  done
else
  echo "render_bad_input: SKIPPED full-device checks: cannot mount a tmpfs:" \
    "$(head -n 1 "$work/log/mount")" >&2
fi

# --- a signal while a big picture is written: the program ends by it, the
# temporary file is gone and the picture that was there is whole. The shell
# starts background jobs with SIGINT ignored, which the renderer would honour.
signalled() {  # SIGNAL FOLDER ARGS...: sends SIGNAL once FOLDER holds a temporary file with bytes
  local signal=$1 folder=$2 temporaries
  shift 2
  (cd "$work/cwd" && exec env --default-signal=INT,TERM,HUP "$render" "$@" 2>/dev/null) &
  local pid=$!
  until temporaries=("$folder"/.vennark-*) && [ "${#temporaries[@]}" != 0 ] &&
    [ -s "${temporaries[0]}" ]; do
    kill -0 "$pid" 2>/dev/null || break
  done
  kill -s "$signal" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
for signal in INT TERM HUP; do
  for output in screen frames; do
    checked=$((checked + 1))
    mkdir "$work/cwd/frames"
    printf 'old picture' >"$work/cwd/keep.ppm"
    printf 'old frame' >"$work/cwd/frames/frame-000001.png"
    if [ "$output" = screen ]; then
      signalled "$signal" "$work/cwd" --size 6144x6144 --seed 1 --frames 1 --screen keep.ppm
    else
      signalled "$signal" "$work/cwd/frames" --size 6144x6144 --seed 1 --frames 1 --frames-dir frames
    fi
    status=$?
    want=$((128 + $(kill -l "$signal")))
    remains=$(cd "$work/cwd" && printf '%s ' .[!.]* * frames/.[!.]* frames/*)
    [ "$status" = "$want" ] && [ "$(cat "$work/cwd/keep.ppm")" = "old picture" ] &&
      [ "$(cat "$work/cwd/frames/frame-000001.png")" = "old frame" ] &&
      [ "$remains" = "frames keep.ppm frames/frame-000001.png " ] ||
      fail "SIG$signal while writing the $output: status $status, not $want; left: $remains"
    rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
  done
done

for request in --help --version --settings; do
  checked=$((checked + 1))
  "$render" "$request" >/dev/full 2>"$work/log/err"
  status=$?
  [ "$status" = 1 ] && [ "$(wc -l <"$work/log/err")" = 1 ] ||
    fail "$request into a full device: status $status, message: $(cat "$work/log/err")"
done

if [ "$failures" -gt 0 ]; then
  echo "render_bad_input: $failures of $checked checks failed" >&2
  exit 1
fi
echo "render_bad_input: all $checked checks passed"

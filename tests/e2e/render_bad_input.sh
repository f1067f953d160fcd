#!/usr/bin/env bash
# vennark-render given bad input: every malformed option or value, alone or
# among good ones, ends with status 2, one line on standard error, nothing on
# standard output and no file made; an output that fails part-way through
# (file size limit, full device) ends with status 1, one line, and no partial
# file. Usage: tests/e2e/render_bad_input.sh (VENNARK_LINUX_BIN names the
# folder of the programs, default build/linux/bin).
set -uo pipefail
shopt -s nullglob

root=$(cd "$(dirname "$0")/../.." && pwd)
render=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark-render
[ -x "$render" ] || {
  echo "render_bad_input: no program at $render" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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

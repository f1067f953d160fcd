#!/usr/bin/env bash
# vennark-render's check that two outputs are one file, across two file
# systems: two files with the same inode number on two tmpfs mounts (the first
# files of two fresh tmpfs mounts have the same number) are two files, and both
# are written, as --screen and --sprite and as --screen and a frame of
# --frames-dir; one file under two names (a hard link) is still refused.
# Needs root to mount (skipped otherwise). VENNARK_LINUX_BIN is the folder of
# the programs (default build/linux/bin).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
render=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark-render
[ -x "$render" ] || fail_now "no program at $render"
work=$(mktemp -d)
mounted=()
cleanup() {
  local point
  for point in "${mounted[@]}"; do umount "$point" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
cases 3

# fresh_mounts: two new tmpfs mounts, $work/a and $work/b.
fresh_mounts() {
  local point
  for point in "${mounted[@]}"; do umount "$point"; done
  mounted=()
  for point in "$work/a" "$work/b"; do
    mkdir -p "$point"
    if ! mount -t tmpfs -o size=64m vennark-test "$point" 2>"$work/mount.err"; then
      say "cannot run: cannot mount a tmpfs: $(head -n 1 "$work/mount.err")"
      exit 77
    fi
    mounted+=("$point")
  done
}

# same_number A B: the two files have one inode number on two devices; fails,
# having said what they have, where the mounts did not give that.
same_number() {
  local first second
  first=$(stat -c '%d %i' "$1") second=$(stat -c '%d %i' "$2")
  [ "${first#* }" = "${second#* }" ] && [ "${first% *}" != "${second% *}" ] && return 0
  fail "the test's own files: $1 is device and inode $first, $2 $second; wanted one inode number on two devices"
  return 1
}

is_picture() { [ "$(head -c 2 "$1" 2>/dev/null)" = "$2" ]; }

# --screen and --sprite on two file systems, one inode number.
fresh_mounts
: >"$work/a/picture.ppm"
: >"$work/b/picture.ppm"
if same_number "$work/a/picture.ppm" "$work/b/picture.ppm"; then
  message=$("$render" --size 64x64 --seed 1 --frames 1 --screen "$work/a/picture.ppm" \
    --sprite "$work/b/picture.ppm" 2>&1)
  status=$?
  [ "$status" = 0 ] && is_picture "$work/a/picture.ppm" P6 && is_picture "$work/b/picture.ppm" P6 ||
    fail "--screen and --sprite, one inode number on two file systems: status $status, message: $message"
fi
case_done "--screen and --sprite on two file systems"

# --screen and a frame of --frames-dir: the folder, then the file, on each.
fresh_mounts
mkdir "$work/a/pictures" "$work/b/frames"
: >"$work/a/pictures/screen.ppm"
: >"$work/b/frames/frame-000001.png"
if same_number "$work/a/pictures/screen.ppm" "$work/b/frames/frame-000001.png"; then
  message=$("$render" --size 64x64 --seed 1 --frames 1 --screen "$work/a/pictures/screen.ppm" \
    --frames-dir "$work/b/frames" 2>&1)
  status=$?
  [ "$status" = 0 ] && is_picture "$work/a/pictures/screen.ppm" P6 &&
    is_picture "$work/b/frames/frame-000001.png" $'\x89P' ||
    fail "--screen and a frame, one inode number on two file systems: status $status, message: $message"
fi
case_done "--screen and a frame of --frames-dir on two file systems"

# One file under two names is still one file.
: >"$work/a/one.ppm"
ln "$work/a/one.ppm" "$work/a/other.ppm"
message=$("$render" --size 64x64 --seed 1 --frames 1 --screen "$work/a/one.ppm" \
  --sprite "$work/a/other.ppm" 2>&1)
status=$?
[ "$status" = 2 ] && [[ $message == *" name the same file" ]] && [ ! -s "$work/a/one.ppm" ] ||
  fail "one file under two names: status $status, message: $message"
case_done "one file under two names"

finish

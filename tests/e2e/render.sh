#!/usr/bin/env bash
# Checks the vennark-render program as a user runs it: help and version, the
# settings it reports, usage faults (exit 2, one line), unwritable outputs
# (exit 1, one line, nothing left behind), decoded pictures, frame files and
# repeatable renders. Usage: tests/e2e/render.sh (VENNARK_LINUX_BIN names the
# folder of the programs, default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
render=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark-render
python=/usr/bin/python3
[ -x "$python" ] || python=python3


[ -x "$render" ] || fail_now "no program at $render"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Help, version, 7 settings, 14 usage faults and what they leave, 6 write
# faults and what they leave, pictures, frame 0, frame files, default length.
cases 35

# run ARGS...: runs the renderer, keeping status, output and error output.
run() {
  "$render" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

# Decodes PNG (8-bit RGB, no interlace) and binary PPM to "W H sha256-of-RGB",
# with only the standard library, so the check does not trust libpng twice.
digest() {
  "$python" - "$@" <<'PY'
import hashlib, struct, sys, zlib

def png(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = head
    assert (depth, colour, interlace) == (8, 2, 0), "not 8-bit RGB"
    raw, stride, out, prev = zlib.decompress(idat), width * 3, bytearray(), bytearray(width * 3)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - 3] if i >= 3 else 0
            b = prev[i]
            c = prev[i - 3] if i >= 3 else 0
            if kind == 1: row[i] = (row[i] + a) & 255
            elif kind == 2: row[i] = (row[i] + b) & 255
            elif kind == 3: row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out += row
        prev = row
    return width, height, bytes(out)

def ppm(data):
    magic, width, height, maxval, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and int(maxval) == 255, "not a binary PPM"
    width, height = int(width), int(height)
    assert len(pixels) == width * height * 3, "wrong size"
    return width, height, pixels

for path in sys.argv[1:]:
    data = open(path, "rb").read()
    width, height, rgb = png(data) if data[:1] == b"\x89" else ppm(data)
    print(width, height, hashlib.sha256(rgb).hexdigest())
PY
}

# --- help and version
run --version
[ "$status" = 0 ] && [ "$(cat "$work/out")" = "vennark-render 2.0" ] ||
  fail "--version: status $status, output '$(cat "$work/out")'"
case_done "--version"
run --help
[ "$status" = 0 ] && grep -q -- '--frames-dir' "$work/out" && [ ! -s "$work/err" ] ||
  fail "--help: status $status or no usage on standard output"
case_done "--help"

# --- settings, computed by the saver's own code
check_settings() {  # EXPECTED_DELAY EXPECTED_RINGS ARGS...
  local delay=$1 rings=$2
  shift 2
  run "$@"
  local expected
  expected=$(printf 'frame_delay=%s\nring_count=%s' "$delay" "$rings")
  [ "$status" = 0 ] && [ "$(cat "$work/out")" = "$expected" ] ||
    fail "settings for '$*': status $status, got '$(tr '\n' ' ' <"$work/out")'"
  case_done "settings for '$*'"
}
check_settings 5 734 --settings
check_settings 20 734 --settings -- -delay=20
check_settings 20 734 --settings -- -delay= 20
check_settings 44 734 --settings -- DELAY=300
check_settings 5 734 --settings -- "" -delay=20
check_settings 5 12 --settings --size 15x20
check_settings 0 1101 --size 1920x1080 --settings -- /s -Delay=-7

# --- usage faults: exit 2, one line on standard error, nothing else
usage_fault() {  # ARGS...
  run "$@"
  [ "$status" = 2 ] && [ "$(wc -l <"$work/err")" = 1 ] && [ ! -s "$work/out" ] ||
    fail "usage fault '$*': status $status, error output '$(cat "$work/err")'"
  case_done "usage fault '$*'"
}
usage_fault --bogus
usage_fault stray
usage_fault --size
usage_fault --size 640
usage_fault --size 0x480
usage_fault --size 16385x10
usage_fault --size 16384x16385
usage_fault --seed 4294967296
usage_fault --seed -1
usage_fault --frames x
usage_fault --every 2
usage_fault --frames-dir "$work/f" --every 0
usage_fault --screen "$work/a.jpg"
usage_fault --sprite "$work/a"
# shellcheck disable=SC2010 # the names are the test's own
[ -z "$(ls "$work" | grep -v '^out$\|^err$')" ] || fail "a usage fault left files behind"
case_done "usage faults leave no files"

# --- unwritable outputs: exit 1, one line, no partial picture
mkdir "$work/u" && echo plain >"$work/u/file" && mkdir "$work/u/taken.png"
write_fault() {  # ARGS...
  run --size 16x16 --frames 2 "$@"
  [ "$status" = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] ||
    fail "write fault '$*': status $status, error output '$(cat "$work/err")'"
  case_done "write fault '$*'"
}
write_fault --screen "$work/u/file/a.png"
write_fault --sprite "$work/u/file/a.ppm"
write_fault --screen "$work/u/taken.png"
write_fault --frames-dir "$work/u/file"
write_fault --frames-dir "$work/u/file/sub"
write_fault --screen "$work/u/ok.png" --sprite "$work/u/taken.png"
[ "$(ls -A "$work/u" | tr '\n' ' ')" = "file taken.png " ] && [ -z "$(ls -A "$work/u/taken.png")" ] ||
  fail "a failed write left something behind: $(ls -A "$work/u" | tr '\n' ' ')"
case_done "write faults leave nothing behind"

# --- pictures: PNG and PPM hold the same pixels; repeatable by seed
out=$work/p
mkdir "$out"
run --size 64x48 --seed 7 --frames 50 --screen "$out/s1.png" --sprite "$out/t1.png"
[ "$status" = 0 ] || fail "render to PNG: status $status: $(cat "$work/err")"
run --size 64x48 --seed 7 --frames 50 --screen "$out/s1.ppm" --sprite "$out/t1.ppm"
[ "$status" = 0 ] || fail "render to PPM: status $status: $(cat "$work/err")"
run --size 64x48 --seed 7 --frames 50 --screen "$out/s2.png" --sprite "$out/t2.png"
run --size 64x48 --seed 8 --frames 50 --screen "$out/s3.png" --sprite "$out/t3.png"
digest "$out"/s1.png "$out"/s1.ppm "$out"/t1.png "$out"/t1.ppm "$out"/s3.png "$out"/t3.png \
  >"$work/digests" || fail "pictures do not decode"
mapfile -t d <"$work/digests"
[ "${d[0]}" = "${d[1]}" ] || fail "screen PNG and PPM differ: ${d[0]} / ${d[1]}"
[ "${d[2]}" = "${d[3]}" ] || fail "sprite PNG and PPM differ: ${d[2]} / ${d[3]}"
[ "${d[0]%% *}" = 64 ] && [ "$(echo "${d[0]}" | cut -d' ' -f2)" = 48 ] ||
  fail "screen is not 64x48: ${d[0]}"
cmp -s "$out/s1.png" "$out/s2.png" && cmp -s "$out/t1.png" "$out/t2.png" ||
  fail "the same seed gave different pictures"
[ "${d[0]}" != "${d[4]}" ] && [ "${d[2]}" != "${d[5]}" ] ||
  fail "different seeds gave the same pictures"
case_done "PNG and PPM pictures, repeatable by seed"

# Frame 0 is the state after set-up: both pictures black.
run --size 8x4 --frames 0 --screen "$out/z.ppm" --sprite "$out/zs.ppm"
{ printf 'P6\n8 4\n255\n'; head -c 96 /dev/zero; } >"$out/black.ppm"
[ "$status" = 0 ] && cmp -s "$out/z.ppm" "$out/black.ppm" && cmp -s "$out/zs.ppm" "$out/black.ppm" ||
  fail "--frames 0 is not black"
case_done "frame 0 is black"

# --- frame files: every K-th frame, numbered from 1; the last is the screen
run --size 32x24 --seed 3 --frames 10 --frames-dir "$out/frames" --every 3 --screen "$out/s9.png"
[ "$status" = 0 ] || fail "frames: status $status: $(cat "$work/err")"
[ "$(ls "$out/frames" | tr '\n' ' ')" = "frame-000001.png frame-000002.png frame-000003.png " ] ||
  fail "frame files: $(ls -A "$out/frames" | tr '\n' ' ')"
run --size 32x24 --seed 3 --frames 9 --screen "$out/s9.png"
[ "$(digest "$out/frames/frame-000003.png")" = "$(digest "$out/s9.png")" ] ||
  fail "the third frame file (frame 9) differs from a 9-frame render"
case_done "frame files"

# --- the default length is one ring sequence (12 frames at 15x20)
run --size 15x20 --seed 5 --frames-dir "$out/seq"
[ "$status" = 0 ] && [ "$(ls "$out/seq" | wc -l)" = 12 ] ||
  fail "default length: $(ls "$out/seq" 2>/dev/null | wc -l) frames, not 12"
case_done "the default length"

finish "all checks passed"

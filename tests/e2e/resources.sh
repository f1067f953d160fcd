#!/usr/bin/env bash
# Checks the built Windows programs: a 32-bit GUI executable that imports only
# system DLLs, carries icon 1 in four sizes and the version record, and a .scr
# copy byte for byte. Usage: tests/e2e/resources.sh [BUILD_FOLDER]
# (default build/windows); exits non-zero with a message on the first fault.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
folder=${1:-$root/build/windows}
exe=$folder/bin/vennark.exe
scr=$folder/bin/vennark.scr
objdump=i686-w64-mingw32-objdump

fail() {
  echo "resources: $*" >&2
  exit 1
}

for tool in "$objdump" wrestool icotool /usr/bin/python3; do
  command -v "$tool" >/dev/null || fail "missing tool $tool (run scripts/bootstrap)"
done
[ -f "$exe" ] || fail "no executable at $exe"
[ -f "$scr" ] || fail "no screen saver copy at $scr"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- 32-bit GUI executable
"$objdump" -f "$exe" >"$work/header" 2>&1 || fail "$exe is not a PE file"
grep -q 'file format pei-i386' "$work/header" || fail "$exe is not a PE32 i386 image"
"$objdump" -p "$exe" >"$work/private" 2>&1 || fail "cannot read the PE headers of $exe"
grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' "$work/private" ||
  fail "$exe is not a GUI-subsystem program: $(grep '^Subsystem' "$work/private")"

# --- only system DLLs; Direct3D and DirectInput are loaded at run time
allowed=" kernel32.dll user32.dll gdi32.dll advapi32.dll msvcrt.dll winmm.dll comctl32.dll \
ole32.dll oleaut32.dll shell32.dll "
imports=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' "$work/private" | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "no import table found in $exe"
for dll in $imports; do
  [[ $allowed == *" $dll "* ]] || fail "$exe needs a DLL that is not a system one: $dll"
done

# --- icon resource 1 with 16, 32, 48 and 256 pixel images
wrestool -x --type=14 --name=1 "$exe" >"$work/icon.ico" 2>/dev/null
[ -s "$work/icon.ico" ] || fail "$exe has no icon resource 1"
sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
[ "$sizes" = "16 32 48 256 " ] || fail "icon resource 1 has sizes '$sizes', expected 16 32 48 256"

# --- version record
wrestool -x --raw --type=16 "$exe" >"$work/version" 2>/dev/null
[ -s "$work/version" ] || fail "$exe has no version record"
/usr/bin/python3 - "$work/version" >"$work/fields" <<'EOF' || fail "cannot read the version record"
import struct, sys

def node(data, offset):
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    cursor = (key_end + 2 + 3) & ~3
    size = value_length * 2 if kind == 1 else value_length
    value = data[cursor:cursor + size]
    cursor = (cursor + size + 3) & ~3
    children = []
    while cursor < end:
        child = node(data, cursor)
        children.append(child)
        cursor = (cursor + child[3] + 3) & ~3
    return key, kind, value, length, children

data = open(sys.argv[1], "rb").read()
key, _, fixed, _, children = node(data, 0)
signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
if key != "VS_VERSION_INFO" or signature != 0xFEEF04BD:
    sys.exit(1)
version = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
print("fixed FILEVERSION=" + version(file_ms, file_ls))
print("fixed PRODUCTVERSION=" + version(product_ms, product_ls))
for block, _, _, _, tables in children:
    for table, _, value, _, entries in tables:
        if block == "StringFileInfo":
            for name, _, text, _, _ in entries:
                print(name + "=" + text.decode("utf-16-le").rstrip("\0"))
        elif block == "VarFileInfo" and table == "Translation":
            print("Translation=" + " ".join("%04x" % w for w in struct.unpack("<%dH" % (len(value) // 2), value)))
EOF
expect_field() {
  grep -qxF "$1" "$work/fields" ||
    fail "version record lacks '$1'; it holds: $(tr '\n' ';' <"$work/fields")"
}
expect_field "fixed FILEVERSION=0.0.0.0"
expect_field "fixed PRODUCTVERSION=0.0.0.0"
expect_field "FileDescription=Vennark 2.0 - ScreenSaver"
expect_field "OriginalFilename=use parameter -delay= xxx for speed adjustment"
expect_field "FileVersion=0.0.0.0"
expect_field "ProductVersion=0.0.0.0"
expect_field "ProductName=Vennark"
grep -q '^Translation=' "$work/fields" || fail "version record has no translation"

# --- the screen saver copy
cmp -s "$exe" "$scr" || fail "$scr differs from $exe"

echo "resources: $exe and its .scr copy are in order"

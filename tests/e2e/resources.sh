#!/usr/bin/env bash
# Checks the built Windows programs: a GUI executable of the folder's width
# that imports only system DLLs, carries icon 1 in four sizes, one manifest
# that declares it DPI aware, string 1 (the name Windows' Screen Saver settings
# show), the version record, and a .scr copy byte for byte.
# Usage: tests/e2e/resources.sh [BUILD_FOLDER...]
# Without arguments it checks each of build/windows and build/windows64 that
# exists (at least one must). A folder whose name ends in 64 must hold a PE32+
# x86-64 program, any other a PE32 i386 one. Exits non-zero with a message on
# the first fault.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"


if [ $# -gt 0 ]; then
  folders=("$@")
else
  folders=()
  for folder in "$root/build/windows" "$root/build/windows64"; do
    [ -d "$folder" ] && folders+=("$folder")
  done
  [ ${#folders[@]} -gt 0 ] || fail_now "no Windows build folder (build/windows or build/windows64)"
fi

require_or_fail i686-w64-mingw32-objdump x86_64-w64-mingw32-objdump wrestool icotool /usr/bin/python3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# In each folder: the image, its DLLs, the icon, the manifest, string 1, the
# version record, the .scr copy.
cases $((7 * ${#folders[@]}))

# The version record: prints its fixed versions and its fields, one NAME=VALUE a line.
read_version() {
  /usr/bin/python3 - "$1" <<'EOF'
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
}

# The manifest: prints nothing when it is well-formed XML that declares the
# program DPI aware where Windows reads it, else what is wrong.
read_manifest() {
  /usr/bin/python3 - "$1" <<'EOF'
import sys
import xml.etree.ElementTree as ET

ASM1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
WS2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
WS2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"
try:
    root = ET.fromstring(open(sys.argv[1], "rb").read())
except ET.ParseError as error:
    sys.exit("the manifest is not well-formed XML: %s" % error)
if root.tag != ASM1 + "assembly":
    sys.exit("the manifest's root is %s, not an assembly" % root.tag)
settings = root.find(ASM3 + "application/" + ASM3 + "windowsSettings")
if settings is None:
    sys.exit("the manifest has no application/windowsSettings")
aware = settings.find(WS2005 + "dpiAware")
awareness = settings.find(WS2016 + "dpiAwareness")
if aware is None or (aware.text or "").strip().lower() != "true/pm":
    sys.exit("the manifest does not declare dpiAware true/pm (it has %r)"
             % (None if aware is None else aware.text))
kinds = [] if awareness is None else [k.strip().lower() for k in (awareness.text or "").split(",")]
if not kinds or kinds[0] != "permonitorv2":
    sys.exit("the manifest's dpiAwareness does not start with PerMonitorV2 (it has %r)"
             % (None if awareness is None else awareness.text))
EOF
}

# String ID of a string-table block (block ID/16 + 1, sixteen counted UTF-16
# strings): prints it.
read_string() {
  /usr/bin/python3 - "$1" "$2" <<'EOF'
import struct, sys

data = open(sys.argv[1], "rb").read()
wanted = int(sys.argv[2]) % 16
offset = 0
for index in range(16):
    if offset + 2 > len(data):
        sys.exit("the string-table block ends after %d strings" % index)
    (length,) = struct.unpack_from("<H", data, offset)
    text = data[offset + 2:offset + 2 + 2 * length]
    if index == wanted:
        sys.stdout.write(text.decode("utf-16-le"))
        sys.exit(0)
    offset += 2 + 2 * length
EOF
}

check_folder() {
  local folder=$1 format magic objdump
  local exe=$folder/bin/vennark.exe scr=$folder/bin/vennark.scr
  if [[ $(basename "$folder") == *64 ]]; then
    format=pei-x86-64 magic=020b objdump=x86_64-w64-mingw32-objdump
  else
    format=pei-i386 magic=010b objdump=i686-w64-mingw32-objdump
  fi
  [ -f "$exe" ] || fail_now "no executable at $exe"
  [ -f "$scr" ] || fail_now "no screen saver copy at $scr"
  rm -f "$work"/*

  # --- GUI executable of the folder's width
  "$objdump" -f "$exe" >"$work/header" 2>&1 ||
    fail_now "$exe is not a $format image: $(tail -n 1 "$work/header")"
  grep -q "file format $format\$" "$work/header" ||
    fail_now "$exe is not a $format image: $(grep 'file format' "$work/header")"
  "$objdump" -p "$exe" >"$work/private" 2>&1 || fail_now "cannot read the PE headers of $exe"
  grep -Eq "^Magic[[:space:]]+${magic}[[:space:]]" "$work/private" ||
    fail_now "$exe has optional-header $(grep '^Magic' "$work/private"), expected $magic"
  grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' "$work/private" ||
    fail_now "$exe is not a GUI-subsystem program: $(grep '^Subsystem' "$work/private")"
  case_done "$exe: a $format GUI image"

  # --- only system DLLs; Direct3D and DirectInput are loaded at run time
  local allowed=" kernel32.dll user32.dll gdi32.dll advapi32.dll msvcrt.dll winmm.dll comctl32.dll \
ole32.dll oleaut32.dll shell32.dll "
  local imports dll
  imports=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' "$work/private" | tr 'A-Z' 'a-z')
  [ -n "$imports" ] || fail_now "no import table found in $exe"
  for dll in $imports; do
    [[ $allowed == *" $dll "* ]] || fail_now "$exe needs a DLL that is not a system one: $dll"
  done
  case_done "$exe: only system DLLs"

  # --- icon resource 1 with 16, 32, 48 and 256 pixel images
  wrestool -x --type=14 --name=1 "$exe" >"$work/icon.ico" 2>/dev/null
  [ -s "$work/icon.ico" ] || fail_now "$exe has no icon resource 1"
  local sizes
  sizes=$(icotool -l "$work/icon.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | sort -n | tr '\n' ' ')
  [ "$sizes" = "16 32 48 256 " ] || fail_now "icon resource 1 of $exe has sizes '$sizes', expected 16 32 48 256"
  case_done "$exe: icon 1"

  # --- exactly one manifest, resource 1 (a second, such as a toolchain's
  # default, would leave which one Windows reads to chance), DPI aware
  local manifests problem
  manifests=$(wrestool -l --type=24 "$exe" 2>/dev/null | sed -n 's/.*--name=\([^ ]*\).*/\1/p' | tr '\n' ' ')
  [ -n "$manifests" ] || fail_now "$exe has no manifest resource (type 24)"
  [ "$manifests" = "1 " ] || fail_now "$exe has manifest resources '$manifests', expected just 1"
  wrestool -x --raw --type=24 --name=1 "$exe" >"$work/manifest" 2>/dev/null
  [ -s "$work/manifest" ] || fail_now "$exe has no manifest resource 1"
  problem=$(read_manifest "$work/manifest" 2>&1) || fail_now "$exe: ${problem:-cannot read the manifest}"
  case_done "$exe: one manifest, DPI aware"

  # --- string 1, the saver's name in the Screen Saver settings
  local name
  wrestool -x --raw --type=6 --name=1 "$exe" >"$work/strings" 2>/dev/null
  [ -s "$work/strings" ] || fail_now "$exe has no string table block 1 (strings 0 to 15), so no string 1"
  name=$(read_string "$work/strings" 1 2>&1) || fail_now "$exe: cannot read string 1: $name"
  [ "$name" = "Vennark" ] || fail_now "$exe has string 1 '$name', expected 'Vennark'"
  case_done "$exe: string 1"

  # --- version record
  wrestool -x --raw --type=16 "$exe" >"$work/version" 2>/dev/null
  [ -s "$work/version" ] || fail_now "$exe has no version record"
  read_version "$work/version" >"$work/fields" || fail_now "cannot read the version record of $exe"
  local field
  for field in "fixed FILEVERSION=0.0.0.0" "fixed PRODUCTVERSION=0.0.0.0" \
    "FileDescription=Vennark 2.0 - ScreenSaver" \
    "OriginalFilename=use parameter -delay= xxx for speed adjustment" \
    "FileVersion=0.0.0.0" "ProductVersion=0.0.0.0" "ProductName=Vennark"; do
    grep -qxF "$field" "$work/fields" ||
      fail_now "version record of $exe lacks '$field'; it holds: $(tr '\n' ';' <"$work/fields")"
  done
  grep -q '^Translation=' "$work/fields" || fail_now "version record of $exe has no translation"
  case_done "$exe: the version record"

  # --- the screen saver copy
  cmp -s "$exe" "$scr" || fail_now "$scr differs from $exe"
  case_done "$scr: a copy of $exe"

  say "$exe ($format) and its .scr copy are in order"
}

for folder in "${folders[@]}"; do
  check_folder "$folder"
done
finish

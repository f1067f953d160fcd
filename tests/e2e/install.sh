#!/usr/bin/env bash
# Installs the Linux build with cmake --install into a temporary prefix and
# checks what a desktop finds there: exactly the expected files, the program
# and its XScreenSaver module link answering --version with the project's
# version (also when staged with DESTDIR, as packagers do), a desktop entry that
# desktop-file-validate accepts, a well-formed XScreenSaver settings file with
# the delay slider 0..127 writing "-delay %", a manual page that renders without
# warnings, names every option and has a NAME line for whatis, and icons of the
# sizes their folders say.
# Usage: tests/e2e/install.sh (VENNARK_LINUX_BIN names the folder of the
# programs, default build/linux/bin; the build folder is its parent).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
build=$(cd "${VENNARK_LINUX_BIN:-$root/build/linux/bin}/.." && pwd) || exit 1
python=/usr/bin/python3
[ -x "$python" ] || python=python3


[ -f "$build/cmake_install.cmake" ] || fail_now "no configured build at $build"
require_or_fail desktop-file-validate xmllint groff man lexgrog col
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail_now "no project version in $build/CMakeCache.txt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The files, the versions, DESTDIR, the desktop entry, the autostart entry, the
# settings file, the manual page, 4 icons.
cases 11
prefix=$work/prefix
if ! cmake --install "$build" --prefix "$prefix" >"$work/log" 2>&1; then
  cat "$work/log" >&2
  say "cmake --install failed"
  exit 1
fi

# Every file and link below the prefix, nothing else: a new install rule (or a
# library's own rules, pulled in by a build change) shows up here.
expected="bin/vennark
libexec/xscreensaver/vennark -> ../../bin/vennark
share/applications/vennark.desktop
share/icons/hicolor/16x16/apps/vennark.png
share/icons/hicolor/256x256/apps/vennark.png
share/icons/hicolor/32x32/apps/vennark.png
share/icons/hicolor/48x48/apps/vennark.png
share/man/man6/vennark.6
share/vennark/vennark-idle.desktop
share/xscreensaver/config/vennark.xml"
actual=$(cd "$prefix" && find . ! -type d -printf '%P\n' | sort | while read -r path; do
  if [ -L "$path" ]; then echo "$path -> $(readlink "$path")"; else echo "$path"; fi
done)
[ "$actual" = "$expected" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$actual"))"
case_done "the installed files"

# The program and the module link run, and report the project's version.
[ -x "$prefix/bin/vennark" ] || fail "bin/vennark is not executable"
module=$prefix/libexec/xscreensaver/vennark
[ "$(readlink -f "$module")" = "$(readlink -f "$prefix/bin/vennark")" ] ||
  fail "the module link does not resolve to bin/vennark: $(readlink -f "$module")"
for program in "$prefix/bin/vennark" "$module"; do
  out=$(timeout 10 "$program" --version 2>&1)
  [ "$out" = "vennark $version" ] || fail "$program --version printed '$out', not 'vennark $version'"
done
case_done "the program and the module link"

# Staged as a package build stages it: the relative link resolves inside the stage.
if DESTDIR=$work/stage cmake --install "$build" --prefix /usr >"$work/log" 2>&1; then
  staged=$(readlink -f "$work/stage/usr/libexec/xscreensaver/vennark")
  [ "$staged" = "$(readlink -f "$work/stage/usr/bin/vennark")" ] ||
    fail "with DESTDIR the module link resolves to $staged, not the staged program"
else
  fail "cmake --install with DESTDIR failed: $(tail -n 3 "$work/log")"
fi
case_done "staged with DESTDIR"

# The desktop entry: accepted without a single remark, and naming what is installed.
desktop=$prefix/share/applications/vennark.desktop
out=$(desktop-file-validate "$desktop" 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate (status $status): $out"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = vennark ] || fail "desktop entry runs '$(entry Exec)', not vennark"
[ "$(entry Icon)" = vennark ] || fail "desktop entry's icon is '$(entry Icon)', not vennark"
case_done "the desktop entry"

# The idle mode's autostart entry: valid, starting the idle mode, and kept out
# of every autostart folder until a user links it.
idle_entry=$prefix/share/vennark/vennark-idle.desktop
out=$(desktop-file-validate "$idle_entry" 2>&1)
status=$?
[ "$status" -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate vennark-idle.desktop (status $status): $out"
[ "$(sed -n 's/^Exec=//p' "$idle_entry")" = "vennark --idle 300" ] ||
  fail "the autostart entry runs '$(sed -n 's/^Exec=//p' "$idle_entry")', not 'vennark --idle 300'"
autostart=$(cd "$prefix" && find . -path '*autostart*' -printf '%P\n')
[ -z "$autostart" ] || fail "installing put something in an autostart folder: $autostart"
# The README's one command that turns it on, run for a user of this prefix: the
# entry then shows in that user's autostart folder.
enable=$(sed -n '/^<!-- idle-autostart -->$/,/^<!-- \/idle-autostart -->$/p' "$root/README.md" |
  sed '/^<!--/d; /^```/d')
if [ -n "$enable" ]; then
  mkdir "$work/home"
  HOME=$work/home sh -c "${enable//\/usr\/share/$prefix/share}" ||
    fail "the README's command that turns the idle mode on failed: $enable"
  [ "$(readlink -f "$work/home/.config/autostart/vennark-idle.desktop")" = "$(readlink -f "$idle_entry")" ] ||
    fail "after the README's command the autostart folder holds no link to the entry: $(ls -l "$work/home/.config/autostart" 2>&1)"
else
  fail "the README holds no command between <!-- idle-autostart --> lines"
fi
case_done "the idle mode's autostart entry"

# XScreenSaver's settings file.
xml=$prefix/share/xscreensaver/config/vennark.xml
if out=$(xmllint --noout "$xml" 2>&1); then
  xpath() { xmllint --xpath "string($1)" "$xml" 2>/dev/null; }
  slider="/screensaver/number[@id='delay']"
  while read -r query want; do
    got=$(xpath "$query")
    [ "$got" = "$want" ] || fail "vennark.xml: $query is '$got', not '$want'"
  done <<EOF
/screensaver/@name vennark
/screensaver/@_label Vennark
$slider/@type slider
$slider/@low 0
$slider/@high 127
$slider/@default 5
$slider/@arg -delay %
EOF
  description=$(xpath "normalize-space(/screensaver/_description)")
  lines=$(xpath "/screensaver/_description" | sed '/^[[:space:]]*$/d' | wc -l)
  [ -n "$description" ] && [ "$lines" -eq 1 ] ||
    fail "vennark.xml: the description should be one line, found $lines: '$description'"
else
  fail "vennark.xml is not well-formed: $out"
fi
case_done "XScreenSaver's settings file"

# The manual page: no warnings from groff or man, and every option and exit code in it.
page=$prefix/share/man/man6/vennark.6
out=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$out" ] || fail "groff warns about vennark.6: $out"
MANWIDTH=80 man --warnings -l "$page" >"$work/page" 2>"$work/man-err" || fail "man -l vennark.6 failed"
[ -s "$work/man-err" ] && fail "man warns about vennark.6: $(cat "$work/man-err")"
# The NAME line that apropos and whatis list.
lexgrog "$page" 2>&1 | grep -q '"vennark - .' || fail "lexgrog finds no NAME line: $(lexgrog "$page" 2>&1)"
text=$(col -b <"$work/page")
for wanted in "NAME" "SYNOPSIS" "OPTIONS" "KEYS" "EXIT STATUS" "-delay=MS" "-delay MS" "-root" \
  "-window-id ID" "XSCREENSAVER_WINDOW" "--help" "--version" "Escape" "Keypad minus" \
  "Keypad plus" "vennark -root" "Vennark $version" "--idle SECONDS" "IDLE MODE" \
  "vennark-idle.desktop"; do
  grep -qF -- "$wanted" <<<"$text" || fail "the manual page does not show '$wanted'"
done
grep -qE '^ +0 ' <<<"$text" && grep -qE '^ +1 ' <<<"$text" && grep -qE '^ +2 ' <<<"$text" &&
  grep -qE '^ +128\+N ' <<<"$text" ||
  fail "the manual page does not list exit codes 0, 1, 2 and 128+N"
# What an out-of-range delay becomes, as saver_linux.sh checks --help's same words.
grep -qF -- "-delay=300 pauses 44 ms" <<<"$(tr -s ' \n' '  ' <<<"$text")" ||
  fail "the manual page does not say what an out-of-range delay becomes"
case_done "the manual page"

# Icons: PNG pictures of the size their folder names.
for size in 16 32 48 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vennark.png
  got=$("$python" - "$icon" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read(24)
if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
    print("not a PNG")
else:
    print("%dx%d" % struct.unpack(">II", data[16:24]))
PY
)
  [ "$got" = "${size}x${size}" ] || fail "$icon is $got"
  case_done "the ${size}x$size icon"
done

finish "cmake --install puts $(wc -l <<<"$expected") files in place; all checks passed"

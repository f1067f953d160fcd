#!/usr/bin/env bash
# The zip for Windows users that `make package` builds: exactly INSTALL.txt,
# LICENSE.txt, vennark-32bit.scr and vennark-64bit.scr; each .scr is the build of the width
# its name says (PE machine field, and byte for byte the build's vennark.scr);
# INSTALL.txt has Windows line ends, the project's version, both file names,
# where to copy them, how to pick the saver and how the delay is given, and
# what a newcomer trips on otherwise: unblocking the zip before extracting it,
# extracting it first, what the warning for an unsigned download means, where
# Windows 11 shows Install, that choosing the saver starts it at once and
# Escape ends it, and how to uninstall (Escape first); LICENSE.txt is the
# project's LICENSE with Windows line ends.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

version=$(make_package "$work/log" windows64) || exit 1
zip=$root/build/package/vennark-$version-windows.zip
[ -f "$zip" ] || fail_now "make package made no $zip"

names=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
expected=$'INSTALL.txt\nLICENSE.txt\nvennark-32bit.scr\nvennark-64bit.scr'
[ "$names" = "$expected" ] || fail "the zip holds $(echo "$names" | paste -sd ' '), not $(echo "$expected" | paste -sd ' ')"
python3 -m zipfile -e "$zip" "$work/unpacked" || fail_now "cannot unpack $zip"

# machine FILE: the PE header's machine field, 014c (x86) or 8664 (x64).
machine() {
  od -An -tx1 -j "$(($(od -An -tu4 -j 60 -N 4 "$1") + 4))" -N 2 "$1" | awk '{ print $2 $1 }'
}
for row in "32 014c windows" "64 8664 windows64"; do
  read -r width code build <<<"$row"
  file=$work/unpacked/vennark-${width}bit.scr
  [ -f "$file" ] || continue
  [ "$(machine "$file")" = "$code" ] || fail "vennark-${width}bit.scr is for machine $(machine "$file"), not $code"
  cmp -s "$file" "$root/build/$build/bin/vennark.scr" || fail "vennark-${width}bit.scr is not build/$build/bin/vennark.scr"
done

text=$work/unpacked/INSTALL.txt
if [ -f "$text" ]; then
  [ "$(grep -c $'\r$' "$text")" -eq "$(wc -l <"$text")" ] || fail "INSTALL.txt has lines without Windows line ends"
  for needed in "Vennark $version" vennark-32bit.scr vennark-64bit.scr 'Right-click' Install 'System32' 'SysWOW64' \
    'Screen Saver Settings' Preview -delay=20 Escape 'Extract All' 'not signed' 'Unblock' \
    'starts at once, full screen' 'Uninstalling' '(None)' 'Show more options'; do
    grep -qF -- "$needed" "$text" || fail "INSTALL.txt does not say '$needed'"
  done
  # The steps in the order they are done: Unblock works only before extracting.
  line_of() { grep -nF -- "$1" "$text" | head -n 1 | cut -d: -f1; }
  [ "$(line_of 'tick Unblock')" -lt "$(line_of 'Extract All')" ] 2>/dev/null ||
    fail "INSTALL.txt says to tick Unblock (line $(line_of 'tick Unblock')) after Extract All (line $(line_of 'Extract All'))"
  # Opening the settings to uninstall starts the chosen saver: Escape comes first.
  sed -n '/Uninstalling/,/^\r$/p' "$text" | grep -q 'Escape first' ||
    fail "INSTALL.txt's uninstall step does not say to press Escape first"
  grep -q '@' "$text" && fail "INSTALL.txt has a placeholder left: $(grep '@' "$text" | head -n 1)"
fi

licence=$work/unpacked/LICENSE.txt
if [ -f "$licence" ]; then
  cmp -s <(sed 's/$/\r/' "$root/LICENSE") "$licence" ||
    fail "LICENSE.txt is not the project's LICENSE with Windows line ends"
fi

finish "$(basename "$zip"): $(echo "$names" | paste -sd ' ')"

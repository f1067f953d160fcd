#!/usr/bin/env bash
# Builds the Debian package with `make package` and checks it: control fields
# (name, the project's version, maintainer, section, a description, Depends
# computed from the linked libraries), exactly the expected files owned by root,
# a stripped program, the copyright file, the changelog and the manual page
# compressed with gzip -9n, and lintian with no error and no warning. Then installs it for real into a throwaway Debian 12 root
# (debootstrap once per machine, kept in $VENNARK_CACHE/debian12, and chroot;
# never the host): apt-get
# install of the .deb with its dependencies, the installed program and its
# XScreenSaver module link answer --version, without a display the program ends
# with code 1 and one line; apt-get remove leaves none of its files, and a purge
# of the dependencies it pulled in leaves the root's files as they were before.
# Then runs the README's Linux steps in another copy of that root
# (tests/e2e/lib/readme_steps.sh): as a user without sudo (su -c
# 'scripts/bootstrap run', make run, plain make, make install, make clean, make
# uninstall, make's refusal of a build folder of root's), as root (make run,
# make install, make uninstall) and the package route (make deb, apt-get
# install of the package, apt-get remove, apt autoremove).
# Exits 77 after the package checks when the root cannot be made or entered here
# (not root, no debootstrap, no network to the Debian mirror).
# Usage: tests/e2e/package.sh (VENNARK_DEBIAN_MIRROR overrides the mirror;
# VENNARK_CACHE defaults to ${XDG_CACHE_HOME:-$HOME/.cache}/vennark).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
mirror=${VENNARK_DEBIAN_MIRROR:-http://deb.debian.org/debian}

skip() {
  finish || exit 1
  say "SKIPPED installing into a Debian 12 root: $*"
  say "the package itself passed its checks"
  exit 77
}

work=$(mktemp -d)
chroot_dir=
trap 'rm -rf "$work" ${chroot_dir:+"$chroot_dir"}' EXIT

version=$(make_package "$work/log" linux) || exit 1
deb=$root/build/package/vennark_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail_now "make package made no $deb"

# Control fields. Depends must come from dpkg-shlibdeps: an entry for each
# library the program links against, versioned where the library's symbols
# ask for one (libxext6's do not: every symbol the program uses is as old as
# its package).
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vennark ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not the project's $version"
[ "$(field Section)" = x11 ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[ "$(field Description | wc -l)" -ge 2 ] || fail "the description has no long text: $(field Description)"
depends=$(field Depends)
IFS=, read -ra entries <<<"$depends"
for library in libc6 libx11-6 libxext6 libstdc++6; do
  found=
  for entry in "${entries[@]}"; do
    [[ "${entry# }" == "$library (>= "*")" ]] && found=1
    [ "$library" = libxext6 ] && [ "${entry# }" = libxext6 ] && found=1
  done
  [ -n "$found" ] || fail "Depends lacks the computed entry for $library: $depends"
done
say "Depends: $depends"

# Files: the installed tree under /usr, owned by root.
expected="-rwxr-xr-x root/root ./usr/bin/vennark
lrwxrwxrwx root/root ./usr/libexec/xscreensaver/vennark -> ../../bin/vennark
-rw-r--r-- root/root ./usr/share/applications/vennark.desktop
-rw-r--r-- root/root ./usr/share/doc/vennark/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/vennark/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/16x16/apps/vennark.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/256x256/apps/vennark.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/32x32/apps/vennark.png
-rw-r--r-- root/root ./usr/share/icons/hicolor/48x48/apps/vennark.png
-rw-r--r-- root/root ./usr/share/man/man6/vennark.6.gz
-rw-r--r-- root/root ./usr/share/vennark/vennark-idle.desktop
-rw-r--r-- root/root ./usr/share/xscreensaver/config/vennark.xml"
actual=$(dpkg-deb -c "$deb" | grep -v '^d' | awk '{ $3 = $4 = $5 = ""; print }' | tr -s ' ' | sort -k3)
[ "$actual" = "$expected" ] || fail "the package's files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$actual"))"
dpkg-deb -c "$deb" | grep '^d' | grep -v ' root/root ' && fail "folders not owned by root"
# Without configuration files, apt-get remove and purge take the same files away.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -q conffiles && fail "the package has configuration files"
mkdir "$work/unpacked" && dpkg-deb -x "$deb" "$work/unpacked"
file -b "$work/unpacked/usr/bin/vennark" | grep -q ', stripped' ||
  fail "the packaged program is not stripped: $(file -b "$work/unpacked/usr/bin/vennark")"
# Compressed as Debian's tools do (gzip -9n: no name, no time stamp), and
# readable: the changelog names this version, the manual page opens.
for gz in usr/share/doc/vennark/changelog.gz usr/share/man/man6/vennark.6.gz; do
  [ "$(od -An -tx1 -j3 -N5 "$work/unpacked/$gz" | tr -d ' ')" = 0000000000 ] ||
    fail "$gz carries a name or a time stamp (not gzip -n)"
done
zcat "$work/unpacked/usr/share/doc/vennark/changelog.gz" | head -n 1 | grep -qF "vennark ($version) " ||
  fail "the changelog does not start with version $version"
MANWIDTH=80 man -l "$work/unpacked/usr/share/man/man6/vennark.6.gz" 2>&1 | grep -q '^NAME' ||
  fail "the compressed manual page does not open"
grep -qx 'License: MIT' "$work/unpacked/usr/share/doc/vennark/copyright" ||
  fail "the copyright file names no license"
# lintian: no errors and no warnings (its informational tags are not failures).
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian" 2>&1 ||
    fail "lintian: $(grep -E '^[EW]: ' "$work/lintian" | head -n 20)"
  echo "package: lintian: $(grep -cE '^[EW]: ' "$work/lintian") errors and warnings"
else
  fail "no lintian (run scripts/bootstrap)"
fi
finish || exit 1

# A throwaway Debian 12 root: made once per machine by debootstrap and kept in
# the cache that every clone shares, copied for every run so that each install
# starts from a fresh system.
[ "$(id -u)" -eq 0 ] || skip "chroot needs root (this runs as $(id -un))"
command -v debootstrap >/dev/null || skip "no debootstrap (run scripts/bootstrap)"
cache=${VENNARK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vennark}/debian12
pristine=$cache/root
mkdir -p "$cache"
# One maker at a time; a run that waited finds the root made. Copies are taken
# under a shared hold, so that no root is remade while it is being copied.
exec 9>"$cache/lock"
flock 9
# Made to the end, and still holding what the test runs in it.
whole() {
  [ -f "$cache/root.done" ] || return 1
  local file
  for file in usr/bin/apt-get usr/bin/dpkg usr/bin/sh usr/bin/find usr/sbin/policy-rc.d \
    var/lib/dpkg/status etc/apt/sources.list; do
    [ -e "$pristine/$file" ] || return 1
  done
  chroot "$pristine" /bin/true 2>/dev/null
}
if ! whole; then
  [ -f "$cache/root.done" ] && say "the Debian 12 root in $pristine is damaged: made afresh"
  rm -f "$cache/root.done"
  rm -rf "$pristine" "$cache/root.partial"
  say "debootstrap of Debian 12 into $pristine (once; about a minute)"
  if ! timeout 600 debootstrap --variant=minbase bookworm "$cache/root.partial" "$mirror" \
    >"$cache/debootstrap.log" 2>&1; then
    rm -rf "$cache/root.partial"
    skip "debootstrap from $mirror failed: $(grep -E '^(E|W):' "$cache/debootstrap.log" | tail -n 2 | tr '\n' ' ')"
  fi
  # Maintainer scripts must not start services inside the root.
  printf '#!/bin/sh\nexit 101\n' >"$cache/root.partial/usr/sbin/policy-rc.d"
  chmod 755 "$cache/root.partial/usr/sbin/policy-rc.d"
  mv "$cache/root.partial" "$pristine" && touch "$cache/root.done"
fi
chroot "$pristine" /bin/true 2>"$work/err" || skip "chroot does not work here: $(head -n 1 "$work/err")"

chroot_dir=$(mktemp -d "$cache/run.XXXXXX")
flock -s 9
cp -a "$pristine/." "$chroot_dir/" || fail_now "cannot copy the Debian root"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null
cp "$deb" "$chroot_dir/tmp/"
# Commands in the root see none of this machine's environment (no DISPLAY).
root_env=(/usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LC_ALL=C)
in_root() { chroot "$chroot_dir" "${root_env[@]}" "$@"; }
# Every file and link outside the package database, caches, logs and the
# backups that adding a system user leaves (/etc/shadow- and the like).
snapshot() {
  in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/cache -o -path /var/log -o -path /var/lib/apt -o -path /var/lib/dpkg \) -prune \
    -o ! -path '/etc/*-' -print | sort
}
snapshot >"$work/before"

# An up-to-date package list where the mirror answers; the cached one otherwise.
timeout 120 chroot "$chroot_dir" "${root_env[@]}" apt-get update -qq >"$work/update" 2>&1 ||
  echo "package: apt-get update failed, using the cached package lists: $(tail -n 1 "$work/update")"
deb_name=$(basename "$deb")
# The command a user types: apt-get install ./vennark_VERSION_ARCH.deb.
if ! timeout 300 chroot "$chroot_dir" "${root_env[@]}" /bin/sh -c 'cd /tmp && exec apt-get install -y -q "./$0"' \
  "$deb_name" >"$work/install" 2>&1; then
  if grep -qE 'Temporary failure resolving|Could not resolve|Failed to fetch|Unable to connect' "$work/install"; then
    skip "the dependencies cannot be downloaded from $mirror: $(grep -E '^(E|W):' "$work/install" | head -n 1)"
  fi
  tail -n 20 "$work/install" >&2
  say "apt-get install ./$deb_name failed in a fresh Debian 12"
  exit 1
fi
echo "package: apt-get install ./$deb_name: $(grep -c '^Setting up' "$work/install") packages set up"
# What was downloaded stays for the next run.
cp -n "$chroot_dir"/var/cache/apt/archives/*.deb "$pristine/var/cache/apt/archives/" 2>/dev/null

in_root dpkg -L vennark >"$work/files" || fail "dpkg -L vennark failed after the install"
for program in /usr/bin/vennark /usr/libexec/xscreensaver/vennark; do
  out=$(timeout 10 chroot "$chroot_dir" "${root_env[@]}" "$program" --version 2>&1)
  [ "$out" = "vennark $version" ] || fail "installed $program --version printed '$out'"
done
# Without a display: all its libraries load, and it ends at once with one line.
timeout 10 chroot "$chroot_dir" "${root_env[@]}" vennark >"$work/out" 2>&1
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$work/out")" -eq 1 ] ||
  fail "installed vennark without a display: status $status, output: $(head -c 400 "$work/out")"

# Removing it takes all of its files (it has no configuration files, so a purge
# takes no more); purging what it pulled in then leaves the system's files as
# they were.
in_root apt-get remove -y -q vennark >"$work/remove" 2>&1 || fail "apt-get remove vennark failed: $(tail -n 3 "$work/remove")"
# A folder may stay only if it was there before or another package owns it.
while read -r path; do
  [ "$path" = /. ] && continue
  if [ -d "$chroot_dir$path" ] && [ ! -L "$chroot_dir$path" ]; then
    grep -qxF "$path" "$work/before" || in_root dpkg -S "$path" >/dev/null 2>&1 ||
      fail "folder left after apt-get remove: $path"
  elif [ -e "$chroot_dir$path" ] || [ -L "$chroot_dir$path" ]; then
    fail "left after apt-get remove: $path"
  fi
done <"$work/files"
in_root dpkg-query -W -f='${db:Status-Abbrev}' vennark 2>/dev/null | grep -q '^[ri]' &&
  fail "dpkg still knows vennark after apt-get remove: $(in_root dpkg-query -W -f='${db:Status-Abbrev}' vennark)"
compgen -G "$chroot_dir/var/lib/dpkg/info/vennark.*" >/dev/null && fail "dpkg keeps vennark's records after apt-get remove"
in_root apt-get autoremove --purge -y -q >"$work/purge" 2>&1 || fail "apt-get autoremove --purge failed: $(tail -n 3 "$work/purge")"
snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/diff" ||
  fail "files differ from the fresh system after the purge:
$(head -n 20 "$work/diff")"

finish || exit 1
say "$deb_name installs into a fresh Debian 12, runs, and removes cleanly"

# The README's Linux steps, as it shows them, in another copy of the same root.
"$root/tests/e2e/lib/readme_steps.sh" "$pristine"
case $? in
  0) ;;
  77)
    say "SKIPPED the README's Linux steps (above)"
    exit 77
    ;;
  *) fail "the README's Linux steps do not work as shown in a fresh Debian 12 (above)" ;;
esac
finish || exit 1

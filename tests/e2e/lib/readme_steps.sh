#!/usr/bin/env bash
# Runs the README's Linux steps, as the README shows them, in a copy of a fresh
# Debian 12 root: the command blocks that follow a "<!-- linux-steps -->" line,
# in their order, in a copy of this source tree inside the root, as root (so
# a leading "sudo " is left out, as the README says). Between the blocks it
# checks what they did: after the one with `make install`, the installed program
# answers --version and the files are where the Debian package puts them; after
# `make uninstall`, the root's files are as they were before `make install`.
# Usage: tests/e2e/lib/readme_steps.sh ROOT   (ROOT: a pristine Debian 12 root,
# left as it is: the steps run in a copy beside it). Exits 77 when the steps'
# packages cannot be downloaded, 1 on a failure.
set -uo pipefail

pristine=${1:?usage: readme_steps.sh DEBIAN12_ROOT}
source_tree=$(cd "$(dirname "$0")/../../.." && pwd)
readme=$source_tree/README.md
check_name="readme steps"
# shellcheck source=check.sh
source "$source_tree/tests/e2e/lib/check.sh"

work=$(mktemp -d)
copy=
trap 'rm -rf "$work" ${copy:+"$copy"}' EXIT

# The blocks, one file each: the fenced lines after each marker.
awk -v dir="$work" '
  /^<!-- linux-steps -->$/ { want = 1; next }
  want && /^```/ { if (inside) { inside = 0; want = 0; close(file) } else { inside = 1; file = sprintf("%s/block-%d", dir, ++n) } next }
  inside { print > file }
' "$readme"
blocks=("$work"/block-*)
[ -f "${blocks[0]}" ] || fail_now "README.md has no block after a '<!-- linux-steps -->' line"
grep -qE '^make install( |$)' "$work"/block-* || fail "no README block says 'make install'"
grep -qE '^make uninstall( |$)' "$work"/block-* || fail "no README block says 'make uninstall'"

copy=$(mktemp -d "$(dirname "$pristine")/readme.XXXXXX")
cp -a "$pristine/." "$copy/" || fail_now "cannot copy the Debian root $pristine"
cp /etc/resolv.conf "$copy/etc/resolv.conf" 2>/dev/null
# The source as a clone has it: no build folder, no git records.
mkdir -p "$copy/root/vennark"
tar -C "$source_tree" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy/root/vennark" -xf -
root_env=(/usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C TERM=dumb)
# On a shared machine the caller may hold make's jobs down (JOBS=3).
[ -n "${JOBS:-}" ] && root_env+=("JOBS=$JOBS")
in_root() { chroot "$copy" "${root_env[@]}" "$@"; }
snapshot() {
  in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/cache -o -path /var/log -o -path /var/lib/apt -o -path /var/lib/dpkg \
    -o -path /root/vennark \) -prune -o ! -path '/etc/*-' -print | sort
}

# An installed system has its package lists; a debootstrapped root has none yet.
timeout 120 chroot "$copy" "${root_env[@]}" apt-get update -qq >"$work/update" 2>&1 ||
  say "apt-get update failed, using the cached package lists: $(tail -n 1 "$work/update")"

for block in "${blocks[@]}"; do
  # As root: the README's "sudo " prefixes are left out, as it tells root to do.
  sed 's/^sudo //; s/&& sudo /\&\& /g' "$block" >"$copy/root/vennark/.step"
  grep -qE '^make install( |$)' "$block" && snapshot >"$work/before-install"
  say "running $(grep -cv '^\s*\(#\|$\)' "$block") command(s): $(grep -v '^\s*\(#\|$\)' "$block" | sed 's/ *#.*//' | paste -sd ';' | sed 's/;/; /g')"
  # Each command stops the block when it fails; a question is answered yes.
  yes 2>/dev/null | timeout 1500 chroot "$copy" "${root_env[@]}" /bin/bash -ec 'cd /root/vennark && . ./.step' \
    >"$work/log" 2>&1
  status=${PIPESTATUS[1]}
  if [ "$status" -ne 0 ]; then
    if grep -qE 'Temporary failure resolving|Could not resolve|Failed to fetch|Unable to connect' "$work/log"; then
      say "SKIPPED: packages cannot be downloaded: $(grep -E '^(E|W):' "$work/log" | head -n 1)"
      exit 77
    fi
    tail -n 30 "$work/log" >&2
    fail "a README block failed with status $status in a fresh Debian 12: $(tr '\n' ';' <"$block")"
    break
  fi
  if grep -qE '^make install( |$)' "$block"; then
    snapshot >"$work/installed"
    version=$(sed -n 's/^project(vennark VERSION \([0-9.]*\).*/\1/p' "$source_tree/CMakeLists.txt")
    out=$(timeout 10 chroot "$copy" "${root_env[@]}" vennark --version 2>&1)
    [ "$out" = "vennark $version" ] || fail "after 'make install', vennark --version printed '$out'"
    for path in /usr/bin/vennark /usr/libexec/xscreensaver/vennark /usr/share/man/man6/vennark.6 \
      /usr/share/xscreensaver/config/vennark.xml /usr/share/applications/vennark.desktop \
      /usr/share/icons/hicolor/48x48/apps/vennark.png; do
      [ -e "$copy$path" ] || fail "after 'make install' there is no $path"
    done
  fi
  if grep -qE '^make uninstall( |$)' "$block"; then
    snapshot >"$work/after"
    # Everything make install put in place, and no more, is gone again.
    diff "$work/before-install" "$work/after" >"$work/diff" ||
      fail "after 'make uninstall' the files differ from those before 'make install':
$(head -n 20 "$work/diff")"
  fi
done
rm -f "$copy/root/vennark/.step"
# What was downloaded stays for the next run.
cp -n "$copy"/var/cache/apt/archives/*.deb "$pristine/var/cache/apt/archives/" 2>/dev/null

finish "the README's Linux steps work as shown in a fresh Debian 12"

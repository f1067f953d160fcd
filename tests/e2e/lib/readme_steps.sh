#!/usr/bin/env bash
# Runs the README's Linux steps, as the README shows them, in a copy of a fresh
# Debian 12 root, in a copy of this source tree inside it (no build folder, no
# git records), with no display. The steps are the command blocks after a
# marker line, in their order:
# - as a user without sudo, who gets root through su (Debian's first user when
#   root has a password; su asks no password here, through pam_wheel's trust):
#   the "<!-- su-steps -->" blocks, which end as the README says (make run
#   renders build/preview.png without a display and says so); then plain
#   `make`, which builds the program in build/run and names scripts/bootstrap
#   for the rest; then the `make install` block of "<!-- linux-steps -->",
#   `make clean` and the `make uninstall` block; and make's one-line refusal of
#   a build folder that root made;
# - as root, so that a leading "sudo " is left out, as the README says: the
#   "<!-- linux-steps -->" blocks, then the "<!-- package-steps -->" blocks.
# After a block with `make install`, the installed program answers --version
# and the files are where the Debian package puts them; after `make uninstall`,
# the root's files are as they were before `make install`; after the package's
# install, dpkg has it, it answers --version and lintian (where there is one)
# finds no error or warning in it; after its removal, none of its files is left.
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

# The blocks, one file each: the fenced lines after each marker, as
# $work/MARKER-N.
awk -v dir="$work" '
  /^<!-- [a-z]+-steps -->$/ { want = $2; next }
  want != "" && /^```/ {
    if (inside) { inside = 0; want = ""; close(file) }
    else { inside = 1; file = sprintf("%s/%s-%d", dir, want, ++n[want]) }
    next
  }
  inside { print > file }
' "$readme"
for marker in linux-steps su-steps package-steps; do
  [ -f "$work/$marker-1" ] || fail_now "README.md has no block after a '<!-- $marker -->' line"
done
with() { grep -lE "$1" "$work"/"$2"-* | head -n 1; }
install_block=$(with '^make install( |$)' linux-steps)
uninstall_block=$(with '^make uninstall( |$)' linux-steps)
[ -n "$install_block" ] || fail_now "no linux-steps block says 'make install'"
[ -n "$uninstall_block" ] || fail_now "no linux-steps block says 'make uninstall'"
grep -qE "^su -c '" "$work"/su-steps-1 || fail "the su-steps block gets root with no su -c: $(cat "$work"/su-steps-1)"

copy=$(mktemp -d "$(dirname "$pristine")/readme.XXXXXX")
cp -a "$pristine/." "$copy/" || fail_now "cannot copy the Debian root $pristine"
cp /etc/resolv.conf "$copy/etc/resolv.conf" 2>/dev/null
root_env=(/usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C TERM=dumb)
# On a shared machine the caller may hold make's jobs down (JOBS=3).
[ -n "${JOBS:-}" ] && root_env+=("JOBS=$JOBS")
in_root() { chroot "$copy" "${root_env[@]}" "$@"; }

# The user: no sudo (the root has none), Debian's PATH for users (no sbin), and
# su without a password, as a member of the group wheel that pam_wheel trusts.
user=alice
in_root useradd --create-home --shell /bin/bash "$user" && in_root groupadd wheel &&
  in_root usermod --append --groups wheel "$user" || fail_now "cannot add the user $user"
sed -i '0,/^auth/s//auth       sufficient pam_wheel.so trust use_uid\n&/' "$copy/etc/pam.d/su"
user_ids=$(in_root id -u "$user"):$(in_root id -g "$user")
user_env=(/usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games "HOME=/home/$user" "USER=$user"
  "LOGNAME=$user" LC_ALL=C TERM=dumb)
[ -n "${JOBS:-}" ] && user_env+=("JOBS=$JOBS")
as_user() { chroot --userspec="$user_ids" "$copy" "${user_env[@]}" "$@"; }

# The source as a clone has it, for root and for the user.
for tree in /root/vennark "/home/$user/vennark"; do
  mkdir -p "$copy$tree"
  tar -C "$source_tree" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy$tree" -xf -
done
chown -R "$user_ids" "$copy/home/$user/vennark"

snapshot() {
  in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/cache -o -path /var/log -o -path /var/lib/apt -o -path /var/lib/dpkg \
    -o -path /root/vennark -o -path "/home/$user/vennark" \) -prune -o ! -path '/etc/*-' -print | sort
}

# An installed system has its package lists; a debootstrapped root has none yet.
timeout 120 chroot "$copy" "${root_env[@]}" apt-get update -qq >"$work/update" 2>&1 ||
  say "apt-get update failed, using the cached package lists: $(tail -n 1 "$work/update")"

# run_block WHO FILE: runs the commands of FILE in WHO's tree (root or user),
# each stopping the block when it fails, a question answered yes; as root with
# the README's "sudo " prefixes left out. The output goes to $work/log.
# Returns the block's status; ends the script with 77 where packages cannot be
# downloaded.
run_block() {
  local who=$1 block=$2 tree=/root/vennark status
  if [ "$who" = user ]; then
    tree=/home/$user/vennark
    cp "$block" "$copy$tree/.step" && chown "$user_ids" "$copy$tree/.step"
  else
    sed 's/^sudo //; s/&& sudo /\&\& /g' "$block" >"$copy$tree/.step"
  fi
  say "as $who: $(grep -v '^\s*\(#\|$\)' "$block" | sed 's/ *#.*//' | paste -sd ';' | sed 's/;/; /g')"
  if [ "$who" = user ]; then
    yes 2>/dev/null | timeout 1500 chroot --userspec="$user_ids" "$copy" "${user_env[@]}" \
      /bin/bash -ec "cd $tree && . ./.step" >"$work/log" 2>&1
  else
    yes 2>/dev/null | timeout 1500 chroot "$copy" "${root_env[@]}" /bin/bash -ec "cd $tree && . ./.step" \
      >"$work/log" 2>&1
  fi
  status=${PIPESTATUS[1]}
  rm -f "$copy$tree/.step"
  if [ "$status" -ne 0 ] &&
    grep -qE 'Temporary failure resolving|Could not resolve|Failed to fetch|Unable to connect' "$work/log"; then
    say "SKIPPED: packages cannot be downloaded: $(grep -E '^(E|W):' "$work/log" | head -n 1)"
    exit 77
  fi
  if [ "$status" -ne 0 ]; then
    tail -n 30 "$work/log" >&2
    fail "a README block failed with status $status as $who in a fresh Debian 12: $(tr '\n' ';' <"$block")"
  fi
  return "$status"
}

version=$(sed -n 's/^project(vennark VERSION \([0-9.]*\).*/\1/p' "$source_tree/CMakeLists.txt")
# installed_as_shown WHEN [MANUAL]: the installed program answers, its files
# are in place (the manual page as MANUAL, default vennark.6).
installed_as_shown() {
  local out path
  out=$(timeout 10 chroot "$copy" "${root_env[@]}" vennark --version 2>&1)
  [ "$out" = "vennark $version" ] || fail "$1, vennark --version printed '$out'"
  for path in /usr/bin/vennark /usr/libexec/xscreensaver/vennark "/usr/share/man/man6/${2:-vennark.6}" \
    /usr/share/xscreensaver/config/vennark.xml /usr/share/applications/vennark.desktop \
    /usr/share/icons/hicolor/48x48/apps/vennark.png; do
    [ -e "$copy$path" ] || fail "$1, there is no $path"
  done
}
# as_before WHEN: the root's files are as they were before `make install`.
as_before() {
  snapshot >"$work/after"
  diff "$work/before-install" "$work/after" >"$work/diff" ||
    fail "$1, the files differ from those before 'make install':
$(head -n 20 "$work/diff")"
}

# As the user without sudo: root installs the packages, the user runs make.
for block in "$work"/su-steps-*; do
  run_block user "$block" || finish || exit 1
done
grep -q '^No display found: rendered a preview' "$work/log" &&
  [ -s "$copy/home/$user/vennark/build/preview.png" ] ||
  fail "as $user, make run without a display did not say that it rendered build/preview.png: $(tail -n 3 "$work/log")"
[ "$(stat -c %u:%g "$copy/home/$user/vennark/build/run")" = "$user_ids" ] ||
  fail "as $user, build/run belongs to $(stat -c %u:%g "$copy/home/$user/vennark/build/run"), not $user_ids"

# Plain make after make run: the program, and the command for the rest.
printf 'make\n' >"$work/plain-make"
if run_block user "$work/plain-make"; then
  [ -x "$copy/home/$user/vennark/build/run/bin/vennark" ] ||
    fail "plain make after make run built no build/run/bin/vennark"
  grep -q 'scripts/bootstrap' "$work/log" ||
    fail "plain make after make run does not name scripts/bootstrap: $(tail -n 2 "$work/log")"
fi

# Installed and taken away again through su, also after make clean.
snapshot >"$work/before-install"
run_block user "$install_block" && installed_as_shown "after 'make install' as $user through su"
printf 'make clean\n' >"$work/clean"
run_block user "$work/clean"
[ -e "$copy/home/$user/vennark/build" ] && fail "make clean left build/"
run_block user "$uninstall_block" && as_before "after 'make clean' and 'make uninstall' as $user"

# A build folder that root made: make as the user refuses in one line, before
# doing anything.
mkdir -p "$copy/home/$user/vennark/build/run"
as_user /bin/bash -c "cd /home/$user/vennark && make run" >"$work/out" 2>&1
status=$?
[ "$status" -ne 0 ] && [ "$(wc -l <"$work/out")" -eq 1 ] &&
  grep -qF "belongs to root, not to you ($user): run make as root" "$work/out" ||
  fail "make run as $user in a build folder of root's: status $status, output: $(head -c 600 "$work/out")"
rm -rf "$copy/home/$user/vennark/build"

# As root, the README's steps as they are shown.
for block in "$work"/linux-steps-*; do
  [ "$block" = "$install_block" ] && snapshot >"$work/before-install"
  run_block root "$block" || break
  [ "$block" = "$install_block" ] && installed_as_shown "after 'make install'"
  [ "$block" = "$uninstall_block" ] && as_before "after 'make uninstall'"
done

# The Debian package: made, installed, and removed with what it pulled in.
for block in "$work"/package-steps-*; do
  run_block root "$block" || break
  if grep -qE '^(sudo )?apt-get install \./' "$block"; then
    in_root dpkg-query -W -f='${db:Status-Abbrev}' vennark 2>/dev/null | grep -q '^ii' ||
      fail "after '$(grep 'apt-get install' "$block")', dpkg does not have vennark installed"
    installed_as_shown "after the package's install" vennark.6.gz
    # The package make deb makes passes lintian as make package's does.
    if command -v lintian >/dev/null; then
      for deb in "$copy"/root/vennark/build/package/vennark_*.deb; do
        lintian --fail-on error,warning --no-tag-display-limit "$deb" >"$work/lintian" 2>&1 ||
          fail "lintian on the package of make deb: $(grep -E '^[EW]: ' "$work/lintian" | head -n 20)"
      done
    fi
  fi
  if grep -qE '^(sudo )?apt-get remove vennark' "$block"; then
    in_root dpkg-query -W -f='${db:Status-Abbrev}' vennark 2>/dev/null | grep -q '^[ri]' &&
      fail "after 'apt-get remove vennark' dpkg still has it"
    [ -e "$copy/usr/bin/vennark" ] && fail "after 'apt-get remove vennark' /usr/bin/vennark is left"
  fi
done

# What was downloaded stays for the next run.
cp -n "$copy"/var/cache/apt/archives/*.deb "$pristine/var/cache/apt/archives/" 2>/dev/null

finish "the README's Linux steps work as shown in a fresh Debian 12, with sudo and without"

#!/usr/bin/env bash
# vennark-render in folders other users share, run as root with the user
# nobody as the other: a symbolic link nobody planted in a sticky folder that
# anyone may write is not followed (one line, exit 1) and the file or device
# it names is untouched; a device is written only where no other user's link
# leads to it; a link is replaced, never written through; the set-user-ID and
# set-group-ID bits of a replaced file stay; a folder that takes no new file
# is named as the reason, and a file with two names there is still rewritten
# in place; a FIFO without a reader is refused within seconds; a refused run
# leaves no frames folder it made. Usage: tests/e2e/render_shared_folders.sh
# (VENNARK_LINUX_BIN names the folder of the programs, default build/linux/bin).
set -uo pipefail
shopt -s nullglob

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
render=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark-render
[ -x "$render" ] || fail_now "no program at $render"
if [ "$(id -u)" != 0 ] || ! getent passwd nobody >/dev/null || ! command -v setpriv >/dev/null; then
  say "cannot run: needs root, a user nobody and setpriv (util-linux)"
  exit 77
fi
work=$(mktemp -d)
loop=""
cleanup() {
  [ -n "$loop" ] && losetup -d "$loop"
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
mkdir "$work/log"
checked=0 skipped=0

as_nobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$@"; }

# A block device over a file, whose first sector shows whether it was written.
head -c 65536 /dev/zero | tr '\0' 'v' >"$work/device.img"
if ! loop=$(losetup --find --show "$work/device.img" 2>"$work/log/losetup"); then
  loop=""
  say "SKIPPED the rows with a block device: cannot make a loop device: $(head -n 1 "$work/log/losetup")"
fi
device_untouched() { [ "$(head -c 4096 "$loop" | tr -d v | wc -c)" = 0 ]; }

# Each row runs in a fresh folder `case` (mode 755, root's) holding root's
# file `secret` (mode 600) and the sticky folder `s` (mode 1777, root's), as
# /tmp is. WHAT@MADE FIRST@RUN AS@OPTIONS@STATUS@MESSAGE (a pattern, empty
# for none)@WHAT MUST HOLD AFTERWARDS. The renderer draws 8x6, one frame unless
# the options say more; its standard output must stay empty.
# shellcheck disable=SC2016 # each field is evaluated in the case's folder
cases=(
  "another user's link to a frame, in a sticky folder@as_nobody ln -s \$PWD/secret s/frame-000002.png@root@--frames 3 --frames-dir s@1@*'frame-000002.png' on the way is user 65534's, in a sticky folder that anyone may write: it is not followed@[ \"\$(cat secret)\" = secret ] && [ \"\$(stat -c %a secret)\" = 600 ] && [ -L s/frame-000002.png ]"
  "--screen through another user's link in a sticky folder@as_nobody ln -s \$PWD/secret s/shot.ppm@root@--screen s/shot.ppm@1@*'shot.ppm' on the way is user 65534's, in a sticky folder *@[ \"\$(cat secret)\" = secret ] && [ -L s/shot.ppm ]"
  "--sprite through another user's link in a sticky folder@as_nobody ln -s \$PWD/secret s/sprite.png@root@--sprite s/sprite.png@1@*'sprite.png' on the way is user 65534's, in a sticky folder *@[ \"\$(cat secret)\" = secret ] && [ -L s/sprite.png ]"
  "standard output through another user's link in a sticky folder@as_nobody ln -s /dev/stdout s/out.ppm@root@--screen s/out.ppm@1@*'out.ppm' on the way is user 65534's, in a sticky folder *@[ -L s/out.ppm ]"
  "--frames-dir through another user's link to a folder of root's@mkdir mine && as_nobody ln -s \$PWD/mine s/into@root@--frames 2 --frames-dir s/into@1@vennark-render: cannot make the folder 's/into': the symbolic link 'into' on the way is user 65534's, in a sticky folder that anyone may write: it is not followed@[ -z \"\$(ls -A mine)\" ]"
  "--screen in a folder reached through another user's link@mkdir mine && as_nobody ln -s \$PWD/mine s/into@root@--screen s/into/shot.ppm@1@*'into' on the way is user 65534's, in a sticky folder *@[ -z \"\$(ls -A mine)\" ]"
  "a block device behind another user's link in a sticky folder@as_nobody ln -s \$loop s/frame-000001.png@root@--frames-dir s@1@*'frame-000001.png' on the way is user 65534's, in a sticky folder *@device_untouched"
  "a block device behind another user's link in their own folder@mkdir theirs && chown nobody theirs && as_nobody ln -s \$loop theirs/shot.png@root@--screen theirs/shot.png@1@vennark-render: cannot write 'theirs/shot.png': it is a device reached through another user's symbolic link; name the device itself@device_untouched && [ -L theirs/shot.png ]"
  "root's own link in a sticky folder: the link is replaced, its file kept@ln -s \$PWD/secret s/mine.ppm@root@--screen s/mine.ppm@0@@[ \"\$(cat secret)\" = secret ] && [ ! -L s/mine.ppm ] && [ \"\$(head -c 2 s/mine.ppm)\" = P6 ]"
  "the owner replaces a set-user-ID file@mkdir own && printf old >own/tool.ppm && chown -R nobody own && chmod 4755 own/tool.ppm@nobody@--screen own/tool.ppm@0@@[ \"\$(stat -c %a own/tool.ppm)\" = 4755 ] && [ \"\$(head -c 2 own/tool.ppm)\" = P6 ]"
  "the owner replaces a set-group-ID file@mkdir own && printf old >own/tool.ppm && chown -R nobody:\$(id -g nobody) own && chmod 2755 own/tool.ppm@nobody@--screen own/tool.ppm@0@@[ \"\$(stat -c %a own/tool.ppm)\" = 2755 ] && [ \"\$(head -c 2 own/tool.ppm)\" = P6 ]"
  "the owner rewrites in place a set-user-ID file with two names@mkdir own && printf old >own/tool.ppm && ln own/tool.ppm own/other.ppm && chown -R nobody own && chmod 4755 own/tool.ppm@nobody@--screen own/tool.ppm@0@@[ \"\$(stat -c %a own/tool.ppm)\" = 4755 ] && [ \"\$(head -c 2 own/other.ppm)\" = P6 ]"
  "a writable file in a folder the user cannot write@mkdir ro && printf old >ro/f.ppm && chmod 666 ro/f.ppm@nobody@--screen ro/f.ppm@1@vennark-render: cannot write 'ro/f.ppm': cannot make a new file in its folder 'ro': Permission denied@[ \"\$(cat ro/f.ppm)\" = old ] && [ \"\$(ls -A ro)\" = f.ppm ]"
  "a new file in a folder the user cannot write@mkdir ro@nobody@--frames-dir ro@1@vennark-render: cannot write 'ro/frame-000001.png': cannot make a new file in its folder 'ro': Permission denied@[ -z \"\$(ls -A ro)\" ]"
  "a writable file with two names in a folder the user cannot write: rewritten in place@mkdir ro && printf old >ro/f.ppm && ln ro/f.ppm ro/g.ppm && chmod 666 ro/f.ppm@nobody@--screen ro/f.ppm@0@@[ \"\$(head -c 2 ro/g.ppm)\" = P6 ] && [ \"\$(stat -c %h ro/f.ppm)\" = 2 ] && [ \"\$(ls -A ro | tr '\\n' ' ')\" = 'f.ppm g.ppm ' ]"
  "a FIFO without a reader@mkfifo p.ppm@root@--screen p.ppm@1@vennark-render: cannot write 'p.ppm': the FIFO has no reader (waited 2 seconds)@[ -p p.ppm ]"
  "a run refused with exit code 2 leaves no frames folder it made@@root@--frames-dir made --screen a.ppm --sprite ./a.ppm@2@* name the same file@[ ! -e made ] && [ ! -e a.ppm ]"
  "a run refused with exit code 1 leaves no frames folder it made@@root@--frames-dir made --screen missing/a.ppm@1@vennark-render: cannot write 'missing/a.ppm': No such file or directory@[ ! -e made ]"
  "a block device named directly is written@@root@--screen \$loop --format png@0@@[ \"\$(head -c 4 \$loop | tail -c 3)\" = PNG ]"
)
for case in "${cases[@]}"; do
  IFS='@' read -r what make user options want message holds <<<"$case"
  # shellcheck disable=SC2016 # the row's own text
  if [[ "$make$options" == *'$loop'* ]] && [ -z "$loop" ]; then
    skipped=$((skipped + 1))
    continue
  fi
  checked=$((checked + 1))
  rm -rf "$work/case" && mkdir -m 755 "$work/case" "$work/case/s" && chmod 1777 "$work/case/s"
  printf secret >"$work/case/secret" && chmod 600 "$work/case/secret"
  # shellcheck disable=SC2016 # the row's own text
  [[ "$make$options" == *'$loop'* ]] && head -c 4096 "$work/device.img" >"$loop"
  if ! (cd "$work/case" && eval "$make") 2>"$work/log/make"; then
    fail "$what: cannot make the case: $(head -n 1 "$work/log/make")"
    continue
  fi
  command=(timeout 10 "$render" --size 8x6 --seed 1 --frames 1)
  [ "$user" = nobody ] && command=(as_nobody "${command[@]}")
  eval "options=($options)"
  (cd "$work/case" && "${command[@]}" "${options[@]}") >"$work/log/out" 2>"$work/log/err"
  status=$?
  mapfile -t lines <"$work/log/err"
  # shellcheck disable=SC2053 # the message is a pattern
  if [ "$status" != "$want" ] || [ "${#lines[@]}" -gt 1 ] || [[ "${lines[0]:-}" != $message ]] ||
    [ -s "$work/log/out" ] || ! (cd "$work/case" && eval "$holds"); then
    fail "$what: status $status (want $want), said: ${lines[*]:0:3}; left:" \
      "$(cd "$work/case" && find . -mindepth 1 -printf '%p ' | head -c 400)"
  fi
done
[ -z "$loop" ] || sync

if [ "$skipped" != 0 ]; then
  finish "$checked checks passed; $skipped SKIPPED (no loop device)"
else
  finish "all $checked checks passed"
fi

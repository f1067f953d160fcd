#!/usr/bin/env bash
# vennark-render given bad input: every malformed option or value, alone or
# among good ones, ends with status 2, one line on standard error, nothing on
# standard output and no file made; an output that fails part-way through
# (file size limit, full device) ends with status 1, one line, and no partial
# file; too little memory ends it with status 1 and one line; a signal that
# ends it mid-write leaves no temporary file and the old picture whole. Usage: tests/e2e/render_bad_input.sh (VENNARK_LINUX_BIN names
# the folder of the programs, default build/linux/bin).
set -uo pipefail
shopt -s nullglob

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
render=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark-render
[ -x "$render" ] || fail_now "no program at $render"
work=$(mktemp -d)
full=$work/full  # a small tmpfs, mounted where the machine allows
cleanup() {
  mountpoint -q "$full" && umount "$full"
  mountpoint -q "$work/cow" && umount "$work/cow"
  rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/cwd" "$work/log"
checked=0


# expect STATUS ARGS...: runs the renderer in an empty folder and checks the
# status, the single message line and that nothing was written there. Only
# builtins on the way, since a run takes little more than a fork.
expect() {
  local want=$1
  shift
  checked=$((checked + 1))
  (cd "$work/cwd" && exec "$render" "$@") >"$work/log/out" 2>"$work/log/err"
  local status=$? shown lines left
  mapfile -t lines <"$work/log/err"
  left=("$work"/cwd/* "$work"/cwd/.[!.]*)
  printf -v shown '%q ' "$@"
  if [ "$status" != "$want" ]; then
    fail "status $status, not $want, for: ${shown:0:300}"
  elif [ "${#lines[@]}" != 1 ] || [ "${lines[0]:0:16}" != "vennark-render: " ]; then
    fail "not one message line for: ${shown:0:300}: ${lines[*]:0:3}"
  elif [ -s "$work/log/out" ]; then
    fail "standard output written for: ${shown:0:300}"
  elif [ "${#left[@]}" != 0 ]; then
    fail "files left for: ${shown:0:300}: ${left[*]}"
    rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
  fi
}

long=$(head -c 5000 /dev/zero | tr '\0' 7)

# --- malformed options and values, one at a time
bad_arguments=(
  $'--bogus\nsecond line' $'--size=8x8\n' $'--seed\t1' $'\x1b[2J' $'--frames=1\x7f' $'\xff\xfe'
  - --= '=' --size= --seed= --frames= --every= --screen= --sprite= --frames-dir=
  --SIZE=8x8 --Seed=1 $'\xe2\x80\x94size=8x8' --size=8 --size=x --size=8x8x8 --size=8x-8
  --size=8x0 --size=0x8 "--size= 8x8" "--size=8x8 " --size=1e3x8 --size=0x10x8
  --seed=-0 --seed=+1 --seed=0x10 --seed=1.0 --seed=4294967296 "--seed=$long"
  --frames=-1 --frames=2147483648 --frames=1e3 "--frames=$long" --every=0 --every=-1
  --screen=a.gif --screen=a.png.bak --sprite=.ppm.x "--screen=$long.jpg" --frames-dir=
  --screen=/dev/stdout --format=gif --format=PNG "--format png"
)
for argument in "${bad_arguments[@]}"; do
  expect 2 --size 8x8 --frames 1 "$argument"
done
# A value missing at the very end, after good options.
for option in --size --seed --frames --every --screen --sprite --frames-dir; do
  expect 2 --size 8x8 --frames 1 "$option"
done
expect 2 --every 2  # --every without --frames-dir

# --- bad arguments among good ones, in a repeatable random order
RANDOM=2026
good=(--size 8x8 --seed 5 --frames 1 --frames=0 --size=4x3 --seed=0 --settings --version)
bad=(--nope --size=9 --seed=x --frames=-3 --every=0 --screen=a.bmp --sprite= stray
  $'--frames=1\n' "--size=$long" --frames-dir= --every)
for _ in $(seq 100); do
  arguments=()
  for _ in $(seq $((RANDOM % 4))); do arguments+=("${good[RANDOM % ${#good[@]}]}"); done
  arguments+=("${bad[RANDOM % ${#bad[@]}]}")
  for _ in $(seq $((RANDOM % 3))); do arguments+=("${good[RANDOM % ${#good[@]}]}"); done
  expect 2 "${arguments[@]}"
done

# --- a message shows the user's text whole: UTF-8 as it is, control
# characters and broken bytes as \xNN. ARGUMENT|STATUS|MESSAGE
message_cases=(
  "--screen=/nonexistent/café.ppm|1|cannot write '/nonexistent/café.ppm': No such file or directory"
  $'--screen=caf\xc3\xa9\x1b[2J\n\xc2\x9b\xff.gif|2|--screen: the file name must end in .png or .ppm, or --format must say which, not \'café\\x1b[2J\\x0a\\xc2\\x9b\\xff.gif\''
  $'--frames-dir=/nonexistent/\xe2\x80\x94\t|1|cannot make the folder \'/nonexistent/\xe2\x80\x94\\x09\': No such file or directory'
)
for case in "${message_cases[@]}"; do
  IFS='|' read -r -d '' argument want message < <(printf '%s\0' "$case")  # newlines kept
  checked=$((checked + 1))
  shown=$(cd "$work/cwd" && "$render" --size 8x8 --seed 1 --frames 1 "$argument" 2>&1)
  status=$?
  [ "$status" = "$want" ] && [ "$shown" = "vennark-render: $message" ] ||
    fail "message for $(printf '%q' "$argument"): status $status (want $want): $shown"
done

# --- outputs that fail part-way: nothing partial is left behind. The message
# goes through a pipe, which the file size limit does not touch.
limited() {  # BLOCKS ARGS...: the renderer with files limited to BLOCKS; the limit's signal ignored
  local blocks=$1
  shift
  # shellcheck disable=SC2069 # the messages to the pipe, the picture nowhere
  (cd "$work/cwd" && trap '' XFSZ && ulimit -f "$blocks" && exec "$render" "$@" 2>&1 >/dev/null)
}
checked=$((checked + 1))
message=$(limited 8 --size 256x256 --seed 1 --frames 3 --screen big.ppm)
status=$?
[ "$status" = 1 ] && [ "$(wc -l <<<"$message")" = 1 ] && [ -z "$(ls -A "$work/cwd")" ] ||
  fail "screen over the file size limit: status $status, left: $(ls -A "$work/cwd" | tr '\n' ' ')," \
    "message: $message"
rm -rf "${work:?}/cwd" && mkdir "$work/cwd"

checked=$((checked + 1))
message=$(limited 0 --size 64x48 --seed 1 --frames 3 --frames-dir frames)
status=$?
# The frames folder it made is removed again, empty.
[ "$status" = 1 ] && [ "$(wc -l <<<"$message")" = 1 ] && [ -z "$(ls -A "$work/cwd")" ] ||
  fail "frame over the file size limit: status $status, left:" \
    "$(cd "$work/cwd" && find . -mindepth 1 -printf '%p ' | head -c 400), message: $message"
rm -rf "${work:?}/cwd" && mkdir "$work/cwd"

# --- too little memory (address space limited with ulimit -v, in KiB): one
# line naming what could not be allocated and its size, status 1, nothing
# left behind. A render needs one screen (8 bytes a pixel: the back buffer
# and what was presented), one sprite (4), the sprite's copy for drawing with
# GDI calls (4; the saver would do without it, but its sprite then stays
# transparent and the picture black: a render counts it as failed) and one
# picture (3). The figure --help gives, plus 64 MiB for the program and its
# libraries, is enough for 8192x8192.
per_pixel=$("$render" --help | grep -o 'about [0-9]* bytes a pixel' | grep -o '[0-9]*')
enough=$((${per_pixel:-0} * 8192 * 8192 / 1024 + 65536))
memory_cases=(
  "300000 8192x8192 --screen s.ppm|a 8192x8192 screen (512 MiB)"
  "2000000 16384x16384 --screen s.ppm|a 16384x16384 screen (2048 MiB)"
  "600000 8192x8192 --screen s.png|a 8192x8192 sprite (256 MiB)"
  "1150000 8192x8192 --sprite s.ppm|a 8192x8192 picture (192 MiB)"
  "1150000 8192x8192 --frames-dir frames|a 8192x8192 picture (192 MiB)"
  "260000 4096x4096 --frames 50 --screen t.ppm --sprite ts.ppm|a 4096x4096 surface (64 MiB)"
  "1000000 8192x8192 --frames 50 --screen t.ppm --sprite ts.ppm|a 8192x8192 surface (256 MiB)"
  "$enough 8192x8192 --screen s.ppm --sprite t.ppm|"
)
for case in "${memory_cases[@]}"; do
  read -r limit size outputs <<<"${case%%|*}"
  want=${case#*|}
  checked=$((checked + 1))
  # shellcheck disable=SC2086 # the options and their values
  message=$(cd "$work/cwd" && ulimit -v "$limit" &&
    exec "$render" --size "$size" --seed 1 --frames 1 $outputs 2>&1 >/dev/null)
  status=$?
  remains=$(cd "$work/cwd" && printf '%s ' .[!.]* * frames/.[!.]* frames/*)
  remains=${remains% }
  if [ -z "$want" ]; then
    [ "$status" = 0 ] && [ -z "$message" ] && [ "$remains" = "s.ppm t.ppm" ] ||
      fail "$size in $limit KiB: status $status, left: $remains, message: $message"
  else
    [ "$status" = 1 ] && [ "$(wc -l <<<"$message")" = 1 ] &&
      [ "$message" = "vennark-render: cannot allocate memory for $want" ] &&
      [[ "$remains" == "" || "$remains" == "frames" ]] ||
      fail "$size in $limit KiB: status $status, left: $remains, message: $message"
  fi
  rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
done

# --- a full device: the same system reason for PNG and PPM, nothing left but
# what filled it
if mkdir "$full" && mount -t tmpfs -o size=1m tmpfs "$full" 2>"$work/log/mount"; then
  head -c 2M /dev/zero >"$full/filler" 2>/dev/null
  # Pictures larger than the stream's buffer, so that libpng itself meets the fault.
  for output in "--screen full.png" "--screen full.ppm" "--frames-dir frames --every 20"; do
    checked=$((checked + 1))
    # shellcheck disable=SC2086 # the options and their values
    message=$(cd "$full" && "$render" --size 1024x1024 --seed 1 --frames 20 $output 2>&1 >/dev/null)
    status=$?
    remains=$(cd "$full" && printf '%s ' .[!.]* * frames/.[!.]* frames/*)
    [ "$status" = 1 ] && [ "$(wc -l <<<"$message")" = 1 ] &&
      [[ "$message" == *": No space left on device" ]] &&
      [[ "$remains" == "filler " || "$remains" == "filler frames " ]] ||
      fail "$output on a full device: status $status, left: $remains, message: $message"
    rm -rf "$full/frames"
  done
  # A file with a second name, rewritten in place where the new picture does
  # not fit: both names keep the old picture whole.
  checked=$((checked + 1))
  rm -f "$full/filler"
  head -c 100000 /dev/urandom >"$full/h.ppm"
  ln "$full/h.ppm" "$full/h2.ppm"
  before=$(md5sum <"$full/h.ppm")
  message=$(cd "$full" && "$render" --size 400x500 --seed 1 --frames 1 --screen h.ppm 2>&1 >/dev/null)
  status=$?
  remains=$(cd "$full" && printf '%s ' .[!.]* *)
  [ "$status" = 1 ] && [[ "$message" == *": No space left on device" ]] &&
    [ "$(md5sum <"$full/h.ppm")" = "$before" ] && [ "$(stat -c %h "$full/h2.ppm")" = 2 ] &&
    [ "$remains" = "h.ppm h2.ppm " ] ||
    fail "a linked file rewritten on a full device: status $status, left: $remains," \
      "$(stat -c '%n %s bytes' "$full"/*.ppm | tr '\n' ' ')message: $message"
else
  echo "render_bad_input: SKIPPED full-device checks: cannot mount a tmpfs:" \
    "$(head -n 1 "$work/log/mount")" >&2
fi

# --- a signal while a big picture is written: the program ends by it, the
# temporary file is gone and the picture that was there is whole. The shell
# starts background jobs with SIGINT ignored, which the renderer would honour.
# Each wait is limited, and says what it waited for.
has_bytes() {  # FOLDER: a temporary file with bytes is there
  local temporaries=("$1"/.vennark-*)
  [ "${#temporaries[@]}" != 0 ] && [ -s "${temporaries[0]}" ]
}
gone_or() {  # PID COMMAND...: COMMAND succeeds, or PID has ended
  local pid=$1
  shift
  "$@" || ! kill -0 "$pid" 2>/dev/null
}
signalled() {  # SIGNAL FOLDER ARGS...: sends SIGNAL once FOLDER holds a temporary file with bytes
  local signal=$1 folder=$2
  shift 2
  (cd "$work/cwd" && exec env --default-signal=INT,TERM,HUP "$render" "$@" 2>/dev/null) &
  local pid=$!
  wait_until --busy 60 "a temporary file with bytes before SIG$signal" gone_or "$pid" has_bytes "$folder"
  kill -s "$signal" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
for signal in INT TERM HUP; do
  for output in screen frames; do
    checked=$((checked + 1))
    mkdir "$work/cwd/frames"
    printf 'old picture' >"$work/cwd/keep.ppm"
    printf 'old frame' >"$work/cwd/frames/frame-000001.png"
    if [ "$output" = screen ]; then
      signalled "$signal" "$work/cwd" --size 6144x6144 --seed 1 --frames 1 --screen keep.ppm
    else
      signalled "$signal" "$work/cwd/frames" --size 6144x6144 --seed 1 --frames 1 --frames-dir frames
    fi
    status=$?
    want=$((128 + $(kill -l "$signal")))
    remains=$(cd "$work/cwd" && printf '%s ' .[!.]* * frames/.[!.]* frames/*)
    [ "$status" = "$want" ] && [ "$(cat "$work/cwd/keep.ppm")" = "old picture" ] &&
      [ "$(cat "$work/cwd/frames/frame-000001.png")" = "old frame" ] &&
      [ "$remains" = "frames keep.ppm frames/frame-000001.png " ] ||
      fail "SIG$signal while writing the $output: status $status, not $want; left: $remains"
    rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
  done
done

# --- every other signal that ends a program, while a picture is written: it
# ends the program all the same, and no temporary file is left. Each wait is
# limited, and says what it waited for.
not_empty() { [ -s "$1" ]; }
# SIGNAL WHEN ARGS...: starts the renderer in cwd with every signal at its
# default, sends SIGNAL once WHEN (a command) holds, and gives its status.
signal_when() {
  local signal=$1 when=$2
  shift 2
  # No core file from the signals that dump one: it would be left in the folder.
  (cd "$work/cwd" && ulimit -c 0 && exec env --default-signal "$render" "$@" 2>"$work/log/err") &
  local pid=$!
  # shellcheck disable=SC2086 # WHEN is a command and its arguments
  wait_until --busy 60 "$when before SIG$signal" gone_or "$pid" $when
  kill -s "$signal" "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
# The signals of a fault, sent from outside, end it the same way.
for signal in QUIT USR1 USR2 PIPE ALRM SEGV BUS ILL FPE TRAP SYS; do
  checked=$((checked + 1))
  printf 'old picture' >"$work/cwd/keep.ppm"
  signal_when "$signal" "has_bytes $work/cwd" --size 4096x4096 --seed 1 --frames 1 --screen keep.ppm
  status=$?
  want=$((128 + $(kill -l "$signal")))
  remains=$(cd "$work/cwd" && printf '%s ' .[!.]* *)
  [ "$status" = "$want" ] && [ "$(cat "$work/cwd/keep.ppm")" = "old picture" ] &&
    [ "$remains" = "keep.ppm " ] ||
    fail "SIG$signal while writing: status $status, not $want; left: $remains"
  rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
done

# A file with a second name is rewritten in place. A signal during that copy
# waits until it is whole: both names then show the whole new picture. The old
# file is empty, so that the copy's start (the space reserved) shows at once.
"$render" --size 4096x4096 --seed 1 --frames 1 --screen "$work/log/new.ppm" 2>/dev/null
new_size=$(stat -c %s "$work/log/new.ppm")
for signal in TERM INT SEGV BUS ILL FPE TRAP SYS; do
  checked=$((checked + 1))
  : >"$work/cwd/linked.ppm"
  ln "$work/cwd/linked.ppm" "$work/cwd/second.ppm"
  signal_when "$signal" "not_empty $work/cwd/linked.ppm" \
    --size 4096x4096 --seed 1 --frames 1 --screen linked.ppm
  status=$?
  want=$((128 + $(kill -l "$signal")))
  remains=$(cd "$work/cwd" && printf '%s ' .[!.]* *)
  [ "$status" = "$want" ] && cmp -s "$work/cwd/linked.ppm" "$work/log/new.ppm" &&
    [ "$(stat -c %h "$work/cwd/second.ppm")" = 2 ] && [ "$remains" = "linked.ppm second.ppm " ] ||
    fail "SIG$signal during the in-place copy: status $status (want $want); left: $remains;" \
      "$(cmp "$work/cwd/linked.ppm" "$work/log/new.ppm" 2>&1 | head -n 1);" \
      "$(stat -c '%n %s bytes %h links' "$work"/cwd/*.ppm | tr '\n' ' ')(new: $new_size bytes)"
  rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
done

# A parent's wait sees the renderer killed by the signal, not an exit with
# 128+N, which a shell's status cannot tell apart.
for signal in TERM INT; do
  checked=$((checked + 1))
  ended=$(cd "$work/cwd" && python3 "$root/tests/e2e/lib/ended_by.py" "$signal" \
    "$work/cwd/.vennark-*" 60 "$render" --size 4096x4096 --seed 1 --frames 1 --screen parent.ppm)
  [ "$ended" = "killed by SIG$signal" ] ||
    fail "SIG$signal while writing, seen by the parent's wait: $ended"
  rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
done

# Started with SIGHUP ignored, as nohup starts it: SIGHUP stays ignored.
checked=$((checked + 1))
(cd "$work/cwd" && exec env --default-signal --ignore-signal=HUP "$render" --size 4096x4096 \
  --seed 1 --frames 1 --screen kept.ppm 2>"$work/log/err") &
pid=$!
wait_until --busy 60 "a temporary file before SIGHUP" gone_or "$pid" has_bytes "$work/cwd"
kill -s HUP "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
status=$?
cmp -s "$work/cwd/kept.ppm" "$work/log/new.ppm" && [ "$status" = 0 ] ||
  fail "SIGHUP ignored at the start ended the renderer: status $status, $(cat "$work/log/err")"
rm -rf "${work:?}/cwd" && mkdir "$work/cwd"

# Over the file size limit with SIGXFSZ at its default: a message, status 1,
# nothing left.
checked=$((checked + 1))
message=$(cd "$work/cwd" && ulimit -f 100 &&
  exec env --default-signal=XFSZ "$render" --size 400x500 --seed 1 --frames 1 --screen big.ppm 2>&1)
status=$?
[ "$status" = 1 ] && [ "$message" = "vennark-render: cannot write 'big.ppm': File too large" ] &&
  [ -z "$(ls -A "$work/cwd")" ] ||
  fail "over the file size limit: status $status, left: $(ls -A "$work/cwd"), message: $message"

# --- targets that are not regular files: written into as they are, or refused
# with one line; never replaced. NAME|MADE BY|STATUS|WHAT MUST HOLD AFTERWARDS
node_cases=(
  "full.png|mknod full.png c 1 7|1|[ -c full.png ] && [ \"\$(stat -c %t,%T full.png)\" = 1,7 ]"
  "null.ppm|ln -s /dev/null null.ppm|0|[ -L null.ppm ] && [ -c /dev/null ]"
  "fifo.ppm|mkfifo fifo.ppm|0|[ -p fifo.ppm ] && [ \"\$(wc -c <../log/fifo)\" = 6013 ]"
  "socket.png|python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"socket.png\")'|1|[ -S socket.png ]"
)
for case in "${node_cases[@]}"; do
  IFS='|' read -r name make want holds <<<"$case"
  checked=$((checked + 1))
  if ! (cd "$work/cwd" && eval "$make") 2>"$work/log/make"; then
    say "SKIPPED $name: cannot make it: $(head -n 1 "$work/log/make")"
    continue
  fi
  : >"$work/log/fifo"
  [ -p "$work/cwd/$name" ] && timeout 30 cat "$work/cwd/$name" >"$work/log/fifo" &
  reader=$!
  message=$(cd "$work/cwd" && timeout 30 "$render" --size 40x50 --seed 1 --frames 1 --screen "$name" 2>&1)
  status=$?
  wait "$reader"
  [ "$status" = "$want" ] && [ "$(wc -l <<<"$message")" -le 1 ] && (cd "$work/cwd" && eval "$holds") &&
    [ "$(ls -A "$work/cwd")" = "$name" ] ||
    fail "$name ($make): status $status, not $want; left: $(ls -lA "$work/cwd" | tail -n +2 | tr '\n' ' ')" \
      "message: $message"
  rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
done

# --- a failed rename leaves no temporary file: another user's file in a
# sticky folder can be neither replaced nor removed.
if [ "$(id -u)" = 0 ] && getent passwd nobody >/dev/null && command -v setpriv >/dev/null; then
  checked=$((checked + 1))
  chmod 755 "$work"
  mkdir -m 1777 "$work/sticky"
  printf "root's picture" >"$work/sticky/theirs.ppm"
  chmod 666 "$work/sticky/theirs.ppm"  # writable: only the folder stands in the way
  message=$(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    "$render" --size 8x8 --seed 1 --frames 1 --screen "$work/sticky/theirs.ppm" 2>&1)
  status=$?
  [ "$status" = 1 ] &&
    [ "$message" = "vennark-render: cannot write '$work/sticky/theirs.ppm': the folder '$work/sticky' is sticky: only the file's owner or the folder's may replace it: Operation not permitted" ] &&
    [ "$(cat "$work/sticky/theirs.ppm")" = "root's picture" ] &&
    [ "$(ls -A "$work/sticky")" = theirs.ppm ] ||
    fail "replacing root's file in a sticky folder as nobody: status $status, left:" \
      "$(ls -A "$work/sticky" | tr '\n' ' '), message: $message"
else
  say "SKIPPED the sticky folder: needs root, a user nobody and setpriv"
fi

# --- a file with one name is replaced whole by a new file (a crash part way
# leaves the old one); a file with two is rewritten in place, keeping its inode.
small=(--size 8x6 --seed 1 --frames 1)
"$render" "${small[@]}" --screen "$work/log/small.ppm" --sprite "$work/log/small.png"
for links in 1 2; do
  checked=$((checked + 1))
  printf 'old picture' >"$work/cwd/one.ppm"
  [ "$links" = 2 ] && ln "$work/cwd/one.ppm" "$work/cwd/two.ppm"
  before=$(stat -c %i "$work/cwd/one.ppm")
  (cd "$work/cwd" && "$render" "${small[@]}" --screen one.ppm)
  after=$(stat -c %i "$work/cwd/one.ppm")
  if [ "$links" = 1 ]; then same=no; else same=yes; fi
  [ "$([ "$before" = "$after" ] && echo yes || echo no)" = "$same" ] &&
    cmp -s "$work/cwd/one.ppm" "$work/log/small.ppm" ||
    fail "a file with $links name(s): inode $before then $after (the same: want $same)"
  rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
done

# --- /dev/stdout, /dev/fd/N and /proc/self/fd/N, or a link to them, are
# written into as a shell's redirection would: at the descriptor's position,
# whatever it is open on, never replaced. WHAT%COMMAND%FILE%WANT (files under log/)
printf 'HEADER' >"$work/log/header"
printf 'TRAILER' >"$work/log/trailer"
cat "$work/log/header" "$work/log/small.ppm" "$work/log/trailer" >"$work/log/framed.ppm"
# shellcheck disable=SC2016 # each command is evaluated in the loop
descriptor_cases=(
  'lines around it, through a link%ln -s /dev/stdout so.ppm; { printf HEADER; "$render" "${small[@]}" --screen so.ppm; printf TRAILER; } >out.ppm%out.ppm%framed.ppm'
  'appended to a file%printf HEADER >out.ppm; "$render" "${small[@]}" --screen /dev/stdout --format ppm >>out.ppm%out.ppm%header small.ppm'
  'a pipe, through a link%ln -s /dev/stdout so.ppm; "$render" "${small[@]}" --screen so.ppm | cat >out.ppm%out.ppm%small.ppm'
  'PNG into a pipe%"$render" "${small[@]}" --sprite /dev/stdout --format png | cat >out.png%out.png%small.png'
  '/dev/fd/7%"$render" "${small[@]}" --screen /dev/fd/7 --format ppm 7>out.ppm%out.ppm%small.ppm'
  '/proc/self/fd/1%"$render" "${small[@]}" --screen /proc/self/fd/1 --format ppm >out.ppm%out.ppm%small.ppm'
  '/proc/thread-self/fd/1, lines around it%{ printf HEADER; "$render" "${small[@]}" --screen /proc/thread-self/fd/1 --format ppm; printf TRAILER; } >out.ppm%out.ppm%framed.ppm'
  '/proc/thread-self/fd/1, a pipe%"$render" "${small[@]}" --screen /proc/thread-self/fd/1 --format ppm | cat >out.ppm%out.ppm%small.ppm'
)
for case in "${descriptor_cases[@]}"; do
  IFS='%' read -r what command file want <<<"$case"
  checked=$((checked + 1))
  : >"$work/log/want"
  for part in $want; do cat "$work/log/$part" >>"$work/log/want"; done
  (cd "$work/cwd" && eval "$command") 2>"$work/log/err"
  status=$?
  temporaries=("$work"/cwd/.vennark-*)
  [ "$status" = 0 ] && [ ! -s "$work/log/err" ] && cmp -s "$work/cwd/$file" "$work/log/want" &&
    [ "${#temporaries[@]}" = 0 ] ||
    fail "$what: status $status, $(cat "$work/log/err"); $(cmp "$work/cwd/$file" "$work/log/want" 2>&1)"
  rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
done
# A terminal, through script(1)'s pseudo-terminal, as standard output or
# standard input (open for reading and writing): a binary picture would be
# garbage there, and its bytes could drive the terminal. One line, status 1,
# nothing written, nothing made.
if command -v script >/dev/null; then
  for name in /dev/stdout /dev/stdin; do
    checked=$((checked + 1))
    printf -v command '%q ' "$render" "${small[@]}" --screen "$name" --format ppm
    shown=$(cd "$work/cwd" && timeout 30 script -qec "$command; echo status=\$?" /dev/null | tr -d '\r\0')
    [ "$shown" = "vennark-render: cannot write '$name': it is a terminal, and a picture is binary: send it to a file or a pipe"$'\n'status=1 ] &&
      [ -z "$(ls -A "$work/cwd")" ] ||
      fail "$name on a terminal: $(printf '%q' "${shown:0:200}"), left: $(ls -A "$work/cwd" | tr '\n' ' ')"
  done
else
  say "SKIPPED /dev/stdout on a terminal: no script (bsdutils)"
fi

checked=$((checked + 1))
message=$("$render" "${small[@]}" --screen /dev/stdin --format ppm 2>&1 </dev/null)
status=$?
[ "$status" = 1 ] && [ "$message" = "vennark-render: cannot write '/dev/stdin': it is open for reading only" ] ||
  fail "/dev/stdin open for reading: status $status, $message"

# --- two outputs that are one file, by name, hard link or symbolic link, are
# refused before anything is written. MADE FIRST|OPTIONS
same_cases=(
  "|--screen a.ppm --sprite a.ppm"
  "|--screen a.ppm --sprite ./a.ppm"
  "printf old >one.ppm && ln one.ppm two.ppm|--screen one.ppm --sprite two.ppm"
  "mkdir real && ln -s real link|--screen real/a.ppm --sprite link/a.ppm"
  "|--screen /dev/stdout --sprite /proc/thread-self/fd/1 --format ppm"
  "mkdir f|--screen f/frame-000002.png --frames-dir f --frames 3"
  "mkdir f && printf old >f/frame-000003.png && ln f/frame-000003.png x.png|--sprite x.png --frames-dir f --frames 6 --every 2"
  "|--screen /dev/stdout --sprite /proc/self/fd/1 --format ppm"
)
for case in "${same_cases[@]}"; do
  IFS='|' read -r make options <<<"$case"
  checked=$((checked + 1))
  (cd "$work/cwd" && eval "$make")
  before=$(cd "$work/cwd" && find . -printf '%p %s %i\n' | sort)
  # shellcheck disable=SC2086 # the options and their values
  message=$(cd "$work/cwd" && "$render" --size 8x6 --seed 1 $options 2>&1 >"$work/log/out")
  status=$?
  after=$(cd "$work/cwd" && find . -printf '%p %s %i\n' | sort)
  [ "$status" = 2 ] && [ "$(wc -l <<<"$message")" = 1 ] && [[ "$message" == *" name the same file" ]] &&
    [ "$before" = "$after" ] && [ ! -s "$work/log/out" ] ||
    fail "$options: status $status, message: $message; files before: ${before//$'\n'/ }; after: ${after//$'\n'/ }"
  rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
done

# --- a replaced file keeps its mode, its extended attributes and its ACL.
checked=$((checked + 1))
printf 'old picture' >"$work/cwd/kept.ppm"
chmod 640 "$work/cwd/kept.ppm"
if python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.note", b"kept")' "$work/cwd/kept.ppm" \
  2>"$work/log/xattr" && setfacl -m u:nobody:rw "$work/cwd/kept.ppm" 2>>"$work/log/xattr"; then
  acl=$(getfacl -c "$work/cwd/kept.ppm" 2>/dev/null)
  (cd "$work/cwd" && "$render" "${small[@]}" --screen kept.ppm)
  note=$(python3 -c 'import os, sys; print(os.getxattr(sys.argv[1], "user.note").decode())' \
    "$work/cwd/kept.ppm" 2>&1)
  [ "$note" = kept ] && [ "$(getfacl -c "$work/cwd/kept.ppm" 2>/dev/null)" = "$acl" ] &&
    [ "$(stat -c %a "$work/cwd/kept.ppm")" = 660 ] && cmp -s "$work/cwd/kept.ppm" "$work/log/small.ppm" ||
    fail "a replaced file: mode $(stat -c %a "$work/cwd/kept.ppm") (want 660, the ACL's mask)," \
      "user.note: $note, ACL: $(getfacl -c "$work/cwd/kept.ppm" 2>&1 | tr '\n' ' ')"
else
  say "SKIPPED extended attributes: $(head -n 1 "$work/log/xattr")"
fi
rm -rf "${work:?}/cwd" && mkdir "$work/cwd"

# --- a file the user could not open for writing is refused, though the
# folder would let it be replaced: another user's read-only file in a
# world-writable folder without the sticky bit.
if [ "$(id -u)" = 0 ] && getent passwd nobody >/dev/null && command -v setpriv >/dev/null; then
  checked=$((checked + 1))
  chmod 755 "$work"
  mkdir -m 777 "$work/open"
  printf "root's picture" >"$work/open/theirs.ppm"
  chmod 644 "$work/open/theirs.ppm"
  message=$(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
    "$render" "${small[@]}" --screen "$work/open/theirs.ppm" 2>&1)
  status=$?
  [ "$status" = 1 ] && [ "$message" = "vennark-render: cannot write '$work/open/theirs.ppm': Permission denied" ] &&
    [ "$(cat "$work/open/theirs.ppm")" = "root's picture" ] && [ "$(stat -c %U "$work/open/theirs.ppm")" = root ] &&
    [ "$(ls -A "$work/open")" = theirs.ppm ] ||
    fail "replacing root's read-only file as nobody: status $status, left:" \
      "$(ls -lA "$work/open" | tail -n +2 | tr '\n' ' '), message: $message"
else
  say "SKIPPED the read-only file: needs root, a user nobody and setpriv"
fi

# --- a file with two names on a copy-on-write file system (btrfs) nearly
# full: the space reserved does not cover the overwrite, which fails part
# way. The message says the file may be damaged and names the temporary file,
# which is kept with the whole new picture.
cow=$work/cow
if ! command -v mkfs.btrfs >/dev/null; then
  say "SKIPPED the copy-on-write file system: no mkfs.btrfs (btrfs-progs)"
elif mkdir "$cow" && truncate -s 120M "$work/cow.img" && mkfs.btrfs -q "$work/cow.img" >/dev/null 2>&1 &&
  mount -o loop "$work/cow.img" "$cow" 2>"$work/log/mount"; then
  checked=$((checked + 1))
  "$render" --size 1024x1024 --seed 1 --frames 1 --screen "$work/log/cow.ppm"
  size=$(stat -c %s "$work/log/cow.ppm")
  head -c "$size" /dev/urandom >"$cow/h.ppm"
  ln "$cow/h.ppm" "$cow/h2.ppm"
  # Room for the temporary file and half as much again, not for a second copy.
  head -c $((size * 3 / 2)) /dev/zero >"$cow/room"
  head -c 200M /dev/zero >"$cow/filler" 2>/dev/null
  sync && rm "$cow/room" && sync
  message=$(cd "$cow" && "$render" --size 1024x1024 --seed 1 --frames 1 --screen h.ppm 2>&1)
  status=$?
  temporaries=("$cow"/.vennark-*)
  kept=${temporaries[0]:-none}
  [ "$status" = 1 ] && [ "${#temporaries[@]}" = 1 ] && cmp -s "$kept" "$work/log/cow.ppm" &&
    [ "$message" = "vennark-render: cannot write 'h.ppm': No space left on device; it may be damaged, and the whole new picture is kept in './${kept##*/}'" ] ||
    fail "a linked file on a full btrfs: status $status, left: $(ls -A "$cow" | tr '\n' ' ')," \
      "message: $message"
  umount "$cow"
else
  echo "render_bad_input: SKIPPED the copy-on-write file system: cannot make or mount a btrfs:" \
    "$(head -n 1 "$work/log/mount" 2>/dev/null)" >&2
fi

for request in --help --version --settings; do
  checked=$((checked + 1))
  "$render" "$request" >/dev/full 2>"$work/log/err"
  status=$?
  [ "$status" = 1 ] && [ "$(wc -l <"$work/log/err")" = 1 ] ||
    fail "$request into a full device: status $status, message: $(cat "$work/log/err")"
done

finish "all $checked checks passed"

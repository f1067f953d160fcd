#!/usr/bin/env bash
# The Linux saver where a compositor asks for more than it covers, or does not
# let it in. A table of cases, on a headless sway, on fake_compositor.py (a
# compositor of the tests' own that asks what a real one would not), or on a
# socket of their own:
#   many       sway, ten outputs: eight copies (the cap), one line for the rest; SIGTERM gives 143
#   wide       sway, an output 16400 pixels wide: one line naming the largest picture, exit 1
#   hundred    fake, 100 outputs: eight copies, one line for the other 92; SIGTERM gives 143
#   huge       fake, a configure of 16384 x 16384 at scale 16: one line, exit 1
#   flicker    fake, two outputs; the keyboard enters each surface holding Escape
#              and leaves and enters it without a pause, during the end too:
#              exit 0, nothing else said (with an AddressSanitizer build: no report)
#   backlog    a compositor whose listen backlog is full: given up within the
#              3 s limit, exit 1 and one line (without DISPLAY)
# VENNARK_LINUX_BIN: the folder of the programs (scripts/test-extra names an
# AddressSanitizer build).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
work=$(mktemp -d)
chmod 755 "$work"
pid="" holder="" fake=""
cleanup() {
  [ -n "$fake" ] && end_process "$fake"
  [ -n "$pid" ] && end_process "$pid"
  [ -n "$holder" ] && end_process "$holder"
  stop_sway
  rm -rf "$work"
}
trap cleanup EXIT

require sway swaymsg setpriv python3 pgrep
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"

# run_saver SECONDS: runs the saver without DISPLAY, at most SECONDS; its exit
# code in status, how long it took in took (ms), what it said in $work/out.
run_saver() {
  local start=${EPOCHREALTIME/./}
  env -u DISPLAY timeout "$1" "$bin/vennark" -delay=5 >"$work/out" 2>&1
  status=$?
  took=$(((${EPOCHREALTIME/./} - start) / 1000))
}
one_line() { [ "$(wc -l <"$work/out")" -eq 1 ] && grep -q "$1" "$work/out"; }
# start_fake ARGUMENTS...: fake_compositor.py on a socket of its own, in WAYLAND_DISPLAY.
start_fake() {
  local socket=$work/fake-$RANDOM
  python3 "$root/tests/e2e/fake_compositor.py" "$socket" "$@" 2>"$work/fake.log" &
  fake=$!
  export WAYLAND_DISPLAY=$socket
  wait_while_running "$fake" 30 "the fake compositor's socket" test -S "$socket" ||
    fail_now "the fake compositor did not start: $(cat "$work/fake.log")"
}
stop_fake() {
  [ -n "$fake" ] && end_process "$fake"
  fake=""
}
# saver_with_copies N: starts the saver; waits until it runs N copies and stays so a second.
copies_now() { pgrep -c -x -P "$pid" vennark; }
saver_with_copies() {
  "$bin/vennark" -delay=5 >"$work/out" 2>&1 &
  pid=$!
  copies_are() { [ "$(copies_now)" -eq "$1" ]; }
  wait_while_running "$pid" 20 "$1 copies" copies_are "$1" || { fail "$name: $(copies_now) copies, not $1: $(head -c 500 "$work/out")"; return 1; }
  sleep 1
  [ "$(copies_now)" -eq "$1" ] || { fail "$name: not $1 copies a second later"; return 1; }
}
sigterm_gives_143() {
  kill -TERM "$pid"
  wait_at_most "$pid" 5 "the saver after SIGTERM"
  status=$?
  pid=""
  [ "$status" -eq 143 ] || { fail "$name: exit code $status after SIGTERM"; return 1; }
}

case_many() {
  local n
  for n in $(seq 2 10); do swaymsg -q create_output || { fail "many: no output $n"; return 1; }; done
  saver_with_copies 8 && sigterm_gives_143 || return 1
  one_line "at most 8 Wayland outputs; 2 more" || fail "many: the saver said '$(cat "$work/out")'"
}
case_wide() {
  swaymsg -q output HEADLESS-1 mode 16400x64 || { fail "wide: sway could not set the mode"; return 1; }
  run_saver 20
  [ "$status" -eq 1 ] && one_line "16384" ||
    fail "wide: exit code $status after $took ms: '$(cat "$work/out")'"
}
case_hundred() {
  start_fake --outputs 100
  saver_with_copies 8 && sigterm_gives_143 || return 1
  one_line "at most 8 Wayland outputs; 92 more" || fail "hundred: the saver said '$(cat "$work/out")'"
}
case_huge() {
  start_fake --mode 1024x1024 --scale 16 --configure 16384x16384
  run_saver 20
  [ "$status" -eq 1 ] && one_line "262144 x 262144 pixels.*16384 x 16384" ||
    fail "huge: exit code $status after $took ms: '$(cat "$work/out")'"
}
case_flicker() {
  start_fake --outputs 2 --flicker
  run_saver 30
  [ "$status" -eq 0 ] && [ ! -s "$work/out" ] ||
    fail "flicker: exit code $status after $took ms: '$(head -c 3000 "$work/out")'"
}
case_backlog() {
  local socket=$work/full-0
  python3 - "$socket" <<'PYTHON' &
import os, socket, sys, time
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1] + ".tmp")
server.listen(0)
# Connections nobody accepts fill the backlog; the socket then takes no more.
held = []
while True:
    c = socket.socket(socket.AF_UNIX)
    c.setblocking(False)
    try:
        c.connect(sys.argv[1] + ".tmp")
    except BlockingIOError:
        break
    held.append(c)
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(120)
PYTHON
  holder=$!
  wait_until 10 "the full socket" test -S "$socket" || { fail "backlog: no socket"; return 1; }
  WAYLAND_DISPLAY=$socket run_saver 20
  [ "$status" -eq 1 ] && one_line "did not accept the connection within 3 s" && [ "$took" -lt 5000 ] ||
    fail "backlog: exit code $status after $took ms: '$(cat "$work/out")'"
  end_process "$holder"
  holder=""
}

ran=0
cases=(many wide hundred huge flicker backlog)
for name in "${cases[@]}"; do
  if [ "$name" = many ] || [ "$name" = wide ]; then
    mkdir -p "$work/$name"
    start_sway "$work/$name" 320x240 || fail_now "$sway_problem"
  fi
  before=$failures
  "case_$name"
  [ "$failures" -eq "$before" ] && say "$name: ok ($(head -c 200 "$work/out"))"
  ran=$((ran + 1))
  stop_sway
  stop_fake
done
[ "$ran" -eq "${#cases[@]}" ] || fail "ran $ran of ${#cases[@]} cases"
finish "all $ran cases pass"

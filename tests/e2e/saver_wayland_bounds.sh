#!/usr/bin/env bash
# The Linux saver where a compositor asks for more than it covers, or does not
# let it in. A table of cases, each on a headless sway or a socket of its own:
#   many       ten outputs: eight copies (the cap), one line for the rest; SIGTERM gives 143
#   wide       an output 16400 pixels wide: one line naming the largest picture, exit 1
#   backlog    a compositor whose listen backlog is full: given up within the
#              3 s limit, exit 1 and one line (without DISPLAY)
# VENNARK_LINUX_BIN: the folder of the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
work=$(mktemp -d)
chmod 755 "$work"
pid="" holder=""
cleanup() {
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

case_many() {
  local n
  for n in $(seq 2 10); do swaymsg -q create_output || { fail "many: no output $n"; return 1; }; done
  "$bin/vennark" -delay=5 >"$work/out" 2>&1 &
  pid=$!
  copies_are() { [ "$(pgrep -c -x -P "$pid" vennark)" -eq 8 ]; }
  wait_while_running "$pid" 20 "8 copies" copies_are || { fail "many: $(pgrep -c -x -P "$pid" vennark) copies: $(cat "$work/out")"; return 1; }
  sleep 1
  [ "$(pgrep -c -x -P "$pid" vennark)" -eq 8 ] || { fail "many: not 8 copies a second later"; return 1; }
  kill -TERM "$pid"
  wait_at_most "$pid" 5 "the saver after SIGTERM"
  status=$?
  pid=""
  [ "$status" -eq 143 ] || { fail "many: exit code $status after SIGTERM"; return 1; }
  one_line "at most 8 Wayland outputs; 2 more" || fail "many: the saver said '$(cat "$work/out")'"
}
case_wide() {
  swaymsg -q output HEADLESS-1 mode 16400x64 || { fail "wide: sway could not set the mode"; return 1; }
  run_saver 20
  [ "$status" -eq 1 ] && one_line "16384" ||
    fail "wide: exit code $status after $took ms: '$(cat "$work/out")'"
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
for name in many wide backlog; do
  if [ "$name" != backlog ]; then
    mkdir -p "$work/$name"
    start_sway "$work/$name" 320x240 || fail_now "$sway_problem"
  fi
  before=$failures
  "case_$name"
  [ "$failures" -eq "$before" ] && say "$name: ok ($(head -c 200 "$work/out"))"
  ran=$((ran + 1))
  stop_sway
done
[ "$ran" -eq 3 ] || fail "ran $ran of 3 cases"
finish "all $ran cases pass"

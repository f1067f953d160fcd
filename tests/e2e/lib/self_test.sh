#!/usr/bin/env bash
# The end-to-end helpers themselves, run before any end-to-end step (a helper
# that passes what it should not would blind every script that uses it):
# wait_until gives up at its limit and says so, and succeeds only when its
# command did; the waits for a process, for frames and for an end; the case
# count of check.sh; ended_by.py tells a death by a signal from an exit with
# 128+N; start_xvfb gives a display that answers and stop_xvfb ends it.
set -uo pipefail
lib=$(cd "$(dirname "$0")" && pwd)
# shellcheck disable=SC2034 # read by check.sh
check_name=e2e_helpers
# shellcheck source=all.sh
source "$lib/all.sh"
work=$(mktemp -d)
xvfb_pid="" xvfb_display=""
trap 'stop_xvfb "${xvfb_pid:-}"; rm -rf "$work"' EXIT
require python3 Xvfb xdpyinfo
cases 15

# took_ms COMMAND...: runs it; sets status and ms (how long it took).
took_ms() {
  local from=${EPOCHREALTIME/./}
  "$@"
  status=$?
  ms=$(((${EPOCHREALTIME/./} - from) / 1000))
}

# wait_until: a command that never succeeds gives 1 at the limit (not before,
# not much after) and a line that names what it waited for.
took_ms wait_until 1 "a thing that never comes" false 2>"$work/said"
[ "$status" -eq 1 ] || fail "wait_until for false: status $status, not 1"
if [ "$ms" -lt 1000 ] || [ "$ms" -ge 3000 ]; then fail "wait_until 1 s for false took $ms ms"; fi
grep -q "gave up waiting 1 s for a thing that never comes" "$work/said" ||
  fail "wait_until did not say what it waited for: $(cat "$work/said")"
case_done "wait_until gives up at its limit"

# A command that succeeds after a while: 0, in about that while.
touch_later() { sleep 0.3 && touch "$work/later"; }
touch_later &
took_ms wait_until 5 "a file" test -e "$work/later"
[ "$status" -eq 0 ] || fail "wait_until for a file that came: status $status"
[ "$ms" -lt 3000 ] || fail "wait_until for a file that came after 0.3 s took $ms ms"
wait
case_done "wait_until succeeds when its command does"

took_ms wait_until --busy 1 "nothing" false 2>/dev/null
[ "$status" -eq 1 ] || fail "wait_until --busy for false: status $status, not 1"
# A limit that is not whole seconds is refused, never taken as success.
wait_until 0.5 "a fraction" false 2>/dev/null && fail "wait_until with a limit of 0.5 s passed"
case_done "wait_until --busy gives up; a fractional limit is refused"

# wait_while_running: 2 when the process ended first, 0 when the command succeeded.
sleep 0.2 &
ended=$!
wait_while_running "$ended" 5 "never" false 2>/dev/null
status=$?
[ "$status" -eq 2 ] || fail "wait_while_running after its process ended: status $status, not 2"
sleep 5 &
running=$!
wait_while_running "$running" 5 "true" true
status=$?
[ "$status" -eq 0 ] || fail "wait_while_running for true: status $status, not 0"
case_done "wait_while_running"

# wait_at_most: a process that outlives its limit is ended, with 124.
wait_at_most "$running" 1 "sleep 5" 2>/dev/null
status=$?
[ "$status" -eq 124 ] || fail "wait_at_most on sleep 5 for 1 s: status $status, not 124"
not_running "$running" || fail "wait_at_most left the process running"
(exit 3) &
wait_at_most $! 5 "exit 3"
status=$?
[ "$status" -eq 3 ] || fail "wait_at_most on a process that exited with 3: status $status"
case_done "wait_at_most"

# end_process: SIGTERM, then SIGKILL for one that ignores SIGTERM.
bash -c 'trap "" TERM; sleep 30' &
stubborn=$!
sleep 0.2
took_ms end_process "$stubborn" 1
not_running "$stubborn" || fail "end_process left a process that ignores SIGTERM"
case_done "end_process"

# hold: a running process is stopped where it is, and goes on after SIGCONT;
# one that has ended, or whose moment has passed, is not held.
sleep 30 &
sleeper=$!
hold "$sleeper" true || fail "hold did not hold a running sleep"
[ "$(process_state "$sleeper")" = T ] || fail "a held process is in state $(process_state "$sleeper"), not T"
kill -CONT "$sleeper"
runs_on() { [ "$(process_state "$1")" != T ]; }
wait_until 5 "the held sleep to run on" runs_on "$sleeper" || fail "SIGCONT did not let the held sleep go on"
end_process "$sleeper"
sleep 30 &
sleeper=$!
hold "$sleeper" false && fail "hold held a process whose moment had passed"
[ "$(process_state "$sleeper")" != T ] || fail "hold left a process stopped whose moment had passed"
end_process "$sleeper"
(exit 0) &
ended=$!
sleep 0.2
hold "$ended" true && fail "hold held a process that had ended"
wait "$ended"
case_done "hold"

# wait_frames: a count reached, a count not reached, a report that is no count.
echo 30 >"$work/frames"
wait_frames "$work/frames" 20 1 || fail "wait_frames: 30 frames are not 20 or more"
echo 10 >"$work/frames"
wait_frames "$work/frames" 20 1 2>/dev/null && fail "wait_frames: 10 frames passed as 20"
printf '0\n60\n' >"$work/frames"
wait_frames "$work/frames" 20 1 2>/dev/null && fail "wait_frames: a report of two lines passed as a count"
case_done "wait_frames"

# count_in: one whole number or a failure.
echo 42 >"$work/count"
[ "$(count_in "$work/count")" = 42 ] || fail "count_in read $(count_in "$work/count"), not 42"
for text in '0\n6' '' 'x' '-1' '4 2'; do
  printf '%b' "$text" >"$work/count"
  count_in "$work/count" >/dev/null && fail "count_in read '$text' as a count"
done
count_in "$work/none" >/dev/null && fail "count_in read a missing file as a count"
case_done "count_in"

# The case count: a script that ran fewer cases than it said fails, and one
# that ran them all and failed none passes.
cat >"$work/cases.sh" <<EOF
source "$lib/check.sh"
cases \$1
for n in \$(seq \$2); do case_done "case \$n"; done
\${3:-true} && fail "a case failed"
case_done last
finish
EOF
bash "$work/cases.sh" 3 2 false 2>/dev/null || fail "3 of 3 cases ran and passed, yet the count failed"
bash "$work/cases.sh" 3 1 false 2>/dev/null && fail "2 of 3 cases ran, yet the count passed"
bash "$work/cases.sh" 3 2 true 2>/dev/null && fail "a case failed, yet the count passed"
bash "$work/cases.sh" 3 2 false 2>&1 | grep -q "3 passed, 0 failed" || fail "the count did not say 3 passed, 0 failed"
case_done "cases and finish"

# ended_by.py: a death by SIGTERM, and an exit with 143 after catching it,
# told apart; a program that never shows its sign of work fails the helper.
ended_by=$lib/ended_by.py
got=$(python3 "$ended_by" TERM "$work/busy*" 10 bash -c "echo x >'$work/busy1'; exec sleep 30")
[ "$got" = "killed by SIGTERM" ] || fail "ended_by on a death by SIGTERM: $got"
rm -f "$work"/busy*
got=$(python3 "$ended_by" TERM "$work/busy*" 10 python3 -c "
import os, signal, time
signal.signal(signal.SIGTERM, lambda *_: os._exit(143))
open('$work/busy2', 'w').write('x')
time.sleep(30)")
[ "$got" = "exited with 143" ] || fail "ended_by on an exit with 143: $got"
case_done "ended_by.py: killed by, exited with"
rm -f "$work"/busy*
# Not bash: bash ignores SIGQUIT, so one that arrived between its sign of
# work and its exec of the next program would be lost.
got=$(python3 "$ended_by" QUIT "$work/busy*" 10 python3 -c "
import time
open('$work/busy3', 'w').write('x')
time.sleep(30)")
[ "$got" = "killed by SIGQUIT" ] || fail "ended_by on a death by SIGQUIT: $got"
case_done "ended_by.py: SIGQUIT"
rm -f "$work"/busy*
python3 "$ended_by" TERM "$work/never*" 0.5 sleep 5 >/dev/null 2>&1 &&
  fail "ended_by passed a program that never showed its sign of work"
case_done "ended_by.py: no sign of work"

# start_xvfb: a display that answers, on its own number; stop_xvfb ends it.
if start_xvfb xvfb_pid xvfb_display 320x200x24; then
  [[ $xvfb_display =~ ^:[0-9]+$ ]] || fail "start_xvfb named the display '$xvfb_display'"
  info=$(DISPLAY=$xvfb_display xdpyinfo 2>&1) || fail "the display $xvfb_display does not answer"
  [[ $info =~ dimensions:\ +320x200 ]] || fail "the display is not 320x200"
  server=$xvfb_pid
  stop_xvfb "$xvfb_pid"
  xvfb_pid=""
  not_running "$server" || fail "stop_xvfb left Xvfb running"
else
  fail "start_xvfb did not start a display"
fi
case_done "start_xvfb and stop_xvfb"

# A server that cannot start: start_xvfb fails, having said so, and sets nothing.
start_xvfb xvfb_pid xvfb_display 320x200x24 5 -no-such-option 2>"$work/said" &&
  fail "start_xvfb passed an Xvfb that could not start"
[ -z "$xvfb_pid$xvfb_display" ] || fail "start_xvfb set '$xvfb_pid' '$xvfb_display' for a server that did not start"
grep -q "Xvfb" "$work/said" || fail "start_xvfb did not say why: $(cat "$work/said")"
case_done "start_xvfb with a server that cannot start"

finish

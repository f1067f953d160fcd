# Sourced by the scripts that wait for a process they started.
# wait_at_most PID SECONDS WHAT: waits for the child PID to end, at most SECONDS.
# Returns its exit status; when it still runs by then, says so on the error output
# ("WHAT: still running after SECONDS s"), ends it (SIGTERM, then SIGKILL after
# 5 s) and returns 124.
# wait_for_window PID SECONDS SEARCH...: waits at most SECONDS, while the child
# PID runs, for a visible X window that `xdotool search --onlyvisible SEARCH...`
# finds, and prints the first. Returns 1, having printed nothing, when none
# showed in time or the child ended; what to say then is the caller's.
# end_process PID [SECONDS]: asks the child PID to end (SIGTERM), kills it when it
# still runs SECONDS later (default 3), and reaps it. Returns at once when it has
# already ended.
end_process() {
  local pid=$1 tenths=$((${2:-3} * 10))
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq "$tenths"); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

wait_for_window() {
  local pid=$1 deadline=$((SECONDS + $2)) found
  shift 2
  while [ "$SECONDS" -lt "$deadline" ]; do
    found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

wait_at_most() {
  local pid=$1 deadline=$(($(date +%s%N) + $2 * 1000000000))
  while kill -0 "$pid" 2>/dev/null && [ "$(date +%s%N)" -lt "$deadline" ]; do
    sleep 0.05
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$3: still running after $2 s" >&2
    end_process "$pid" 5
    return 124
  fi
  wait "$pid"
}

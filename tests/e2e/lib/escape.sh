# Sourced by the end-to-end tests that end a saver as a user does.
# hold_escape PID SECONDS: holds Escape until the program PID ends or SECONDS
# pass, then lets go. Returns 0 when it ended, with its exit code in
# escape_status; 1 when it still runs (the caller decides what to do with it).
hold_escape() {
  local pid=$1 deadline=$(($(date +%s%N) + $2 * 1000000000))
  xdotool keydown Escape
  while kill -0 "$pid" 2>/dev/null && [ "$(date +%s%N)" -lt "$deadline" ]; do
    sleep 0.05
  done
  xdotool keyup Escape
  kill -0 "$pid" 2>/dev/null && return 1
  wait "$pid"
  escape_status=$?
  return 0
}

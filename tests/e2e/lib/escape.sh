# shellcheck shell=bash
# Sourced by the end-to-end tests that end a saver as a user does.
# hold_escape PID SECONDS: holds Escape until the program PID ends or SECONDS
# pass, then lets go. Returns 0 when it ended, with its exit code in
# escape_status; 1 when it still runs (the caller decides what to do with it).
# shellcheck source=wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

hold_escape() {
  local pid=$1
  xdotool keydown Escape
  wait_until "$2" "the program to end while Escape is held" not_running "$pid" 2>/dev/null
  xdotool keyup Escape
  not_running "$pid" || return 1
  wait "$pid"
  # shellcheck disable=SC2034 # the caller's to read
  escape_status=$?
  return 0
}

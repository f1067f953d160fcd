# shellcheck shell=bash
# Sourced by the scripts that run programs on a private virtual X display.
# start_xvfb PID_VARIABLE DISPLAY_VARIABLE GEOMETRY [SECONDS [ARGUMENT...]]:
# starts Xvfb with one screen of GEOMETRY (WxHxDEPTH), and any further Xvfb
# ARGUMENTs, on a display number the server picks itself (-displayfd, so that
# two scripts never take the same one), and waits at most SECONDS (default 30)
# for it to say which. Sets the caller's PID_VARIABLE to its process id and
# DISPLAY_VARIABLE to ":N". Returns 1, having said why on the error output, when
# the server ended or did not answer in time.
# stop_xvfb PID: ends that server, waiting at most 5 s before it kills it.
# shellcheck source=wait.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

start_xvfb() {
  local pid_variable=$1 display_variable=$2 geometry=$3 limit=${4:-30} answer server
  shift $(($# < 4 ? $# : 4))
  answer=$(mktemp)
  printf -v "$pid_variable" '%s' ""
  printf -v "$display_variable" '%s' ""
  Xvfb -displayfd 3 -screen 0 "$geometry" "$@" -nolisten tcp 3>"$answer" >/dev/null 2>&1 &
  server=$!
  named_or_gone() { [ -s "$answer" ] || not_running "$server"; }
  if ! wait_until "$limit" "Xvfb with a $geometry screen to name its display" named_or_gone 2>/dev/null ||
    [ ! -s "$answer" ]; then
    if not_running "$server"; then
      echo "Xvfb with a $geometry screen ended before it named its display" >&2
    else
      echo "Xvfb with a $geometry screen did not name its display within $limit s" >&2
    fi
    stop_xvfb "$server"
    rm -f "$answer"
    return 1
  fi
  printf -v "$pid_variable" '%s' "$server"
  printf -v "$display_variable" ':%s' "$(head -n 1 "$answer")"
  rm -f "$answer"
}

stop_xvfb() {
  local pid=${1:-}
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  if ! wait_until 5 "Xvfb to end" not_running "$pid" 2>/dev/null; then
    echo "Xvfb (process $pid) still ran 5 s after SIGTERM: killed" >&2
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
}

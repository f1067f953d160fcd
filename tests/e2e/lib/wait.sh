# shellcheck shell=bash
# Sourced by the scripts that wait for something: every wait has a limit and
# says what it waited for.
# wait_until [--busy] SECONDS WHAT COMMAND...: polls COMMAND until it succeeds,
# at most SECONDS (whole seconds), every 50 ms (with --busy without a pause, for a state that
# lasts only moments). Returns 1 at the limit, having said "gave up waiting S s
# for WHAT".
# wait_while_running PID SECONDS WHAT COMMAND...: wait_until COMMAND succeeds,
# giving up early when the child PID has ended. Returns 0 when COMMAND succeeded,
# 1 at the limit (said), 2 when PID ended first (what to say then is the caller's).
# wait_frames FILE COUNT SECONDS [PID]: waits at most SECONDS until the frames
# report FILE says COUNT frames or more (and gives up at once when the child PID,
# if given, has ended). Returns 1, having said how many it saw, when it did not.
# wait_at_most PID SECONDS WHAT: waits for the child PID to end, at most SECONDS.
# Returns its exit status; when it still runs by then, says so on the error output
# ("WHAT: still running after SECONDS s"), ends it (SIGTERM, then SIGKILL after
# 5 s) and returns 124.
# wait_for_window PID SECONDS SEARCH...: waits at most SECONDS, while the child
# PID runs, for a visible X window that `xdotool search --onlyvisible SEARCH...`
# finds, and prints the first. Returns 1, having printed nothing, when none
# showed in time or the child ended; what to say then is the caller's.
# hold PID COMMAND...: stops the child PID (SIGSTOP) where it is, for a signal
# that must reach it in that state; returns 0 when it is stopped and COMMAND
# still succeeds, 1 when it ended before it stopped or COMMAND no longer
# succeeds (it then runs on: the moment was missed, try again). A signal sent
# while it is held comes when SIGCONT lets it go on.
# end_process PID [SECONDS]: asks the child PID to end (SIGTERM), kills it when it
# still runs SECONDS later (default 3), and reaps it. Returns at once when it has
# already ended.
not_running() { ! kill -0 "$1" 2>/dev/null; }

wait_until() {
  local pause=0.05
  [ "$1" = --busy ] && { pause=""; shift; }
  local limit=$1 what=$2 deadline
  # Whole seconds: a fraction would be an error in the arithmetic below,
  # which would end the wait at once as if the command had succeeded.
  [[ $limit =~ ^[0-9]+$ ]] || {
    echo "${check_name:-$(basename "$0")}: wait_until: the limit '$limit' is not whole seconds (waiting for $what)" >&2
    return 1
  }
  deadline=$((${EPOCHREALTIME/./} + limit * 1000000))
  shift 2
  until "$@"; do
    if [ "${EPOCHREALTIME/./}" -ge "$deadline" ]; then
      echo "${check_name:-$(basename "$0")}: gave up waiting $limit s for $what" >&2
      return 1
    fi
    [ -z "$pause" ] || sleep "$pause"
  done
}

# The command met, or the process gone: what wait_while_running polls for.
met_or_ended() {
  local pid=$1
  shift
  if "$@"; then
    met=1
    return 0
  fi
  not_running "$pid"
}

wait_while_running() {
  local pid=$1 limit=$2 what=$3 met=0
  shift 3
  wait_until "$limit" "$what" met_or_ended "$pid" "$@" || return 1
  [ "$met" = 1 ] || return 2
}

frames_at_least() { [ "$(cat "$1" 2>/dev/null || echo 0)" -ge "$2" ] 2>/dev/null; }

wait_frames() {
  local file=$1 count=$2 limit=$3 pid=${4:-} shown
  if [ -n "$pid" ]; then
    wait_while_running "$pid" "$limit" "$count frames" frames_at_least "$file" "$count" && return 0
  else
    wait_until "$limit" "$count frames" frames_at_least "$file" "$count" && return 0
  fi
  shown=$(cat "$file" 2>/dev/null)
  echo "${check_name:-$(basename "$0")}: wanted $count frames within $limit s; the program showed ${shown:-none}" >&2
  return 1
}

# process_state PID: R, S, T (stopped), Z (ended, not yet reaped), ... or none.
process_state() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo none; return; }
  stat=${stat##*) }
  echo "${stat%% *}"
}

stopped_or_ended() { [[ $(process_state "$1") == [TtZ] || $(process_state "$1") == none ]]; }

hold() {
  local pid=$1
  shift
  kill -STOP "$pid" 2>/dev/null || return 1
  wait_until 10 "process $pid to stop" stopped_or_ended "$pid" || return 1
  if [[ $(process_state "$pid") == [Tt] ]] && "$@"; then
    return 0
  fi
  kill -CONT "$pid" 2>/dev/null
  return 1
}

end_process() {
  local pid=$1 limit=${2:-3}
  kill "$pid" 2>/dev/null || return 0
  wait_until "$limit" "process $pid to end after SIGTERM" not_running "$pid" 2>/dev/null
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

wait_for_window() {
  local pid=$1 limit=$2 found=""
  shift 2
  window_found() {
    found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1)
    [ -n "$found" ]
  }
  wait_while_running "$pid" "$limit" "a window" window_found "$@" 2>/dev/null && echo "$found"
}

wait_at_most() {
  local pid=$1 limit=$2 what=$3
  if ! wait_until "$limit" "$what" not_running "$pid" 2>/dev/null; then
    echo "$what: still running after $limit s" >&2
    end_process "$pid" 5
    return 124
  fi
  wait "$pid"
}

# Sourced by the scripts that run programs on a private virtual X display.
# start_xvfb GEOMETRY [SECONDS [ARGUMENT...]]: starts Xvfb with one screen of
# GEOMETRY (WxHxDEPTH), and any further Xvfb ARGUMENTs, on a display number the
# server picks itself (-displayfd, so that two scripts never take the same one),
# and waits at most SECONDS (default 30) for it to say which. Sets xvfb_display
# (":N") and xvfb_pid. Returns 1, having said why on the error output, when the
# server ended or did not answer in time.
# stop_xvfb: ends that server, waiting at most 5 s before it kills it.
start_xvfb() {
  local geometry=$1 limit=${2:-30} answer deadline
  shift $(($# < 2 ? $# : 2))
  answer=$(mktemp)
  xvfb_display=
  Xvfb -displayfd 3 -screen 0 "$geometry" "$@" -nolisten tcp 3>"$answer" >/dev/null 2>&1 &
  xvfb_pid=$!
  deadline=$((SECONDS + limit))
  until [ -s "$answer" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "Xvfb with a $geometry screen ended before it named its display" >&2
      xvfb_pid=
      rm -f "$answer"
      return 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "Xvfb with a $geometry screen did not name its display within $limit s" >&2
      stop_xvfb
      rm -f "$answer"
      return 1
    fi
    sleep 0.1
  done
  xvfb_display=:$(head -n 1 "$answer")
  rm -f "$answer"
}

stop_xvfb() {
  [ -n "${xvfb_pid:-}" ] || return 0
  kill "$xvfb_pid" 2>/dev/null
  for _ in $(seq 50); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb on ${xvfb_display:-its display} still ran 5 s after SIGTERM: killed" >&2
    kill -KILL "$xvfb_pid" 2>/dev/null
  fi
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

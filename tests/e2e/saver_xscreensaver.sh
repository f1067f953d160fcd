#!/usr/bin/env bash
# The Linux saver as an XScreenSaver module, on a virtual X display.
# In a window it is given: rings appear in an ordinary window named by
# -window-id or XSCREENSAVER_WINDOW, and with -root on the root window or in
# the window that announces itself as the virtual root, with no
# window of its own and the pointer left alone; it follows a resize of that
# window; SIGTERM ends it promptly by that signal (status 143, which the daemon
# logs as a normal end), the window going away with exit code 0;
# a bad window id is one line and exit code 1.
# Inside the real XScreenSaver daemon, run as an unprivileged user with a
# private ~/.xscreensaver that lists only this module: -activate and -select 1
# show rings over the display, -deactivate leaves no process of ours behind and
# the daemon sees the module end normally, by its SIGTERM.
# Exits 77 after the first part when the daemon cannot run here (not installed,
# or no unprivileged user to run it as). VENNARK_DISPLAY (or DISPLAY) names the
# display; VENNARK_LINUX_BIN the folder of the programs (default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
export DISPLAY=${VENNARK_DISPLAY:-${DISPLAY:-}}
saver=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark
work=$(mktemp -d)
chmod 755 "$work"
pids=()  # everything this test started, ended on the way out

cleanup() {
  local p
  [ -n "${daemon_pid:-}" ] && kill "$daemon_pid" 2>/dev/null && sleep 0.5
  # What the daemon ran from the private folder, should it outlive the daemon.
  for p in $(pgrep -f "$work/" 2>/dev/null); do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

[ -n "$DISPLAY" ] || fail_now "no X display"
[ -x "$saver" ] || fail_now "no program at $saver"

# alive PID: running, and not merely waiting to be reaped.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null)
  [ -n "$state" ] && [[ $state != Z* ]]
}

# rings_in WINDOW [CROP]: whether that window (or the part CROP, WxH+X+Y, of
# it) shows rings: two colours or more besides black, none of them covering
# most of it (the test's own windows are plain grey until something draws in
# them). Rings only add up, so in a small window they may light almost every
# pixel within seconds: how much is lit says nothing.
rings_in() {
  local colours lit commonest total
  xwd -id "$1" -silent 2>/dev/null | convert xwd:- ${2:+-crop "$2" +repage} "$work/shot.ppm" 2>/dev/null ||
    return 1
  read -r colours lit commonest total < <($tools census "$work/shot.ppm")
  [ "$colours" -ge 2 ] && [ "$lit" -gt 0 ] && [ "$commonest" -lt $((total * 9 / 10)) ]
}

# make_window W H [vroot]: an ordinary window of that size, announced as the
# virtual root with vroot; sets made (its id).
window_made() {
  made=$(cat "$1")
  [ -n "$made" ]
}
make_window() {
  local file=$work/window-${#pids[@]}
  $tools window "$1" "$2" ${3:-} >"$file" &
  pids+=($!)
  made=""
  wait_until 30 "the test's own window" window_made "$file" && return 0
  fail "the test's own window did not appear"
  return 1
}

# report WHAT: the program's state, for a check that failed.
report() {
  if alive "$pid"; then
    say "  ($1: the program is still running; output: $(cat "$work/out"))"
  else
    wait "$pid"
    say "  ($1: the program ended with $?; output: $(cat "$work/out"))"
  fi
}

# ends_on_term WHAT: SIGTERM ends the program within 2 s by SIGTERM, nothing said.
ends_on_term() {
  local started status
  started=$(date +%s%N)
  kill -TERM "$pid"
  if ! wait_until 2 "the program to end" not_running "$pid"; then
    fail "$1: still running 2 s after SIGTERM"
    kill -KILL "$pid"
  fi
  wait "$pid"
  status=$?
  [ "$status" -eq 143 ] || fail "$1: status $status after SIGTERM, not 143 (ended by it)"
  [ -s "$work/out" ] && fail "$1: said: $(cat "$work/out")"
  say "$1 ended $((($(date +%s%N) - started) / 1000000)) ms after SIGTERM"
}

# ---- In a window it is given.
if make_window 320 240; then
  window=$made
  # Every way of naming that window: -window-id (hexadecimal and decimal) and the variable.
  while IFS='|' read -r how variables args; do
    # Grey again, so that only this run's rings count.
    $tools clear "$window"
    eval "exec env $variables \"\$saver\" $args" >"$work/out" 2>&1 &
    pid=$!
    if wait_until 30 "rings" rings_in "$window"; then
      own=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)
      [ -z "$own" ] || fail "$how: the program showed a window of its own ($own)"
      xdotool mousemove 100 100
      [ "$($tools cursor)" = visible ] || fail "$how: the pointer was hidden"
    else
      fail "$how: no rings in the given window within 30 s"
      report "$how"
    fi
    if [ "$how" = "-window-id" ]; then
      # The window changes size, one step after another: the new part shows rings
      # on black, not the window's grey, and the picture takes the new size.
      while read -r change size new_part; do
        xdotool windowsize "$window" ${size/x/ }
        wait_until 30 "rings" rings_in "$window" "$new_part" ||
          fail "$how: the saver did not follow the window to $size ($change)"
      done <<'RESIZES'
wider-and-lower 480x180 160x180+320+0
only-wider      560x180 80x180+480+0
only-taller     560x300 560x120+0+180
RESIZES
      xdotool windowsize "$window" 320 240
    fi
    ends_on_term "$how"
  done <<CASES
-window-id||-window-id $window -delay 5
-window-id in decimal||-delay=5 -window-id $((window))
XSCREENSAVER_WINDOW|XSCREENSAVER_WINDOW=$window|
CASES

  # The window going away under it, with no SIGTERM first, ends it with one
  # line and exit code 1.
  $tools clear "$window"
  "$saver" -window-id "$window" >"$work/out" 2>&1 &
  pid=$!
  if wait_until 30 "rings" rings_in "$window"; then
    kill "${pids[-1]}"
    if ! wait_until 2 "the program to end" not_running "$pid"; then
      fail "still running 2 s after its window went away"
      kill -KILL "$pid"
    fi
    wait "$pid"
    status=$?
    [ "$status" -eq 1 ] &&
      [ "$(cat "$work/out")" = "vennark: the window $(printf '0x%x' "$window") (-window-id) went away" ] ||
      fail "exit code $status after its window went away: $(cat "$work/out")"
  else
    fail "no rings in the given window within 30 s (before taking it away)"
    report "window going away"
    kill "$pid"
  fi
fi

# -root on a display without a virtual root: the root window itself.
"$saver" -root >"$work/out" 2>&1 &
pid=$!
root_window=$(xwininfo -root | awk '/Window id:/ { print $4 }')
wait_until 30 "rings" rings_in "$root_window" || { fail "-root: no rings on the root window within 30 s"; report -root; }
ends_on_term "-root"

# -root where a window announces itself as the virtual root: that window.
if make_window 300 200 vroot; then
  "$saver" -root >"$work/out" 2>&1 &
  pid=$!
  wait_until 30 "rings" rings_in "$made" ||
    { fail "-root: no rings in the virtual root within 30 s"; report "-root with a virtual root"; }
  ends_on_term "-root with a virtual root"
  kill "${pids[-1]}"
fi

# A bad window id: one line on the error output, quickly, and exit code 2 for
# what was typed wrong, 1 for what the environment refuses.
while IFS='|' read -r how want variables args; do
  started=$(date +%s%N)
  eval "env $variables timeout 10 \"\$saver\" $args" >"$work/out" 2>"$work/err"
  status=$?
  took=$((($(date +%s%N) - started) / 1000000))
  lines=$(wc -l <"$work/err")
  [ "$status" -eq "$want" ] && [ "$took" -lt 3000 ] && [ "$lines" -eq 1 ] && [ ! -s "$work/out" ] ||
    fail "$how: exit code $status (want $want) after $took ms, error output: $(cat "$work/err")"
done <<'BAD'
-window-id not a number|2||-window-id abc
-window-id with no id|2||-window-id
-window-id of no window|1||-window-id 0x1fffff0
XSCREENSAVER_WINDOW not a number|1|XSCREENSAVER_WINDOW=zz|
XSCREENSAVER_WINDOW of no window|1|XSCREENSAVER_WINDOW=0x1fffff0|-root
BAD

finish || exit 1

# ---- Inside the real XScreenSaver daemon.
why_not=""
if ! command -v xscreensaver >/dev/null || ! command -v xscreensaver-command >/dev/null; then
  why_not="XScreenSaver is not installed (Debian package xscreensaver)"
elif [ "$(id -u)" -eq 0 ]; then
  # The daemon refuses to run as root: it runs as nobody.
  if ! getent passwd nobody >/dev/null || ! command -v setpriv >/dev/null; then
    why_not="running as root with no user nobody or no setpriv to run the daemon as another user"
  else
    as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
    user=nobody
  fi
else
  as_user=()
  user=$(id -un)
fi
if [ -z "$why_not" ]; then
  home=$work/home
  mkdir "$home"
  # A copy that the daemon's user can run wherever the build lives.
  cp "$saver" "$home/vennark"
  cat >"$home/.xscreensaver" <<EOF
mode: one
selected: 0
timeout: 1:00:00
lock: False
fade: False
unfade: False
splash: False
dpmsEnabled: False
programs: "Vennark" $home/vennark -root -delay 5 \n
EOF
  [ "$user" = nobody ] && chown -R nobody "$home"
  env -i DISPLAY="$DISPLAY" HOME="$home" PATH=/usr/bin:/bin "${as_user[@]}" xdpyinfo >/dev/null 2>&1 ||
    why_not="the display refuses connections from $user"
fi
if [ -n "$why_not" ]; then
  say "the part in the window given passed; SKIPPED the part inside the daemon: $why_not"
  exit 77
fi

(cd "$home" && exec env -i DISPLAY="$DISPLAY" HOME="$home" PATH=/usr/bin:/bin "${as_user[@]}" \
  xscreensaver -no-splash -verbose) >"$work/daemon.log" 2>&1 &
daemon_pid=$!
wait_until 30 "the daemon to answer" xscreensaver-command -version >/dev/null 2>&1 ||
  fail "the daemon did not answer within 30 s; its log, and whose processes run: $(grep -v '###' "$work/daemon.log"; ps -o pid,user,stat,etime,args -C xscreensaver,xscreensaver-gfx)"
display_window=$(xwininfo -root | awk '/Window id:/ { print $4 }')

ours() { pgrep -u "$user" -f "$home/vennark" | while read -r p; do alive "$p" && echo "$p"; done; }
running() { [ -n "$(ours)" ]; }
gone() { [ -z "$(ours)" ]; }
# none_of PIDS: none of these processes runs any more.
none_of() {
  local p
  for p in $1; do alive "$p" && return 1; done
  return 0
}
daemon_says() { grep -v '###' "$work/daemon.log" | tail -n 15; }

for command in -activate "-select 1"; do
  xscreensaver-command $command >/dev/null 2>&1 || fail "xscreensaver-command $command failed"
  if ! wait_until 30 "the daemon to start the module" running; then
    fail "$command: the daemon did not start the module within 30 s: $(tail -5 "$work/daemon.log")"
    continue
  fi
  wait_until 30 "rings" rings_in "$display_window" || fail "$command: no rings on the display within 30 s"
  if [ -n "${VENNARK_SCREENSHOT_XSCREENSAVER:-}" ]; then
    convert "$work/shot.ppm" "$VENNARK_SCREENSHOT_XSCREENSAVER"
  fi
  # The module that ran must end by the daemon's SIGTERM. Should the daemon start
  # it again meanwhile (its own choice), that copy is said, and ended here.
  shown=$(ours)
  started=$(date +%s%N)
  xscreensaver-command -deactivate >/dev/null 2>&1 || fail "xscreensaver-command -deactivate failed"
  if wait_until 10 "the module to end" none_of "$shown"; then
    say "$command: the module ended $((($(date +%s%N) - started) / 1000000)) ms after -deactivate"
  else
    fail "$command: the module still runs 10 s after -deactivate; its state:" \
      "$(ps -o pid,stat,etime,wchan:20,args -p "$(echo $shown | tr ' ' ',')" 2>&1); the daemon's last lines: $(daemon_says)"
  fi
  if ! wait_until 5 "no module left" gone; then
    say "$command: the daemon started the module again after -deactivate: $(ours | tr '\n' ' '); its last lines: $(daemon_says)"
    for p in $(ours); do kill "$p" 2>/dev/null; done
    wait_until 5 "the module started again to end" gone || fail "$command: a module started again does not end on SIGTERM"
  fi
done
grep -E "^vennark|X Error" "$work/daemon.log" >&2 && fail "the module reported errors in the daemon's log"
# The module ends by the SIGTERM the daemon sent, as the daemon's own modules do:
# "exited normally with SIGTERM", never "exited abnormally".
grep -E "\(vennark\) exited abnormally" "$work/daemon.log" >&2 &&
  fail "the daemon logged an abnormal end of the module"

finish "all checks passed"

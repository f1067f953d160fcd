#!/usr/bin/env bash
# The README's swayidle recipe, taken from between its <!-- wayland-idle -->
# lines and run as written on a headless sway, with its idle time of 300 s made
# 3 s: the saver starts after that time without input; a key ends it (through
# swayidle's resume); Escape ends it too, and it comes back only after the next
# idle time. Two copies of the recipe each end their own saver on a key, and
# none is left; the resume command run on a stale pid file, whose number now
# belongs to another program, leaves that program alone.
# VENNARK_LINUX_BIN: the folder of the programs.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
idle=3
work=$(mktemp -d)
idler="" saver="" second="" other=""
cleanup() {
  [ -n "$idler" ] && end_process "$idler"
  [ -n "$second" ] && end_process "$second"
  [ -n "$other" ] && end_process "$other"
  [ -n "$saver" ] && kill "$saver" 2>/dev/null
  stop_sway
  rm -rf "$work"
}
trap cleanup EXIT

require sway swaymsg swayidle wtype setpriv
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"

recipe=$(sed -n '/^<!-- wayland-idle -->$/,/^<!-- \/wayland-idle -->$/p' "$root/README.md" |
  sed '/^<!--/d; /^```/d')
grep -q 'timeout 300 ' <<<"$recipe" || fail_now "the README holds no swayidle recipe with 'timeout 300': '$recipe'"
recipe=${recipe/timeout 300 /timeout $idle }

start_sway "$work" 640x480 || fail_now "$sway_problem"
sway_keyboard
# The recipe names its pid file after its swayidle, which bash -c became.
pidfile=""

# running PID: the process runs (an ended one that its parent, here not this
# shell, has not reaped yet is a zombie and does not count).
running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]
}
# now_ms: milliseconds on the wall clock.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# saver_up: the recipe's saver runs and has started its program; its pid in saver.
saver_up() {
  saver=$(cat "$pidfile" 2>/dev/null)
  [ -n "$saver" ] && running "$saver" && pgrep -P "$saver" >/dev/null
}
saver_up_or_idler_gone() { saver_up || ! running "$idler"; }
saver_gone() { ! running "$saver"; }
# wait_saver SECONDS WHAT: until the recipe's saver runs; its pid in saver.
wait_saver() {
  wait_until "$1" "the saver $2" saver_up_or_idler_gone ||
    fail_now "waited $1 s for the saver $2; none ran: $(cat "$work/idle.log")"
  saver_up || fail_now "swayidle ended: $(cat "$work/idle.log")"
}
# wait_gone SECONDS WHAT: until the saver has ended.
wait_gone() {
  wait_until "$1" "the saver to end after $2" saver_gone || fail_now "the saver still ran $1 s after $2"
  saver=""
}

PATH=$bin:$PATH bash -c "$recipe" >"$work/idle.log" 2>&1 &
idler=$!
pidfile=$XDG_RUNTIME_DIR/vennark-swayidle-$idler.pid
last=$(now_ms)
wait_saver $((idle + 5)) "after $idle s without input"
say "started $(($(now_ms) - last)) ms after the last input"

# A key other than Escape ends it through resume. wtype gives its keys the key
# codes 1, 2... in order; the first, F1, has Escape's code and is only released.
wtype -p F1 -k a
pressed=$(now_ms)
wait_gone 3 "a key"
say "a key ended it in $(($(now_ms) - pressed)) ms"

# It comes back after the idle time; Escape ends it, and it stays away until
# the next idle time has passed.
wait_saver $((idle + 5)) "to come back after $idle s without input"
wtype -k Escape
pressed=$(now_ms)
wait_gone 3 "Escape"
# Nothing until the idle time has passed since Escape.
while [ "$(now_ms)" -lt $((pressed + idle * 1000 - 500)) ]; do
  if [ -s "$pidfile" ] && running "$(cat "$pidfile")"; then
    fail_now "after Escape the saver came back $(($(now_ms) - pressed)) ms later, before the idle time"
  fi
  sleep 0.05
done
wait_saver $((idle + 5)) "to come back after Escape and $idle s without input"
say "after Escape it came back $(($(now_ms) - pressed)) ms later, after the idle time"

# Two copies of the recipe (an exec_always run again by a reload): each idle
# time starts two savers, and a key ends both.
PATH=$bin:$PATH bash -c "$recipe" >"$work/idle2.log" 2>&1 &
second=$!
wtype -k c
wait_gone 3 "a key"
# Each recipe's saver runs, as its own pid file names it.
two_savers() {
  [ -s "$pidfile" ] && [ -s "$XDG_RUNTIME_DIR/vennark-swayidle-$second.pid" ] &&
    running "$(cat "$pidfile")" && running "$(cat "$XDG_RUNTIME_DIR/vennark-swayidle-$second.pid")"
}
wait_until $((idle + 5)) "a saver from each of two recipes" two_savers ||
  fail_now "two recipes did not each start a saver: $(cat "$work/idle.log" "$work/idle2.log")"
first_saver=$(cat "$pidfile")
second_saver=$(cat "$XDG_RUNTIME_DIR/vennark-swayidle-$second.pid")
[ "$first_saver" != "$second_saver" ] || fail_now "both recipes wrote the same saver $first_saver"
wtype -k d
both_gone() { ! running "$first_saver" && ! running "$second_saver"; }
wait_until 3 "both recipes' savers to end after a key" both_gone ||
  fail_now "a key left a saver of two recipes running: $(for p in $first_saver $second_saver; do running "$p" && echo "$p"; done)"
say "two recipes: each started its saver and a key ended both"
end_process "$second"
second=""

# A stale pid file: the resume command, run by a shell whose parent is this
# script (as swayidle is the parent of its commands), finds the number of
# another program there and leaves that program running.
resume=$(sed -n "s/^ *resume '\(.*\)'\$/\1/p" <<<"$recipe")
[ -n "$resume" ] || fail_now "no resume command in the recipe: '$recipe'"
sleep 60 &
other=$!
echo "$other" >"$XDG_RUNTIME_DIR/vennark-swayidle-$$.pid"
PATH=$bin:$PATH sh -c "$resume"
running "$other" || fail_now "the resume command ended another program whose number was in a stale pid file"
[ -e "$XDG_RUNTIME_DIR/vennark-swayidle-$$.pid" ] && fail_now "the resume command left the stale pid file"
say "a stale pid file: the resume command left the other program running and took the file away"
say "ok"

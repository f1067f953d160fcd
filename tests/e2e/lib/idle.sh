# shellcheck shell=bash
# shellcheck disable=SC2154 # pid, idle, work and tools are the sourcing script's
# Sourced by the idle-mode tests (tests/e2e/saver_idle_*.sh), after all.sh.
# They set: pid (the idle mode), idle (its SECONDS), work (a folder), cases
# (the count of passed cases), and define covered, which says whether the
# saver shows rings, setting saver_state to what it found when not.

now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }
passed() {
  cases=$((cases + 1))
  say "ok: $*"
}
# saver_of: the saver the idle mode started, if one runs.
saver_of() { pgrep -P "$pid" | head -n 1; }
no_saver() { [ -z "$(saver_of)" ] && ! pgrep -x vennark -P "$pid" >/dev/null; }
# x_screen_shows_rings: an X screenshot of the root window has two colours or
# more besides black, none on most of the screen (so that Xvfb's black and
# white weave does not count).
x_screen_shows_rings() {
  local colours lit commonest total
  xwd -root -silent | convert xwd:- "$work/screen.ppm" 2>/dev/null || return 1
  read -r colours lit commonest total < <($tools census "$work/screen.ppm")
  [ "$colours" -ge 2 ] && [ "$lit" -gt 0 ] && [ "$commonest" -lt $((total * 9 / 10)) ]
}
# wait_covered SINCE_MS WHAT: covered_place (default "the screen") covered
# within idle+30 s, and not before idle-0.5 s after SINCE_MS.
wait_covered() {
  local place=${covered_place:-the screen} after
  saver_state=""
  wait_while_running "$pid" $((idle + 30)) "$place covered $2" covered ||
    fail_now "$place was not covered $((idle + 30)) s $2 (the saver process: ${saver_state:-none}): $(cat "$work/idle.log")"
  after=$(($(now_ms) - $1))
  [ "$after" -ge $((idle * 1000 - 500)) ] || fail_now "covered $after ms $2, before the idle time"
  passed "$place covered $after ms $2"
}
# wait_no_saver WHAT: WHAT ended the saver within 3 s, and the idle mode stays.
wait_no_saver() {
  wait_until 3 "the saver to end after $1" no_saver || fail_now "the saver still ran 3 s after $1"
  not_running "$pid" && fail_now "the idle mode ended with the saver: $(cat "$work/idle.log")"
  passed "$1 ended the saver"
}

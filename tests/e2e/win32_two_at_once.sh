#!/usr/bin/env bash
# Windows programs run at once in one Wine prefix through scripts/wine-run: the
# saver runs while two test programs start together beside it and end. Each
# run must finish with its own program's exit code (the tests 0 with their
# tests passed, the saver 0 after Escape), the runs that end first must not
# end the saver with them, and after the last run no Wine session of the
# prefix is left.
#
# VENNARK_DISPLAY (or DISPLAY) names the display; VENNARK_WINDOWS_BIN the
# folder of the programs (default build/windows64/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
export DISPLAY=${VENNARK_DISPLAY:-${DISPLAY:-}}
bin=${VENNARK_WINDOWS_BIN:-$root/build/windows64/bin}
work=$(mktemp -d)
saver=""
cleanup() {
  [ -n "$saver" ] && kill "$saver" 2>/dev/null && wait "$saver" 2>/dev/null
  xdotool keyup Escape 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

[ -n "$DISPLAY" ] || fail_now "no X display"
for program in vennark.exe vennark-tests.exe; do
  [ -f "$bin/$program" ] || fail_now "no program at $bin/$program"
done
check_name="win32_two_at_once ($(basename "$(dirname "$bin")"))"
# The same Wine, and so the same prefix, as scripts/wine-run will choose.
if [ "${VENNARK_WINE:-}" != host ] && "$root/scripts/wine-root" make >/dev/null; then
  where=root
else
  export VENNARK_WINE=host where=host
fi
width=$(case $(basename "$(dirname "$bin")") in windows) echo 32 ;; *) echo 64 ;; esac)
prefix=${VENNARK_WINE_PREFIXES:-$root/build/wine}/$where/prefix$width

# session_left: the wineserver of this prefix, if one runs. It works in a
# folder named after the prefix's device and inode.
session_left() {
  local folder link process
  folder=$(printf '/server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
  for process in $(pgrep wineserver); do
    link=$(readlink "/proc/$process/cwd" 2>/dev/null) || continue
    [[ $link == *"$folder" ]] && echo "$process"
  done
}

"$root/scripts/wine-run" --display "$DISPLAY" "$bin/vennark.exe" >/dev/null 2>&1 &
saver=$!
if ! window=$(wait_for_window "$saver" 60 --classname '^vennark\.exe$'); then
  fail "the saver showed no window within a minute"
  exit 1
fi

# Two more runs, started together while the saver runs.
for run in 1 2; do
  "$root/scripts/wine-run" --display "$DISPLAY" "$bin/vennark-tests.exe" \
    --gtest_filter="$([ $run = 1 ] && echo 'WindowTest.*' || echo '-WindowTest.*')" >"$work/run$run" 2>&1 &
  eval "tests$run=\$!"
done
for run in 1 2; do
  eval "pid=\$tests$run"
  # Each has a few minutes at most; the saver runs on until Escape anyway.
  if ! wait_until 180 "the program to end" not_running "$pid"; then
    kill "$pid"
    fail "test run $run still running after three minutes"
    continue
  fi
  wait "$pid"
  status=$?
  [ "$status" -eq 0 ] || fail "test run $run ended with exit code $status: $(tail -n 5 "$work/run$run")"
  grep -q '^\[  PASSED  \] [0-9]* test' "$work/run$run" || fail "test run $run passed no tests: $(tail -n 5 "$work/run$run")"
done
say "two test runs beside the saver: $(grep -h '^\[  PASSED' "$work/run1" "$work/run2" | tr -s ' ' | paste -sd ',')"

sleep 1
kill -0 "$saver" 2>/dev/null || fail "the saver ended when the test runs beside it ended"
xdotool getwindowname "$window" >/dev/null 2>&1 || fail "the saver's window went away with the test runs"
[ -n "$(session_left)" ] || fail "the saver's Wine session was ended under it"

xdotool windowfocus --sync "$window" 2>/dev/null
if ! hold_escape "$saver" 20; then
  fail "the saver still runs 20 s after Escape was held"
else
  saver=""
  [ "$escape_status" -eq 0 ] || fail "the saver's run ended with exit code $escape_status after Escape"
fi
left=$(session_left)
[ -z "$left" ] || fail "the prefix's wineserver (process $left) still runs after the last run"

finish "all checks passed"

#!/usr/bin/env bash
# Real keys for the Windows build: runs the driven key test of the Windows
# binding tests under Wine and answers it with xdotool on the X display. The
# program shows what it waits for in its window title ("vennark keys: ready",
# ...); this script holds or lets go of the keys it asks for. Usage:
# tests/e2e/win32_keyboard.sh (VENNARK_DISPLAY or DISPLAY names the X display,
# VENNARK_WINDOWS_BIN the folder of the programs, default build/windows/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
display=${VENNARK_DISPLAY:-${DISPLAY:-}}
tests=${VENNARK_WINDOWS_BIN:-$root/build/windows/bin}/vennark-win32-tests.exe
[ -n "$display" ] || fail_now "no X display"
[ -f "$tests" ] || fail_now "no program at $tests"
export DISPLAY=$display

output=$(mktemp)
trap 'rm -f "$output"' EXIT
"$root/scripts/wine-run" --display "$display" "$tests" --gtest_also_run_disabled_tests \
  --gtest_filter='*DISABLED_KeysFromTheDisplay' >"$output" 2>&1 &
program=$!

# answer PHASE XDOTOOL-ARGS...: waits (up to 3 minutes, the first phase includes
# Wine's start) until the window shows PHASE, then runs xdotool; "%w" in the
# arguments stands for the window.
showing() {
  window=$(xdotool search --name "^vennark keys: $1\$" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
answer() {
  local phase=$1 window=""
  shift
  wait_while_running "$program" 180 "the window to show '$phase'" showing "$phase" || return 1
  xdotool "${@//%w/$window}"
}

answer "ready" windowfocus --sync %w keydown Escape &&
  answer "escape held" keyup Escape &&
  answer "escape released" keydown KP_Subtract keydown KP_Add &&
  answer "keypad held" keyup KP_Subtract keyup KP_Add
answered=$?
# Keys left down would disturb whatever runs next on the display.
xdotool keyup Escape keyup KP_Subtract keyup KP_Add 2>/dev/null
wait "$program"
status=$?
if [ "$status" -ne 0 ] || [ "$answered" -ne 0 ]; then
  cat "$output" >&2
  say "failed (program exit $status)"
  exit 1
fi
grep -q "1 test" "$output" && grep -q "PASSED" "$output" || {
  cat "$output" >&2
  say "the key test did not run"
  exit 1
}
say "Escape and the keypad keys seen through DirectInput"

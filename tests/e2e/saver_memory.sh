#!/usr/bin/env bash
# The Linux saver on an 8192x8192 display with too little memory for its
# screen: the X11 device's failed allocation is a failed device creation, and
# the program says in one line that it cannot make a screen of that size and
# exits with 1, never an abort (status 134), a crash or a saver without a
# screen that runs on. Starts
# its own Xvfb of that size; without one prints SKIPPED and exits 77. Usage:
# tests/e2e/saver_memory.sh (VENNARK_LINUX_BIN names the folder of the
# programs, default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
saver=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark
[ -x "$saver" ] || fail_now "no program at $saver"
require Xvfb
xvfb_pid="" xvfb_display=""  # set by start_xvfb
work=$(mktemp -d)
trap 'stop_xvfb "${xvfb_pid:-}"; rm -rf "$work"' EXIT
cases 1
# A server that clears 256 MiB for its screen takes a while on a busy machine.
start_xvfb xvfb_pid xvfb_display 8192x8192x24 120 || {
  say "SKIPPED: Xvfb did not start an 8192x8192 display"
  exit 77
}
export DISPLAY=$xvfb_display

# 200 MB of address space: less than the 256 MiB back buffer alone, so the
# device's own copy fails before anything is shown.
start=$(date +%s%N)
(ulimit -v 200000 && exec timeout -s KILL 20 "$saver") 2>"$work/err"
status=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
lines=$(wc -l <"$work/err")
if [ "$status" != 1 ] || [ "$lines" != 1 ] || ! grep -q '^vennark: cannot make a screen of 8192 x 8192 pixels' "$work/err"; then
  fail "status $status after $elapsed_ms ms without memory for its screen, wanted 1 and one line; it said: $(head -n 3 "$work/err")"
fi
case_done "a screen too large for its memory"

finish "all checks passed (exit 1 after $elapsed_ms ms: $(cat "$work/err"))"

#!/usr/bin/env bash
# The Linux saver on an 8192x8192 display with too little memory for its
# screen: the SDL device's failed allocation is a failed device creation,
# which the program survives, never an abort (status 134) or a crash. Starts
# its own Xvfb of that size; without one prints SKIPPED and exits 77. Usage:
# tests/e2e/saver_memory.sh (VENNARK_LINUX_BIN names the folder of the
# programs, default build/linux/bin).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
saver=${VENNARK_LINUX_BIN:-$root/build/linux/bin}/vennark
[ -x "$saver" ] || {
  echo "saver_memory: no program at $saver" >&2
  exit 1
}
command -v Xvfb >/dev/null || {
  echo "saver_memory: SKIPPED: no Xvfb to make an 8192x8192 display" >&2
  exit 77
}
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 8192x8192x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || {
  echo "saver_memory: SKIPPED: Xvfb did not start an 8192x8192 display" >&2
  exit 77
}
DISPLAY=:$(cat "$work/display")
export DISPLAY

# 200 MB of address space: less than the 256 MiB back buffer alone, so the
# device's own copy fails before the renderer's driver is asked for anything.
# The saver then runs on without a screen until the timeout ends it.
(ulimit -v 200000 && exec timeout -s TERM 5 "$saver") 2>"$work/err"
status=$?
if [ "$status" = 134 ] || [ "$status" = 139 ] || grep -q bad_alloc "$work/err"; then
  echo "saver_memory: status $status without memory for its screen: $(head -n 3 "$work/err")" >&2
  exit 1
fi
echo "saver_memory: all checks passed (status $status)"

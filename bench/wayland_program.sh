#!/usr/bin/env bash
# The Linux program on Wayland beside the same program on X11, at 1280x800 in
# the same run: CPU time per frame shown of the program plus its display server
# (a headless sway with the pixman renderer; Xvfb), over a measured window after
# a warm-up, read from /proc/PID/stat; frames counted by the program itself
# (--frames-report). Both run with -delay=0 (VENNARK_BENCH_DELAY sets another
# pause); where there are four processors or
# more the program and the server each have one of their own. The goal: the
# Wayland figure at most 2 times the X11 one.
#
#   bench/wayland_program.sh
#
# Environment: VENNARK_LINUX_BIN (default build/linux/bin), VENNARK_BENCH_SECONDS
# (measured window, default 10), VENNARK_BENCH_WARMUP (seconds, default 3),
# VENNARK_BENCH_DELAY (the program's -delay, default 0).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/e2e/lib/all.sh
source "$root/tests/e2e/lib/all.sh"
xvfb_pid="" xvfb_display=""  # set by start_xvfb
# shellcheck source=lib/program_cpu.sh
source "$root/bench/lib/program_cpu.sh"
delay=${VENNARK_BENCH_DELAY:-0}
width=1280 height=800
seed=1
work=$(mktemp -d)
program_pid=""

stop() {
  stop_program
  stop_sway
}
trap 'stop; rm -rf "$work"' EXIT

require_or_fail Xvfb sway swaymsg setpriv python3
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"

# Separate processors for the program and the server, where there are enough.
pin_program=() pin_server=()
if [ "$(nproc)" -ge 4 ] && command -v taskset >/dev/null; then
  pin_program=(taskset -c 2) pin_server=(taskset -c 3)
fi

# measure NAME SERVER_PID ENVIRONMENT...: runs the program and appends its figures.
measure() {
  local name=$1 server=$2
  shift 2
  rm -f "$work/frames"
  env "$@" "${pin_program[@]}" "$bin/vennark" --seed "$seed" --frames-report "$work/frames" \
    "-delay=$delay" >"$work/out" 2>&1 &
  program_pid=$!
  warm_up "$work/frames" "$warmup"
  if ! kill -0 "$program_pid" 2>/dev/null; then
    say "$name: the program did not run: $(cat "$work/out")"
    return 1
  fi
  # On Wayland the program draws in a copy of itself for the output; its
  # parent only watches the outputs.
  local before after drawer
  drawer=$(pgrep -P "$program_pid" | head -n 1)
  drawer=${drawer:-$program_pid}
  before=$(sample "$work/frames" "$drawer" "$server")
  sleep "$measured"
  after=$(sample "$work/frames" "$drawer" "$server")
  echo "$name $before $after" >>"$work/results"
  end_process "$program_pid"
  program_pid=""
}

: >"$work/results"
failed=0
if start_xvfb xvfb_pid xvfb_display "${width}x${height}x24"; then
  [ ${#pin_server[@]} -gt 0 ] && taskset -apc 3 "$xvfb_pid" >/dev/null
  measure X11 "$xvfb_pid" -u WAYLAND_DISPLAY DISPLAY="$xvfb_display" || failed=1
  stop_xvfb "${xvfb_pid:-}"
else
  failed=1
fi

if start_sway "$work" "${width}x$height"; then
  [ ${#pin_server[@]} -gt 0 ] && taskset -pc 3 "$sway_pid" >/dev/null
  measure Wayland "$sway_pid" -u DISPLAY || failed=1
else
  say "$sway_problem"
  failed=1
fi
stop

python3 - "$work/results" "$(getconf CLK_TCK)" "$measured" "$warmup" "${#pin_program[@]}" \
  "$width" "$height" "$delay" <<'PY'
import sys

results, ticks, measured, warmup, pinned = sys.argv[1], float(sys.argv[2]), sys.argv[3], \
    sys.argv[4], sys.argv[5] != "0"
size = "%sx%s" % (sys.argv[6], sys.argv[7])
delay = sys.argv[8]
figures = {}
print()
print("The Linux program on Wayland and on X11 at %s (-delay=%s): CPU per frame shown over %s s"
      " after a %s s warm-up%s" % (size, delay, measured, warmup,
                                   ", program and server on processors 2 and 3" if pinned else ""))
header = ("display", "server", "frames", "frames/s", "program", "server", "both")
rows = []
for line in open(results):
    v = line.split()
    name = v[0]
    t0, f0, p0, s0 = float(v[1]), int(v[2]), int(v[3]), int(v[4])
    t1, f1, p1, s1 = float(v[5]), int(v[6]), int(v[7]), int(v[8])
    frames = f1 - f0
    if frames <= 0:
        continue
    program = (p1 - p0) / ticks * 1000.0 / frames
    server = (s1 - s0) / ticks * 1000.0 / frames
    figures[name] = program + server
    rows.append((name, "Xvfb" if name == "X11" else "sway (headless, pixman)", str(frames),
                 "%.1f" % (frames / (t1 - t0)), "%.3f ms" % program, "%.3f ms" % server,
                 "%.3f ms" % (program + server)))
widths = [max(len(r[k]) for r in rows + [header]) for k in range(len(header))]
for r in [header] + rows:
    print("  ".join(c.rjust(w) for c, w in zip(r, widths)))
if "X11" in figures and "Wayland" in figures:
    ratio = figures["Wayland"] / figures["X11"]
    print("Wayland / X11: %.2f (goal: at most 2)%s" % (ratio, "" if ratio <= 2 else "  MISSED"))
else:
    print("Wayland / X11: not measured")
    sys.exit(1)
PY
status=$?
[ "$failed" -eq 0 ] && [ "$status" -eq 0 ]

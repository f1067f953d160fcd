#!/usr/bin/env bash
# The Linux program as users run it, on a private Xvfb at 1280x720, 1920x1080
# and 3840x2160: CPU time of the program and of the X server per frame shown,
# over a measured window after a warm-up, read from /proc/PID/stat before and
# after the window; frames counted by the program itself (--frames-report).
# Printed beside the headless frame and B = 1.5 x memcpy of a frame's bytes,
# both from the SaverFrame benchmark of vennark-bench in the same run. Then the
# frame's cost beyond its pixels: -delay=0, the program and the X server each
# pinned (taskset) to one of the last two CPUs this script may use, at 320x240,
# 1280x720 and 1920x1080, as ratios to 320x240 against the goals (at most 1.5
# and 2 times), with whether each is met; beside them the pixels that change
# each frame at those sizes (vennark-bench's ChangedPixels, the same picture) and
# the CPU per changed line of 16 pixels, which is what each frame's work follows.
#
#   bench/real_program.sh [BENCH_JSON]
#
# BENCH_JSON: vennark-bench's --benchmark_out (JSON) of this run; without it the
# SaverFrame benchmark is run here. Environment: VENNARK_LINUX_BIN (default
# build/linux/bin), VENNARK_BENCH_SECONDS (measured window, default 10),
# VENNARK_BENCH_WARMUP (seconds, default 3). Each private Xvfb picks a free
# display number itself.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/e2e/lib/all.sh
source "$root/tests/e2e/lib/all.sh"
# shellcheck source=lib/program_cpu.sh
source "$root/bench/lib/program_cpu.sh"
sizes=(1280x720 1920x1080 3840x2160)
# The goals: per frame, 1280x720 at most 1.5 times and 1920x1080 at most 2 times 320x240.
overhead_sizes=(320x240 1280x720 1920x1080)
seed=1
work=$(mktemp -d)
xvfb_pid="" xvfb_display=""  # set by start_xvfb
program_pid=""

trap 'stop_program; rm -rf "$work"' EXIT

require_or_fail Xvfb python3
[ -x "$bin/vennark" ] || fail_now "no program at $bin/vennark"

headless=${1:-}
if [ -z "$headless" ]; then
  headless=$work/headless.json
  "$bin/vennark-bench" --benchmark_filter='^(SaverFrame|ChangedPixels)/' --benchmark_out="$headless" \
    --benchmark_out_format=json >/dev/null || fail_now "vennark-bench failed"
fi

ticks=$(getconf CLK_TCK)

# measure SIZE RESULTS PROGRAM_CPUS SERVER_CPUS [ARGUMENTS...]: one run of the
# program on a private Xvfb of that size, each process on the given CPUs (none:
# where the kernel puts it); appends "W H before after" to RESULTS.
measure() {
  local size=$1 into=$2 program_cpus=$3 server_cpus=$4
  shift 4
  local width=${size%x*} height=${size#*x} before after
  local pin_program=()
  [ -n "$program_cpus" ] && pin_program=(taskset -c "$program_cpus")
  if ! start_xvfb xvfb_pid xvfb_display "${size}x24"; then
    failed=1
    return
  fi
  [ -n "$server_cpus" ] && taskset -pc "$server_cpus" "$xvfb_pid" >/dev/null
  rm -f "$work/frames"
  env -u WAYLAND_DISPLAY DISPLAY="$xvfb_display" "${pin_program[@]}" "$bin/vennark" --seed "$seed" \
    --frames-report "$work/frames" "$@" >"$work/out" 2>&1 &
  program_pid=$!
  warm_up "$work/frames" "$warmup"
  if ! kill -0 "$program_pid" 2>/dev/null; then
    say "$size: the program did not run: $(cat "$work/out")"
    failed=1
    stop_program
    return
  fi
  before=$(sample "$work/frames" "$program_pid" "$xvfb_pid")
  sleep "$measured"
  after=$(sample "$work/frames" "$program_pid" "$xvfb_pid")
  echo "$width $height $before $after" >>"$into"
  stop_program
}

results=$work/results
: >"$results"
failed=0
for size in "${sizes[@]}"; do
  measure "$size" "$results" "" ""
done

# The cost of a frame beyond its pixels: no pause after a frame, the program and
# the X server each on a core of its own (the last two this process may use).
read -r -a cpus < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)))')
overhead=$work/overhead
: >"$overhead"
pinned="no"
if [ "${#cpus[@]}" -ge 2 ] && command -v taskset >/dev/null; then
  pinned="${cpus[-2]} ${cpus[-1]}"
  for size in "${overhead_sizes[@]}"; do
    measure "$size" "$overhead" "${cpus[-2]}" "${cpus[-1]}" -delay=0
  done
else
  say "the frame-overhead goals need two CPUs and taskset: not measured"
fi

python3 - "$results" "$headless" "$ticks" "$seed" "$measured" "$warmup" "$overhead" "$pinned" <<'PY'
import json
import sys

results, headless_json, ticks = sys.argv[1], sys.argv[2], float(sys.argv[3])
seed, measured, warmup = int(sys.argv[4]), sys.argv[5], sys.argv[6]
overhead, pinned = sys.argv[7], sys.argv[8]

# SaverFrame's arguments, by position (WIDTH/HEIGHT/...) or by name (width:W/...).
# Per size the run on this processor's own blend (not one limited to a narrower
# path, path:1 or path:0) after the longest warm-up counts: the steady state.
headless = {}
changes = {}  # size: (changed pixels, changed lines) per frame
for b in json.load(open(headless_json))["benchmarks"]:
    parts = b["name"].split("/")
    if b.get("run_type", "iteration") != "iteration":
        continue
    named = dict(p.split(":", 1) for p in parts[1:] if ":" in p)
    positional = [p for p in parts[1:] if ":" not in p]
    size = (int(named.get("width", positional[0] if positional else 0)),
            int(named.get("height", positional[1] if len(positional) > 1 else 0)))
    if parts[0] == "ChangedPixels":
        changes[size] = (b["changed_px"], b["changed_lines"])
    if parts[0] != "SaverFrame":
        continue
    own = named.get("avx2") != "0" and named.get("path", "2") == "2"
    rank = (own, int(named.get("warm_up", 0)))
    if size not in headless or rank > headless[size][0]:
        headless[size] = (rank, b["frame_ms"], b["B_ms"])

print()
print("The Linux program on Xvfb (default delay, seed %d): CPU per frame shown over %s s"
      " after a %s s warm-up" % (seed, measured, warmup))
header = ("size", "frames", "frames/s", "program", "X server", "both", "headless", "B",
          "both/B", "headless/B")
rows = []
for line in open(results):
    v = line.split()
    width, height = int(v[0]), int(v[1])
    t0, f0, p0, x0 = float(v[2]), int(v[3]), int(v[4]), int(v[5])
    t1, f1, p1, x1 = float(v[6]), int(v[7]), int(v[8]), int(v[9])
    frames = f1 - f0
    if frames <= 0:
        rows.append(("%dx%d" % (width, height), "0") + ("-",) * 8)
        continue
    program = (p1 - p0) / ticks * 1000.0 / frames
    server = (x1 - x0) / ticks * 1000.0 / frames
    both = program + server
    _, frame_ms, b_ms = headless.get((width, height), (None, float("nan"), float("nan")))
    rows.append(("%dx%d" % (width, height), str(frames), "%.1f" % (frames / (t1 - t0)),
                 "%.3f ms" % program, "%.3f ms" % server, "%.3f ms" % both,
                 "%.3f ms" % frame_ms, "%.3f ms" % b_ms, "%.2f" % (both / b_ms),
                 "%.2f" % (frame_ms / b_ms)))
widths = [max(len(r[k]) for r in rows + [header]) for k in range(len(header))]
for r in [header] + rows:
    print("  ".join(c.rjust(w) for c, w in zip(r, widths)))
print("program, X server: CPU time (user + system, all threads) per frame; headless: one frame")
print("of vennark-bench's SaverFrame (its longest warm-up, this processor's blend); B = 1.5 x")
print("memcpy of a frame's bytes, measured by it.")
print("The default delay of 5 ms after every frame allows at most about 200 frames/s.")

# The frame's cost beyond its pixels: with -delay=0, program and X server pinned.
costs = {}
for line in open(overhead):
    v = line.split()
    frames = int(v[7]) - int(v[3])
    if frames > 0:
        cpu = (int(v[8]) - int(v[4]) + int(v[9]) - int(v[5])) / ticks * 1000.0 / frames
        costs[(int(v[0]), int(v[1]))] = (frames, frames / (float(v[6]) - float(v[2])), cpu)
print()
if pinned == "no":
    print("Frame overhead: not measured (two CPUs and taskset are needed)")
else:
    print("Frame overhead: -delay=0, the program on CPU %s and the X server on CPU %s;"
          " CPU per frame (program + X server)" % tuple(pinned.split()))
    small = costs.get((320, 240))
    for (width, height), (frames, rate, cpu) in sorted(costs.items()):
        ratio = "%.2f" % (cpu / small[2]) if small else "-"
        print("  %9s  %7d frames  %8.1f frames/s  %.3f ms  %s x 320x240" %
              ("%dx%d" % (width, height), frames, rate, cpu, ratio))
    for size, most in (((1280, 720), 1.5), ((1920, 1080), 2.0)):
        if small and size in costs:
            ratio = costs[size][2] / small[2]
            print("goal: %dx%d at most %.1f x 320x240: %.2f, %s" %
                  (size[0], size[1], most, ratio, "met" if ratio <= most else "NOT met"))
        else:
            print("goal: %dx%d at most %.1f x 320x240: not measured" % (size[0], size[1], most))
    # Every pixel that changes has to be blended, handed to the server and copied
    # by it: the rings, and so these, grow with the screen's diagonal.
    base = (320, 240)
    if small and base in changes:
        print("What each frame has to show (the same picture, one ring sequence), and the CPU"
              " per changed line of 16 pixels:")
        for size in sorted(costs):
            if size not in changes:
                continue
            pixels, lines = changes[size]
            per_line = costs[size][2] * 1e6 / lines
            base_line = small[2] * 1e6 / changes[base][1]
            print("  %9s  %7.0f pixels (%.2f x 320x240) in %6.0f lines (%.2f x)  %6.1f ns a line"
                  "  (%.2f x 320x240)" %
                  ("%dx%d" % size, pixels, pixels / changes[base][0], lines,
                   lines / changes[base][1], per_line, per_line / base_line))
PY
status=$?
# The Wayland program beside the X11 one at 1280x800, in its own script.
"$root/bench/wayland_program.sh" || failed=1
[ "$failed" -eq 0 ] && [ "$status" -eq 0 ]

#!/usr/bin/env bash
# Vennark beside two XScreenSaver programs a Linux user might run instead,
# greynetic and moire2 (Debian's xscreensaver-data), each on the root window of
# a private Xvfb (depth 24) at 1920x1080 and 3840x2160, the program pinned to
# one CPU and the X server to another (VENNARK_BENCH_CPUS), each at its own
# default pace:
# - CPU per second, program plus X server, over a measured window after a
#   warm-up (from /proc/PID/stat); for Vennark also its frames per second and
#   the CPU per frame, since a cheaper frame at the same pause means more frames;
# - the program's peak memory (VmHWM, shared-memory pages it wrote included),
#   in MiB and in bytes per pixel of the screen, and what the X server grew by;
# - the time from the start to the first drawing on the screen, as the Damage
#   extension reports it (vennark-first-drawing): for greynetic and moire2 any
#   first drawing, for Vennark its whole first frame.
# Every program runs in turn within each round, RUNS rounds (at least 5), the
# order rotated by one each round so that none is always first after a
# fresh server or last after the others warmed the caches; min/median of each
# figure, and the goals as ratios of medians from this run only:
# - CPU per second at most 1.0 times greynetic's at both sizes;
# - peak memory at most 12 bytes per pixel of the screen at both sizes;
# - first frame at most 1.2 times greynetic's first drawing at both sizes.
#
#   bench/peer_savers.sh
#
# Environment: VENNARK_LINUX_BIN (default build/linux/bin), VENNARK_BENCH_SECONDS
# (measured window, default 10), VENNARK_BENCH_WARMUP (default 3),
# VENNARK_PEER_RUNS (rounds, default and at least 5), VENNARK_PEER_SIZES
# (default "1920x1080 3840x2160"), VENNARK_PEER_COMPARE (another build's
# vennark, measured beside this one as "compared", for before-and-after figures
# from one run), VENNARK_BENCH_CPUS ("PROGRAM_CPU SERVER_CPU"; default the two
# highest-numbered CPUs of this script's affinity that no other process is
# pinned to, so that builds pinned elsewhere do not share them).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=../tests/e2e/lib/all.sh
source "$root/tests/e2e/lib/all.sh"
# shellcheck source=lib/program_cpu.sh
source "$root/bench/lib/program_cpu.sh"
runs=${VENNARK_PEER_RUNS:-5}
[ "$runs" -ge 5 ] 2>/dev/null || fail_now "VENNARK_PEER_RUNS=$runs: at least 5 rounds, so that a median stands"

read -r -a sizes <<<"${VENNARK_PEER_SIZES:-1920x1080 3840x2160}"
compare=${VENNARK_PEER_COMPARE:-}
hacks=/usr/libexec/xscreensaver
seed=1
work=$(mktemp -d)
xvfb_pid="" xvfb_display=""  # set by start_xvfb
program_pid=""

trap 'stop_program; rm -rf "$work"' EXIT

require_or_fail Xvfb python3 taskset
for program in "$bin/vennark" "$bin/vennark-first-drawing" "$hacks/greynetic" "$hacks/moire2" \
  ${compare:+"$compare"}; do
  [ -x "$program" ] || fail_now "cannot run: no program at $program"
done
# free_cpus: the CPUs of this script's affinity that no other program is pinned
# to (a process whose affinity is a strict subset of the machine's; the
# kernel's own threads, one per CPU, have no command line and do not count),
# highest first.
free_cpus() {
  python3 - <<'PY'
import os
mine = sorted(os.sched_getaffinity(0))
everything = set(range(os.cpu_count() or 1))
pinned = set()
for entry in os.listdir("/proc"):
    if not entry.isdigit() or int(entry) == os.getpid():
        continue
    try:
        with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
            if not cmdline.read(1):
                continue
        with open("/proc/%s/status" % entry) as status:
            for line in status:
                if line.startswith("Cpus_allowed_list:"):
                    allowed = set()
                    for part in line.split()[1].split(","):
                        low, _, high = part.partition("-")
                        allowed.update(range(int(low), int(high or low) + 1))
                    if allowed != everything:
                        pinned |= allowed
    except OSError:
        pass
print(*sorted((c for c in mine if c not in pinned), reverse=True))
PY
}
if [ -n "${VENNARK_BENCH_CPUS:-}" ]; then
  read -r program_cpu server_cpu <<<"$VENNARK_BENCH_CPUS"
  [ -n "${server_cpu:-}" ] || fail_now "VENNARK_BENCH_CPUS='$VENNARK_BENCH_CPUS': two CPUs, the program's and the server's"
else
  read -r -a cpus < <(free_cpus)
  [ "${#cpus[@]}" -ge 2 ] ||
    fail_now "cannot run: two CPUs no other process is pinned to are needed (name them in VENNARK_BENCH_CPUS)"
  program_cpu=${cpus[1]}
  server_cpu=${cpus[0]}
fi

kib() {  # kib PID FIELD: a /proc/PID/status field in KiB, 0 when gone
  awk -v f="$2:" '$1 == f { print $2; found = 1 } END { if (!found) print 0 }' \
    "/proc/$1/status" 2>/dev/null || echo 0
}

# measure NAME SIZE ROUND PIXELS PROGRAM [ARGUMENT...]: appends to results
# "NAME W H ROUND first_ms seconds program_ticks server_ticks peak_kib
# server_before_kib server_peak_kib frames" (frames 0 for a program that does
# not count them).
measure() {
  local name=$1 size=$2 round=$3 pixels=$4
  shift 4
  local width=${size%x*} height=${size#*x} first before after server_before
  start_xvfb xvfb_pid xvfb_display "${size}x24" || return 1
  taskset -pc "$server_cpu" "$xvfb_pid" >/dev/null
  server_before=$(kib "$xvfb_pid" VmRSS)
  rm -f "$work/frames"
  DISPLAY=$xvfb_display taskset -c "$program_cpu" "$bin/vennark-first-drawing" 10 "$pixels" \
    "$@" >"$work/first" 2>"$work/out" &
  local watcher=$!
  wait_at_most "$watcher" 15 "$name at $size: the wait for its first drawing"
  program_pid=$(head -n 1 "$work/first")
  first=$(awk '$1 == "first-drawing" { print $2 }' "$work/first")
  if [ -z "$first" ] || ! kill -0 "$program_pid" 2>/dev/null; then
    say "$name at $size: no first drawing within 10 s: $(tail -n 2 "$work/first" "$work/out" | tr '\n' ' ')"
    stop_program
    return 1
  fi
  sleep "$warmup"
  before=$(sample "$work/frames" "$program_pid" "$xvfb_pid")
  sleep "$measured"
  after=$(sample "$work/frames" "$program_pid" "$xvfb_pid")
  read -r t0 f0 p0 x0 <<<"$before"
  read -r t1 f1 p1 x1 <<<"$after"
  echo "$name $width $height $round $first $(python3 -c "print($t1 - $t0)") $((p1 - p0))" \
    "$((x1 - x0)) $(kib "$program_pid" VmHWM) $server_before $(kib "$xvfb_pid" VmHWM)" \
    "$((f1 - f0))" \
    >>"$work/results"
  stop_program
}

load_before=$(cut -d" " -f1-3 /proc/loadavg)
: >"$work/results"
failed=0
programs=(vennark ${compare:+compared} greynetic moire2)
for round in $(seq "$runs"); do
  # The order rotated by one each round.
  shift_by=$(((round - 1) % ${#programs[@]}))
  order=("${programs[@]:shift_by}" "${programs[@]:0:shift_by}")
  for size in "${sizes[@]}"; do
    screen=$((${size%x*} * ${size#*x}))
    for name in "${order[@]}"; do
      case $name in
        vennark)
          measure vennark "$size" "$round" "$screen" "$bin/vennark" --seed "$seed" -root \
            --frames-report "$work/frames" || failed=1
          ;;
        compared)
          measure compared "$size" "$round" "$screen" "$compare" --seed "$seed" -root \
            --frames-report "$work/frames" || failed=1
          ;;
        *) measure "$name" "$size" "$round" 1 "$hacks/$name" -root || failed=1 ;;
      esac
    done
  done
done
load=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$work/results" "$(getconf CLK_TCK)" "$measured" "$warmup" "$program_cpu" "$server_cpu" "$load_before" "$load" <<'PY' || failed=1
import statistics
import sys

path, ticks = sys.argv[1], float(sys.argv[2])
measured, warmup, program_cpu, server_cpu, load_before, load_after = sys.argv[3:9]
figures = {}  # (name, size): lists of cpu %, peak MiB, bytes/pixel, server growth MiB, first ms
for line in open(path):
    v = line.split()
    name, w, h = v[0], int(v[1]), int(v[2])
    first, seconds = float(v[4]), float(v[5])
    program, server = int(v[6]) / ticks, int(v[7]) / ticks
    peak, server_before, server_peak = int(v[8]), int(v[9]), int(v[10])
    frames = int(v[11])
    f = figures.setdefault((name, (w, h)), {"cpu": [], "mib": [], "bpp": [], "server": [],
                                            "first": [], "rate": [], "frame": []})
    f["cpu"].append(100.0 * (program + server) / seconds)
    if frames > 0:
        f["rate"].append(frames / seconds)
        f["frame"].append(1000.0 * (program + server) / frames)
    f["mib"].append(peak / 1024.0)
    f["bpp"].append(peak * 1024.0 / (w * h))
    f["server"].append((server_peak - server_before) / 1024.0)
    f["first"].append(first)

def median(name, size, key):
    f = figures.get((name, size))
    return statistics.median(f[key]) if f else None

def cell(name, size, key, unit):
    f = figures.get((name, size))
    if not f:
        return "-"
    values = f[key]
    if not values:
        return "-"
    digits = 3 if key == "frame" else 1
    return "%.*f/%.*f%s" % (digits, min(values), digits, statistics.median(values), unit)

print()
print("Vennark beside XScreenSaver's greynetic and moire2 on the root window of Xvfb (depth 24),")
print("load average (1, 5, 15 min) before the run: %s, after: %s; order rotated each round" %
      (load_before, load_after))
print("each at its default pace; the program on CPU %s, the X server on CPU %s; %d s measured"
      " after %s s; min/median of %d rounds" %
      (program_cpu, server_cpu, int(float(measured)), warmup,
       max(len(f["cpu"]) for f in figures.values()) if figures else 0))
sizes = sorted({size for _, size in figures}, key=lambda s: s[0] * s[1])
names = [n for n in ("vennark", "compared", "greynetic", "moire2")
         if any(k[0] == n for k in figures)]
header = ("size", "program", "CPU/s (both)", "frames/s", "CPU/frame", "peak memory",
          "bytes/pixel", "X server grew", "first drawing")
rows = []
for size in sizes:
    for name in names:
        rows.append(("%dx%d" % size, name, cell(name, size, "cpu", " %"),
                     cell(name, size, "rate", ""), cell(name, size, "frame", " ms"),
                     cell(name, size, "mib", " MiB"), cell(name, size, "bpp", ""),
                     cell(name, size, "server", " MiB"), cell(name, size, "first", " ms")))
widths = [max(len(r[k]) for r in rows + [header]) for k in range(len(header))]
for r in [header] + rows:
    print("  ".join(c.rjust(w) for c, w in zip(r, widths)))
print("CPU/s: CPU time of program and X server per second, in % of one core; CPU/frame: the same"
      " per frame shown;")
print("first drawing: Vennark's whole first frame, greynetic's and moire2's first drawing of any"
      " size.")

print("Goals (medians of this run):")
for size in sizes:
    label = "%dx%d" % size
    ours, theirs = median("vennark", size, "cpu"), median("greynetic", size, "cpu")
    if ours is not None and theirs:
        r = ours / theirs
        print("  CPU per second at %s: at most 1.0 x greynetic: %.2f, %s" %
              (label, r, "met" if r <= 1.0 else "NOT met"))
    bpp = median("vennark", size, "bpp")
    if bpp is not None:
        print("  peak memory at %s: at most 12 bytes per pixel: %.1f, %s" %
              (label, bpp, "met" if bpp <= 12.0 else "NOT met"))
    ours, theirs = median("vennark", size, "first"), median("greynetic", size, "first")
    if ours is not None and theirs:
        r = ours / theirs
        print("  first frame at %s: at most 1.2 x greynetic's first drawing: %.2f, %s" %
              (label, r, "met" if r <= 1.2 else "NOT met"))
PY
[ "$failed" -eq 0 ]

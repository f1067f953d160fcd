# shellcheck shell=bash
# shellcheck disable=SC2034 # the settings are the benchmarks' to use
# Sourced by the benchmarks that measure the Linux program beside its display
# server, with the frames it counts itself (--frames-report FILE).
# sample FILE PID...: one line "seconds frames cpu_ticks..." with the frames in
# FILE and the CPU time (user + system, all threads) of each process, in clock
# ticks.
# warm_up FILE SECONDS: waits for the first frame (10 s at most), then SECONDS.
# The settings every benchmark of the program reads (root: the source tree).
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
measured=${VENNARK_BENCH_SECONDS:-10}
warmup=${VENNARK_BENCH_WARMUP:-3}

sample() {
  local frames=$1 line p fields
  shift
  line="$(date +%s.%N) $(cat "$frames" 2>/dev/null || echo 0)"
  for p in "$@"; do
    # Fields after the command name, which is in parentheses and may hold blanks.
    read -r -a fields < <(sed 's/^.*) //' "/proc/$p/stat")
    line="$line $((fields[11] + fields[12]))"
  done
  echo "$line"
}

warm_up() {
  for _ in $(seq 100); do
    [ "$(cat "$1" 2>/dev/null || echo 0)" -gt 0 ] 2>/dev/null && break
    sleep 0.1
  done
  sleep "$2"
}

# stop_program: ends the program (program_pid) and the X server (xvfb_pid) that
# the benchmark started, if any.
stop_program() {
  [ -n "${program_pid:-}" ] && end_process "$program_pid"
  program_pid=""
  stop_xvfb "${xvfb_pid:-}"
  xvfb_pid=""
}

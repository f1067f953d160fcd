# shellcheck shell=bash
# Sourced by every end-to-end test and benchmark: how they speak, fail,
# require tools and report.
# check_name: the name that starts every line, taken once from the script's own
# name unless the script set it before sourcing this file.
# say TEXT: one line on the error output.
# fail TEXT: says TEXT and counts a failure; the script goes on.
# fail_now TEXT: says TEXT and ends the script with 1 (for a failure that
# leaves nothing to check after it).
# finish [TEXT]: at the end: says how many failed and returns 1, or says TEXT
# (when given) and returns 0. With cases N declared, it first says "P passed,
# F failed" of the cases and fails unless exactly N cases ran.
# cases N: the script runs N cases (a table's rows, sizes, signals).
# case_done NAME: one case ended; it passed unless a failure was counted since
# the case before it ended.
# count_in FILE: prints the one whole number FILE holds (a count the program
# reports); fails, printing what it read, when it holds anything else.
# counting COMMAND...: runs COMMAND, which says why when it fails, and counts
# its failure.
# require TOOL...: ends the script with 77 (cannot run here), naming the first
# TOOL that is not installed; require_or_fail TOOL... ends it with 1 instead,
# for the tools the script must always have.
check_name=${check_name:-$(basename "$0" .sh)}
failures=0
cases_expected="" cases_passed=0 cases_failed=0 failures_before_case=0

say() { echo "$check_name: $*" >&2; }

fail() {
  say "$*"
  failures=$((failures + 1))
}

fail_now() {
  say "$*"
  exit 1
}

cases() { cases_expected=$1; }

case_done() {
  if [ "$failures" -gt "$failures_before_case" ]; then
    cases_failed=$((cases_failed + 1))
    say "FAILED: $*"
  else
    cases_passed=$((cases_passed + 1))
  fi
  failures_before_case=$failures
}

count_in() {
  local text
  text=$(cat "$1" 2>/dev/null) || { echo "no file"; return 1; }
  [[ $text =~ ^[0-9]+$ ]] || { printf '%q' "$text"; return 1; }
  echo "$((10#$text))"
}

finish() {
  if [ -n "$cases_expected" ]; then
    say "$cases_passed passed, $cases_failed failed"
    if [ $((cases_passed + cases_failed)) -ne "$cases_expected" ]; then
      fail "ran $((cases_passed + cases_failed)) of $cases_expected cases"
    fi
  fi
  if [ "$failures" -gt 0 ]; then
    say "$failures failure(s)"
    return 1
  fi
  [ $# -eq 0 ] || say "$*"
  return 0
}

counting() {
  "$@" && return 0
  local status=$?
  failures=$((failures + 1))
  return "$status"
}

missing_tool() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool"; return 0; }
  done
  return 1
}

require() {
  local tool
  tool=$(missing_tool "$@") || return 0
  say "cannot run: $tool is not installed (scripts/bootstrap installs it)"
  exit 77
}

require_or_fail() {
  local tool
  tool=$(missing_tool "$@") || return 0
  say "missing tool $tool (run scripts/bootstrap)"
  exit 1
}

# make_package LOG BUILD: runs `make package` with its output in LOG (its last
# lines on the error output and exit code 1 when it fails), then prints the
# project's version as the build folder BUILD (below build/) was configured.
make_package() {
  local top
  top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
  if ! make -C "$top" package >"$1" 2>&1; then
    tail -n 20 "$1" >&2
    say "make package failed"
    exit 1
  fi
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$top/build/$2/CMakeCache.txt"
}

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
# (when given) and returns 0.
# counting COMMAND...: runs COMMAND, which says why when it fails, and counts
# its failure.
# require TOOL...: ends the script with 77 (cannot run here), naming the first
# TOOL that is not installed; require_or_fail TOOL... ends it with 1 instead,
# for the tools the script must always have.
check_name=${check_name:-$(basename "$0" .sh)}
failures=0

say() { echo "$check_name: $*" >&2; }

fail() {
  say "$*"
  failures=$((failures + 1))
}

fail_now() {
  say "$*"
  exit 1
}

finish() {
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

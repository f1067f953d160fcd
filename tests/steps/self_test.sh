#!/usr/bin/env bash
# The test suite's own harness: a step that exits 1 fails, a step that runs past
# its limit fails, a skipped step (77) is told as skipped and never as passed,
# a step whose build failed does not run and fails, and the run exits non-zero
# with CTest's summary at its end and the failed steps' last lines before it.
# A small suite of such steps, made with the same vennark_step and run through
# the same scripts/test, shows it; and every step of the real suite (its build
# folder is the argument) has a time limit and 77 as its skip code, nothing that
# turns a failure into a pass, and every tests/e2e/*.sh among its steps.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
suite=${1:?usage: self_test.sh BUILD_FOLDER_OF_THE_SUITE}
# shellcheck disable=SC2034 # read by check.sh
check_name=test_harness
# shellcheck source=../e2e/lib/check.sh
source "$root/tests/e2e/lib/check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cases 8

# The real suite's steps, as CTest lists them.
ctest --test-dir "$suite" --show-only=json-v1 >"$work/steps.json" 2>"$work/said" ||
  fail_now "ctest cannot list the suite in $suite: $(cat "$work/said")"
python3 - "$work/steps.json" "$root" >"$work/wrong" <<'EOF'
import glob, json, os, sys
steps = json.load(open(sys.argv[1]))["tests"]
names = {step["name"] for step in steps}
fixtures = set()
for step in steps:
    props = {p["name"]: p["value"] for p in step.get("properties", [])}
    fixtures.update(props.get("FIXTURES_SETUP", []))
for step in steps:
    name = step["name"]
    props = {p["name"]: p["value"] for p in step.get("properties", [])}
    if not props.get("TIMEOUT", 0) > 0:
        print(f"{name}: no time limit")
    if props.get("SKIP_RETURN_CODE") != 77:
        print(f"{name}: skip code {props.get('SKIP_RETURN_CODE')}, not 77")
    for turns in ("WILL_FAIL", "PASS_REGULAR_EXPRESSION", "SKIP_REGULAR_EXPRESSION"):
        if props.get(turns):
            print(f"{name}: {turns} set")
    if not os.path.basename(step.get("command", [""])[0]) == "run-step":
        print(f"{name}: not run through tests/steps/run-step: {step.get('command')}")
    for fixture in props.get("FIXTURES_REQUIRED", []):
        if fixture not in fixtures:
            print(f"{name}: needs {fixture!r}, which no step sets")
    for lock in props.get("RESOURCE_LOCK", []):
        if ";" in lock:
            print(f"{name}: locks {lock!r}, one resource with ';' in its name")
for script in glob.glob(os.path.join(sys.argv[2], "tests/e2e/*.sh")):
    base = os.path.basename(script)[:-3]
    if base not in names and not any(n.startswith(base + " (") for n in names):
        print(f"tests/e2e/{base}.sh is no step of the suite")
EOF
[ -s "$work/wrong" ] && fail "the suite's steps: $(cat "$work/wrong")"
[ "$(grep -c '"name"' "$work/steps.json")" -gt 20 ] || fail "the suite lists fewer than 20 steps"
case_done "every step of the suite has its limit and skip code"

# The small suite: one step of each kind.
mkdir -p "$work/project"
cat >"$work/project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(harness NONE)
enable_testing()
include($root/tests/steps/step.cmake)
vennark_step(passes LIMIT 60 COMMAND bash -c "echo the passing step")
vennark_step(fails LIMIT 60 COMMAND bash -c "echo the last words of the failing step; exit 1")
vennark_step(skips LIMIT 60 COMMAND bash -c "echo cannot run here: no such thing; exit 77")
vennark_step(hangs LIMIT 3 COMMAND bash -c "echo hanging; sleep 30")
vennark_step("broken build" LIMIT 60 SETS built QUIET COMMAND bash -c "echo the build broke; exit 2")
vennark_step(needs LIMIT 60 NEEDS built COMMAND bash -c "echo ran after a broken build")
EOF
VENNARK_TEST_PROJECT=$work/project VENNARK_TEST_BUILD=$work/build VENNARK_TEST_LOGS=$work/logs \
  VENNARK_TEST_JOBS=6 timeout 120 "$root/scripts/test" >"$work/out" 2>&1
status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] ||
  fail "scripts/test exited with $status for a suite with failing steps"
case_done "a run with failures exits non-zero"

# The summary that ends the output. CTest counts a skipped step among those
# that did not fail, and lists it among those that did not run.
tail_from=$(grep -nE '^[0-9]+% tests passed' "$work/out" | tail -n 1 | cut -d: -f1)
final=$(tail -n +"${tail_from:-1}" "$work/out")
summary=$(head -n 1 <<<"$final")
[ "$summary" = "33% tests passed, 4 tests failed out of 6" ] ||
  fail "CTest's summary: '$summary', not 33% tests passed, 4 tests failed out of 6"
case_done "one of six steps passed, one skipped"

failed_list=$(sed -n '/^The following tests FAILED:/,/^$/p' <<<"$final")
for row in "fails (Failed)" "hangs (Timeout)" "broken build (Failed)" "needs (Not Run)"; do
  grep -qF -- "- $row" <<<"$failed_list" || fail "not among the failed steps: $row"
done
grep -qF -- "- passes" <<<"$failed_list" && fail "the passing step is among the failed"
case_done "failing, hanging and broken steps fail"

sed -n '/^The following tests did not run:/,/^$/p' <<<"$final" | grep -qF -- "- skips (Skipped)" ||
  fail "the skipped step is not told as skipped"
grep -qF -- "--- skipped: skips: cannot run here: no such thing" "$work/out" ||
  fail "the skipped step's reason is not said"
grep -q 'skips' <<<"$failed_list" && fail "the skipped step is among the failed"
case_done "a skipped step is skipped"

last_lines=$(sed -n '/^=== the last lines of fails/,/^===/p' "$work/out")
grep -qF "the last words of the failing step" <<<"$last_lines" ||
  fail "the failed step's last lines are not repeated at the end"
grep -qF "ran after a broken build" "$work/out" && fail "a step ran after the build it needs failed"
case_done "the failed steps' last lines"

# CTest's summary closes the output: nothing but it after its first line.
after=$(grep -vE '^$|^[0-9]+% tests passed|^Total Test time|^The following tests|^[[:space:]]+[0-9]+ - |^Output from these tests|^Use "--rerun-failed' <<<"$final")
[ -n "$tail_from" ] && [ -z "$after" ] || fail "the output does not end with CTest's summary: $after"
case_done "CTest's summary closes the output"

# (JUnit has no "not run": CTest writes the step after the broken build as skipped.)
junit=$(cat "$work/logs/junit.xml" 2>/dev/null)
[[ $junit == *'tests="6"'*'failures="3"'* ]] && [[ $junit == *'<testcase name="skips" classname="skips" '*'status="notrun"'* ]] ||
  fail "the JUnit file does not list six steps, three failed and the skipped one"
[ -s "$work/logs/passes.log" ] && grep -q "the passing step" "$work/logs/passes.log" ||
  fail "the passing step has no log of its own"
case_done "the JUnit file and a log per step"

if [ "$failures" -gt 0 ]; then
  say "what scripts/test printed:"
  cat "$work/out" >&2
fi
finish

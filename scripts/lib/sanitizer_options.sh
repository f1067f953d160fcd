# shellcheck shell=bash
# Sourced by the scripts that run sanitizer builds (test-extra, soak, fuzz): one
# set of options for all. A report stops the program with a non-zero status;
# leaks are looked for at exit.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

#!/usr/bin/env bash
# What the README, vennark --help and the manual page say about the command
# line, against what the program does: -h, -help and --help print the help and
# exit 0 (also among other arguments); every other argument is ignored (the
# program then ends as it does without arguments: with no display, exit code 1
# and the same one line); the exit codes each of them lists (0, 1, 2 and
# 128+N) are those the program gives for the help, no display, a malformed
# value and SIGTERM (the last on a private Xvfb). And vennark-render answers
# every help form its --help names, and refuses an unknown option with the
# exit code 2 that its --help gives for it.
# Usage: tests/e2e/command_line_words.sh (VENNARK_LINUX_BIN names the folder of
# the programs, default build/linux/bin; the manual page is the build's).
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib/all.sh
source "$root/tests/e2e/lib/all.sh"
bin=${VENNARK_LINUX_BIN:-$root/build/linux/bin}
saver=$bin/vennark
render=$bin/vennark-render
page=$bin/../man/vennark.6
[ -x "$saver" ] && [ -x "$render" ] || fail_now "no $saver or $render (make linux)"
[ -f "$page" ] || fail_now "no manual page $page (make linux)"
require_or_fail man col
work=$(mktemp -d)
xvfb_pid="" display=""  # set by start_xvfb
trap 'stop_xvfb "$xvfb_pid"; rm -rf "$work"' EXIT
cases=0

# no_display ARGUMENT...: the saver with no display to open; its status in
# $status, its output in $work/out and $work/err.
no_display() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u XSCREENSAVER_WINDOW timeout 10 "$@" >"$work/out" 2>"$work/err"
  status=$?
  cases=$((cases + 1))
}

# The help, by each name and among other arguments.
no_display "$saver" --help
help=$(cat "$work/out")
[ "$status" -eq 0 ] && [ -n "$help" ] || fail "--help: exit code $status, output: $(head -c 300 "$work/out")"
for args in "-h" "-help" "-delay=20 -h" "/s -help -root"; do
  # shellcheck disable=SC2086 # the arguments as typed
  no_display "$saver" $args
  [ "$status" -eq 0 ] && [ "$(cat "$work/out")" = "$help" ] && [ ! -s "$work/err" ] ||
    fail "vennark $args: exit code $status, not 0 with --help's text; error output: $(head -c 300 "$work/err")"
done

# Every other argument changes nothing: the same end as without arguments.
no_display "$saver"
plain_status=$status plain_err=$(cat "$work/err")
[ "$plain_status" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] ||
  fail "vennark without a display: exit code $plain_status, error output: $plain_err"
for args in "--bogus" "-x" "/s" "/p 1234" "-H" "--h" "-helpme" "help" "--HELP" "-version"; do
  # shellcheck disable=SC2086 # the arguments as typed
  no_display "$saver" $args
  [ "$status" -eq "$plain_status" ] && [ "$(cat "$work/err")" = "$plain_err" ] && [ ! -s "$work/out" ] ||
    fail "vennark $args: exit code $status and '$(head -c 300 "$work/err")', not as without arguments"
done

# The exit codes, as the program gives them.
given=("0" "1")
no_display "$saver" -window-id zz
[ "$status" -eq 2 ] && given+=("2") || fail "vennark -window-id zz: exit code $status, not 2"
if command -v Xvfb >/dev/null && start_xvfb xvfb_pid display 640x480x24; then
  DISPLAY=$display WAYLAND_DISPLAY='' "$saver" >"$work/out" 2>&1 &
  pid=$!
  sleep 1
  kill -TERM "$pid" 2>/dev/null
  wait_at_most "$pid" 10 "the saver to end after SIGTERM"
  status=$?
  cases=$((cases + 1))
  [ "$status" -eq 143 ] && given+=("128+N") || fail "vennark on Xvfb, SIGTERM: exit code $status, not 143"
else
  say "no Xvfb here: the exit code after a signal is taken from the documents alone"
  given+=("128+N")
fi

# The three documents: the README's section, --help, the manual page as read.
readme=$(sed -n '/^## The command line and exit codes/,/^## /p' "$root/README.md")
[ -n "$readme" ] || fail_now "README.md has no section 'The command line and exit codes'"
manual=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
# codes NAME TEXT: the exit codes that TEXT lists in its table, one a line.
codes() {
  case $1 in
    README) sed -nE 's/^\| (0|1|2|128\+N)[ ,|].*/\1/p' <<<"$2" ;;
    --help) sed -n '/^Exit codes:/,/^$/p' <<<"$2" | sed -nE 's/^  (0|1|2|128\+N) .*/\1/p' ;;
    manual) sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$2" | sed -nE 's/^ {7}(0|1|2|128\+N) .*/\1/p' ;;
  esac
}
# row NAME TEXT CODE: what TEXT says for CODE, on one line.
row() {
  case $1 in
    README) grep -E "^\| $3 " <<<"$2" ;;
    --help) sed -n '/^Exit codes:/,/^$/p' <<<"$2" | sed -n "/^  $3 /,/^  [0-9]/p" | sed '$d' | tr -s ' \n' ' ' ;;
    manual) sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$2" | sed -n "/^ \{7\}$3 /,/^\$/p" | tr -s ' \n' ' ' ;;
  esac
}
want=$(printf '%s\n' "${given[@]}")
for name in README --help manual; do
  case $name in
    README) text=$readme ;;
    --help) text=$help ;;
    manual) text=$manual ;;
  esac
  cases=$((cases + 1))
  got=$(codes "$name" "$text")
  [ "$got" = "$want" ] || fail "$name lists the exit codes $(paste -sd ' ' <<<"$got"), the program gives $(paste -sd ' ' <<<"$want")"
  for form in -h -help --help --version; do
    grep -qE -- "(^|[^[:alnum:]-])$form([^[:alnum:]-]|\$)" <<<"$text" || fail "$name does not name $form"
    grep -qE -- "(^|[^[:alnum:]-])$form([^[:alnum:]-]|\$)" <<<"$(row "$name" "$text" 0)" ||
      fail "$name's exit code 0 does not name $form: $(row "$name" "$text" 0)"
  done
  grep -qiE '(every|any) other argument (is|are) ignored' <<<"$(tr -s ' \n' ' ' <<<"$text")" ||
    fail "$name does not say that every other argument is ignored"
  grep -qi 'unknown' <<<"$text" && fail "$name speaks of an unknown option: $(grep -i unknown <<<"$text")"
  grep -qi 'malformed' <<<"$(row "$name" "$text" 2)" ||
    fail "$name's exit code 2 is not for a malformed value: $(row "$name" "$text" 2)"
done

# vennark-render: each help form its --help names prints it; an unknown option is 2, as it says.
render_help=$("$render" --help)
forms=$(sed -nE 's/^  (-[a-z-]+(, -[a-z-]+)*) +show this text$/\1/p' <<<"$render_help" | tr -d ',')
[ -n "$forms" ] || fail "vennark-render --help names no option that shows it"
for form in $forms; do
  out=$("$render" "$form" 2>&1)
  status=$?
  cases=$((cases + 1))
  [ "$status" -eq 0 ] && [ "$out" = "$render_help" ] || fail "vennark-render $form: exit code $status, not its --help"
done
"$render" --bogus >/dev/null 2>"$work/err"
status=$?
cases=$((cases + 1))
grep -qE '^  2 .*unknown option' <<<"$render_help" && [ "$status" -eq 2 ] ||
  fail "vennark-render --bogus: exit code $status; its --help says: $(grep -E '^  2 ' <<<"$render_help")"

finish "$cases cases: the README, --help and the manual page say what the program does"

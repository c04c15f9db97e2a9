#!/usr/bin/env bash
# The command line, with no display at all: --help and --version print on
# standard output and end with status 0 (1, with the reason on standard
# error, when that cannot be written); an unknown option or a stray argument
# prints what is wrong and the usage on standard error and ends with status
# 2, while every form of the online options is taken; the game without a
# display, or with Allegro configured for a system driver without a window,
# says so on standard error. No X server is
# started: DISPLAY is unset throughout.
# Usage: bash command_line.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
game=$build/rotorduel
work=$(mktemp -d /tmp/rotorduel-command_line.XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Runs the game with ARGS from the scratch folder; sets status, out and err.
run() {
  (cd "$work" && "$game" "$@" > "$work/out" 2> "$work/err"); status=$?
  out=$(cat "$work/out"); err=$(cat "$work/err")
}

# The version CMake was given, which --version must print.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

for option in --version -V; do
  run $option
  [ "$status" = 0 ] || fail "$option: status $status"
  [ "$out" = "Rotor Duel $version" ] || fail "$option printed '$out', not 'Rotor Duel $version'"
  [ -z "$err" ] || fail "$option wrote on standard error: $err"
done

# The coordinator used unless told otherwise, as the source names it once.
default_coordinator=$(sed -n 's/^constexpr const char\* DEFAULT_COORDINATOR = "\(.*\)";$/\1/p' "$2/src/online/rendezvous.h")
[ -n "$default_coordinator" ] || fail "no DEFAULT_COORDINATOR in $2/src/online/rendezvous.h"

for option in --help -h --he; do
  run $option
  [ "$status" = 0 ] || fail "$option: status $status"
  [ -z "$err" ] || fail "$option wrote on standard error: $err"
  for text in "Usage: rotorduel [--record FILE]" "rotorduel --replay FILE [--verify]" "--version" \
              "--join CODE@HOST[:PORT]" "invite code" "Keys in a match:" \
              "--join CODE " "--online " "--coordinator HOST[:PORT]" "\"none\": direct play only" \
              "instead of $default_coordinator " "O on the main menu opens the Online screen" \
              "Enter, Space or Right Ctrl fires" "Left Ctrl or Left Shift fires" "F6 restarts" \
              "Keys in the menu:" "Pads (" "Start pauses" \
              "  $build/Graphics.dat" "  $build/Sfx.dat" "  $build/Menu Graphics.dat"; do
    grep -qF -- "$text" "$work/out" || fail "$option: the help does not say '$text'"
  done
done
help=$out

# Anything else: nothing on standard output, the complaint and the usage on standard error.
# Each case: the arguments, then the one the complaint must name.
while IFS='|' read -r args bad; do
  # shellcheck disable=SC2086
  run $args
  [ "$status" = 2 ] || fail "'$args': status $status, not 2"
  [ -z "$out" ] || fail "'$args' wrote on standard output: $out"
  [[ $err == *"Usage: rotorduel [--record FILE]"* ]] || fail "'$args': no usage on standard error: $err"
  [[ $err == "rotorduel: "*"'$bad'"* ]] || fail "'$args': the complaint does not name '$bad': $err"
done <<'CASES'
--bogus|--bogus
-x|-x
--help=yes|--help=yes
-hx|-x
--version extra|extra
extra|extra
--record|--record
--replay|--replay
--record=|--record=
--verify|--verify
--record a.rdr --replay b.rdr|--record
--replay b.rdr --verify extra|extra
--host abc|abc
--host 0|0
--host=70000|70000
--host=|--host=
--join|--join
--join host:0|0
--join host:port|port
--join :5|--join
--host --join localhost|--host
--join localhost --replay b.rdr|--join
--join localhost:5000|--join
--join 0OIL1-ABCDE@localhost|0OIL1-ABCDE
--join ABCDE-FGHJ@localhost|ABCDE-FGHJ
--join ABCDE-FGHJK@::1|::1
--join ABCDE-FGHJK@[::1]:5000|[::1]:5000
--join abcde-fghjk@host:99999|99999
--join ABCDE-FGHJ|ABCDE-FGHJ
--join localhost|localhost
--join ABCDE-FGHJK-M|ABCDE-FGHJK-M
--join=|--join
--online extra|extra
--online --host|--online
--online --join ABCDE-FGHJK|--online
--online --replay b.rdr|--online
--coordinator|--coordinator
--coordinator=|--coordinator
--coordinator host:0|0
--coordinator host:port|port
--coordinator ::1|::1
--coordinator [::1]:5000|[::1]:5000
--coordinator host@example|host@example
--coordinator 127.0.0.1:5000 extra|extra
CASES

# What is taken: each line's arguments pass the command line, and the game,
# without a display, ends where it would open its window (status 1).
mkdir -p "$work/home"
while read -r args; do
  # shellcheck disable=SC2086
  (cd "$work" && HOME=$work/home "$game" $args > "$work/out" 2> "$work/err" < /dev/null); status=$?
  err=$(cat "$work/err")
  [ "$status" = 1 ] || fail "'$args': status $status, not 1: $err"
  [[ $err == *"cannot open the game window"* && $err != *Usage* ]] || fail "'$args' was not taken: $err"
done <<'CASES'
--join abcde-fghjk --coordinator none
--join ABCDEFGHJK --coordinator 127.0.0.1
--join abcde-fghjk@127.0.0.1:5000 --coordinator=localhost:27970
--online --coordinator none
--online --record game.rdr --coordinator 127.0.0.1:1
CASES

# An overlong host name is cut to fit one short line, and said so.
run --join "ABCDE-FGHJK@$(printf 'a%.0s' $(seq 10000))"
[ "$status" = 2 ] || fail "an overlong host name: status $status, not 2"
first=$(head -n 1 "$work/err")
[ "${#first}" -le 120 ] || fail "an overlong host name gave a line of ${#first} characters"
[[ $first == *"aaa...'"* ]] || fail "an overlong host name is not cut with an ellipsis: $first"

# A help or version that cannot be written is a failure, not a silent
# success, and the game says why on standard error. Each case: the option,
# where standard output goes (a full device, or closed), and the reason told.
while IFS='|' read -r option where reason; do
  if [ "$where" = full ]; then
    (cd "$work" && "$game" "$option" > /dev/full 2> "$work/err"); status=$?
  else
    (cd "$work" && "$game" "$option" >&- 2> "$work/err"); status=$?
  fi
  err=$(cat "$work/err")
  [ "$status" = 1 ] || fail "$option, standard output $where: status $status, not 1"
  [[ $err == "rotorduel: cannot print the "*"$reason"* ]] || fail "$option, standard output $where: said '$err'"
done <<'CASES'
--help|full|No space left on device
--version|full|No space left on device
--help|closed|standard output is closed
-V|closed|standard output is closed
CASES

# The game itself, without a display, and with Allegro's configuration asking
# for a system driver that has no window or does not exist: the failure and
# what Allegro gave as its reason go to standard error, nothing to standard
# output; status 1. Each case: the configuration's [system] system (empty for
# none), then parts the message must hold.
mkdir -p "$work/home"
while IFS='|' read -r system told1 told2; do
  rm -f "$work/home/.allegrorc"
  [ -n "$system" ] && printf '[system]\nsystem = %s\n' "$system" > "$work/home/.allegrorc"
  (cd "$work" && HOME=$work/home "$game" > "$work/out" 2> "$work/err" < /dev/null); status=$?
  out=$(cat "$work/out"); err=$(cat "$work/err")
  [ "$status" = 1 ] || fail "system '$system': status $status, not 1"
  [ -z "$out" ] || fail "system '$system': wrote on standard output: $out"
  for told in "Rotor Duel: cannot open the game window" "$told1" "$told2"; do
    [[ $err == *"$told"* ]] || fail "system '$system': standard error does not say '$told': $err"
  done
  [ -n "$system" ] && [[ $err == *DISPLAY* ]] && fail "system '$system': blames the display: $err"
done <<'CASES'
|No X display|DISPLAY is not set
NONE|system = NONE|which has no window
ZZZZ|system driver "ZZZZ"|does not exist
CASES

# The manual page shows the same keys and pads as the help.
if [ -f "$build/rotorduel.6" ]; then
  controls=$(sed -n '/^Keys in a match:/,/^\.fi/p' "$build/rotorduel.6" | sed '$d' | sed 's/^\.sp$//')
  [[ $controls == *"Pads ("* && $help == *"$controls"* ]] || fail "the manual page's controls differ from the help's: $controls"
else
  fail "no manual page at $build/rotorduel.6"
fi

[ "$failures" = 0 ] || exit 1
echo "--help, --version and bad options answer as they should, with no display"

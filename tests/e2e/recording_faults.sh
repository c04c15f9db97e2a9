#!/usr/bin/env bash
# Recordings under faults, on the real game: --record refuses what is not a
# regular file (a FIFO nobody reads, a device, a folder) with status 1 and a
# message before any window; a session killed with SIGKILL during its second
# match leaves a file whose first match verifies and whose second is named as
# cut short and checked up to there; a disk that fills during the second
# match is said at once on stderr and by a label on the match, the match
# goes on, and the first match stays whole.
# Usage: bash recording_faults.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup recording_faults "$1"
e2e_sound_config ""
KILLS=${KILLS:-3}  # SIGKILLs at random moments of match 2

P1_BAR=250x17+545+36  # Player 1's health bar (right)
NOTICE=300x12+250+100  # inside the notice band across the top of the match
match_shown() { [ "$(e2e_count "$1" $P1_BAR "$E2E_GREEN")" -gt 1000 ]; }
menu_shown() { local i; for i in 0 1 2 3 4 5; do e2e_gold_on "$1" $i && return 0; done; return 1; }
# The label: white letters on the black band.
label_shown() {
  [ "$(e2e_count "$1" $NOTICE 'r<0.02 && g<0.02 && b<0.02')" -gt 1200 ] \
    && [ "$(e2e_count "$1" $NOTICE 'r>0.9 && g>0.9 && b>0.9')" -gt 60 ]
}

launcher() {
  local name=$1; shift
  { echo '#!/bin/sh'; printf 'exec %q' "$E2E_GAME"; printf ' %q' "$@"; echo; } > "$E2E_WORK/$name"
  chmod +x "$E2E_WORK/$name"
  echo "$E2E_WORK/$name"
}
verify() { (unset DISPLAY; cd "$E2E_WORK/run" && "$E2E_GAME" --replay "$1" --verify); }

# ---- Targets refused before any window ----
mkfifo "$E2E_WORK/fifo"
while IFS='|' read -r target says; do
  (cd "$E2E_WORK/run" && timeout 20 "$E2E_GAME" --record "$target" > "$E2E_WORK/out" 2> "$E2E_WORK/err"); status=$?
  [ "$status" = 1 ] || e2e_fail "--record $target: status $status, not 1"
  grep -qF -- "$says" "$E2E_WORK/err" || e2e_fail "--record $target: no '$says' in: $(cat "$E2E_WORK/err")"
done <<CASES
$E2E_WORK/fifo|not a regular file (a FIFO or device nobody reads)
/dev/null|not a regular file but a device
$E2E_WORK|Is a directory
CASES
xdotool search --name '^Rotor Duel$' > /dev/null 2>&1 && e2e_fail "a refused --record opened a window"
[ -p "$E2E_WORK/fifo" ] || e2e_fail "the FIFO was replaced"

# Plays match 1 against the computer, leaves it, and starts match 2 (two players).
first_match_then_second() {
  e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "no menu with --record"
  e2e_press Return 0.3
  e2e_wait_until 10 match1 match_shown match1 || e2e_fail "Enter started no match"
  e2e_hold 1.2 Up Left space
  e2e_press Escape 0.3
  e2e_wait_until 10 back menu_shown back || e2e_fail "Esc did not leave the first match"
  e2e_press Down 0.3
  # The menu takes a press only once a step has seen every key up: Enter must
  # not reach the game together with the arrow's release, which events read
  # in one go would do.
  e2e_wait_until 10 two e2e_gold_on two 3 || e2e_fail "Down did not move the highlight to 2 Players"
  sleep 0.2
  e2e_press Return 0.3
  e2e_wait_until 10 match2 match_shown match2 || e2e_fail "no second match"
}

# ---- Killed during match 2 ----
for kill_at in $(seq "$KILLS"); do
  recording=$E2E_WORK/killed$kill_at.rdr
  e2e_start_game "$(launcher killed --record "$recording")"
  first_match_then_second
  e2e_hold "1.$((RANDOM % 10))" w a Up
  sleep "0.$((RANDOM % 10))"
  kill -KILL "$E2E_GAME_PID"; wait "$E2E_GAME_PID" 2>/dev/null; E2E_GAME_PID=""
  lines=$(verify "$recording" 2> "$E2E_WORK/verify.err"); status=$?
  [ "$status" = 1 ] || e2e_fail "kill $kill_at: --verify of a cut file ended with $status"
  [[ $lines =~ ^match\ 1:\ against\ the\ computer,\ [0-9]+\ steps,\ checksum\ [0-9a-f]{16}$ ]] \
    || e2e_fail "kill $kill_at: match 1 did not verify alone: $lines / $(cat "$E2E_WORK/verify.err")"
  said=$(cat "$E2E_WORK/verify.err")
  [[ $said =~ match\ 2\ was\ cut\ short\ at\ step\ ([0-9]+) ]] || e2e_fail "kill $kill_at: the cut match is not named: $said"
  [[ $said == *"agree with their checksums"* ]] || e2e_fail "kill $kill_at: the cut match was not checked: $said"
  e2e_log "killed $kill_at: $lines; $said"
done

# ---- A disk that fills during match 2 (a tmpfs of two pages: match 2's start does not fit) ----
mkdir "$E2E_WORK/disk"
if ! mount -t tmpfs -o size=8k tmpfs "$E2E_WORK/disk" 2> /dev/null; then
  echo "recording targets refused, $KILLS kills verified; no full disk here (cannot mount a tmpfs)"
  exit 0
fi
trap 'kept=$?; umount -l "$E2E_WORK/disk" 2>/dev/null; (exit $kept); e2e_cleanup' EXIT
: > "$E2E_WORK/game.log"
e2e_start_game "$(launcher full --record "$E2E_WORK/disk/session.rdr")"
first_match_then_second
e2e_hold 0.5 w
for _ in $(seq 100); do grep -q 'the recording stopped' "$E2E_WORK/game.log" && break; sleep 0.1; done
grep -q 'session.rdr: the recording stopped: No space left on device; the game goes on unrecorded' "$E2E_WORK/game.log" \
  || e2e_fail "the full disk was not said at once: $(cat "$E2E_WORK/game.log")"
e2e_expect_running "after the disk filled"
e2e_wait_until 10 label label_shown label || e2e_fail "no label on the match once the recording stopped"
e2e_hold 0.8 w a
e2e_shot going
match_shown going || e2e_fail "the match did not go on"
e2e_press Escape 0.3
e2e_wait_until 10 back3 menu_shown back3 || e2e_fail "Esc did not leave the second match"
e2e_press Escape 0.3
e2e_press Escape 0.3
e2e_wait_exit 30
[ "$E2E_EXIT" = 1 ] || e2e_fail "a session whose recording stopped ended with $E2E_EXIT, not 1"
grep -q 'the recording could not be written completely' "$E2E_WORK/game.log" || e2e_fail "no word at the end: $(cat "$E2E_WORK/game.log")"
cp "$E2E_WORK/disk/session.rdr" "$E2E_WORK/full.rdr"
umount "$E2E_WORK/disk"
lines=$(verify "$E2E_WORK/full.rdr" 2> "$E2E_WORK/verify.err")
[[ $lines =~ ^match\ 1:\ against\ the\ computer ]] || e2e_fail "match 1 was lost with the full disk: $lines"
grep -q 'match 2 was cut short' "$E2E_WORK/verify.err" || e2e_fail "match 2 not named cut: $(cat "$E2E_WORK/verify.err")"
echo "recording targets refused, $KILLS kills verified, a full disk said at once with match 1 kept"

#!/usr/bin/env bash
# Ctrl+C (SIGINT), a desktop session's SIGTERM and a closed terminal (SIGHUP)
# end the game promptly through its own exit, with the shell's status for the
# signal (128 + its number) and no crash; a display that goes away ends it
# with one line on the terminal and status 1.
# Usage: bash signals.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup signals "$1"
e2e_sound_config ""

# SIGNAL sent while WHERE; the game must end with STATUS within 5 s.
expect_signal_exit() {
  local signal=$1 status=$2 where=$3
  kill -s "$signal" "$E2E_GAME_PID"
  e2e_wait_exit 5
  [ "$E2E_EXIT" = running ] && e2e_fail "SIG$signal $where: the game is still running after 5 s"
  [ "$E2E_EXIT" = "$status" ] || e2e_fail "SIG$signal $where: status $E2E_EXIT, expected $status"
  grep -E -i 'segmentation|aborted|sanitizer|core dumped' "$E2E_WORK/game.log" \
    && e2e_fail "SIG$signal $where: the game crashed on its way out"
  e2e_log "SIG$signal $where: status $status"
}

e2e_start_game
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
expect_signal_exit INT 130 "on the menu"

e2e_start_game
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
e2e_shot menu
e2e_press Return 0.12   # the highlighted one-player match
e2e_wait_pixel isnt 30 560 "$(e2e_pixel menu 30 560)"
expect_signal_exit TERM 143 "in a match"

e2e_start_game
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
expect_signal_exit HUP 129 "on the menu"

# A paused match waits quietly (for its next sound or the window's events):
# the signal ends that wait.
e2e_start_game
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
e2e_shot menu2
e2e_press Return 0.12
e2e_wait_pixel isnt 30 560 "$(e2e_pixel menu2 30 560)"
e2e_press p 0.12
sleep 1
expect_signal_exit TERM 143 "in a paused match"

# A display of its own, which is then shut down under the running game.
exec 3> "$E2E_WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset > "$E2E_WORK/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$E2E_WORK/display" ] && break; sleep 0.1; done
[ -s "$E2E_WORK/display" ] || e2e_fail "the second X server did not start"
display=:$(head -n 1 "$E2E_WORK/display")
e2e_start_game_on "$display"
kill "$xvfb"
e2e_wait_exit 10
[ "$E2E_EXIT" = running ] && e2e_fail "the game still runs 10 s after its display went away"
[ "$E2E_EXIT" = 1 ] || e2e_fail "status $E2E_EXIT after the display went away, expected 1: $(tail -n 3 "$E2E_WORK/game.log")"
grep -q "Rotor Duel: the connection to the display was lost" "$E2E_WORK/game.log" \
  || e2e_fail "no word on the terminal about the lost display: $(tail -n 3 "$E2E_WORK/game.log")"
echo "SIGINT, SIGTERM and SIGHUP ended the game with 130, 143 and 129, paused or not; a lost display with a message and 1"

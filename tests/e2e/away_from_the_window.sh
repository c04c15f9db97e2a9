#!/usr/bin/env bash
# Away from the window, the player does not lose: a match against the
# computer pauses itself, as P pauses it, when another window takes the
# keyboard, and when the process comes back from a stop of over a second
# (SIGSTOP, as a suspended laptop); it then wears the paused label and
# stands still until P resumes it. And Allegro's emergency exit,
# Ctrl+Alt+End, no longer ends the game.
# Usage: bash away_from_the_window.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup away_from_the_window "$1"
e2e_sound_config ""
command -v xlogo > /dev/null || e2e_fail "the tool xlogo (x11-apps) is not installed"

other=""
# Another window, the test's own, which takes the keyboard focus from the game.
take_the_focus() {
  xlogo -geometry 100x100+900+600 > /dev/null 2>&1 &
  other=$!
  local window
  window=$(timeout 10 xdotool search --sync --onlyvisible --class xlogo 2>/dev/null | head -n 1)
  [ -n "$window" ] || e2e_fail "the other window did not appear"
  timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
}
trap 'st=$?; [ -n "$other" ] && kill "$other" 2>/dev/null; (exit $st); e2e_cleanup' EXIT

# The paused label's band: black across the middle under the displays, with white letters.
LABEL_BAND=300x18+250+132
label_on() {
  [ "$(e2e_count "$1" "$LABEL_BAND" 'r<0.02 && g<0.02 && b<0.02')" -gt 2500 ] \
    && [ "$(e2e_count "$1" "$LABEL_BAND" 'r>0.95 && g>0.95 && b>0.95')" -gt 100 ]
}
# Fails unless the match stands still (two pictures 0.6 s apart are the
# same) and wears the label; WHY names the situation.
expect_paused() {
  e2e_shot "$1-a"; sleep 0.6; e2e_shot "$1-b"
  [ "$(e2e_diff "$1-a" "$1-b")" = 0 ] || e2e_fail "$2: the match is not paused (the picture moves)"
  label_on "$1-b" || e2e_fail "$2: the paused match has no label"
  e2e_log "$2: paused, with its label"
}
# Fails unless the match runs: the rotors turn between two pictures, no label.
expect_running_match() {
  e2e_shot "$1-a"; sleep 0.3; e2e_shot "$1-b"
  [ "$(e2e_diff "$1-a" "$1-b")" -gt 0 ] || e2e_fail "$2: the match stands still"
  label_on "$1-b" && e2e_fail "$2: the running match wears the paused label"
  return 0
}

e2e_start_game
e2e_wait_until 15 menu e2e_gold_on menu 2 || e2e_fail "no menu"
e2e_press Return 0.2   # one player against the computer
e2e_wait_pixel isnt 30 560 "$(e2e_pixel menu 30 560)"
expect_running_match start "a match just begun"

# Another window takes the keyboard for a second, then the player comes back.
take_the_focus
sleep 1
e2e_focus
expect_paused focus "back from another window"
e2e_press p 0.2
expect_running_match resumed "P after the focus came back"
kill "$other" 2>/dev/null; wait "$other" 2>/dev/null; other=""

# The process stopped for 1.5 s, as a suspended machine.
kill -STOP "$E2E_GAME_PID"
sleep 1.5
kill -CONT "$E2E_GAME_PID"
sleep 0.3
expect_paused stopped "back from a 1.5 s stop"
e2e_press p 0.2
expect_running_match resumed2 "P after the stop"

# Ctrl+Alt+End: nothing; the match goes on.
e2e_focus
xdotool keydown ctrl alt End; sleep 0.2; xdotool keyup End alt ctrl
sleep 1
e2e_expect_running "after Ctrl+Alt+End"
expect_running_match salute "after Ctrl+Alt+End"

e2e_leave_match_and_quit "after Ctrl+Alt+End"
echo "another window and a stop paused the match with its label; Ctrl+Alt+End did nothing"

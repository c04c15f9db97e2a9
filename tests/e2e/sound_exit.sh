#!/usr/bin/env bash
# With sound working (ALSA's default device writing to a WAV file over its
# null device), the game starts, plays its menu and quits on Esc Esc with
# status 0 and nothing on the terminal from the sanitizers: in a sanitizer
# build, what ALSA and Allegro's sound driver keep for themselves to the end
# is not reported as a leak. The game is started as a player would start it,
# with the sanitizer build's own options only.
# Usage: bash sound_exit.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup sound_exit "$1"
wav=$E2E_WORK/heard.wav
e2e_sound_config "$wav"

cd "$E2E_WORK/run" || e2e_fail "no scratch folder"
E2E_T0=$EPOCHREALTIME
HOME=$E2E_WORK/home "$E2E_GAME" >> "$E2E_WORK/game.log" 2>&1 &
E2E_GAME_PID=$!
E2E_WINDOW=$(timeout 30 xdotool search --sync --onlyvisible --name '^Rotor Duel$' 2>/dev/null | head -n 1)
[ -n "$E2E_WINDOW" ] || e2e_fail "no window within 30 s"
e2e_focus
e2e_wait_until 15 menu e2e_gold_on menu 2 || e2e_fail "no menu"
e2e_press Escape 0.2
e2e_wait_until 10 exit e2e_gold_on exit 5 || e2e_fail "Esc did not move the highlight to Exit"
e2e_press Escape 0.2
e2e_expect_exit 30 "Esc Esc with sound on"
[ -s "$wav" ] || e2e_fail "nothing reached the sound device: sound was not on"
grep -q "Error initialising sound" "$E2E_WORK/game.log" && e2e_fail "sound did not start: $(cat "$E2E_WORK/game.log")"
grep -E -q "Sanitizer|leak" "$E2E_WORK/game.log" && e2e_fail "the sanitizers spoke: $(grep -E -A8 'Sanitizer' "$E2E_WORK/game.log" | head -n 20)"
echo "with sound on the game quit with status 0 and no word from the sanitizers"

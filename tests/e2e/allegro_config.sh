#!/usr/bin/env bash
# An [xkeymap] line in Allegro's configuration that maps a key beyond
# Allegro's keys (here Space, keycode 65, to 128, 130 or 100000000) no
# longer crashes the game when that key is pressed: the value is set aside
# with one warning line on the terminal, and the game plays and quits as
# usual. The configuration is read from each place Allegro looks: ~/.allegrorc,
# allegro.cfg beside the game, and the folder $ALLEGRO names. And a [sound]
# alsa_numfrags of 0 no longer kills the game at start.
# Usage: bash allegro_config.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup allegro_config "$1"
e2e_sound_config ""

# A copy of the game and its data files, so that an allegro.cfg beside it is the test's own.
game_dir=$E2E_WORK/game
mkdir -p "$game_dir" "$E2E_WORK/allegro-dir"
cp "$E2E_GAME" "$E2E_BUILD/Graphics.dat" "$E2E_BUILD/Sfx.dat" "$E2E_BUILD/Menu Graphics.dat" "$game_dir"/ \
  || e2e_fail "cannot copy the game"

# Each case: where the configuration is, and the value keycode65 is given.
while IFS='|' read -r where value; do
  rm -f "$E2E_WORK/home/.allegrorc" "$game_dir/allegro.cfg" "$E2E_WORK/allegro-dir/allegro.cfg"
  unset ALLEGRO
  config="[xkeymap]
keycode65 = $value"
  case $where in
    allegrorc) echo "$config" > "$E2E_WORK/home/.allegrorc" ;;
    beside)    echo "$config" > "$game_dir/allegro.cfg" ;;
    ALLEGRO)   echo "$config" > "$E2E_WORK/allegro-dir/allegro.cfg"; export ALLEGRO=$E2E_WORK/allegro-dir ;;
  esac
  : > "$E2E_WORK/game.log"
  e2e_start_game "$game_dir/rotorduel"
  e2e_wait_until 15 menu e2e_gold_on menu 2 || e2e_fail "$where, keycode65 = $value: no menu"
  e2e_press Return 0.2
  e2e_wait_pixel isnt 30 560 "$(e2e_pixel menu 30 560)"
  e2e_press space 0.2
  sleep 0.5
  e2e_expect_running "$where, keycode65 = $value: after a press of Space"
  e2e_leave_match_and_quit "$where, keycode65 = $value"
  warnings=$(grep -c "ignoring Allegro configuration" "$E2E_WORK/game.log")
  [ "$warnings" = 1 ] || e2e_fail "$where, keycode65 = $value: $warnings warning lines, expected 1: $(cat "$E2E_WORK/game.log")"
  grep -q "\[xkeymap\] keycode65 = $value" "$E2E_WORK/game.log" \
    || e2e_fail "$where: the warning does not name the value: $(grep ignoring "$E2E_WORK/game.log")"
  e2e_log "$where, keycode65 = $value: set aside with one warning; Space pressed, no crash"
done <<'CASES'
allegrorc|128
beside|130
ALLEGRO|100000000
CASES
# No fragments for the ALSA driver, which divides by their number: it died
# of SIGFPE at start-up.
rm -f "$E2E_WORK/home/.allegrorc" "$game_dir/allegro.cfg" "$E2E_WORK/allegro-dir/allegro.cfg"
unset ALLEGRO
printf '[sound]\ndigi_card = ALSA\nalsa_numfrags = 0\n' > "$E2E_WORK/home/.allegrorc"
: > "$E2E_WORK/game.log"
e2e_play_and_quit "$game_dir/rotorduel" "alsa_numfrags = 0"
grep -q "ignoring Allegro configuration values.*\[sound\] alsa_numfrags = 0" "$E2E_WORK/game.log" \
  || e2e_fail "alsa_numfrags = 0: no warning: $(cat "$E2E_WORK/game.log")"
e2e_log "alsa_numfrags = 0: set aside with a warning; the game played and quit"
echo "out-of-range [xkeymap] values and alsa_numfrags = 0 were set aside with a warning, wherever Allegro read them"

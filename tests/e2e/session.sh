#!/usr/bin/env bash
# A whole session as a player has it, with real key presses in the game's
# window and a picture after each step:
#   menu with "1 Player" highlighted -> Enter starts a match against the
#   computer (health bars, Player 1 on the ground) -> Up+Left then Space: the
#   helicopter has climbed away and a bullet flies -> P freezes the picture ->
#   P lets it move again -> F5 gives a two-player match (both helicopters stay
#   on the ground, a shot from the ground) -> Esc back to the menu with
#   "1 Player" still highlighted -> Esc moves to Exit -> Esc quits, status 0.
# The sound goes to a WAV file through a private ALSA set-up; afterwards the
# engine loop, the shot and the silence after leaving the match are checked
# in it.
# Usage: bash session.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup session "$1"

wav=$E2E_WORK/sound.wav
e2e_sound_config "$wav"
e2e_start_game
e2e_log "window $E2E_WINDOW"

# Regions of the 800x600 window.
P1_BAR=250x17+545+36       # Player 1's health bar (right)
P2_BAR=250x17+5+36         # Player 2's health bar (left)
P1_START=240x100+560+445   # where Player 1 stands at the start (bottom right)
P2_START=240x100+0+445     # where Player 2 stands at the start (bottom left)
SKY=800x350+0+90           # the sky below the bars
NEAR_GROUND=800x105+0+440  # the strip just above the ground, whole width
LOW_BAND=800x120+0+440     # the same strip down into the ground: where a shot from the ground flies
ITEM_NAMES=(Options Controls "1 Player" "2 Players" Credits Exit)

# The menu item whose frame is gold; fails unless exactly one is.
expect_highlight() {
  local pic=$1 want=$2 i n lit=() counts=""
  for i in 0 1 2 3 4 5; do
    n=$(e2e_count "$pic" "${E2E_MENU_ITEMS[$i]}" "$E2E_GOLD")
    counts+="${ITEM_NAMES[$i]}=$n "
    [ "$n" -gt 150 ] && lit+=("$i")
  done
  [ "${#lit[@]}" = 1 ] && [ "${lit[0]}" = "$want" ] \
    || e2e_fail "$pic: expected the menu with \"${ITEM_NAMES[$want]}\" highlighted (gold frame);" \
                "gold pixels per item: $counts"
}

# Fails unless the health bars of a match are showing: both full, or with
# MODE "any" at least one bar with some health left (hits shorten them).
expect_bars() {
  local pic=$1 mode=${2:-full} g r
  g=$(e2e_count "$pic" $P1_BAR "$E2E_GREEN")
  r=$(e2e_count "$pic" $P2_BAR "$E2E_RED")
  if [ "$mode" = any ]; then [ $((g + r)) -gt 300 ]; else [ "$g" -gt 2000 ] && [ "$r" -gt 2000 ]; fi \
    || e2e_fail "$pic: expected a match with a green health bar at top right and a red one" \
                "at top left; saw $g green and $r red pixels of 4250 in the bars"
}

# Fails unless picture NAME shows more than two bullet pixels in the regions.
expect_bullet() {
  local pic=$1 n=0 region; shift
  for region in "$@"; do n=$((n + $(e2e_count "$pic" "$region" "$E2E_BULLET"))); done
  [ "$n" -gt 2 ] || e2e_fail "$pic: expected a bullet (yellow) after Space; saw $n bullet pixels"
}

# Holds Space until picture NAME shows a bullet in one of the regions (5 s at
# most). Held rather than tapped: on a loaded machine the game may run no step
# during a short press and never see it, and a held gun keeps firing, so a
# bullet is in the air whenever the picture is taken.
fire_until_bullet() {
  local pic=$1; shift
  e2e_log "Space (held until a bullet shows)"
  e2e_focus
  xdotool keydown space
  e2e_wait_until 5 "$pic" expect_bullet "$pic" "$@"
  xdotool keyup space
}

# The scene is rain when the sky is a dull grey (rain loops loudly and
# thunders, which would mask the shot in the recording).
is_rain() {
  local r g b
  read -r r g b < <(e2e_mean "$1" 800x300+0+100)
  [ $((b - r)) -lt 50 ] && [ "$g" -lt 150 ]
}

# 1. The menu, for a second and a half: the sound check needs a stretch of
# menu (silent) before the match.
sleep 1.5
e2e_expect_running "on the menu"
e2e_wait_until 10 01-menu expect_highlight 01-menu 2

# 2. Enter on "1 Player": a match against the computer.
t_enter=$(e2e_now); e2e_log "Enter"
e2e_press Return
e2e_wait_until 10 02-match expect_bars 02-match

# 3. Climb to the left, then fire. (The pictures are measured afterwards, so
# that the computer pilot has little time to shoot Player 1 down first.)
e2e_log "Up+Left"
e2e_hold 1.0 Up Left
fire_until_bullet 03-flown "$SKY" "$LOW_BAND"
expect_bars 02-match
n=$(e2e_count 02-match $P1_START "$E2E_GREEN")
[ "$n" -gt 200 ] || e2e_fail "02-match: expected Player 1's green helicopter on the ground at the" \
                             "bottom right; saw $n green pixels there"
expect_bars 03-flown any
# (clouds are drawn translucent over the helicopters, so the sky is searched
# for any greenish pixel: the skies themselves have none)
low=$(e2e_count 03-flown $NEAR_GROUND "$E2E_GREEN")
high=$(e2e_count 03-flown $SKY "$E2E_GREENISH")
[ "$low" -lt 60 ] && [ "$high" -gt 60 ] \
  || e2e_fail "03-flown: after holding Up and Left expected Player 1's helicopter up in the sky;" \
              "saw $low green pixels near the ground and $high greenish ones in the sky"

# 4. P pauses: the picture stands still.
e2e_log "P (pause)"
e2e_press p
sleep 0.4
e2e_shot 04-paused-a
sleep 0.5
e2e_shot 04-paused-b
expect_bars 04-paused-a any
d=$(e2e_diff 04-paused-a 04-paused-b)
[ "$d" = 0 ] || e2e_fail "04-paused: expected two identical pictures half a second apart while" \
                         "paused; $d pixels differ"
# A paused match waits quietly, its ticks held and its sound fed a few periods
# at a time: the engine goes on without a break through it (the sound check),
# and P resumes it at once.
sleep 1.5

# 5. P again: the match moves on.
e2e_log "P (resume)"
e2e_press p
sleep 0.3
e2e_shot 05-resumed-a
sleep 0.5
e2e_shot 05-resumed-b
d=$(e2e_diff 05-resumed-a 05-resumed-b)
[ "$d" -gt 100 ] || e2e_fail "05-resumed: expected the match to move after the second P; only $d" \
                             "pixels changed in half a second"

# 6. F5: a two-player match; both stay on the ground since nobody flies.
# A rainy scene is restarted (its loud rain and thunder would hide the shot).
for attempt in $(seq 12); do
  e2e_log "F5"
  e2e_press F5
  sleep 0.4
  e2e_shot 06-restart
  is_rain 06-restart || break
  [ "$attempt" = 12 ] && e2e_fail "06-restart: twelve restarts in a row gave the rain scene"
  sleep 0.3   # F5 acts again only once it has been seen up
done
sleep 1.2
e2e_shot 06-two-player
expect_bars 06-two-player
g=$(e2e_count 06-two-player $P1_START "$E2E_GREEN")
r=$(e2e_count 06-two-player $P2_START "$E2E_RED")
[ "$g" -gt 200 ] && [ "$r" -gt 200 ] \
  || e2e_fail "06-two-player: expected both helicopters on the ground 1.6 s after F5 (green at" \
              "bottom right, red at bottom left; the computer would have taken off);" \
              "saw $g green and $r red pixels"
b=$(e2e_count 06-two-player $LOW_BAND "$E2E_BULLET")
[ "$b" = 0 ] || e2e_fail "06-two-player: $b bullet pixels before anybody fired"
t_fire=$(e2e_now)
fire_until_bullet 07-shot "$LOW_BAND"
# (Esc follows soon, so that the shot lies close to the end of the engine
# sound, from which the recording is lined up with these key presses.)
sleep 0.3

# 7. Esc: back to the menu, "1 Player" still highlighted.
t_esc=$(e2e_now); e2e_log "Esc (leave the match)"
e2e_press Escape
e2e_wait_until 10 08-menu-again expect_highlight 08-menu-again 2
e2e_expect_running "after leaving the match with Esc"
# Two quiet seconds on the menu for the sound check.
sleep 2

# 8. Esc moves to Exit, Esc quits.
e2e_log "Esc"
e2e_press Escape
e2e_wait_until 10 09-exit-highlighted expect_highlight 09-exit-highlighted 5
e2e_expect_running "after the first Esc on the menu"
e2e_log "Esc (quit)"
e2e_press Escape
e2e_expect_exit 15 "Esc on Exit"
t_exit=$(e2e_now)
e2e_log "quit with status 0"

# 9. What was heard.
[ -s "$wav" ] || e2e_fail "no sound was recorded: the game did not open ALSA's default device" \
                          "($(grep -i 'sound' "$E2E_WORK/game.log" | head -n 3))"
"$E2E_PYTHON" "$here/wavcheck.py" "$wav" "$t_enter" "$t_fire" "$t_esc" "$t_exit" \
  > "$E2E_WORK/sound.txt" 2>&1
status=$?
cat "$E2E_WORK/sound.txt"
[ $status = 0 ] || e2e_fail "the recorded sound does not match the session (see above)"
echo "session played through: menu, match, flight, shot, pause, restart, menu, quit"

#!/usr/bin/env bash
# Soak: plays the real game with random key presses for a while and checks
# that it neither crashes nor grows in memory.
#
# Matches get random flight, fire, pause and restart keys for both players;
# now and then Esc leaves to the menu, where random arrow presses, visits to
# the Options, Controls and Credits screens, the Esc-to-Exit move and
# sometimes the quit itself are played before a new match is started. The
# script follows the menu highlight from the keys it sends, so it always
# knows which screen it is on. A game that quits with status 0 (a chosen
# quit) is started again; any other end is a failure, as is a sanitizer or
# undefined-behaviour report in its output.
#
# Memory: the game's resident set (VmRSS) is sampled every few seconds. After
# the warm-up (20 s in runs up to two minutes, else the first minute) it must
# not grow by more than 2 MB up to the end of that game's life (4 MB when
# the game is built with AddressSanitizer, whose allocator holds freed memory
# back; its store is cut to 1 MB here). At least one game must live long
# enough to be measured.
#
# Usage: bash soak.sh BUILD_DIR [SOURCE_DIR [SECONDS]]
#   SECONDS defaults to $SOAK_SECONDS, else 60. SOAK_SEED repeats a run.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup soak "$1"

duration=${3:-${SOAK_SECONDS:-60}}
[[ "$duration" =~ ^[0-9]+$ ]] && [ "$duration" -ge 30 ] \
  || e2e_fail "the soak needs a duration of at least 30 seconds, got '$duration'"
seed=${SOAK_SEED:-$$}
RANDOM=$seed
if [ "$duration" -le 120 ]; then warmup=20; else warmup=60; fi
if e2e_sanitized; then
  # AddressSanitizer holds freed blocks back (256 MB by default) to catch
  # late uses; X and Allegro free and allocate on every frame, so that store
  # alone would grow by about 100 kB a second for most of an hour. A 1 MB
  # store fills within the warm-up and keeps the memory check meaningful.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=1:thread_local_quarantine_size_kb=64"
  tolerance_kb=4096; build_kind="sanitizer build"
else
  tolerance_kb=2048; build_kind="plain build"
fi
echo "soak: $duration s, seed $seed, $build_kind, RSS warm-up $warmup s," \
     "allowed growth $((tolerance_kb / 1024)) MB"

# Sound goes to ALSA's null device, so the mixer runs as with a sound card.
e2e_sound_config ""

soak_start=$EPOCHREALTIME
elapsed() { echo $(( (${EPOCHREALTIME/./} - ${soak_start/./}) / 1000000 )); }

games=0            # games started
quits=0            # chosen quits (status 0), followed by a new start
presses=0          # key presses sent
screen=menu        # what the game shows: menu, sub (a sub-screen) or match
selection=2        # the highlighted menu item, as the game keeps it
game_start=0       # soak second at which the current game started
rss_base=""        # the current game's RSS after its warm-up, in kB
rss_last=""        # its latest RSS sample
next_sample=0
measured=0         # games whose memory was compared
rss_report=""

rand() { echo $(( RANDOM % $1 )); }
# A hold time in seconds from MIN to MAX milliseconds.
hold_time() { printf '0.%03d' $(( $1 + RANDOM % ($2 - $1 + 1) )); }

start_game() {
  games=$((games + 1))
  e2e_start_game
  screen=menu; selection=2
  game_start=$(elapsed); rss_base=""; rss_last=""
  next_sample=$game_start
  sleep 1
}

# Compare the memory of the game that just ended (or is about to).
close_rss_account() {
  if [ -n "$rss_base" ] && [ -n "$rss_last" ]; then
    measured=$((measured + 1))
    local growth=$((rss_last - rss_base))
    rss_report+="game $games: ${rss_base} kB after warm-up, ${rss_last} kB at age $(( $(elapsed) - game_start )) s (growth $growth kB); "
    [ "$growth" -le "$tolerance_kb" ] \
      || e2e_fail "game $games grew from $rss_base kB to $rss_last kB resident memory" \
                  "after its warm-up (more than $tolerance_kb kB); samples in rss.log"
  fi
  rss_base=""; rss_last=""
}

sample_rss() {
  local now age rss
  now=$(elapsed)
  [ "$now" -ge "$next_sample" ] || return 0
  next_sample=$((now + 5))
  rss=$(e2e_rss_kb)
  [ -n "$rss" ] || return 0
  age=$((now - game_start))
  echo "game $games age $age s RSS $rss kB" >> "$E2E_WORK/rss.log"
  if [ -z "$rss_base" ] && [ "$age" -ge "$warmup" ]; then rss_base=$rss; fi
  [ -n "$rss_base" ] && rss_last=$rss
  return 0
}

check_output() {
  if grep -q -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer' -e 'runtime error:' \
       "$E2E_WORK/game.log"; then
    e2e_fail "the game reported a memory or undefined-behaviour error:" \
             "$(grep -m 3 -e 'ERROR: ' -e 'runtime error:' "$E2E_WORK/game.log")"
  fi
}

# After every press: the game must be running, or have quit with status 0
# when a quit was chosen.
after_press() {
  local expect_quit=${1:-no}
  presses=$((presses + 1))
  if [ "$expect_quit" = yes ]; then
    e2e_wait_exit 15
    [ "$E2E_EXIT" = running ] && e2e_fail "the game did not quit within 15 s of a quit from the menu"
    [ "$E2E_EXIT" = 0 ] || e2e_fail "the game quit with status $E2E_EXIT, expected 0"
    check_output
    close_rss_account
    quits=$((quits + 1))
    start_game
    return
  fi
  if ! kill -0 "$E2E_GAME_PID" 2>/dev/null; then
    e2e_wait_exit 1
    check_output
    [ "$E2E_EXIT" = 0 ] || e2e_fail "the game died with status $E2E_EXIT after $presses key presses" \
                                    "(screen $screen, item $selection; last keys in keys.log)"
    # It quit although no quit was chosen: the followed menu state was off.
    echo "game $games quit unexpectedly with status 0; starting it again" | tee -a "$E2E_WORK/keys.log"
    close_rss_account
    quits=$((quits + 1))
    start_game
    return
  fi
  sample_rss
}

press() {  # KEY HOLD
  echo "$(elapsed) $screen $selection $*" >> "$E2E_WORK/keys.log"
  e2e_press "$1" "$2"
  sleep "$(hold_time 30 120)"
}

chord() {  # HOLD KEY...
  echo "$(elapsed) $screen $selection chord $*" >> "$E2E_WORK/keys.log"
  e2e_hold "$@"
  sleep "$(hold_time 30 120)"
}

# --- the menu, followed key by key -----------------------------------------
menu_arrow() {
  local k=$1
  case $k in
    Up)    [ $((selection % 2)) = 1 ] && selection=$((selection - 1)) ;;
    Down)  [ $((selection % 2)) = 0 ] && selection=$((selection + 1)) ;;
    Left)  [ "$selection" -gt 1 ] && selection=$((selection - 2)) ;;
    Right) [ "$selection" -lt 4 ] && selection=$((selection + 2)) ;;
  esac
  press "$k" "$(hold_time 50 200)"
  after_press
}

# Move the highlight to item TARGET.
menu_go() {
  local target=$1
  while [ $((selection / 2)) -lt $((target / 2)) ]; do menu_arrow Right; done
  while [ $((selection / 2)) -gt $((target / 2)) ]; do menu_arrow Left; done
  while [ $((selection % 2)) -lt $((target % 2)) ]; do menu_arrow Down; done
  while [ $((selection % 2)) -gt $((target % 2)) ]; do menu_arrow Up; done
}

# A sub-screen: keys other than Esc do nothing there; Esc goes back.
visit_sub_screen() {
  local item=$1 i keys=(Up Down Left Right Return)
  menu_go "$item"
  press Return "$(hold_time 50 150)"; screen=sub; after_press
  for i in $(seq $((1 + $(rand 3)))); do
    sleep "$(hold_time 100 600)"
    press "${keys[$(rand ${#keys[@]})]}" "$(hold_time 50 200)"; after_press
  done
  press Escape "$(hold_time 50 150)"; screen=menu; after_press
}

# From the menu: wander, maybe visit screens or quit, then start a match.
menu_excursion() {
  local i arrows=(Up Down Left Right)
  for i in $(seq $((1 + $(rand 5)))); do
    case $(rand 10) in
      0|1) visit_sub_screen "$(( (RANDOM % 3 == 2) ? 4 : RANDOM % 2 ))" ;;
      2)   if [ "$selection" != 5 ]; then
             press Escape "$(hold_time 50 150)"; selection=5; after_press   # Esc jumps to Exit
           fi ;;
      *)   menu_arrow "${arrows[$(rand 4)]}" ;;
    esac
  done
  if [ "$(rand 12)" = 0 ]; then
    # Quit for real; the game is started again.
    menu_go 5
    if [ "$(rand 2)" = 0 ]; then press Return 0.1; else press Escape 0.1; fi
    after_press yes
  fi
  menu_go $((2 + $(rand 2)))
  press Return "$(hold_time 50 150)"; screen=match; after_press
}

# --- the match -------------------------------------------------------------
FLIGHT=(Up Down Left Right w a s d)
FIRE=(space Return Control_R Control_L Shift_L)

match_action() {
  case $(rand 100) in
    [0-9]|1[0-9]|2[0-9]|3[0-4])                      # one flight key
      press "${FLIGHT[$(rand 8)]}" "$(hold_time 50 800)" ;;
    3[5-9]|4[0-9]|5[0-4])                             # flight keys together, often with fire
      local keys=("${FLIGHT[$(rand 4)]}" "${FLIGHT[$((4 + $(rand 4)))]}")
      [ "$(rand 2)" = 0 ] && keys+=("${FIRE[$(rand 5)]}")
      [ "$(rand 3)" = 0 ] && keys+=("${FLIGHT[$(rand 8)]}")
      chord "$(hold_time 100 900)" "${keys[@]}" ;;
    5[5-9]|6[0-9]|7[0-4])                             # fire
      press "${FIRE[$(rand 5)]}" "$(hold_time 50 500)" ;;
    7[5-9]|8[0-2])                                    # pause, left for a moment, resume
      press p 0.1; after_press
      sleep "$(hold_time 100 900)"
      press p 0.1 ;;
    8[3-4])  press p 0.1 ;;                           # a single pause toggle
    8[5-8])  press F5 "$(hold_time 50 200)" ;;
    89|9[0-2]) press F6 "$(hold_time 50 200)" ;;
    9[3-6])  chord "$(hold_time 50 200)" F5 F6 ;;
    *)       if [ "$(rand 8)" = 0 ]; then          # leave to the menu
               press Escape "$(hold_time 50 150)"; screen=menu; after_press
               menu_excursion
               return
             fi
             press "${FLIGHT[$(rand 8)]}" "$(hold_time 50 300)" ;;
  esac
  after_press
}

# --- the run -----------------------------------------------------------------
start_game
# The first match starts from the menu as a player would.
menu_excursion
excursions_forced=0
while [ "$(elapsed)" -lt "$duration" ]; do
  match_action
  # Make sure every run leaves the match for the menu at least once.
  if [ "$excursions_forced" = 0 ] && [ "$(elapsed)" -ge $((duration / 2)) ]; then
    excursions_forced=1
    press Escape 0.1; screen=menu; after_press
    menu_excursion
  fi
done

# The end: the game must still be running and must quit cleanly.
e2e_expect_running "at the end of the soak"
sample_rss
[ -n "$rss_base" ] && rss_last=$(e2e_rss_kb)
close_rss_account
[ "$measured" -gt 0 ] || e2e_fail "no game lived longer than the $warmup s warm-up, so memory" \
                                   "growth could not be measured ($games games, $quits quits)"
for _ in 1 2 3 4; do
  kill -0 "$E2E_GAME_PID" 2>/dev/null || break
  e2e_press Escape; sleep 0.5
done
e2e_wait_exit 15
[ "$E2E_EXIT" = running ] && e2e_fail "the game did not quit on Esc at the end of the soak (hung?)"
[ "$E2E_EXIT" = 0 ] || e2e_fail "the game ended with status $E2E_EXIT at the end of the soak"
check_output
echo "soak done: $(elapsed) s, $presses key presses, $games games started, $quits chosen quits"
echo "memory: $rss_report"

#!/usr/bin/env bash
# The game's share of one core over 10 s each on the menu, in a match and
# with the match paused, on an X server of its own (sound to nowhere); with
# a screen and game options, as that screen shows the game so started (the
# cost of scaling), e.g. 2560x1440x24 --scale 2.
# Usage: bash bench/cpu_share.sh BUILD_DIR [SECONDS [SCREEN [OPTION...]]]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tests/e2e/lib.bash"
e2e_setup cpu_share "$1"
e2e_sound_config ""
seconds=${2:-10}
screen=${3:-}
shift $(($# < 3 ? $# : 3))
ticks=$(getconf CLK_TCK)
[ -n "$screen" ] && e2e_new_display "$screen"

# Per cent of one core the game used over the next SECONDS.
share() {
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$E2E_GAME_PID/stat")
  sleep "$seconds"
  after=$(awk '{print $14 + $15}' "/proc/$E2E_GAME_PID/stat")
  awk -v a="$after" -v b="$before" -v t="$ticks" -v s="$seconds" 'BEGIN {printf "%.0f %%", 100 * (a - b) / t / s}'
}

if [ -n "$screen" ]; then
  printf '#!/bin/sh\nexec %q' "$E2E_GAME" > "$E2E_WORK/launcher"; [ $# -gt 0 ] && printf ' %q' "$@" >> "$E2E_WORK/launcher"
  chmod +x "$E2E_WORK/launcher"
  e2e_start_game "$E2E_WORK/launcher"
  sleep 2
  echo "${screen:-1024x768x24} $*"
else
  e2e_start_game
  e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
  sleep 1
fi
echo "menu:   $(share)"
e2e_press Return 0.12
sleep 1
echo "match:  $(share)"
e2e_press p 0.12
sleep 0.5
echo "paused: $(share)"
e2e_kill_game

#!/usr/bin/env bash
# The game's share of one core over 10 s each on the menu, in a match and
# with the match paused, under the X server it runs on (sound to nowhere).
# Usage: bash bench/cpu_share.sh BUILD_DIR [SECONDS]   (run it under xvfb-run)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../tests/e2e/lib.bash"
e2e_setup cpu_share "$1"
e2e_sound_config ""
seconds=${2:-10}
ticks=$(getconf CLK_TCK)

# Per cent of one core the game used over the next SECONDS.
share() {
  local before after
  before=$(awk '{print $14 + $15}' "/proc/$E2E_GAME_PID/stat")
  sleep "$seconds"
  after=$(awk '{print $14 + $15}' "/proc/$E2E_GAME_PID/stat")
  awk -v a="$after" -v b="$before" -v t="$ticks" -v s="$seconds" 'BEGIN {printf "%.0f %%", 100 * (a - b) / t / s}'
}

e2e_start_game
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
sleep 1
echo "menu:   $(share)"
e2e_press Return 0.12
sleep 1
echo "match:  $(share)"
e2e_press p 0.12
sleep 0.5
echo "paused: $(share)"
e2e_kill_game

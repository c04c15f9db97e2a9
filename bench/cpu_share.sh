#!/usr/bin/env bash
# The game's share of one core over 10 s each on the menu, in a match and
# with the match paused, on an X server of its own (sound to nowhere); with
# a screen and game options, as that screen shows the game so started (the
# cost of scaling), e.g. 2560x1440x24 --scale 2. Beside each: the X
# server's share over the same seconds, and the game's wake-ups a second
# (voluntary context switches of all its threads, and of its main thread).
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

# Clock ticks a process has used so far.
used() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Voluntary context switches of all the game's threads, then of its main one.
switches() {
  cat /proc/"$E2E_GAME_PID"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'
  awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$E2E_GAME_PID/status"
}

# The game's and the X server's per cent of one core over the next SECONDS,
# and the game's wake-ups a second.
share() {
  local game0 x0 all0 main0 game1 x1 all1 main1
  game0=$(used "$E2E_GAME_PID"); x0=$(used "$E2E_XVFB_PID"); { read -r all0; read -r main0; } < <(switches)
  sleep "$seconds"
  game1=$(used "$E2E_GAME_PID"); x1=$(used "$E2E_XVFB_PID"); { read -r all1; read -r main1; } < <(switches)
  awk -v g="$((game1 - game0))" -v x="$((x1 - x0))" -v a="$((all1 - all0))" -v m="$((main1 - main0))" \
    -v t="$ticks" -v s="$seconds" \
    'BEGIN {printf "game %.1f %%  X server %.1f %%  wake-ups %.0f/s (main thread %.0f/s)", 100 * g / t / s, 100 * x / t / s, a / s, m / s}'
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

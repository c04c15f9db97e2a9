#!/usr/bin/env bash
# Started with standard input, output or error closed (as some launchers and
# scripts start programs), or all three, the game opens its window, plays
# and quits on Esc Esc as usual: nothing it opens takes one of those
# descriptors (with standard error closed, the X connection did, and ALSA's
# start-up complaints went into it: the window never mapped and no signal
# ended the game). ALSA is left to its own default device, which probes a
# card, as on a desktop. Every wait is bounded; a game that hangs is killed.
# Usage: bash closed_streams.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup closed_streams "$1"

# Starts the game with the descriptors named closed (in, out, err) and waits
# up to 20 s for its window; the rest goes to game.log.
start_with_closed() {
  local closed=$1
  cd "$E2E_WORK/run" || e2e_fail "no scratch folder"
  E2E_T0=$EPOCHREALTIME
  local log=$E2E_WORK/game.log
  case $closed in
    in)  HOME=$E2E_WORK/home "$E2E_GAME" 0<&- >> "$log" 2>&1 & ;;
    out) HOME=$E2E_WORK/home "$E2E_GAME" 1>&- 2>> "$log" & ;;
    err) HOME=$E2E_WORK/home "$E2E_GAME" 2>&- >> "$log" & ;;
    all) HOME=$E2E_WORK/home "$E2E_GAME" 0<&- 1>&- 2>&- & ;;
  esac
  E2E_GAME_PID=$!
  E2E_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Rotor Duel$' 2>/dev/null | head -n 1)
  [ -n "$E2E_WINDOW" ] || e2e_fail "closed $closed: no window within 20 s (hung before its window was mapped?)"
  e2e_focus
}

for closed in err in out all; do
  start_with_closed "$closed"
  e2e_wait_until 15 menu e2e_gold_on menu 2 || e2e_fail "closed $closed: no menu"
  e2e_quit_from_menu "closed $closed"
  e2e_log "closed $closed: window, menu and Esc Esc as usual"
done
echo "with standard input, output, error or all three closed the game played and quit as usual"

#!/usr/bin/env bash
# Too little memory never crashes the game: under address-space limits from
# 20 MB up it either starts (and then ends on SIGTERM with 143) or says it is
# out of memory and ends with status 1. In a sanitizer build, whose shadow
# memory rules out such limits, allocations over 10 MB fail instead, which
# leaves too little room to load the datafiles.
# Usage: bash low_memory.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup low_memory "$1"
e2e_sound_config ""

# Starts the game with the given limit (in MB, or "" for none) and ASAN
# options, then waits for one of three endings: its own exit, a message box
# (closed here), or its window (ended here with SIGTERM). Sets OUTCOME.
run_limited() {
  local limit=$1 asan=$2 _ box
  : > "$E2E_WORK/game.log"
  E2E_T0=$EPOCHREALTIME
  (
    cd "$E2E_WORK/run" || exit 99
    [ -n "$limit" ] && ulimit -v $((limit * 1024))
    HOME=$E2E_WORK/home ASAN_OPTIONS=$asan exec "$E2E_GAME"
  ) >> "$E2E_WORK/game.log" 2>&1 &
  E2E_GAME_PID=$!
  OUTCOME=exit
  for _ in $(seq 300); do
    kill -0 "$E2E_GAME_PID" 2>/dev/null || break
    box=$(pgrep -P "$E2E_GAME_PID" xmessage)
    if [ -n "$box" ]; then OUTCOME=message; kill "$box"; break; fi
    if xdotool search --onlyvisible --name '^Rotor Duel$' > /dev/null 2>&1; then
      sleep 0.5
      box=$(pgrep -P "$E2E_GAME_PID" xmessage)
      if [ -n "$box" ]; then OUTCOME=message; kill "$box"; break; fi
      OUTCOME=window; kill -TERM "$E2E_GAME_PID"; break
    fi
    sleep 0.1
  done
  e2e_wait_exit 10
  [ "$E2E_EXIT" = running ] && e2e_fail "limit ${limit:-none}: the game hangs ($OUTCOME)"
}

# What the game must have done under the limit.
expect_sound_ending() {
  local label=$1
  case "$OUTCOME:$E2E_EXIT" in
    window:143) e2e_log "$label: the game ran" ;;
    exit:1 | message:1)
      grep -q '^Rotor Duel: ' "$E2E_WORK/game.log" \
        || e2e_fail "$label: status 1 without the game's message: $(tail -n 3 "$E2E_WORK/game.log")"
      e2e_log "$label: refused with $(grep '^Rotor Duel: ' "$E2E_WORK/game.log" | head -n 1)" ;;
    *) e2e_fail "$label: ended with status $E2E_EXIT ($OUTCOME): $(tail -n 5 "$E2E_WORK/game.log")" ;;
  esac
}

if e2e_sanitized; then
  # Full stacks, so the leak check can tell Allegro's own sound start-up apart.
  run_limited "" "${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0:allocator_may_return_null=1:max_allocation_size_mb=10"
  [ "$E2E_EXIT" = 1 ] || e2e_fail "with allocations capped at 10 MB: status $E2E_EXIT, expected 1"
  grep -q 'Rotor Duel: out of memory' "$E2E_WORK/game.log" \
    || e2e_fail "with allocations capped at 10 MB: no out-of-memory message: $(tail -n 3 "$E2E_WORK/game.log")"
  echo "with allocations capped the game says it is out of memory and ends with 1"
  exit 0
fi
for limit in 20 30 40 50 70 100 150 250 400; do
  run_limited "$limit" ""
  expect_sound_ending "$limit MB"
done
echo "under every limit the game either ran or said it was out of memory"

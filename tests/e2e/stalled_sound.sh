#!/usr/bin/env bash
# A sound device that takes no more data (ALSA's default device a FIFO whose
# reader is stopped, or has none yet) blocks the game in open() at start-up,
# its input thread in write() mid-match, and its shutdown on the sound lock.
# A quit signal still ends the game within 2 s, with the shell's status for
# the signal (128 + its number): at start, mid-match, and when a second
# signal comes while it is already leaving.
# Usage: bash stalled_sound.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup stalled_sound "$1"

fifo=$E2E_WORK/sound.fifo
mkfifo "$fifo" || e2e_fail "cannot make a FIFO"
cat > "$E2E_WORK/home/.asoundrc" <<EOF2
pcm.!default {
  type plug
  slave { pcm "e2e_fifo"; format S16_LE }
}
pcm.e2e_fifo {
  type file
  slave.pcm "null"
  file "$fifo"
  format "raw"
}
EOF2
reader=""
# The FIFO's reader, started afresh, which the test stops and ends (only it).
start_reader() { cat "$fifo" > /dev/null & reader=$!; }
end_reader() {
  [ -n "$reader" ] || return 0
  kill -CONT "$reader" 2>/dev/null; kill "$reader" 2>/dev/null; wait "$reader" 2>/dev/null
  reader=""
}
trap 'st=$?; end_reader; (exit $st); e2e_cleanup' EXIT

# Starts the game and returns at once (its window may never come).
start_blind() {
  cd "$E2E_WORK/run" || e2e_fail "no scratch folder"
  E2E_T0=$EPOCHREALTIME
  HOME=$E2E_WORK/home "$E2E_GAME" >> "$E2E_WORK/game.log" 2>&1 &
  E2E_GAME_PID=$!
}

# Sends SIGNAL and fails unless the game ends within 2 s with STATUS.
expect_quick_end() {
  local signal=$1 status=$2 where=$3 t0 ms
  t0=${EPOCHREALTIME/./}
  kill -s "$signal" "$E2E_GAME_PID"
  while kill -0 "$E2E_GAME_PID" 2>/dev/null && [ $(( ${EPOCHREALTIME/./} - t0 )) -lt 5000000 ]; do sleep 0.02; done
  ms=$(( (${EPOCHREALTIME/./} - t0) / 1000 ))
  kill -0 "$E2E_GAME_PID" 2>/dev/null && e2e_fail "SIG$signal $where: the game still runs 5 s later"
  wait "$E2E_GAME_PID"; local got=$?
  E2E_GAME_PID=""
  [ "$ms" -le 2000 ] || e2e_fail "SIG$signal $where: the game took $ms ms to end, more than 2 s"
  [ "$got" = "$status" ] || e2e_fail "SIG$signal $where: status $got, expected $status"
  e2e_log "SIG$signal $where: ended in $ms ms with status $got"
}

# At start: no reader, so opening the sound device blocks.
start_blind
sleep 1.5
kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "the game ended at start without a reader on its sound device"
expect_quick_end TERM 143 "at start, blocked opening the sound device"

# Mid-match: the reader stops once the match runs; the device's buffer fills
# and the game's input thread blocks writing to it.
start_reader
e2e_start_game
e2e_wait_until 15 menu e2e_gold_on menu 2 || e2e_fail "no menu"
e2e_press Return 0.2
e2e_wait_pixel isnt 30 560 "$(e2e_pixel menu 30 560)"
kill -STOP "$reader"
sleep 1.5
expect_quick_end INT 130 "mid-match, sound device stalled"
end_reader

# Leaving: a first signal sends the game into its shutdown, which blocks on
# the stalled device; a second, a moment later, changes nothing: it ends
# within 2 s of the first, with the first one's status.
start_reader
e2e_start_game
e2e_wait_until 15 menu2 e2e_gold_on menu2 2 || e2e_fail "no menu"
kill -STOP "$reader"
sleep 1.5
t0=${EPOCHREALTIME/./}
kill -s TERM "$E2E_GAME_PID"
sleep 0.5
kill -s HUP "$E2E_GAME_PID" 2>/dev/null
while kill -0 "$E2E_GAME_PID" 2>/dev/null && [ $(( ${EPOCHREALTIME/./} - t0 )) -lt 5000000 ]; do sleep 0.02; done
ms=$(( (${EPOCHREALTIME/./} - t0) / 1000 ))
kill -0 "$E2E_GAME_PID" 2>/dev/null && e2e_fail "leaving with a stalled device: the game still runs 5 s after SIGTERM"
wait "$E2E_GAME_PID"; status=$?
E2E_GAME_PID=""
[ "$ms" -le 2000 ] || e2e_fail "leaving with a stalled device: the game took $ms ms after SIGTERM"
[ "$status" = 143 ] || e2e_fail "leaving with a stalled device: status $status, expected 143 (SIGTERM's)"
e2e_log "SIGTERM then SIGHUP while leaving: ended in $ms ms with status $status"
end_reader
echo "a quit signal ended the game within 2 s with its status, whatever the stalled sound device blocked"

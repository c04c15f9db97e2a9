#!/usr/bin/env bash
# A real hosting game against hostile peers, driven by the test's own
# scripted ENet peer (rotorduel-online-peer) over the loopback, strangers
# from addresses of their own in 127.0.0.0/8. Each row: the host waits, a
# hostile peer goes at it, the invited peer (with the host's code) joins
# and plays, Esc on the host leaves and the invited peer is told. Then a
# flood of 32 addresses knocking 640 times a second while the invited peer
# joins 20 times over. The figures (how soon the invited peer is let in,
# how soon Esc leaves) go to the log; the checks are generous bounds, so
# that a loaded machine does not fail them.
# Usage: bash online_hostile.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup online_hostile "$1"
e2e_sound_config ""
PEER=$E2E_BUILD/rotorduel-online-peer
[ -x "$PEER" ] || e2e_fail "no scripted peer at $PEER (build it first)"
HOSTILE_PID=""
trap 'st=$?; [ -n "$HOSTILE_PID" ] && kill "$HOSTILE_PID" 2>/dev/null; (exit $st); e2e_cleanup' EXIT

free_port() {
  "$E2E_PYTHON" -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Waits up to SECONDS for LINE (an extended regular expression) in FILE.
wait_for() {
  local seconds=$1 file=$2 line=$3 _
  for _ in $(seq $((seconds * 50))); do grep -qE -- "$line" "$file" 2> /dev/null && return 0; sleep 0.02; done
  return 1
}

# Starts the game hosting on a fresh port; sets PORT and CODE.
start_host() {
  PORT=$(free_port)
  printf '#!/bin/sh\nexec "%s" --host %s\n' "$E2E_GAME" "$PORT" > "$E2E_WORK/host-game"
  chmod +x "$E2E_WORK/host-game"
  : > "$E2E_WORK/game.log"
  e2e_start_game "$E2E_WORK/host-game"
  wait_for 20 "$E2E_WORK/game.log" "^Invite code: " || e2e_fail "the host printed no invite code"
  CODE=$(sed -n 's/^Invite code: \([A-Z0-9-]*\).*/\1/p' "$E2E_WORK/game.log" | head -n 1)
}

# Esc on the host: how long until it says it left (ms, in ESC_MS).
esc_on_host() {
  local t0 t1
  e2e_focus
  t0=${EPOCHREALTIME/./}
  xdotool keydown Escape
  wait_for 10 "$E2E_WORK/game.log" "left the online session" || { xdotool keyup Escape; e2e_fail "$1: Esc did not leave"; }
  t1=${EPOCHREALTIME/./}
  xdotool keyup Escape
  ESC_MS=$(( (t1 - t0) / 1000 ))
}

stop_host() {
  kill "$E2E_GAME_PID" 2>/dev/null; wait "$E2E_GAME_PID" 2>/dev/null; E2E_GAME_PID=""
  if [ -n "$HOSTILE_PID" ]; then kill "$HOSTILE_PID" 2>/dev/null; wait "$HOSTILE_PID" 2>/dev/null; HOSTILE_PID=""; fi
}

figures=""
# Each row: the hostile role (none for no one), its address, and what the
# invited peer does once playing (plays on, freezes, or sends inputs the
# host must refuse).
while IFS='|' read -r role from invited_does; do
  start_host
  # Emptied here, not only by the peer's own redirection, which happens in
  # its process in its own time: a look at the file before that would find
  # the last row's lines.
  : > "$E2E_WORK/hostile.out"
  : > "$E2E_WORK/invited.out"
  if [ "$role" != none ]; then
    "$PEER" "$role" "$PORT" --from "$from" --code "$CODE" --seconds 12 > "$E2E_WORK/hostile.out" 2>&1 &
    HOSTILE_PID=$!
    sleep 1.5
  fi
  case $invited_does in
    freezes) extra=(--freeze-after 1.5) ;;
    garbage) extra=(--garbage-after 1.5) ;;
    reconnects) extra=(--disconnect-after 1.5) ;;
    *) extra=() ;;
  esac
  "$PEER" invited "$PORT" --code "${CODE,,}" --seconds 8 "${extra[@]}" > "$E2E_WORK/invited.out" 2>&1 &
  invited_pid=$!
  wait_for 15 "$E2E_WORK/invited.out" "^try 1: " || e2e_fail "$role: the invited peer never finished knocking"
  grep -q "let in after" "$E2E_WORK/invited.out" || e2e_fail "$role: the invited peer was not let in: $(cat "$E2E_WORK/invited.out")"
  let_in=$(sed -n 's/^try 1: let in after \([0-9]*\) ms/\1/p' "$E2E_WORK/invited.out")
  [ "$let_in" -le 6000 ] || e2e_fail "$role: the invited peer was let in only after $let_in ms"
  wait_for 15 "$E2E_WORK/invited.out" "^playing" || e2e_fail "$role: no match: $(cat "$E2E_WORK/invited.out") $(tail -n 3 "$E2E_WORK/game.log")"
  grep -q "online match" "$E2E_WORK/game.log" || e2e_fail "$role: the host did not start the match"
  [ "$invited_does" = plays ] || sleep 2  # frozen, refused, or cut off, for a while
  if [ "$invited_does" = reconnects ]; then
    wait_for 10 "$E2E_WORK/invited.out" "^back in the match" \
      || e2e_fail "cut off, the invited peer did not get back: $(cat "$E2E_WORK/invited.out") $(tail -n 3 "$E2E_WORK/game.log")"
    back=$(sed -n 's/^back in the match \([0-9]*\) ms.*/\1/p' "$E2E_WORK/invited.out")
    figures+="cut off and back in the match after ${back} ms; "
  fi
  esc_on_host "$role"
  if [ "$invited_does" = plays ]; then
    wait_for 10 "$E2E_WORK/invited.out" "^told: " || e2e_fail "$role: the invited peer was not told the host left"
  fi
  wait "$invited_pid" 2>/dev/null
  # Strangers are said once a kind on stderr, never more.
  for said in "Another version" "without this session's invite code" "not Rotor Duel" "within 2 s was dropped"; do
    [ "$(grep -c "$said" "$E2E_WORK/game.log")" -le 1 ] || e2e_fail "$role: '$said' said more than once"
  done
  turned=$(sed -n 's/.*online match.*, \([0-9]*\) turned away while waiting/\1/p' "$E2E_WORK/game.log")
  stop_host
  figures+="$role/$invited_does: let in after ${let_in} ms, ${turned:-0} turned away, Esc left in ${ESC_MS} ms; "
done <<'ROWS'
none||plays
silent|127.0.0.2|plays
half-open|127.0.0.3|plays
wrong-code|127.0.0.4|plays
old-version|127.0.0.5|plays
other-version|127.0.0.6|plays
garbage|127.0.0.7|plays
none||freezes
none||garbage
none||reconnects
ROWS
e2e_log "$figures"

# Esc while the host waits, alone.
start_host
sleep 0.5
esc_on_host "waiting"
e2e_log "Esc left the waiting screen in ${ESC_MS} ms"
stop_host

# The flood: 20 tries, each let in. Each try but the last takes the host's
# welcome and leaves at once. The host starts its match a moment after its
# welcome; should the goodbye come later than that (a starved peer on a
# loaded machine), the host is in a match, waiting for that joiner to come
# back, and lets no one else in: so a try that finds the host gone into a
# match is made again, on a host started afresh under a new flood.
start_flood() {
  start_host
  "$PEER" flood "$PORT" --seconds 60 > "$E2E_WORK/hostile.out" 2>&1 &
  HOSTILE_PID=$!
  sleep 2
}
start_flood
let_in=0 slowest=0 restarts=0 try=1
while [ "$try" -le 20 ]; do
  seconds=0
  [ "$try" = 20 ] && seconds=3
  "$PEER" invited "$PORT" --code "$CODE" --tries 1 --seconds "$seconds" > "$E2E_WORK/invited.out" 2>&1
  ms=$(sed -n 's/^try 1: let in after \([0-9]*\) ms/\1/p' "$E2E_WORK/invited.out")
  if [ -z "$ms" ] && grep -q "online match" "$E2E_WORK/game.log" && [ "$restarts" -lt 3 ]; then
    restarts=$((restarts + 1))
    stop_host
    start_flood
    continue
  fi
  [ -n "$ms" ] || e2e_fail "under a flood: try $try was not let in: $(cat "$E2E_WORK/invited.out")"
  let_in=$((let_in + 1))
  [ "$ms" -gt "$slowest" ] && slowest=$ms
  try=$((try + 1))
  [ "$try" -le 20 ] && sleep 0.3
done
summary="let in $let_in of 20, slowest $slowest ms, the host started afresh $restarts times"
[ "$slowest" -le 6000 ] || e2e_fail "under a flood the invited peer waited $slowest ms"
kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "the host ended under the flood"
kill "$HOSTILE_PID" 2>/dev/null; wait "$HOSTILE_PID" 2>/dev/null; HOSTILE_PID=""
e2e_log "under a flood of 32 addresses at 640 knocks/s: $summary; $(grep -h 'turned away' "$E2E_WORK/game.log" | tail -n 1)"
stop_host

echo "the invited peer got in past every hostile peer and the flood; Esc left in every state"

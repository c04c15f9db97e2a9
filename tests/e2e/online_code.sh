#!/usr/bin/env bash
# Online play by invite code alone, through a real coordinator on the
# loopback, each game on an X server of its own:
#  - the host registers and prints its code; the joiner, given only the
#    code, finds it, a path is found (direct, on 127.0.0.1), and the match
#    runs on both screens; the joiner's Esc brings the host "The other
#    player left"; both recordings are the same and verify;
#  - the coordinator restarted while a host waits: a joiner still finds it;
#  - a code nobody hosts, and a coordinator that is not there: the joiner
#    says so in one sentence and goes back to its menu; a host whose
#    coordinator is not there still waits, and says a direct join works.
# Usage: bash online_code.sh BUILD_DIR SOURCE_DIR   (runs on X servers of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup online_code "$1"
e2e_sound_config ""

JOIN_PID=""
XVFB2_PID=""
COORD_PID=""
trap 'st=$?; for p in $JOIN_PID $XVFB2_PID $COORD_PID; do kill "$p" 2>/dev/null; done; (exit $st); e2e_cleanup' EXIT
. "$here/online_lib.bash"

# Both games keep their path on the loopback, and leave routers alone.
export ROTORDUEL_ONLINE_ADDRESSES=127.0.0.1
COORDINATOR="$1/rotorduel-coordinator"
coord_port=$(free_port)
: > "$E2E_WORK/coordinator.conf"

# Starts the coordinator on the loopback port; waits until it says where it listens.
start_coordinator() {
  "$COORDINATOR" --config "$E2E_WORK/coordinator.conf" --listen "127.0.0.1:$coord_port" \
    >> "$E2E_WORK/coordinator.log" 2>&1 &
  COORD_PID=$!
  wait_for_line 10 "$E2E_WORK/coordinator.log" "127.0.0.1:$coord_port" "the coordinator"
}

stop_coordinator() {
  kill "$COORD_PID" 2>/dev/null; wait "$COORD_PID" 2>/dev/null; COORD_PID=""
}

# Presses KEY on the joiner's window.
joiner_press() {
  DISPLAY=$JOIN_DISPLAY xdotool windowfocus "$JOIN_WINDOW" keydown "$1"; sleep 0.3
  DISPLAY=$JOIN_DISPLAY xdotool keyup "$1"
}

# Ends the joiner from its menu (Esc, Esc), or first from the message a
# session ended with (an Esc more) when the second argument is "message";
# fails when it does not end, or not with 0.
joiner_quits() {
  local status
  sleep 1
  [ "${2:-}" = message ] && { joiner_press Escape; sleep 0.5; }
  joiner_press Escape; sleep 0.5; joiner_press Escape
  for _ in $(seq 100); do kill -0 "$JOIN_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$JOIN_PID" 2>/dev/null && e2e_fail "the joiner did not quit from its menu ($1)"
  wait "$JOIN_PID"; status=$?; JOIN_PID=""
  [ "$status" = 0 ] || e2e_fail "the joiner ended with status $status ($1)"
}

start_coordinator
host_port=$(free_port)
cat > "$E2E_WORK/host-game" <<EOF2
#!/bin/sh
exec "$E2E_GAME" --host $host_port --coordinator 127.0.0.1:$coord_port --record "$E2E_WORK/host.rdr"
EOF2
chmod +x "$E2E_WORK/host-game"
e2e_start_game "$E2E_WORK/host-game"
code=$(invite_code)
grep -q "rotorduel --join $code)" "$E2E_WORK/game.log" || e2e_fail "the host's code line does not say to join by the code alone"

# ---- A match found by its code ----
start_joiner --join "$code" --coordinator "127.0.0.1:$coord_port" --record "$E2E_WORK/join.rdr"
wait_for_line 15 "$E2E_WORK/join.log" "online match, .*path direct" "the joiner"
wait_for_line 15 "$E2E_WORK/game.log" "online match, .*path direct" "the host"
wait_for_line 15 "$E2E_WORK/join.log" "first match step [0-9]+ ms after the code was given" "the joiner's first step"
e2e_log "$(grep -h 'online match\|first match step\|path to the host' "$E2E_WORK/game.log" "$E2E_WORK/join.log" | tr '\n' ' ')"
both_move "at the start of a match found by code"
for _ in 1 2 3 4 5 6; do
  DISPLAY=$JOIN_DISPLAY xdotool windowfocus "$JOIN_WINDOW" keydown Up 2>/dev/null
  xdotool keydown Control_L; sleep 0.4; xdotool keyup Control_L
  DISPLAY=$JOIN_DISPLAY xdotool keyup Up 2>/dev/null
done
both_move "after a few seconds of play"
joiner_press Escape
wait_for_line 10 "$E2E_WORK/game.log" "The other player left" "the host after the joiner's Esc"
grep -q "disagree" "$E2E_WORK/game.log" "$E2E_WORK/join.log" && e2e_fail "the games disagreed"
joiner_quits "after the match"
e2e_wait_until 10 host-menu e2e_gold_on host-menu 2 || e2e_fail "the host did not get back to its menu"
e2e_press Escape 0.3
e2e_press Escape 0.3
e2e_expect_exit 20 "the host quitting from its menu"
cmp -s "$E2E_WORK/host.rdr" "$E2E_WORK/join.rdr" || e2e_fail "the two sides recorded different matches"
host_lines=$( (unset DISPLAY; "$E2E_GAME" --replay "$E2E_WORK/host.rdr" --verify) 2>&1) || e2e_fail "--verify, host: $host_lines"
join_lines=$( (unset DISPLAY; "$E2E_GAME" --replay "$E2E_WORK/join.rdr" --verify) 2>&1) || e2e_fail "--verify, joiner: $join_lines"
[ "$host_lines" = "$join_lines" ] || e2e_fail "the recordings verify differently: $host_lines / $join_lines"

# ---- The coordinator restarts while a host waits ----
: > "$E2E_WORK/game.log"
host_port=$(free_port)
cat > "$E2E_WORK/host-game" <<EOF2
#!/bin/sh
exec "$E2E_GAME" --host $host_port --coordinator 127.0.0.1:$coord_port
EOF2
e2e_start_game "$E2E_WORK/host-game"
code=$(invite_code)
sleep 1
stop_coordinator
: > "$E2E_WORK/coordinator.log"
start_coordinator
: > "$E2E_WORK/join.log"
# The host registers again with its next keepalive (every 2 s): a joiner
# until then is told nobody waits with the code, and may try again.
restarted=$SECONDS
for attempt in 1 2 3 4; do
  start_joiner --join "$code" --coordinator "127.0.0.1:$coord_port"
  for _ in $(seq 150); do grep -qE "online match|Cannot join" "$E2E_WORK/join.log" && break; sleep 0.1; done
  grep -q "online match" "$E2E_WORK/join.log" && break
  joiner_quits "a join before the host registered again" message
  : > "$E2E_WORK/join.log"
  sleep 1
done
wait_for_line 20 "$E2E_WORK/join.log" "online match, .*path direct" "the joiner, after the coordinator restarted"
e2e_log "found again after the restart in $((SECONDS - restarted)) s (attempt $attempt)"
joiner_press Escape
wait_for_line 10 "$E2E_WORK/game.log" "The other player left" "the host after the joiner's Esc (restart)"
joiner_quits "after the restart"
e2e_wait_until 10 host-menu2 e2e_gold_on host-menu2 2 || e2e_fail "the host did not get back to its menu"
e2e_press Escape 0.3
e2e_press Escape 0.3
e2e_expect_exit 20 "the host quitting after the restart"

# ---- Codes and coordinators that lead nowhere ----
# A code nobody hosts.
: > "$E2E_WORK/join.log"
start_joiner --join 23456-789AB --coordinator "127.0.0.1:$coord_port"
wait_for_line 15 "$E2E_WORK/join.log" "Cannot join 23456-789AB: No game is waiting" "the joiner of a code nobody hosts"
joiner_quits "a code nobody hosts" message
# A coordinator that is not there, for a joiner and for a host.
stop_coordinator
: > "$E2E_WORK/join.log"
start_joiner --join 23456-789AB --coordinator "127.0.0.1:$coord_port"
wait_for_line 20 "$E2E_WORK/join.log" "Cannot join 23456-789AB: .*cannot be reached" "the joiner without a coordinator"
joiner_quits "no coordinator" message
: > "$E2E_WORK/game.log"
cat > "$E2E_WORK/host-game" <<EOF2
#!/bin/sh
exec "$E2E_GAME" --host $host_port --coordinator 127.0.0.1:$coord_port
EOF2
e2e_start_game "$E2E_WORK/host-game"
wait_for_line 20 "$E2E_WORK/game.log" "cannot be reached; a direct join still works" "the host without a coordinator"
code=$(invite_code)
: > "$E2E_WORK/join.log"
start_joiner --join "$code@127.0.0.1:$host_port"
wait_for_line 15 "$E2E_WORK/join.log" "online match, .*path direct" "a direct joiner of a host without a coordinator"
joiner_press Escape
wait_for_line 10 "$E2E_WORK/game.log" "The other player left" "the host after the direct joiner's Esc"
joiner_quits "a direct join"
e2e_wait_until 10 host-menu3 e2e_gold_on host-menu3 2 || e2e_fail "the host did not get back to its menu"
e2e_press Escape 0.3
e2e_press Escape 0.3
e2e_expect_exit 20 "the host quitting after a direct join"
echo "online play by code through a coordinator: a match found and played alike on both sides; a restart, an unknown code and a missing coordinator said"

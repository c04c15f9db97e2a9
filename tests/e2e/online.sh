#!/usr/bin/env bash
# Online matches between two real games, each on an X server of its own,
# talking over the loopback:
#  - through a proxy of ours that delays (50 ms each way, 10 ms jitter),
#    drops 2 %, duplicates and reorders (seeded), both sides play random keys
#    for 30 seconds while 10,000 garbage datagrams hit the host's port; both
#    screens move, both recordings come out the same byte for byte and
#    verify, the bandwidth stays under 32 kbit/s each way; Esc on the joiner
#    brings the host "The other player left", and both get back to their
#    menus and quit with status 0;
#  - through the proxy again, the joiner's path rebound to a new address
#    and then gone for 9 s in the middle of a match: the games find each
#    other again and play on; both recordings the same and verified;
#  - through the proxy with a 500 ms round trip, the joiner's wall clock
#    jumping by a minute every half second: both sides slow evenly and the
#    match goes on;
#  - joining a port nobody listens on says so;
#  - a host killed in the middle of a match: the joiner says so.
# Usage: bash online.sh BUILD_DIR SOURCE_DIR   (runs on X servers of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup online "$1"
e2e_sound_config ""

JOIN_PID=""
XVFB2_PID=""
PROXY_PID=""
OTHER_PID=""
# The second game, its X server and the proxy go too, whatever happens.
trap 'st=$?; for p in $JOIN_PID $PROXY_PID $XVFB2_PID $OTHER_PID; do kill "$p" 2>/dev/null; done; (exit $st); e2e_cleanup' EXIT
. "$here/online_lib.bash"

# Random keys on one display for a moment: each press held 50 to 300 ms.
KEYS=(Up Down Left Right Return space w a s d Control_L Up Left Right)
random_keys() {
  local display=$1 window=$2 k
  k=${KEYS[$((RANDOM % ${#KEYS[@]}))]}
  DISPLAY=$display xdotool windowfocus "$window" keydown "$k" 2>/dev/null
  sleep "0.$((RANDOM % 25 + 5))"
  DISPLAY=$display xdotool keyup "$k" 2>/dev/null
}

# ---- A match over a bad network ----
host_port=$(free_port)
proxy_port=$(free_port)
cat > "$E2E_WORK/host-game" <<EOF
#!/bin/sh
exec "$E2E_GAME" --host $host_port --record "$E2E_WORK/host.rdr"
EOF
chmod +x "$E2E_WORK/host-game"
e2e_start_game "$E2E_WORK/host-game"
"$E2E_PYTHON" "$here/udp_proxy.py" --listen "$proxy_port" --target "$host_port" --lifetime 90 \
  --delay 50 --jitter 10 --loss 0.02 --dup 0.01 --reorder 0.01 --seed 7 > "$E2E_WORK/proxy.out" 2> "$E2E_WORK/proxy.err" &
PROXY_PID=$!
sleep 0.5
code=$(invite_code)
start_joiner --join "$code@127.0.0.1:$proxy_port" --record "$E2E_WORK/join.rdr"
wait_for_line 15 "$E2E_WORK/game.log" "online match" "the host"
wait_for_line 15 "$E2E_WORK/join.log" "online match" "the joiner"
e2e_log "$(grep -h 'online match' "$E2E_WORK/game.log" "$E2E_WORK/join.log" | tr '\n' ' ')"
both_move "at the start"

RANDOM=2026
started=$SECONDS
garbage_sent=0
while [ $((SECONDS - started)) -lt 30 ]; do
  random_keys "$HOST_DISPLAY" "$E2E_WINDOW" &
  keys_pid=$!
  random_keys "$JOIN_DISPLAY" "$JOIN_WINDOW"
  wait "$keys_pid"
  if [ $garbage_sent = 0 ] && [ $((SECONDS - started)) -ge 10 ]; then
    # Garbage at the host's port from a stranger, in the middle of the match.
    "$E2E_PYTHON" -c '
import os, socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for n in range(10000):
    s.sendto(os.urandom(1 + n % 300), ("127.0.0.1", int(sys.argv[1])))
' "$host_port"
    garbage_sent=1
  fi
done
both_move "after 30 s of random keys and 10,000 garbage datagrams"
kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "the host ended during the match"
kill -0 "$JOIN_PID" 2>/dev/null || e2e_fail "the joiner ended during the match"

# Another window on the host's display takes its keyboard: an online match
# is not paused for it (a local one would be), the other side plays on.
xlogo -geometry 100x100+900+600 > /dev/null 2>&1 &
OTHER_PID=$!
other_window=$(timeout 10 xdotool search --sync --onlyvisible --class xlogo 2>/dev/null | head -n 1)
[ -n "$other_window" ] || e2e_fail "the other window did not appear on the host's display"
xdotool windowfocus --sync "$other_window" 2>/dev/null
sleep 0.5
both_move "with another window holding the host's keyboard"
kill "$OTHER_PID" 2>/dev/null; wait "$OTHER_PID" 2>/dev/null; OTHER_PID=""

# The joiner leaves; the host is told.
DISPLAY=$JOIN_DISPLAY xdotool windowfocus "$JOIN_WINDOW" keydown Escape; sleep 0.3
DISPLAY=$JOIN_DISPLAY xdotool keyup Escape
wait_for_line 10 "$E2E_WORK/game.log" "The other player left" "the host after the joiner's Esc"
grep -q "disagree" "$E2E_WORK/game.log" "$E2E_WORK/join.log" && e2e_fail "the games disagreed"
e2e_wait_until 10 host-menu e2e_gold_on host-menu 2 || e2e_fail "the host did not get back to its menu"
e2e_press Escape 0.3
e2e_press Escape 0.3
e2e_expect_exit 20 "the host quitting from its menu"
# The joiner is on its menu: Esc, Esc quits it.
sleep 1
for _ in 1 2; do
  DISPLAY=$JOIN_DISPLAY xdotool windowfocus "$JOIN_WINDOW" keydown Escape; sleep 0.3
  DISPLAY=$JOIN_DISPLAY xdotool keyup Escape; sleep 0.5
done
for _ in $(seq 100); do kill -0 "$JOIN_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$JOIN_PID" 2>/dev/null && e2e_fail "the joiner did not quit from its menu"
wait "$JOIN_PID"; status=$?; JOIN_PID=""
[ "$status" = 0 ] || e2e_fail "the joiner ended with status $status"

# The two recordings: the same match, step for step.
cmp -s "$E2E_WORK/host.rdr" "$E2E_WORK/join.rdr" || e2e_fail "the two sides recorded different matches"
lines=$( (unset DISPLAY; "$E2E_GAME" --replay "$E2E_WORK/host.rdr" --verify) 2>&1) || e2e_fail "--verify of the host's recording: $lines"
[[ $lines =~ ^match\ 1:\ two\ players,\ ([0-9]+)\ steps ]] || e2e_fail "--verify said: $lines"
steps=${BASH_REMATCH[1]}
[ "$steps" -gt 1500 ] || e2e_fail "only $steps steps were played in 30 s"
e2e_log "recorded: $lines"

# The bandwidth, from what the proxy carried (UDP and IP headers added).
kill "$PROXY_PID" 2>/dev/null; wait "$PROXY_PID" 2>/dev/null; PROXY_PID=""
summary=$(cat "$E2E_WORK/proxy.out")
e2e_log "proxy: $summary"
seconds=$((SECONDS - started + 5))
"$E2E_PYTHON" - "$summary" "$seconds" > "$E2E_WORK/rates" <<'EOF' || e2e_fail "more than 32 kbit/s one way: $summary ($(cat "$E2E_WORK/rates"))"
import re, sys
# "NAME R datagrams B bytes in": what each side sent into the proxy.
ways = re.findall(r"(\S+) (\d+) datagrams (\d+) bytes in", sys.argv[1])
seconds = float(sys.argv[2])
worst = 0
for name, datagrams, size in ways:
    rate = (int(size) + 28 * int(datagrams)) * 8 / seconds
    print("%s: %.1f kbit/s" % (name, rate / 1000))
    worst = max(worst, rate)
sys.exit(0 if len(ways) == 2 and worst <= 32000 else 1)
EOF

e2e_log "bandwidth, headers included: $(tr '\n' ' ' < "$E2E_WORK/rates")"

# ---- A rebinding and an outage in the middle of a match ----
host_port=$(free_port)
proxy_port=$(free_port)
cat > "$E2E_WORK/host-game" <<EOF
#!/bin/sh
exec "$E2E_GAME" --host $host_port --record "$E2E_WORK/host2.rdr"
EOF
: > "$E2E_WORK/game.log"
: > "$E2E_WORK/join.log"
e2e_start_game "$E2E_WORK/host-game"
code=$(invite_code)
"$E2E_PYTHON" "$here/udp_proxy.py" --listen "$proxy_port" --target "$host_port" --lifetime 90 --delay 20 --jitter 5 \
  --follow --rebind-at 6 --outage-at 12 --outage-for 9 --seed 11 > "$E2E_WORK/proxy2.out" 2> "$E2E_WORK/proxy2.err" &
PROXY_PID=$!
sleep 0.5
knocked=$SECONDS
start_joiner --join "$code@127.0.0.1:$proxy_port" --record "$E2E_WORK/join2.rdr"
wait_for_line 15 "$E2E_WORK/game.log" "online match" "the host, before the path fails"
wait_for_line 15 "$E2E_WORK/join.log" "online match" "the joiner, before the path fails"
while [ $((SECONDS - knocked)) -lt 28 ]; do
  random_keys "$HOST_DISPLAY" "$E2E_WINDOW" &
  keys_pid=$!
  random_keys "$JOIN_DISPLAY" "$JOIN_WINDOW"
  wait "$keys_pid"
done
kill -0 "$E2E_GAME_PID" 2>/dev/null || e2e_fail "the host ended when the path failed"
kill -0 "$JOIN_PID" 2>/dev/null || e2e_fail "the joiner ended when the path failed"
both_move "after a rebinding and a 9 s outage"
grep -q "back on a new connection" "$E2E_WORK/game.log" || e2e_fail "the joiner never came back: $(tail -n 5 "$E2E_WORK/game.log")"
grep -qE "stopped answering|was lost|disagree" "$E2E_WORK/game.log" "$E2E_WORK/join.log" \
  && e2e_fail "the match ended: $(tail -n 3 "$E2E_WORK/join.log")"
e2e_log "path: the host took $(grep -c 'back on a new connection' "$E2E_WORK/game.log") new connections"
DISPLAY=$JOIN_DISPLAY xdotool windowfocus "$JOIN_WINDOW" keydown Escape; sleep 0.3
DISPLAY=$JOIN_DISPLAY xdotool keyup Escape
wait_for_line 10 "$E2E_WORK/game.log" "The other player left" "the host after the joiner's Esc, past the outage"
kill "$PROXY_PID" 2>/dev/null; wait "$PROXY_PID" 2>/dev/null; PROXY_PID=""
e2e_log "proxy: $(cat "$E2E_WORK/proxy2.out")"
sleep 1
kill "$JOIN_PID"; wait "$JOIN_PID" 2>/dev/null; JOIN_PID=""
kill "$E2E_GAME_PID"; wait "$E2E_GAME_PID" 2>/dev/null; E2E_GAME_PID=""
cmp -s "$E2E_WORK/host2.rdr" "$E2E_WORK/join2.rdr" || e2e_fail "past the outage the two sides recorded different matches"
host_lines=$( (unset DISPLAY; "$E2E_GAME" --replay "$E2E_WORK/host2.rdr" --verify) 2>&1) || e2e_fail "--verify, host: $host_lines"
join_lines=$( (unset DISPLAY; "$E2E_GAME" --replay "$E2E_WORK/join2.rdr" --verify) 2>&1) || e2e_fail "--verify, joiner: $join_lines"
[ "$host_lines" = "$join_lines" ] || e2e_fail "the recordings verify differently: $host_lines / $join_lines"
e2e_log "past a rebinding and a 9 s outage: $host_lines"

# ---- A slow path, and a wall clock that jumps ----
# Through the proxy with 250 ms each way: both sides slow to the same even
# pace and keep moving. The joiner's wall clock jumps by 60 s back and forth
# every half second meanwhile: the link and the session time by the
# monotonic clock, so the match goes on.
cc -O1 -shared -fPIC -o "$E2E_WORK/clock_jumps.so" "$here/clock_jumps.c" -ldl || e2e_fail "cannot build the clock shim"
host_port=$(free_port)
proxy_port=$(free_port)
cat > "$E2E_WORK/host-game" <<EOF
#!/bin/sh
exec "$E2E_GAME" --host $host_port
EOF
: > "$E2E_WORK/game.log"
: > "$E2E_WORK/join.log"
e2e_start_game "$E2E_WORK/host-game"
code=$(invite_code)
"$E2E_PYTHON" "$here/udp_proxy.py" --listen "$proxy_port" --target "$host_port" --lifetime 60 --delay 250 \
  > "$E2E_WORK/proxy3.out" 2> "$E2E_WORK/proxy3.err" &
PROXY_PID=$!
sleep 0.5
(cd "$E2E_WORK/run" && DISPLAY=$JOIN_DISPLAY HOME=$E2E_WORK/home CLOCK_JUMPS_FOR=14 LD_PRELOAD=$E2E_WORK/clock_jumps.so \
   ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" \
   exec "$E2E_GAME" --join "$code@127.0.0.1:$proxy_port") >> "$E2E_WORK/join.log" 2>&1 &
JOIN_PID=$!
JOIN_WINDOW=$(DISPLAY=$JOIN_DISPLAY timeout 30 xdotool search --sync --onlyvisible --name '^Rotor Duel$' 2>/dev/null | head -n 1)
[ -n "$JOIN_WINDOW" ] || e2e_fail "the joiner with a jumping clock opened no window"
wait_for_line 15 "$E2E_WORK/game.log" "online match" "the host on a slow path"
wait_for_line 15 "$E2E_WORK/join.log" "online match" "the joiner on a slow path"
for _ in 1 2 3 4 5 6 7 8 9 10; do both_move "on a slow path, the joiner's clock jumping"; done
grep -qE "stopped answering|was lost|disagree" "$E2E_WORK/game.log" "$E2E_WORK/join.log" \
  && e2e_fail "the slow match ended: $(tail -n 3 "$E2E_WORK/join.log")"
DISPLAY=$JOIN_DISPLAY xdotool windowfocus "$JOIN_WINDOW" keydown Escape; sleep 0.3
DISPLAY=$JOIN_DISPLAY xdotool keyup Escape
wait_for_line 10 "$E2E_WORK/game.log" "The other player left" "the host after the joiner's Esc on a slow path"
wait_for_line 10 "$E2E_WORK/join.log" "match figures" "the joiner's figures"
for log in game join; do
  figures=$(grep -h "match figures" "$E2E_WORK/$log.log" | tail -n 1)
  [[ $figures =~ pace\ ([0-9]+)\ steps/s ]] || e2e_fail "no pace in the $log's figures: $figures"
  [ "${BASH_REMATCH[1]}" -lt 60 ] || e2e_fail "the $log did not slow on a 500 ms round trip: $figures"
  e2e_log "round trip 500 ms, $log: $figures"
done
kill "$PROXY_PID" 2>/dev/null; wait "$PROXY_PID" 2>/dev/null; PROXY_PID=""
kill "$JOIN_PID"; wait "$JOIN_PID" 2>/dev/null; JOIN_PID=""
kill "$E2E_GAME_PID"; wait "$E2E_GAME_PID" 2>/dev/null; E2E_GAME_PID=""

# ---- Nobody there ----
start_joiner --join "ABCDE-FGHJK@127.0.0.1:$(free_port)"
wait_for_line 20 "$E2E_WORK/join.log" "No answer from 127.0.0.1" "joining a port nobody listens on"
kill "$JOIN_PID"; wait "$JOIN_PID" 2>/dev/null; JOIN_PID=""

# ---- The host killed in the middle of a match ----
host_port=$(free_port)
cat > "$E2E_WORK/host-game" <<EOF
#!/bin/sh
exec "$E2E_GAME" --host $host_port
EOF
: > "$E2E_WORK/game.log"
e2e_start_game "$E2E_WORK/host-game"
code=$(invite_code)
start_joiner --join "${code,,}@localhost:$host_port"
wait_for_line 15 "$E2E_WORK/game.log" "online match" "the second host"
sleep 1
kill -9 "$E2E_GAME_PID"; wait "$E2E_GAME_PID" 2>/dev/null; E2E_GAME_PID=""
wait_for_line 15 "$E2E_WORK/join.log" "stopped answering|connection to the other player was lost" \
  "the joiner of a host that was killed"
kill -0 "$JOIN_PID" 2>/dev/null || e2e_fail "the joiner ended when its host was killed"
kill "$JOIN_PID"; wait "$JOIN_PID" 2>/dev/null; JOIN_PID=""

echo "an online match over a bad network agreed step for step ($steps steps), garbage ignored; failures said"

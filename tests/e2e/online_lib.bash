# What the online end-to-end scripts share: a second X server for the
# joiner, starting the joiner on it, waiting for log lines, the host's invite
# code and whether both screens move. Sourced after lib.bash and e2e_setup;
# the script's exit trap ends JOIN_PID and XVFB2_PID.

HOST_DISPLAY=$DISPLAY
JOIN_DISPLAY=""

# A UDP port nobody uses now on the loopback.
free_port() {
  "$E2E_PYTHON" -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The joiner's X server.
Xvfb -displayfd 8 -screen 0 1024x768x24 -nolisten tcp -noreset 8> "$E2E_WORK/display2" > "$E2E_WORK/xvfb2.log" 2>&1 &
XVFB2_PID=$!
for _ in $(seq 300); do [ -s "$E2E_WORK/display2" ] && break; sleep 0.05; done
JOIN_DISPLAY=:$(head -n 1 "$E2E_WORK/display2")

# Starts the joiner (arguments follow) on its own display; sets JOIN_PID and JOIN_WINDOW.
start_joiner() {
  # (In a sanitizer build, allocation stacks unwound in full, as e2e_start_game does for the host.)
  (cd "$E2E_WORK/run" && DISPLAY=$JOIN_DISPLAY HOME=$E2E_WORK/home \
     ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0" exec "$E2E_GAME" "$@") \
    >> "$E2E_WORK/join.log" 2>&1 &
  JOIN_PID=$!
  JOIN_WINDOW=$(DISPLAY=$JOIN_DISPLAY timeout 30 xdotool search --sync --onlyvisible --name '^Rotor Duel$' 2>/dev/null | head -n 1)
  [ -n "$JOIN_WINDOW" ] || e2e_fail "the joiner opened no window"
}

# Waits up to SECONDS for a line matching LINE (an extended regular
# expression) in LOG; fails with WHAT otherwise.
wait_for_line() {
  local seconds=$1 log=$2 line=$3 what=$4 _
  for _ in $(seq $((seconds * 10))); do grep -qE -- "$line" "$log" && return 0; sleep 0.1; done
  e2e_fail "$what: no '$line' in $(basename "$log") within $seconds s: $(tail -n 5 "$log")"
}

# The invite code the host printed in its log.
invite_code() {
  wait_for_line 20 "$E2E_WORK/game.log" "Invite code: " "the host's invite code"
  sed -n 's/^Invite code: \([A-Z0-9-]*\).*/\1/p' "$E2E_WORK/game.log" | tail -n 1
}

# A raw picture of a window on a display, to tell whether it changes.
raw_shot() { DISPLAY=$1 xwd -id "$2" -silent | md5sum | cut -d' ' -f1; }

# Both screens change over half a second: neither game is stuck.
both_move() {
  local h1 j1
  h1=$(raw_shot "$HOST_DISPLAY" "$E2E_WINDOW"); j1=$(raw_shot "$JOIN_DISPLAY" "$JOIN_WINDOW")
  sleep 0.5
  [ "$(raw_shot "$HOST_DISPLAY" "$E2E_WINDOW")" != "$h1" ] || e2e_fail "the host's screen stood still ($*)"
  [ "$(raw_shot "$JOIN_DISPLAY" "$JOIN_WINDOW")" != "$j1" ] || e2e_fail "the joiner's screen stood still ($*)"
}


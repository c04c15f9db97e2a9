# Online play between two homes of the lab (lab.bash): which path each pair
# of home kinds should take, a run of one pair, and the table of results.
# Sourced, after lab.bash and tests/e2e/lib.bash, once lab_up has run.
#
# A pair is HOST JOINER, two homes (the host in copy 1 of its kind, the
# joiner in copy 2): the 21 pairs of the six kinds, same-kind pairs
# included, each kind against each other kind once.
#
# pair_run_game HOST JOINER [SECONDS RECORD]: the real game in each home, on
# an X server of its own started inside the home's namespace:
#   host:   rotorduel --host --coordinator COORDINATOR, which prints
#           "Invite code: XXXXX-XXXXX ..." on standard output;
#   joiner: rotorduel --join XXXXX-XXXXX --coordinator COORDINATOR.
# Each says on standard error, as the match starts,
#   rotorduel: online match, ..., path KIND, round trip N ms, ...
# (KIND "direct", "through your router" or "relayed"), and the joiner
#   rotorduel: first match step N ms after the code was given
# The match then goes on for SECONDS (default 2), both sides pressing
# random keys; Esc on the joiner ends it, and both games are ended by
# their PIDs. With RECORD, both record the match (--record), and the two
# recordings must verify (--verify) to the same line.
#
# pair_run_stand_in HOST JOINER: the same pair with PROGRAM (NAT_LAB_STAND_IN)
# in place of the game, a small ENet-over-ICE peer that exchanges its offers
# through files instead of the coordinator:
#   PROGRAM NAME PEER DIR controlling|controlled [--upnp] OPTIONS
# writing DIR/NAME.sdp and reading DIR/PEER.sdp, with the TURN server and
# its credentials in LAB_TURN_HOST, LAB_TURN_PORT, LAB_TURN_USER and
# LAB_TURN_PASS, printing at its end
#   RESULT NAME: ice=READY pair=LOCAL/REMOTE ... connected_ms=N ... app_rtt_ms(avg/min/max)=A/B/C ...
# (LOCAL and REMOTE the chosen candidates' types: host, srflx, prflx, relay).
# It checks the lab rather than the game.
#
# Each run appends one line to PAIR_RESULTS: HOST-KIND JOINER-KIND PATH
# MS RTT VERDICT (tab-separated), PATH the path as the game calls it.

PAIR_RESULTS=""
PAIR_FAILURES=0
PAIR_RUNS=0
PAIR_KEYS=(Up Down Left Right Return space w a s d Control_L Up Left Right)

# The pairs, one "HOST JOINER" a line.
pair_list() {
  local i j
  for i in "${!LAB_KINDS[@]}"; do
    for ((j = i; j < ${#LAB_KINDS[@]}; j++)); do echo "${LAB_KINDS[$i]}1 ${LAB_KINDS[$j]}2"; done
  done
}

# The paths a pair of kinds may take ("direct", "router" for through a
# router, "relayed"; more than one where either is right), from what each
# router lets through:
#  - direct only between two open homes: only they can reach each other's
#    own address;
#  - an open home is reached by anyone, and answers whatever port it is
#    sent from: through the other's router, whatever it is;
#  - two routers that keep one outside port per socket (cone, and the
#    carrier's two cone NATs) punch through each other: each sends to the
#    other's outside address first, and the other's answer is let in;
#  - a port mapped by UPnP or NAT-PMP lets anyone in: a home with one is
#    reached through it, also behind a symmetric router, and also when its
#    socket has already sent to the peer from another outside port (the
#    router then gives the peer's datagrams through the mapping a port of
#    their own inside, and the answers leave through the mapping; the
#    lab's check tries exactly that);
#  - a symmetric router without a mapping shows each destination another
#    port: nobody can send to the port it uses towards them, so it meets a
#    cone (or carrier) home or another symmetric home only through the
#    relay.
pair_expected() {
  local a=$1 b=$2
  [[ $a > $b ]] && { local t=$a; a=$b; b=$t; }   # in alphabetical order
  case "$a $b" in
    "open open") echo direct ;;
    "cone symmetric" | "carrier symmetric" | "symmetric symmetric") echo relayed ;;
    # Pairs that meet only through a symmetric router's mapped port (or
    # either side's mapping) take the relay when no mapping is offered: the
    # router answered after libnice's 300 ms wait (a busy or sanitizer-slowed
    # game), or libnice (0.1.21) dropped the mapped candidate because the
    # relay's answer gave the same outside address first. The table says which.
    "carrier symmetric-upnp" | "cone symmetric-upnp" | "cone-upnp symmetric" | "cone-upnp symmetric-upnp" | \
      "symmetric symmetric-upnp" | "symmetric-upnp symmetric-upnp") echo "router relayed" ;;
    *) echo router ;;
  esac
}

# The game's words for a path, and back.
pair_path_word() {
  case $1 in
    direct) echo direct ;;
    "through your router") echo router ;;
    relayed) echo relayed ;;
    *) echo "?" ;;
  esac
}

# pair_record HOST JOINER PATH MS RTT VERDICT
pair_record() {
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$(lab_kind "$1")" "$(lab_kind "$2")" "$3" "$4" "$5" "$6" >> "$PAIR_RESULTS"
  [ "$6" = ok ] || PAIR_FAILURES=$((PAIR_FAILURES + 1))
  e2e_log "$(lab_kind "$1") hosting, $(lab_kind "$2") joining: $3, ${4} ms to connect, round trip ${5} ms: $6"
}

# The verdict on a path: "ok", or what is wrong with it.
pair_judge() {
  local host=$1 joiner=$2 path=$3 rtt=$4 allowed
  allowed=$(pair_expected "$(lab_kind "$host")" "$(lab_kind "$joiner")")
  [[ " $allowed " == *" $path "* ]] || { echo "expected ${allowed// / or }"; return; }
  # The delay is on the joiner's uplink: no round trip can be shorter.
  if [ -n "$LAB_DELAY" ] && [ "$rtt" -lt "$(lab_least_round_trip)" ]; then
    echo "round trip under the lab's delay"; return
  fi
  echo ok
}

# A new folder for one run of a pair, PAIR_DIR.
pair_new_dir() {
  PAIR_RUNS=$((PAIR_RUNS + 1))
  PAIR_DIR=$E2E_WORK/pairs/$(printf '%02d' $PAIR_RUNS)-$1-$2
  mkdir -p "$PAIR_DIR"
}

# ---- the real game ----

# pair_game_start NAME HOME ARGS...: the game in HOME on an X server of its
# own there, started inside the home's namespace (-displayfd: the server
# picks a free display itself, which no other run can take at the same
# moment). In PAIR_DIR/NAME: out, err, display, game.pid, xvfb.pid.
pair_game_start() {
  local name=$1 home=$2 dir=$PAIR_DIR/$1 _; shift 2
  mkdir -p "$dir/home" "$dir/run"
  : > "$dir/out"; : > "$dir/err"
  cp "$E2E_WORK/home/.asoundrc" "$dir/home/"
  ip netns exec "$(lab_ns "$home")" Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset \
    9> "$dir/display" > "$dir/xvfb.log" 2>&1 &
  echo $! > "$dir/xvfb.pid"
  for _ in $(seq 300); do [ -s "$dir/display" ] && break; sleep 0.05; done
  [ -s "$dir/display" ] || { echo "no X server in $home: $(tail -n 2 "$dir/xvfb.log")" > "$dir/err"; return 1; }
  ip netns exec "$(lab_ns "$home")" env -C "$dir/run" DISPLAY=":$(head -n 1 "$dir/display")" HOME="$dir/home" \
    XDG_CONFIG_HOME="$dir/home/.config" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0" \
    "$E2E_GAME" "$@" > "$dir/out" 2> "$dir/err" &
  echo $! > "$dir/game.pid"
}

pair_pid() { cat "$PAIR_DIR/$1/$2.pid" 2>/dev/null; }
pair_running() { kill -0 "$(pair_pid "$1" game)" 2>/dev/null; }

# pair_wait_line SECONDS NAME STREAM REGEX: until the game's STREAM (out or
# err) has a line matching REGEX; fails at once when the game has ended.
pair_wait_line() {
  local seconds=$1 name=$2 stream=$3 regex=$4 _
  for _ in $(seq $((seconds * 10))); do
    grep -qE -- "$regex" "$PAIR_DIR/$name/$stream" && return 0
    pair_running "$name" || { grep -qE -- "$regex" "$PAIR_DIR/$name/$stream"; return; }
    sleep 0.1
  done
  return 1
}

# The last things the game said (its own lines, not a usage text), for a failure.
pair_said() {
  local said
  said=$(grep '^rotorduel: ' "$PAIR_DIR/$1/err" 2>/dev/null | tail -n 3)
  [ -n "$said" ] || said=$(tail -n 2 "$PAIR_DIR/$1/err" 2>/dev/null)
  [ -n "$said" ] || said="nothing"
  tr '\n' ' ' <<< "$said"
}

# An xdotool command on the game's display, in its home.
pair_xdotool() {
  local name=$1 home=$2; shift 2
  ip netns exec "$(lab_ns "$home")" env DISPLAY=":$(head -n 1 "$PAIR_DIR/$name/display")" xdotool "$@"
}

# A key pressed and released in the game's window.
pair_key() {
  local name=$1 home=$2 key=$3 hold=${4:-0.2} window
  window=$(pair_xdotool "$name" "$home" search --onlyvisible --name '^Rotor Duel$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || return 1
  pair_xdotool "$name" "$home" windowfocus "$window" keydown "$key" 2>/dev/null
  sleep "$hold"
  pair_xdotool "$name" "$home" keyup "$key" 2>/dev/null
}

# SECONDS of random keys on both sides.
pair_play() {
  local host=$1 joiner=$2 seconds=$3 started=$SECONDS keys_pid
  while [ $((SECONDS - started)) -lt "$seconds" ]; do
    pair_key host "$host" "${PAIR_KEYS[$((RANDOM % ${#PAIR_KEYS[@]}))]}" "0.$((RANDOM % 25 + 5))" &
    keys_pid=$!
    pair_key joiner "$joiner" "${PAIR_KEYS[$((RANDOM % ${#PAIR_KEYS[@]}))]}" "0.$((RANDOM % 25 + 5))"
    wait "$keys_pid"
  done
}

# Ends a game and its X server, by their PIDs: asked first (SIGTERM), then
# made to. PAIR_STATUS: how the game ended, 143 when it took SIGTERM as it
# should (a sanitizer's finding at exit changes that).
pair_stop() {
  local pid _ p status
  PAIR_STATUS=""
  for p in game xvfb; do
    pid=$(pair_pid "$1" "$p")
    [ -n "$pid" ] || continue
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null; status=$?
    [ "$p" = game ] && PAIR_STATUS=$status
    rm -f "$PAIR_DIR/$1/$p.pid"
  done
}

# Both games stopped (in this shell: their statuses are its children's);
# PAIR_ENDS says what was wrong with their ends, empty when nothing.
pair_stop_both() {
  local name
  PAIR_ENDS=""
  for name in joiner host; do
    pair_stop "$name"
    [ -z "$PAIR_STATUS" ] || [ "$PAIR_STATUS" = 143 ] ||
      PAIR_ENDS="${PAIR_ENDS:+$PAIR_ENDS; }the $name ended with status $PAIR_STATUS on SIGTERM: $(pair_said "$name")"
  done
}

# The two recordings of the match verify, to the same line.
pair_verify() {
  local host_line join_line
  host_line=$( (unset DISPLAY; "$E2E_GAME" --replay "$PAIR_DIR/host.rdr" --verify) 2>&1) || { echo "the host's recording: $host_line"; return 1; }
  join_line=$( (unset DISPLAY; "$E2E_GAME" --replay "$PAIR_DIR/joiner.rdr" --verify) 2>&1) || { echo "the joiner's recording: $join_line"; return 1; }
  [ "$host_line" = "$join_line" ] || { echo "the recordings verify differently: $host_line / $join_line"; return 1; }
  [[ $host_line =~ ^match\ 1:\ two\ players,\ ([0-9]+)\ steps ]] && [ "${BASH_REMATCH[1]}" -gt 60 ] ||
    { echo "the recordings hold no match of some length: $host_line"; return 1; }
  e2e_log "both recordings: $host_line" >&2
}

# The game's match line (NAME's) as "PATH RTT", or nothing.
pair_match_line() {
  sed -nE 's/^rotorduel: online match, .*path (direct|through your router|relayed), round trip ([0-9]+) ms.*/\1|\2/p' \
    "$PAIR_DIR/$1/err" | head -n 1
}

pair_run_game() {
  local host=$1 joiner=$2 seconds=${3:-2} record=${4:-} code line host_path join_path host_rtt join_rtt ms verdict
  local -a host_args=(--host --coordinator "$LAB_COORDINATOR") join_args=(--coordinator "$LAB_COORDINATOR")
  pair_new_dir "$host" "$joiner"
  if [ -n "$record" ]; then host_args+=(--record "$PAIR_DIR/host.rdr"); join_args+=(--record "$PAIR_DIR/joiner.rdr"); fi
  if ! pair_game_start host "$host" "${host_args[@]}" ||
     ! pair_wait_line 30 host out '^Invite code: [0-9A-Z]{5}-[0-9A-Z]{5}'; then
    pair_record "$host" "$joiner" - - - "the host printed no invite code: $(pair_said host)"
    pair_stop host; return
  fi
  code=$(sed -nE 's/^Invite code: ([0-9A-Z]{5}-[0-9A-Z]{5}).*/\1/p' "$PAIR_DIR/host/out" | head -n 1)
  if ! pair_game_start joiner "$joiner" --join "$code" "${join_args[@]}" ||
     ! pair_wait_line 30 joiner err '^rotorduel: online match, ' ||
     ! pair_wait_line 15 host err '^rotorduel: online match, '; then
    pair_record "$host" "$joiner" - - - "no match: host: $(pair_said host); joiner: $(pair_said joiner)"
    pair_stop_both; return
  fi
  line=$(pair_match_line host); host_path=$(pair_path_word "${line%|*}"); host_rtt=${line#*|}
  line=$(pair_match_line joiner); join_path=$(pair_path_word "${line%|*}"); join_rtt=${line#*|}
  pair_wait_line 10 joiner err '^rotorduel: first match step [0-9]+ ms after the code was given' &&
    ms=$(sed -nE 's/^rotorduel: first match step ([0-9]+) ms after the code was given.*/\1/p' "$PAIR_DIR/joiner/err" | head -n 1)
  pair_play "$host" "$joiner" "$seconds"
  pair_key joiner "$joiner" Escape
  pair_wait_line 10 host err "The other player left"
  pair_stop_both
  if [ -n "$PAIR_ENDS" ]; then
    verdict=$PAIR_ENDS
  elif [ "$host_path" = "?" ] || [ "$join_path" = "?" ] || [ -z "${ms:-}" ]; then
    verdict="the games did not say their path, round trip and time: host: $(pair_said host); joiner: $(pair_said joiner)"
  elif [ "$host_path" != "$join_path" ]; then
    verdict="the two sides name different paths ($host_path, $join_path)"
  else
    verdict=$(pair_judge "$host" "$joiner" "$join_path" "$((host_rtt < join_rtt ? host_rtt : join_rtt))")
  fi
  if [ "$verdict" = ok ] && [ -n "$record" ]; then
    verdict=$(pair_verify)   # nothing when both verify alike
    [ -n "$verdict" ] || verdict=$(pair_bandwidth "$host" "$joiner")
  fi
  pair_record "$host" "$joiner" "$join_path" "${ms:--}" "$host_rtt/$join_rtt" "$verdict"
}

# A recorded match's rates as each side counted them (headers included):
# "ok" when none is over 32 kbit/s, else which. Logged either way.
pair_bandwidth() {
  local side figures verdict=ok
  for side in host joiner; do
    figures=$(grep -h "match figures" "$PAIR_DIR/$side/err" | tail -n 1)
    if [[ $figures =~ ([0-9.]+)\ kbit/s\ out,\ ([0-9.]+)\ kbit/s\ in ]]; then
      e2e_log "$(lab_kind "$1")-$(lab_kind "$2") match, $side: ${BASH_REMATCH[1]} kbit/s out, ${BASH_REMATCH[2]} kbit/s in" >&2
      awk -v o="${BASH_REMATCH[1]}" -v i="${BASH_REMATCH[2]}" 'BEGIN { exit !(o <= 32 && i <= 32) }' \
        || verdict="the $side sent or took more than 32 kbit/s: $figures"
    else
      verdict="the $side gave no match figures"
    fi
  done
  echo "$verdict"
}

# ---- the stand-in ----

# "PATH MS RTT" from a RESULT line, or nothing when it did not connect.
pair_stand_in_result() {
  local line
  line=$(grep -m1 '^RESULT ' "$1") || return 1
  [[ $line =~ ice=READY\ pair=([a-z]+)/([a-z]+) ]] || return 1
  local local_type=${BASH_REMATCH[1]} remote_type=${BASH_REMATCH[2]} path=router
  if [ "$local_type" = relay ] || [ "$remote_type" = relay ]; then path=relayed
  elif [ "$local_type" = host ] && [ "$remote_type" = host ]; then path=direct; fi
  [[ $line =~ connected_ms=([0-9]+) ]] || return 1
  local ms=${BASH_REMATCH[1]}
  [[ $line =~ app_rtt_ms\(avg/min/max\)=([0-9.]+)/([0-9]+)/ ]] || return 1
  echo "$path $ms ${BASH_REMATCH[2]}"
}

pair_run_stand_in() {
  local host=$1 joiner=$2 credentials user password upnp_host="" upnp_joiner="" result host_pid
  pair_new_dir "$host" "$joiner"
  credentials=$(lab_turn_credentials)
  user=$(sed -n 1p <<< "$credentials") password=$(sed -n 2p <<< "$credentials")
  # Like the game, each side asks its router for a mapping.
  [ "$(lab_kind "$host")" = open ] || upnp_host=--upnp
  [ "$(lab_kind "$joiner")" = open ] || upnp_joiner=--upnp
  local -a common=(--stun none --early --secs 3 --mtu 1200 --ice-timeout 25)
  local -a env=(env "LAB_TURN_HOST=${LAB_TURN%:*}" "LAB_TURN_PORT=${LAB_TURN#*:}" "LAB_TURN_USER=$user" "LAB_TURN_PASS=$password")
  ip netns exec "$(lab_ns "$host")" timeout 60 "${env[@]}" "$NAT_LAB_STAND_IN" host joiner "$PAIR_DIR" controlled \
    $upnp_host "${common[@]}" > "$PAIR_DIR/host.txt" 2>&1 &
  host_pid=$!
  ip netns exec "$(lab_ns "$joiner")" timeout 60 "${env[@]}" "$NAT_LAB_STAND_IN" joiner host "$PAIR_DIR" controlling \
    $upnp_joiner "${common[@]}" > "$PAIR_DIR/joiner.txt" 2>&1
  wait "$host_pid"
  if result=$(pair_stand_in_result "$PAIR_DIR/joiner.txt") && pair_stand_in_result "$PAIR_DIR/host.txt" > /dev/null; then
    read -r path ms rtt <<< "$result"
    pair_record "$host" "$joiner" "$path" "$ms" "$rtt" "$(pair_judge "$host" "$joiner" "$path" "$rtt")"
  else
    pair_record "$host" "$joiner" - - - "no connection: $(grep -h -m1 '^RESULT' "$PAIR_DIR/joiner.txt" "$PAIR_DIR/host.txt" | cut -c1-120 | tr '\n' ' ')"
  fi
}

# The table of every pair run, for the test's output.
pair_table() {
  printf '%-15s %-15s %-20s %-15s %-7s %-10s %s\n' host joiner path expected ms "round trip" verdict
  local a b path ms rtt verdict word
  while IFS=$'\t' read -r a b path ms rtt verdict; do
    case $path in router) word="through your router" ;; *) word=$path ;; esac
    printf '%-15s %-15s %-20s %-15s %-7s %-10s %s\n' "$a" "$b" "$word" "$(pair_expected "$a" "$b" | tr ' ' '/')" \
      "$ms" "$rtt" "$verdict"
  done < "$PAIR_RESULTS"
}

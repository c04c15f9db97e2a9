# The network lab: a small Internet made of network namespaces, with homes
# behind every usual kind of router, the game's coordinator and a TURN
# server. Sourced, not run; needs root. Every address below exists only
# inside the lab's namespaces, and no link reaches the machine's own network.
#
# The public side (namespace "pub"):
#   198.51.100.0/24  a bridge every home's uplink plugs into; 198.51.100.1 is
#                    the Internet's end of it, the gateway of every uplink
#   203.0.113.2      the coordinator, UDP 27970
#   203.0.113.3      coturn: TURN on 3478 (REST-API secret), relays from here
#   203.0.113.4      coturn's second address: with it coturn answers STUN
#                    CHANGE-REQUESTs, which miniupnpd's check of its
#                    outside address needs (nothing else uses it)
#   203.0.113.5, .6  the lab's reflector (probe.py), for the lab's own checks
#   a default route into a black hole (a link whose gateway nobody answers
#   for), so that a server sending to a private address it cannot reach
#   sees the datagram vanish, as on the Internet, instead of an error
#   (coturn closes a relay whose send fails).
#
# Homes, two of each kind: home KIND1 and KIND2, numbered ID = 10 x the
# kind's place in LAB_KINDS + the copy (open1 is 11, carrier2 is 62):
#   open            the player's machine on 198.51.100.ID itself, no firewall
#   cone            router 198.51.100.ID / 192.168.ID.1, machine 192.168.ID.10;
#                   NAT with endpoint-independent mapping (one outside port
#                   per inside socket, whatever it talks to) and address-
#                   and port-dependent filtering ("port-restricted cone")
#   cone-upnp       the same router running miniupnpd (UPnP-IGD, NAT-PMP)
#   symmetric       a new random outside port for every new destination
#   symmetric-upnp  the same router running miniupnpd
#   carrier         a carrier-grade NAT (cone) on 198.51.100.ID / 100.64.ID.1,
#                   in front of a home router (cone) on 100.64.ID.2 /
#                   192.168.ID.1, machine 192.168.ID.10
# Namespaces: TAG-pub, TAG-HOME (the machine), TAG-HOME-gw (its router),
# TAG-carrierN-cgn. TAG is rdl<PID of the script>, so that two runs side by
# side never meet.
#
# Optional delay: lab_up's DELAY ("MS+JITTER", e.g. 40+5) goes on the
# uplink of every second home (KIND2), each way: the uplink is then two tap
# devices, each on a VDE hub (vde_switch), joined by wirefilter. (The
# kernel here has no netem.)
#
# After lab_up: lab_in HOME COMMAND... runs a command on a home's machine,
# lab_pub COMMAND... on the public side; LAB_COORDINATOR and LAB_TURN are
# the servers' ADDRESS:PORT; lab_turn_credentials prints a user name and a
# password for the relay. lab_down takes everything away (processes first):
# a script calls it on every way out (its EXIT trap), once lab_up has begun.

# Ends a lab script that is not run as root, as skipped (ctest's 77): it
# could not make the namespaces.
lab_need_root() {
  [ "$(id -u)" = 0 ] && return 0
  echo "skipped: the network lab makes network namespaces, which needs root"
  exit 77
}

LAB_KINDS=(open cone cone-upnp symmetric symmetric-upnp carrier)
LAB_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LAB_COORDINATOR=203.0.113.2:27970
LAB_TURN=203.0.113.3:3478
LAB_TURN_REALM=lab.rotorduel.test
LAB_REFLECTOR_A=203.0.113.5:3000   # the reflector's sockets: A and its
LAB_REFLECTOR_B=203.0.113.5:3001   # other port B, another address C
LAB_REFLECTOR_C=203.0.113.6:3000
LAB_TAG=""
LAB_DIR=""
LAB_DELAY=""
LAB_PYTHON=$(command -v /usr/bin/python3 || command -v python3)

lab_say() { echo "lab: $*" >&2; }

# Every home: KIND1 KIND2 for each kind.
lab_homes() {
  local kind
  for kind in "${LAB_KINDS[@]}"; do echo "${kind}1 ${kind}2"; done
}

# HOME's kind and number.
lab_kind() { echo "${1%[12]}"; }
lab_id() {
  local kind=${1%[12]} copy=${1: -1} i
  for i in "${!LAB_KINDS[@]}"; do
    [ "${LAB_KINDS[$i]}" = "$kind" ] && { echo $(((i + 1) * 10 + copy)); return 0; }
  done
  return 1
}

# The address the rest of the lab sees HOME's traffic come from.
lab_public_address() { echo "198.51.100.$(lab_id "$1")"; }
# The address of HOME's machine.
lab_machine_address() {
  if [ "$(lab_kind "$1")" = open ]; then lab_public_address "$1"; else echo "192.168.$(lab_id "$1").10"; fi
}
# True for a home whose router runs miniupnpd.
lab_has_upnp() { [[ $(lab_kind "$1") == *-upnp ]]; }
# True for a home whose uplink carries the delay.
lab_delayed() { [ -n "$LAB_DELAY" ] && [ "${1: -1}" = 2 ]; }

lab_ns() { echo "$LAB_TAG-$1"; }
lab_in() { local home=$1; shift; ip netns exec "$(lab_ns "$home")" "$@"; }
lab_pub() { ip netns exec "$(lab_ns pub)" "$@"; }

# Namespaces of this run.
lab_namespaces() {
  [ -n "$LAB_TAG" ] || return 0
  ip netns list 2>/dev/null | awk '{print $1}' | grep -E "^$LAB_TAG-" || true
}

# lab_spawn NAME NAMESPACE COMMAND...: a process kept in the foreground in
# a lab namespace, output in LAB_DIR/NAME.log, its PID and NAME a line of
# LAB_DIR/pids. Its standard input is a FIFO nobody writes to, held open by
# the process itself, as the VDE tools want one that never ends.
lab_spawn() {
  local name=$1 ns=$2; shift 2
  ip netns exec "$(lab_ns "$ns")" "$@" <> "$LAB_DIR/hold" > "$LAB_DIR/$name.log" 2>&1 &
  echo "$! $name" >> "$LAB_DIR/pids"
}

# lab_wait SECONDS WHAT COMMAND...: until COMMAND succeeds (every 50 ms),
# or fails with WHAT.
lab_wait() {
  local seconds=$1 what=$2 _; shift 2
  for _ in $(seq $((seconds * 20))); do "$@" > /dev/null 2>&1 && return 0; sleep 0.05; done
  lab_say "$what did not happen within $seconds s"
  return 1
}

# A veth pair: NS_A's IF_A to NS_B's IF_B, both up.
lab_wire() {
  ip -n "$(lab_ns "$1")" link add "$2" type veth peer name "$4" netns "$(lab_ns "$3")" || return 1
  ip -n "$(lab_ns "$1")" link set "$2" up && ip -n "$(lab_ns "$3")" link set "$4" up
}

# The same through the delay: a tap on a VDE hub at each end, wirefilter
# between the hubs (in the public namespace, so that teardown finds it).
lab_wire_delayed() {
  local a=$1 ifa=$2 b=$3 ifb=$4 sock=$LAB_DIR/vde-$1-$3
  lab_spawn "vde-$a" "$a" vde_switch --hub --sock "$sock-a" --tap "$ifa"
  lab_spawn "vde-$b" "$b" vde_switch --hub --sock "$sock-b" --tap "$ifb"
  lab_wait 10 "the VDE hubs of $a and $b" test -S "$sock-a/ctl" -a -S "$sock-b/ctl" || return 1
  lab_spawn "wirefilter-$a" pub wirefilter --vde-plug "$sock-a:$sock-b" --delay "$LAB_DELAY"
  lab_wait 10 "the taps of $a and $b" ip -n "$(lab_ns "$a")" link show "$ifa" || return 1
  lab_wait 10 "the taps of $a and $b" ip -n "$(lab_ns "$b")" link show "$ifb" || return 1
  ip -n "$(lab_ns "$a")" link set "$ifa" up && ip -n "$(lab_ns "$b")" link set "$ifb" up
}

# NS's link wan0 into the public bridge, delayed for a delayed HOME.
lab_uplink() {
  local ns=$1 home=$2 port
  port=up$(lab_id "$2")
  if lab_delayed "$home"; then lab_wire_delayed "$ns" wan0 pub "$port"; else lab_wire "$ns" wan0 pub "$port"; fi || return 1
  ip -n "$(lab_ns pub)" link set "$port" master br0
}

# lab_address NS IF ADDRESS/LENGTH [GATEWAY]
lab_address() {
  ip -n "$(lab_ns "$1")" addr add "$3" dev "$2" || return 1
  [ -z "${4:-}" ] || ip -n "$(lab_ns "$1")" route add default via "$4"
}

# The NAT and firewall of router NS: KIND cone or symmetric, INSIDE the
# network it translates (lan0 inside, wan0 outside), UPNP yes when
# miniupnpd runs there. Unasked traffic from outside is dropped, at the
# router itself too (a home router's usual firewall): an early punch that
# found an open input would get a conntrack entry of its own, and the
# home's own datagram to the same place would then be given another port.
# The chains upnp_* are miniupnpd's, empty without it.
lab_nat() {
  local ns=$1 kind=$2 inside=$3 upnp=${4:-no} mode stun=""
  case $kind in
    cone) mode="masquerade" ;;                    # keeps the inside port where it can
    symmetric) mode="masquerade fully-random" ;;  # a random port for each new destination
    *) lab_say "no NAT of kind $kind"; return 1 ;;
  esac
  # miniupnpd checks its outside address by STUN: the answers come from
  # coturn's other address and port too.
  [ "$upnp" = yes ] && stun="ip saddr { 203.0.113.3, 203.0.113.4 } udp sport { 3478, 3479 } accept"
  ip netns exec "$(lab_ns "$ns")" sysctl -qw net.ipv4.ip_forward=1 || return 1
  ip netns exec "$(lab_ns "$ns")" nft -f - <<EOF
table inet lab {
    chain upnp_forward { }
    chain upnp_prerouting { }
    chain upnp_postrouting { }
    chain forward {
        type filter hook forward priority filter; policy drop;
        ct state established,related accept
        iifname "lan0" oifname "wan0" accept
        iifname "wan0" jump upnp_forward
    }
    chain input {
        type filter hook input priority filter; policy drop;
        iifname { "lo", "lan0" } accept
        ct state established,related accept
        $stun
    }
    chain prerouting {
        type nat hook prerouting priority dstnat; policy accept;
        iifname "wan0" jump upnp_prerouting
    }
    chain postrouting {
        type nat hook postrouting priority srcnat; policy accept;
        jump upnp_postrouting
        ip saddr $inside oifname "wan0" $mode
    }
}
EOF
}

# A router NS between the uplink side and HOME's machine: WAN address and
# gateway, the inside network 192.168.ID.0/24.
lab_router() {
  local ns=$1 home=$2 wan=$3 gateway=$4 id
  id=$(lab_id "$home")
  lab_address "$ns" wan0 "$wan" "$gateway" || return 1
  lab_wire "$ns" lan0 "$home" eth0 || return 1
  lab_address "$ns" lan0 "192.168.$id.1/24" || return 1
  lab_address "$home" eth0 "192.168.$id.10/24" "192.168.$id.1"
}

lab_new_ns() {
  ip netns add "$(lab_ns "$1")" || return 1
  ip -n "$(lab_ns "$1")" link set lo up
}

lab_build_home() {
  local home=$1 kind id
  kind=$(lab_kind "$home") id=$(lab_id "$home")
  lab_new_ns "$home" || return 1
  case $kind in
    open)
      lab_uplink "$home" "$home" && lab_address "$home" wan0 "198.51.100.$id/24" 198.51.100.1 ;;
    cone | cone-upnp | symmetric | symmetric-upnp)
      lab_new_ns "$home-gw" && lab_uplink "$home-gw" "$home" &&
        lab_router "$home-gw" "$home" "198.51.100.$id/24" 198.51.100.1 &&
        lab_nat "$home-gw" "${kind%-upnp}" "192.168.$id.0/24" "$(lab_has_upnp "$home" && echo yes)" ;;
    carrier)
      lab_new_ns "$home-cgn" && lab_new_ns "$home-gw" && lab_uplink "$home-cgn" "$home" &&
        lab_address "$home-cgn" wan0 "198.51.100.$id/24" 198.51.100.1 &&
        lab_wire "$home-cgn" lan0 "$home-gw" wan0 &&
        lab_address "$home-cgn" lan0 "100.64.$id.1/24" &&
        lab_nat "$home-cgn" cone "100.64.$id.0/24" &&
        lab_router "$home-gw" "$home" "100.64.$id.2/24" "100.64.$id.1" &&
        lab_nat "$home-gw" cone "192.168.$id.0/24" ;;
  esac
}

lab_build_public() {
  local a
  lab_new_ns pub || return 1
  ip -n "$(lab_ns pub)" link add br0 type bridge && ip -n "$(lab_ns pub)" link set br0 up || return 1
  lab_address pub br0 198.51.100.1/24 || return 1
  for a in 2 3 4 5 6; do lab_address pub lo "203.0.113.$a/32" || return 1; done
  # The black hole: a link whose gateway's MAC address nobody has.
  ip -n "$(lab_ns pub)" link add void0 type veth peer name void1 &&
    ip -n "$(lab_ns pub)" link set void0 up && ip -n "$(lab_ns pub)" link set void1 up &&
    ip -n "$(lab_ns pub)" route add default via 169.254.0.2 dev void0 onlink &&
    ip -n "$(lab_ns pub)" neigh add 169.254.0.2 lladdr 02:00:00:00:00:02 dev void0 nud permanent
}

# A STUN binding request to coturn from the public side is answered.
lab_coturn_answers() {
  lab_pub "$LAB_PYTHON" - <<'EOF'
import socket, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.settimeout(0.3)
s.sendto(bytes([0, 1, 0, 0, 0x21, 0x12, 0xa4, 0x42]) + b"lab-is-it-up", ("203.0.113.3", 3478))
try:
    sys.exit(0 if s.recv(2048)[:2] == b"\x01\x01" else 1)
except OSError:
    sys.exit(1)
EOF
}

lab_udp_bound() { lab_pub ss -Hlun "src $1" | grep -q .; }

lab_start_servers() {
  local build=$1 secret
  secret=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  echo "$secret" > "$LAB_DIR/turn-secret"
  cat > "$LAB_DIR/turnserver.conf" <<EOF
listening-ip=203.0.113.3
listening-ip=203.0.113.4
listening-port=3478
relay-ip=203.0.113.3
min-port=49152
max-port=49999
use-auth-secret
static-auth-secret=$secret
realm=$LAB_TURN_REALM
fingerprint
no-tls
no-dtls
no-cli
no-multicast-peers
pidfile=$LAB_DIR/turnserver.pid
userdb=$LAB_DIR/turndb
log-file=$LAB_DIR/coturn.log
simple-log
EOF
  lab_spawn turnserver pub turnserver -c "$LAB_DIR/turnserver.conf"
  cat > "$LAB_DIR/coordinator.conf" <<EOF
listen = $LAB_COORDINATOR
turn-secret = $secret
turn-realm = $LAB_TURN_REALM
turn-server = $LAB_TURN
EOF
  lab_spawn coordinator pub "$build/rotorduel-coordinator" --config "$LAB_DIR/coordinator.conf"
  lab_spawn reflector pub "$LAB_PYTHON" "$LAB_LIB_DIR/probe.py" reflect --lifetime 1200 \
    "$LAB_REFLECTOR_A" "$LAB_REFLECTOR_B" "$LAB_REFLECTOR_C"
  lab_wait 20 "coturn answering on $LAB_TURN" lab_coturn_answers || return 1
  lab_wait 20 "the coordinator listening on $LAB_COORDINATOR" lab_udp_bound "$LAB_COORDINATOR" || return 1
  lab_wait 20 "the reflector listening" lab_udp_bound "$LAB_REFLECTOR_C"
}

# miniupnpd on HOME's router, once coturn answers (it checks its outside
# address with STUN as it starts).
lab_start_upnp() {
  local home=$1 id conf
  id=$(lab_id "$home") conf=$LAB_DIR/$home-miniupnpd.conf
  cat > "$conf" <<EOF
ext_ifname=wan0
listening_ip=lan0
port=0
enable_natpmp=yes
enable_upnp=yes
secure_mode=yes
system_uptime=yes
notify_interval=60
ext_perform_stun=yes
ext_stun_host=203.0.113.3
ext_stun_port=3478
upnp_table_name=lab
upnp_nat_table_name=lab
upnp_forward_chain=upnp_forward
upnp_nat_chain=upnp_prerouting
upnp_nat_postrouting_chain=upnp_postrouting
lease_file=$LAB_DIR/$home-upnp.leases
uuid=7d3e1b62-5a0c-4a8e-9c1f-0000000000$id
allow 1024-65535 192.168.$id.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
EOF
  lab_spawn "$home-miniupnpd" "$home-gw" miniupnpd -d -4 -f "$conf" -P "$LAB_DIR/$home-miniupnpd.pid"
}

# miniupnpd on HOME's router has checked its address and takes requests.
lab_upnp_ready() {
  local log=$LAB_DIR/$1-miniupnpd.log
  grep -q "firewall does not block incoming connections" "$log" && lab_in "$1-gw" ss -Hlun "sport = 5351" | grep -q .
}

# lab_up DIR BUILD [DELAY]: the whole lab, run state in DIR (made here).
# BUILD holds rotorduel-coordinator. Fails (after taking down what it made)
# when something does not come up.
lab_up() {
  local home
  LAB_DIR=$1 LAB_DELAY=${3:-}
  LAB_TAG=rdl$$
  if [ -n "$(lab_namespaces)" ]; then
    lab_say "namespaces $LAB_TAG-* exist already (a run killed before it could clean up): $(lab_namespaces | tr '\n' ' ')"
    LAB_TAG=""
    return 1
  fi
  mkdir -p "$LAB_DIR" && : > "$LAB_DIR/pids" && rm -f "$LAB_DIR/hold" && mkfifo "$LAB_DIR/hold" || return 1
  lab_build_public || { lab_down; return 1; }
  for home in $(lab_homes); do
    lab_build_home "$home" || { lab_say "home $home could not be built"; lab_down; return 1; }
  done
  lab_start_servers "$2" || { lab_down; return 1; }
  for home in $(lab_homes); do lab_has_upnp "$home" && lab_start_upnp "$home"; done
  for home in $(lab_homes); do
    lab_has_upnp "$home" || continue
    lab_wait 20 "miniupnpd on the router of $home" lab_upnp_ready "$home" || {
      lab_say "miniupnpd of $home: $(tail -n 5 "$LAB_DIR/$home-miniupnpd.log")"; lab_down; return 1; }
  done
  lab_say "up: $(lab_namespaces | wc -l) namespaces, tag $LAB_TAG${LAB_DELAY:+, delay $LAB_DELAY ms each way on the uplinks of the homes *2}"
}

# Everything lab_up made: every process in the lab's namespaces (each was
# started there by this run; asked to end, then ended), then the namespaces.
lab_down() {
  local ns pids="" pid _ alive
  [ -n "$LAB_TAG" ] || return 0
  for ns in $(lab_namespaces); do pids="$pids $(ip netns pids "$ns" 2>/dev/null)"; done
  for pid in $pids; do kill -TERM "$pid" 2>/dev/null; done
  for _ in $(seq 30); do
    alive=""
    for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ -z "$alive" ] && break
    sleep 0.1
  done
  for ns in $(lab_namespaces); do
    for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
  done
  for ns in $(lab_namespaces); do ip netns del "$ns"; done
  # (reaps those that were this shell's children)
  for pid in $pids; do wait "$pid" 2>/dev/null; done
  rm -f "$LAB_DIR/hold"
  LAB_TAG=""
}

# The least round trip, in whole ms, between a delayed home and anywhere:
# twice MS-JITTER, less a millisecond for rounding.
lab_least_round_trip() {
  local ms=${LAB_DELAY%%+*} jitter=0
  [[ $LAB_DELAY == *+* ]] && jitter=${LAB_DELAY#*+}
  echo $((2 * (ms - jitter) - 1))
}

# A user name and a password (coturn's REST-API scheme: the name is an
# expiry time, the password base64(HMAC-SHA1(secret, name))), one a line.
lab_turn_credentials() {
  "$LAB_PYTHON" - "$(cat "$LAB_DIR/turn-secret")" <<'EOF'
import base64, hashlib, hmac, sys, time
name = "%d:lab" % (time.time() + 3600)
print(name)
print(base64.b64encode(hmac.new(sys.argv[1].encode(), name.encode(), hashlib.sha1).digest()).decode())
EOF
}

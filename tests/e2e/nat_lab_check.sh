#!/usr/bin/env bash
# The network lab itself (tests/lab/lab.bash), before any game goes through
# it: every home's router behaves as its kind says, with the lab's UDP probe
# (tests/lab/probe.py) against a reflector on the public side:
#  - the outside address and port a home's socket is given: its own for an
#    open home, one port per socket whatever it talks to for the cone kinds
#    (the carrier's outside address behind a carrier NAT), a new port for
#    each destination behind a symmetric router;
#  - what comes back: to an open home anyone; through a router only the
#    address and port the socket sent to; a knock from outside that came
#    first does not move a cone router's port;
#  - miniupnpd: a port mapped by UPnP-IGD (upnpc) and one by NAT-PMP
#    (natpmpc) let a stranger in and answer it through the mapping, also
#    for a socket that had sent to that stranger before the mapping; a
#    port nobody mapped lets nobody in;
#  - the delay on the joiners' uplinks is there (each round trip at least
#    twice it); the public side's black hole takes datagrams to private
#    addresses without an error; coturn relays with the lab's credentials.
# Usage: bash nat_lab_check.sh BUILD_DIR SOURCE_DIR
# Needs root (it makes network namespaces); skipped (status 77) otherwise.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../lab/lab.bash"
lab_need_root
. "$here/lib.bash"
e2e_setup nat_lab_check "$1"
trap 'st=$?; lab_down; (exit $st); e2e_cleanup' EXIT
for tool in nft miniupnpd turnserver turnutils_uclient vde_switch wirefilter upnpc natpmpc ss timeout; do
  command -v $tool > /dev/null || e2e_fail "the tool $tool is not installed (make deps installs it)"
done
E2E_T0=$EPOCHREALTIME
DELAY=40+5
lab_up "$E2E_WORK/lab" "$E2E_BUILD" "$DELAY" || e2e_fail "the lab did not come up"

probe() { local home=$1; shift; lab_in "$home" timeout 30 "$LAB_PYTHON" "$LAB_LIB_DIR/probe.py" "$@"; }
# The value after KEY in the probe's report.
field() { sed -n "s/^$2 //p" <<< "$1" | head -n 1; }

for home in $(lab_homes); do
  kind=$(lab_kind "$home") public=$(lab_public_address "$home")
  # One destination: what the reflector saw, and who else got through.
  report=$(probe "$home" ask --port 40000 --wait 0.5 "$LAB_REFLECTOR_A")
  seen=$(field "$report" "seen $LAB_REFLECTOR_A")
  strangers=$(grep -c '^stranger' <<< "$report")
  case $kind in
    open)
      [ "$seen" = "$public:40000" ] || e2e_fail "$home was seen as $seen, not as its own $public:40000"
      [ "$strangers" = 2 ] || e2e_fail "$home, with no router, heard $strangers of the 2 others: $report" ;;
    *)
      [[ $seen == "$public:"* ]] || e2e_fail "$home was seen as $seen, not from its outside address $public"
      [ "$strangers" = 0 ] || e2e_fail "the router of $home let in what its home never asked for: $report" ;;
  esac
  # Two destinations from one socket: one outside port, or one each.
  report=$(probe "$home" ask --port 40001 "$LAB_REFLECTOR_A" "$LAB_REFLECTOR_C")
  to_a=$(field "$report" "seen $LAB_REFLECTOR_A") to_c=$(field "$report" "seen $LAB_REFLECTOR_C")
  [[ $to_a == "$public:"* && $to_c == "$public:"* ]] || e2e_fail "$home was seen as $to_a and $to_c, not from $public"
  case $kind in
    symmetric*) [ "$to_a" != "$to_c" ] || e2e_fail "the symmetric router of $home kept one port for two destinations ($to_a)" ;;
    open) [ "$to_a" = "$public:40001" ] || e2e_fail "$home did not keep its own port: $to_a" ;;
    *) [ "$to_a" = "$to_c" ] || e2e_fail "the router of $home gave one socket two ports: $to_a, $to_c" ;;
  esac
  # A knock from outside before the home's own first datagram there (a
  # peer's punch that comes first) leaves no trace at the router: the
  # home's socket still gets its one port.
  if [[ $kind == cone* || $kind == carrier ]]; then
    probe "$home" poked --port 40002 --reflector "$LAB_REFLECTOR_A" --at "$public:40002" --wait 0.5 > /dev/null
    report=$(probe "$home" ask --port 40002 "$LAB_REFLECTOR_C")
    [ "$(field "$report" "seen $LAB_REFLECTOR_C")" = "$public:40002" ] ||
      e2e_fail "after a knock from outside, the router of $home moved its port: $report"
  fi
  # The delay, on the homes that carry it.
  rtt=$(field "$report" round-trip)
  if lab_delayed "$home"; then
    [ -n "$rtt" ] && [ "${rtt%.*}" -ge "$(lab_least_round_trip)" ] || e2e_fail "$home should be $DELAY ms away each way, but answers came in $rtt ms"
  fi
  e2e_log "$home ($kind): seen as $to_a and $to_c, ${rtt:-?} ms"
done

# PORT, mapped on HOME's router, lets a stranger in, and the answer goes
# back out through the mapping. HOW names the mapping in a failure.
expect_mapped() {
  local home=$1 port=$2 how=$3 public report
  public=$(lab_public_address "$home")
  report=$(probe "$home" poked --port "$port" --reflector "$LAB_REFLECTOR_A" --at "$public:$port")
  grep -qx poked <<< "$report" || e2e_fail "the port $how mapped on $home lets nobody in"
  [ "$(field "$report" answered-from)" = "$public:$port" ] ||
    e2e_fail "the answer through the port $how mapped on $home left from elsewhere: $report"
}

# NAT-PMP maps PORT on HOME's router.
natpmp_map() {
  local machine out
  machine=$(lab_machine_address "$1")
  out=$(lab_in "$1" timeout 30 natpmpc -g "${machine%.10}.1" -a "$2" "$2" udp 60 2>&1)
  [[ $out == *"Mapped public port $2 protocol UDP to local port $2"* ]] || e2e_fail "NAT-PMP on $1 mapped nothing: $out"
}

# Port mappings on the routers that run miniupnpd; none elsewhere.
for home in $(lab_homes); do
  public=$(lab_public_address "$home") machine=$(lab_machine_address "$home")
  if lab_has_upnp "$home"; then
    # (-i: the router's outside address is a documentation one, which
    # miniupnpc otherwise refuses as not routable)
    out=$(lab_in "$home" timeout 30 upnpc -i -e lab -a "$machine" 40010 40010 UDP 2>&1)
    [[ $out == *"is redirected to internal $machine:40010"* ]] || e2e_fail "UPnP on $home mapped nothing: $out"
    expect_mapped "$home" 40010 UPnP
    natpmp_map "$home" 40011
    expect_mapped "$home" 40011 NAT-PMP
    # A socket that has sent to the peer before its port was mapped (a
    # symmetric router gave it another port towards the peer): the peer
    # still gets in through the mapping, and the answer leaves through it.
    probe "$home" ask --port 40013 "$LAB_REFLECTOR_C" > /dev/null
    natpmp_map "$home" 40013
    expect_mapped "$home" 40013 "NAT-PMP (after the home had sent to the peer)"
    e2e_log "$home: mapped by UPnP and by NAT-PMP, reached and answered through both"
  fi
  [ "$(probe "$home" poked --port 40012 --reflector "$LAB_REFLECTOR_A" --at "$public:40012" --wait 1)" = nothing ] ||
    [ "$(lab_kind "$home")" = open ] || e2e_fail "a port nobody mapped on $home lets a stranger in"
done

# Private addresses: gone without a word, as on the Internet.
[ "$(lab_pub "$LAB_PYTHON" "$LAB_LIB_DIR/probe.py" send --to 192.168.21.10:9)" = sent ] ||
  e2e_fail "the public side cannot send to a private address without an error"

# The relay, with credentials made from the lab's TURN secret: two
# allocations of one client in a symmetric home, messages through both.
credentials=$(lab_turn_credentials)
user=$(sed -n 1p <<< "$credentials") password=$(sed -n 2p <<< "$credentials")
out=$(lab_in symmetric1 timeout 60 turnutils_uclient -u "$user" -w "$password" -p "${LAB_TURN#*:}" -n 2 -m 1 -l 100 -y \
  "${LAB_TURN%:*}" 2>&1) || e2e_fail "coturn did not relay with the lab's credentials: $(tail -n 3 <<< "$out")"
last=$(grep -oE 'tot_send_msgs=[0-9]+, tot_recv_msgs=[0-9]+' <<< "$out" | tail -n 1)
[[ $last =~ tot_send_msgs=([0-9]+),\ tot_recv_msgs=([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] &&
  [ "${BASH_REMATCH[2]}" = "${BASH_REMATCH[1]}" ] || e2e_fail "not every message came back through the relay: $last"
out=$(lab_in symmetric1 timeout 60 turnutils_uclient -u "$user" -w "forged" -p "${LAB_TURN#*:}" -n 2 -m 1 -l 100 -y \
  "${LAB_TURN%:*}" 2>&1) && e2e_fail "coturn relayed for a wrong password"
e2e_log "coturn relayed through two allocations ($last) and refused a wrong password"
echo "the lab's routers, mappings, delay, black hole and relay behave as they should"

#!/usr/bin/env bash
# Online play across the network lab (tests/lab/lab.bash): for each of the
# 21 pairs of home kinds (open, cone NAT, cone NAT with UPnP, symmetric NAT,
# symmetric NAT with UPnP, carrier NAT behind a home router; same-kind pairs
# included), the real game hosts in one home and the other joins by its
# invite code through the lab's coordinator; each pair must connect, both
# sides must name the same path, and it must be the path that pair should
# take (tests/lab/pairs.bash says which, and why). Two of the pairs play a
# longer match, recorded on both sides, whose recordings must verify alike:
# a cone home and a carrier home (a punched path), two symmetric homes
# (through the relay). The table of every pair (path, time from the code to
# the first match step, round trip) goes to the test's output.
#
# Usage: bash nat_lab.sh BUILD_DIR SOURCE_DIR
# Needs root (it makes network namespaces); skipped (status 77) otherwise.
# Environment:
#   NAT_LAB_DELAY     delay on the joiner's uplink, MS+JITTER each way
#                     (default 40+5; empty for none)
#   NAT_LAB_PAIRS     only these pairs: "HOST JOINER" homes, comma-separated,
#                     e.g. "cone1 symmetric2,open1 open2"
#   NAT_LAB_STAND_IN  a program to run in place of the game (pairs.bash)
#   NAT_LAB_BUDGET    seconds in which pairs may start (default 330): the
#                     pairs left when it is spent fail, unrun. A pair takes
#                     at most about two minutes (every wait bounded), so the
#                     whole stays under ctest's 480 s, and the lab always
#                     comes down.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../lab/lab.bash"
lab_need_root
. "$here/lib.bash"
. "$here/../lab/pairs.bash"
e2e_setup nat_lab "$1"
e2e_sound_config ""
trap 'st=$?; lab_down; (exit $st); e2e_cleanup' EXIT
for tool in nft miniupnpd turnserver vde_switch wirefilter ss timeout; do
  command -v $tool > /dev/null || e2e_fail "the tool $tool is not installed (make deps installs it)"
done
[ -x "$E2E_BUILD/rotorduel-coordinator" ] || e2e_fail "no coordinator in $E2E_BUILD"
if [ -n "${NAT_LAB_STAND_IN:-}" ]; then
  [ -x "$NAT_LAB_STAND_IN" ] || e2e_fail "no program $NAT_LAB_STAND_IN to stand in for the game"
fi

lab_up "$E2E_WORK/lab" "$E2E_BUILD" "${NAT_LAB_DELAY-40+5}" || e2e_fail "the lab did not come up"
PAIR_RESULTS=$E2E_WORK/results.tsv
: > "$PAIR_RESULTS"

if [ -n "${NAT_LAB_PAIRS:-}" ]; then pairs=$(tr ',' '\n' <<< "$NAT_LAB_PAIRS"); else pairs=$(pair_list); fi
budget=${NAT_LAB_BUDGET:-330}
started=$SECONDS
E2E_T0=$EPOCHREALTIME
RANDOM=2024
while read -r host joiner; do
  [ -n "$host" ] || continue
  if [ $((SECONDS - started)) -ge "$budget" ]; then
    pair_record "$host" "$joiner" - - - "not run: the $budget s for the pairs were spent"
    continue
  fi
  if [ -n "${NAT_LAB_STAND_IN:-}" ]; then
    pair_run_stand_in "$host" "$joiner"
  else
    case "$host $joiner" in
      "cone1 carrier2" | "symmetric1 symmetric2") pair_run_game "$host" "$joiner" 12 record ;;
      *) pair_run_game "$host" "$joiner" ;;
    esac
  fi
done <<< "$pairs"

echo
delay_note=""
[ -n "$LAB_DELAY" ] && delay_note=" (the uplink of each joiner's home delayed $LAB_DELAY ms each way)"
echo "Online pairs across the lab$delay_note, in $((SECONDS - started)) s:"
pair_table
[ "$PAIR_FAILURES" = 0 ] || e2e_fail "$PAIR_FAILURES of $(wc -l < "$PAIR_RESULTS") pairs went wrong (table above)"
echo "every pair connected, each by the path it should take"

#!/usr/bin/env bash
# Time to the first frame: the game's start-up against a bare Allegro program
# that makes the same library calls and copies one frame, in alternating runs
# under one X server, with the medians and their ratio.
# Usage: bash bench/startup.sh BUILD_DIR [RUNS]   (needs an X display: run it under xvfb-run)
set -euo pipefail
build=$1
runs=${2:-15}
probe=$build/rotorduel-startup-probe
[ -x "$probe" ] || { echo "no $probe: build it first" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Sound goes nowhere, the same for both.
printf 'pcm.!default {\n  type plug\n  slave.pcm "null"\n}\n' > "$home/.asoundrc"

# Milliseconds one run takes, from exec to exit.
run_ms() {
  local t0 t1
  t0=$EPOCHREALTIME
  HOME=$home "$probe" "$1" > /dev/null 2>&1
  t1=$EPOCHREALTIME
  echo $(( (${t1/./} - ${t0/./}) / 1000 ))
}

run_ms game > /dev/null   # warm the file cache for both
run_ms bare > /dev/null
game=() bare=()
for _ in $(seq "$runs"); do
  game+=("$(run_ms game)")
  bare+=("$(run_ms bare)")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
g=$(median "${game[@]}")
b=$(median "${bare[@]}")
echo "first frame, median of $runs alternating runs:"
echo "  game ${g} ms   (runs: ${game[*]})"
echo "  bare ${b} ms   (runs: ${bare[*]})"
awk -v g="$g" -v b="$b" 'BEGIN {printf "  ratio %.2f\n", g / b}'

#!/usr/bin/env bash
# Time to the first frame: the game itself against a bare Allegro program
# that makes the same library calls and copies one frame, each timed from
# exec until its first picture is in its window on the X server, in
# alternating runs under one X server, with the medians and their ratio.
# Then the start-up probe: the game's start-up and first frame without the
# rest of the program, against the same bare program, each timed from exec
# to exit.
# Usage: bash bench/startup.sh BUILD_DIR [RUNS]   (needs an X display: run it under xvfb-run)
set -euo pipefail
build=$1
runs=${2:-15}
game=$build/rotorduel
probe=$build/rotorduel-startup-probe
for program in "$game" "$probe"; do
  [ -x "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# Sound goes nowhere, the same for both.
printf 'pcm.!default {\n  type plug\n  slave.pcm "null"\n}\n' > "$home/.asoundrc"
# What sees the first picture arrive, asking nothing of the program.
watcher=$home/first_frame
# shellcheck disable=SC2046
cc -O2 -o "$watcher" "$here/startup/first_frame.c" $(pkg-config --cflags --libs x11 xdamage)

# Milliseconds from exec to the first picture in the window of the command
# given, which is then ended.
first_frame_ms() {
  local ready seen t0 pid watch_pid
  coproc WATCH { exec "$watcher" 20; }
  watch_pid=$WATCH_PID
  read -r ready <&"${WATCH[0]}" && [ "$ready" = ready ] || { echo "the watcher did not start" >&2; exit 1; }
  t0=$EPOCHREALTIME
  HOME=$home "$@" > /dev/null 2>&1 &
  pid=$!
  read -r seen <&"${WATCH[0]}" || seen=""
  kill "$pid" 2>/dev/null || true
  wait "$pid" || true
  wait "$watch_pid" 2>/dev/null || true
  [ -n "$seen" ] || { echo "no picture from $*" >&2; exit 1; }
  echo $(( (seen - ${t0/./}) / 1000 ))
}

# Milliseconds one run takes, from exec to exit.
exit_ms() {
  local t0 t1
  t0=$EPOCHREALTIME
  HOME=$home "$@" > /dev/null 2>&1
  t1=$EPOCHREALTIME
  echo $(( (${t1/./} - ${t0/./}) / 1000 ))
}

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

# Prints the medians and their ratio of the game's and the bare program's runs.
report() {
  local g b
  g=$(median "${game_runs[@]}")
  b=$(median "${bare_runs[@]}")
  echo "$1, median of $runs alternating runs:"
  echo "  game ${g} ms   (runs: ${game_runs[*]})"
  echo "  bare ${b} ms   (runs: ${bare_runs[*]})"
  awk -v g="$g" -v b="$b" 'BEGIN {printf "  ratio %.2f\n", g / b}'
}

first_frame_ms "$game" > /dev/null   # warm the file cache for both
first_frame_ms "$probe" bare hold > /dev/null
game_runs=() bare_runs=()
for _ in $(seq "$runs"); do
  game_runs+=("$(first_frame_ms "$game")")
  bare_runs+=("$(first_frame_ms "$probe" bare hold)")
done
report "first frame on screen, rotorduel against the bare program"

game_runs=() bare_runs=()
for _ in $(seq "$runs"); do
  game_runs+=("$(exit_ms "$probe" game)")
  bare_runs+=("$(exit_ms "$probe" bare)")
done
report "start-up probe, exec to exit after the first frame"

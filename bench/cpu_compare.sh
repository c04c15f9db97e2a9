#!/usr/bin/env bash
# bench/cpu_share.sh for two builds in alternating runs, then the median of
# each figure over the runs, build by build: before and after a change, on
# the same machine in the same minutes.
# Usage: bash bench/cpu_compare.sh BUILD_A BUILD_B [RUNS [SECONDS [SCREEN [OPTION...]]]]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
a=$1 b=$2 runs=${3:-3} seconds=${4:-10}
shift $(($# < 4 ? $# : 4))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for run in $(seq "$runs"); do
  for build in a b; do
    dir=${!build}
    bash "$here/cpu_share.sh" "$dir" "$seconds" "$@" | grep -E '^(menu|match|paused):' > "$out/$build.$run" \
      || { echo "cpu_share.sh failed for $dir" >&2; exit 1; }
  done
done
echo "medians of $runs runs, $seconds s each${1:+, $*}: game %, X server %, wake-ups/s (all threads, main thread)"
for build in a b; do
  echo "${!build}:"
  cat "$out/$build".* | awk '
    { state = $1; n[state]++; k = n[state]
      game[state, k] = $3; xs[state, k] = $7; all[state, k] = $10 + 0; main[state, k] = $13 + 0 }
    function median(arr, state, count,   i, j, t, v) {
      for (i = 1; i <= count; i++) v[i] = arr[state, i] + 0
      for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return count % 2 ? v[(count + 1) / 2] : (v[count / 2] + v[count / 2 + 1]) / 2
    }
    END { split("menu: match: paused:", order, " ")
      for (o = 1; o <= 3; o++) { s = order[o]; c = n[s]
        printf "  %-7s game %5.1f %%  X server %5.1f %%  wake-ups %5.0f/s (main %3.0f/s)\n", s,
          median(game, s, c), median(xs, s, c), median(all, s, c), median(main, s, c) } }'
done

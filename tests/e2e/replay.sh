#!/usr/bin/env bash
# Recording and replaying on the real game: a session played with real key
# presses under --record (a match against the computer, with a pause, left
# with Esc; then a two-player match restarted with F6 and left) is checked
# with --replay --verify without any display (one line per match, status 0,
# the same lines twice), shown with --replay in a window until it ends by
# itself, and left early with Esc. Damaged, foreign and newer recordings are
# refused with status 1 and a message, before any window opens.
# Usage: bash replay.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup replay "$1"
e2e_sound_config ""

recording=$E2E_WORK/session.rdr
P1_BAR=250x17+545+36  # Player 1's health bar (right)

# The game started with arguments, through a launcher that becomes it.
launcher() {
  local name=$1; shift
  {
    echo '#!/bin/sh'
    printf 'exec %q' "$E2E_GAME"
    printf ' %q' "$@"
    echo
  } > "$E2E_WORK/$name"
  chmod +x "$E2E_WORK/$name"
  echo "$E2E_WORK/$name"
}

# True when picture NAME shows a match (Player 1's green health bar).
match_shown() { [ "$(e2e_count "$1" $P1_BAR "$E2E_GREEN")" -gt 1000 ]; }
# True when picture NAME shows the menu (one item wears the gold frame).
menu_shown() { local i; for i in 0 1 2 3 4 5; do e2e_gold_on "$1" $i && return 0; done; return 1; }

# ---- A session recorded ----
e2e_start_game "$(launcher record --record "$recording")"
e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "no menu with --record"
e2e_press Return 0.3
e2e_wait_until 10 match1 match_shown match1 || e2e_fail "Enter started no match"
e2e_hold 1.0 Up Left
e2e_hold 0.8 space
e2e_press p 0.3
sleep 0.5
e2e_press p 0.3
e2e_hold 0.6 Right
e2e_press Escape 0.3
e2e_wait_until 10 back menu_shown back || e2e_fail "Esc did not leave the first match"
e2e_press Down 0.3
# The menu takes a press only once a step has seen every key up: Enter must
# not reach the game together with the arrow's release, which events read
# in one go would do.
e2e_wait_until 10 two e2e_gold_on two 3 || e2e_fail "Down did not move the highlight to 2 Players"
sleep 0.2
e2e_press Return 0.3
e2e_wait_until 10 match2 match_shown match2 || e2e_fail "no second match"
e2e_hold 0.8 w a
e2e_press F6 0.3
e2e_hold 0.8 Up
e2e_press Escape 0.3
e2e_wait_until 10 back2 menu_shown back2 || e2e_fail "Esc did not leave the second match"
e2e_press Escape 0.3
e2e_press Escape 0.3
e2e_expect_exit 30 "Esc Esc after recording"
[ -s "$recording" ] || e2e_fail "--record wrote nothing"
e2e_log "recorded $(stat -c %s "$recording") bytes"

# ---- Checked without a display ----
verify() { (unset DISPLAY; cd "$E2E_WORK/run" && "$E2E_GAME" --replay "$1" --verify); }
lines=$(verify "$recording" 2> "$E2E_WORK/verify.err"); status=$?
[ "$status" = 0 ] || e2e_fail "--verify ended with status $status: $(cat "$E2E_WORK/verify.err")"
e2e_log "verify: $lines"
[ "$(wc -l <<< "$lines")" = 2 ] || e2e_fail "--verify printed $(wc -l <<< "$lines") lines for two matches"
[[ $(sed -n 1p <<< "$lines") =~ ^match\ 1:\ against\ the\ computer,\ [0-9]+\ steps,\ checksum\ [0-9a-f]{16}$ ]] \
  || e2e_fail "first --verify line: $(sed -n 1p <<< "$lines")"
[[ $(sed -n 2p <<< "$lines") =~ ^match\ 2:\ two\ players,\ [0-9]+\ steps,\ checksum\ [0-9a-f]{16}$ ]] \
  || e2e_fail "second --verify line: $(sed -n 2p <<< "$lines")"
[ "$(verify "$recording" 2>&1)" = "$lines" ] || e2e_fail "a second --verify printed other lines"

# ---- Shown in the window: it plays the matches and ends by itself ----
steps=0
while read -r line; do
  n=${line%% steps,*}
  steps=$((steps + ${n##* }))
done <<< "$lines"
seconds=$(( steps / 60 + 1 ))
e2e_start_game "$(launcher show --replay "$recording")"
e2e_wait_until 10 shown match_shown shown || e2e_fail "--replay showed no match"
menu_shown shown && e2e_fail "--replay showed the menu"
e2e_expect_exit $((seconds * 4 + 20)) "the end of a replay of $steps steps"

# ---- Left early with Esc ----
e2e_start_game "$(launcher leave --replay "$recording")"
e2e_wait_until 10 shown2 match_shown shown2 || e2e_fail "--replay showed no match the second time"
e2e_press Escape 0.3
e2e_expect_exit 10 "Esc during a replay"

# ---- Refused files: status 1, a message, no window ----
head -c 100 "$recording" > "$E2E_WORK/cut.rdr"
{ printf 'RDREPLAY\x09\x00'; tail -c +11 "$recording"; } > "$E2E_WORK/newer.rdr"
cp "$E2E_BUILD/Sfx.dat" "$E2E_WORK/foreign.rdr"
while IFS='|' read -r file says; do
  for mode in verify window; do
    if [ $mode = verify ]; then
      verify "$E2E_WORK/$file" > "$E2E_WORK/out" 2> "$E2E_WORK/err"; status=$?
    else
      (cd "$E2E_WORK/run" && timeout 20 "$E2E_GAME" --replay "$E2E_WORK/$file" > "$E2E_WORK/out" 2> "$E2E_WORK/err"); status=$?
    fi
    [ "$status" = 1 ] || e2e_fail "$file ($mode): status $status, not 1"
    grep -qF -- "$says" "$E2E_WORK/err" || e2e_fail "$file ($mode): no '$says' in: $(cat "$E2E_WORK/err")"
  done
done <<'CASES'
cut.rdr|cut short
newer.rdr|newer version of Rotor Duel (format 9
foreign.rdr|not a Rotor Duel recording
missing.rdr|No such file
CASES
xdotool search --name '^Rotor Duel$' > /dev/null 2>&1 && e2e_fail "a refused recording opened a window"

echo "a recorded session verified ($lines), replayed to its end, left with Esc; bad files refused"

#!/usr/bin/env bash
# The Online screen on the real game, which runs in a network namespace of
# the script's own (made by unshare for the game alone, gone with it: only
# its loopback, nothing listening), with a coordinator named on that
# loopback that nobody runs:
#  - O on the menu opens the screen (its lines, no highlight); Esc goes back
#    to the menu with the highlight where it was, and that Esc does not go
#    on to move it to Exit; the game runs on;
#  - J opens the code field; typed letters show; a text that is no invite
#    code gets its sentence and the field stays; Esc goes back to the
#    choices, Esc again to the menu;
#  - a code copied to the clipboard (xclip) and pasted with Ctrl+V, then
#    Enter: the game says it joins by that code and the session begins; Esc
#    back to the menu;
#  - H hosts: the game says so and prints its invite code; Esc back;
#  - --online opens straight on the code field, where Shift+Insert pastes
#    the text last selected (PRIMARY); the way back is Esc, Esc; and Esc, Esc
#    on the menu end the game with status 0.
# Usage: bash online_screen.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup online_screen "$1"
e2e_sound_config ""
command -v xclip > /dev/null || e2e_fail "the tool xclip is not installed"
XCLIP_PID=""
trap 'st=$?; [ -n "$XCLIP_PID" ] && kill "$XCLIP_PID" 2>/dev/null; (exit $st); e2e_cleanup' EXIT

# A network of the game's own: root makes one directly, anyone else inside
# a user namespace of their own.
if [ "$(id -u)" = 0 ]; then NETNS=(unshare -n); else NETNS=(unshare -rn); fi
"${NETNS[@]}" sh -c 'ip link set lo up' 2> "$E2E_WORK/unshare.log" \
  || e2e_fail "cannot make a network namespace with ${NETNS[*]}: $(cat "$E2E_WORK/unshare.log")"
COORDINATOR=127.0.0.1:27970  # on the namespace's loopback, where nothing listens

# A launcher that starts the game with the given arguments in its namespace;
# each exec keeps the one PID the script ends it by.
launcher() {
  { echo '#!/bin/sh'
    printf 'exec %s sh -c '\''ip link set lo up && exec "$0" "$@"'\'' %q' "${NETNS[*]}" "$E2E_GAME"
    printf ' %q' "$@"; echo; } > "$E2E_WORK/game-in-netns"
  chmod +x "$E2E_WORK/game-in-netns"
  echo "$E2E_WORK/game-in-netns"
}

# Lines of text on the panel: a band 13 rows high from the top of one line,
# across the panel, holding black text. The choices' four lines start at
# y 252, 288, 312 and 336, the code field's five at 240, 276, 300, 324, 348.
DARK='r<0.08 && g<0.08 && b<0.08'
ink() { e2e_count "$1" "680x13+60+$2" "$DARK"; }
text_at() { [ "$(ink "$1" "$2")" -gt 300 ]; }
no_highlight() {
  local i
  for i in 0 1 2 3 4 5; do e2e_gold_on "$1" $i && return 1; done
  return 0
}
# What the panel says, as the ink of its rows from y 226 to 372 but those
# of the code's line (300 to 312) and of the sentence's (324 to 336), band by
# band: the text is drawn in plain black, so the same lines give the same
# figures whatever drifts behind the panel.
lines_of() {
  local band out=""
  for band in 14+226 12+240 13+252 11+265 13+276 11+289 11+313 11+337 13+348 12+361; do
    out+="$(e2e_count "$1" "680x${band%+*}+60+${band#*+}" "$DARK") "
  done
  echo "$out"
}
# The two parts of the screen as first seen (CHOICES and FIELD, from
# pictures checked when they can be nothing else), and again.
choices_at_first() { no_highlight "$1" && text_at "$1" 289 && text_at "$1" 337 && ! text_at "$1" 277; }
field_at_first() { no_highlight "$1" && text_at "$1" 277 && text_at "$1" 349 && ! text_at "$1" 289; }
choices_shown() { no_highlight "$1" && [ "$(lines_of "$1")" = "$CHOICES" ]; }
field_shown() { no_highlight "$1" && [ "$(lines_of "$1")" = "$FIELD" ] && [ "$(ink "$1" 324)" -lt 30 ]; }
refusal_shown() { no_highlight "$1" && [ "$(lines_of "$1")" = "$FIELD" ] && text_at "$1" 324; }
menu_shown() { e2e_gold_on "$1" "$2"; }
# Neither the menu nor the Online screen: the session's own screen.
session_shown() { no_highlight "$1" && ! choices_shown "$1" && ! field_shown "$1" && ! refusal_shown "$1"; }

press() { e2e_press "$1" 0.12; }

# Types text one key at a time, each pressed and let go.
type_text() {
  local i k
  for ((i = 0; i < ${#1}; i++)); do
    k=${1:i:1}
    [ "$k" = - ] && k=minus
    press "$k"
    sleep 0.03
  done
}

# Waits up to SECONDS for LINE (an extended regular expression) in the game's log.
wait_for_line() {
  local seconds=$1 line=$2 what=$3 _
  for _ in $(seq $((seconds * 10))); do grep -qE -- "$line" "$E2E_WORK/game.log" && return 0; sleep 0.1; done
  e2e_fail "$what: no '$line' in the game's output within $seconds s: $(grep -v ALSA "$E2E_WORK/game.log" | tail -n 5)"
}

# Puts TEXT on the X selection SELECTION (clipboard or primary), held by an
# xclip of the script's own until the next call or the end.
select_text() {
  [ -n "$XCLIP_PID" ] && kill "$XCLIP_PID" 2>/dev/null && wait "$XCLIP_PID" 2>/dev/null
  printf '%s' "$2" | xclip -selection "$1" -quiet > "$E2E_WORK/xclip.log" 2>&1 &
  XCLIP_PID=$!
  local _
  # (Both sides without their last line end, which $(...) takes off.)
  for _ in $(seq 100); do [ "$(xclip -selection "$1" -o 2>/dev/null)" = "$(printf '%s' "$2")" ] && return 0; sleep 0.05; done
  e2e_fail "xclip does not hold the $1 selection"
}

# From a session's screen back to the menu with Esc. A session that ended
# by itself may have brought the menu back already, or may bring it back
# as Esc goes: the highlight is then on "1 Player", or on Exit when that
# Esc reached the menu; MENU_ITEM says which.
leave_session() {
  local what=$1 shown="" _
  for _ in $(seq 200); do
    e2e_shot session
    menu_shown session 2 && { MENU_ITEM=2; return 0; }
    session_shown session && { shown=1; break; }
    sleep 0.05
  done
  [ -n "$shown" ] || e2e_fail "the session's screen did not come after $what"
  press Escape
  for _ in $(seq 200); do
    e2e_shot back
    menu_shown back 2 && { MENU_ITEM=2; return 0; }
    menu_shown back 5 && { MENU_ITEM=5; return 0; }
    sleep 0.05
  done
  e2e_fail "Esc did not bring the menu back from $what"
}

# ---- From the menu ----
e2e_start_game "$(launcher --coordinator "$COORDINATOR")"
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
e2e_wait_until 10 menu menu_shown menu 2 || e2e_fail "no menu with \"1 Player\" highlighted at start"

press o
e2e_wait_until 10 online choices_at_first online || e2e_fail "O did not open the Online screen"
[ "$(ink menu 289)" -lt 30 ] || e2e_fail "the menu has text where the Online screen's lines go"
CHOICES=$(lines_of online)

press Escape
e2e_wait_until 10 back menu_shown back 2 || e2e_fail "Esc on the Online screen did not go back to the menu"
sleep 0.5  # steps go by: an Esc that reached the menu would have moved the highlight
e2e_shot still
menu_shown still 2 || e2e_fail "the Esc that left the Online screen moved the menu's highlight"
e2e_expect_running "after Esc on the Online screen"

# The code field, a text that is no code, and the way back.
press o
e2e_wait_until 10 online choices_shown online || e2e_fail "O did not open the Online screen again"
press j
e2e_wait_until 10 field field_at_first field || e2e_fail "J did not open the code field"
FIELD=$(lines_of field)
empty=$(ink field 300)
type_text hello
e2e_wait_until 10 typed eval '[ "$(ink typed 300)" -gt $((empty + 100)) ]' \
  || e2e_fail "the typed letters do not show ($empty dark pixels before, $(ink typed 300) after)"
field_shown typed || e2e_fail "the code field changed as it was typed in"
press Return
e2e_wait_until 10 refused refusal_shown refused || e2e_fail "a text that is no invite code got no sentence"
grep -q "joining by code" "$E2E_WORK/game.log" && e2e_fail "a text that is no invite code was joined with"
press Escape
e2e_wait_until 10 choices choices_shown choices || e2e_fail "Esc on the code field did not go back to the choices"
press Escape
e2e_wait_until 10 back menu_shown back 2 || e2e_fail "Esc on the choices did not go back to the menu"
e2e_expect_running "after the code field"

# A code pasted from the clipboard joins.
select_text clipboard "  kq7m2-xhd3a
"
press o
e2e_wait_until 10 online choices_shown online || e2e_fail "O did not open the Online screen a third time"
press Return  # Join is highlighted
e2e_wait_until 10 field field_shown field || e2e_fail "Enter on Join did not open the code field"
e2e_hold 0.15 Control_L v
e2e_wait_until 10 pasted eval '[ "$(ink pasted 300)" -gt $((empty + 200)) ]' \
  || e2e_fail "Ctrl+V pasted nothing ($(ink pasted 300) dark pixels on the code's line)"
press Return
wait_for_line 10 "^rotorduel: joining by code KQ7M2-XHD3A$" "Enter on the pasted code"
leave_session "joining"
e2e_log "the join's session gave the menu back on item $MENU_ITEM"
e2e_expect_running "after the join"

# H hosts, whichever item the menu came back on.
press o
e2e_wait_until 10 online choices_shown online || e2e_fail "O did not open the Online screen to host"
press h
wait_for_line 10 "^rotorduel: hosting a match from the Online screen$" "H"
wait_for_line 10 "^Invite code: [A-Z0-9]{5}-[A-Z0-9]{5}" "the host's invite code"
leave_session "hosting"
e2e_expect_running "after hosting"
[ "$MENU_ITEM" = 2 ] && press Escape
e2e_wait_until 10 exit menu_shown exit 5 || e2e_fail "Esc did not move the highlight to Exit"
press Escape
e2e_expect_exit 15 "Esc on Exit"

# ---- --online: straight on the code field ----
mv "$E2E_WORK/game.log" "$E2E_WORK/game-from-the-menu.log"
e2e_start_game "$(launcher --online --coordinator none)"
e2e_wait_until 15 field field_shown field || e2e_fail "--online did not open on the code field"
empty=$(ink field 300)
select_text primary "ABCDE-FGHJK"
e2e_hold 0.15 Shift_L Insert
e2e_wait_until 10 pasted eval '[ "$(ink pasted 300)" -gt $((empty + 200)) ]' \
  || e2e_fail "Shift+Insert pasted nothing"
press Escape
e2e_wait_until 10 choices choices_shown choices || e2e_fail "Esc on --online's code field did not go to the choices"
press Escape
e2e_wait_until 10 menu menu_shown menu 2 || e2e_fail "Esc on --online's choices did not go to the menu"
e2e_quit_from_menu "the menu after --online"
grep -q "joining by code\|hosting" "$E2E_WORK/game.log" && e2e_fail "--online asked for a session by itself"
echo "the Online screen opens, types, refuses, pastes, joins and hosts, and always goes back to the menu"

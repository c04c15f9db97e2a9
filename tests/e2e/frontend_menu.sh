#!/usr/bin/env bash
# A player's tour of the front end on the real game: the highlight starts on
# "1 Player", Right moves it to Credits, Enter opens the Credits screen (panel
# and text over the background), Esc returns with Credits still highlighted,
# Esc moves the highlight to Exit and a last Esc ends the game with status 0.
# Usage: bash frontend_menu.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup frontend_menu "$1"
e2e_sound_config ""

# Menu items are 150x60: columns at x 160, 325, 490, rows at y 228, 312.
# Points on the highlight's opaque frame, relative to an item's corner.
frame_points=("75 2" "2 30" "147 30" "75 57")
item_x=(160 160 325 325 490 490)
item_y=(228 312 228 312 228 312)

# The colours at the frame points of item $2 in picture $1, on one line.
frame_colours() {
  local p dx dy out=""
  for p in "${frame_points[@]}"; do
    read -r dx dy <<< "$p"
    out+="$(e2e_pixel "$1" $((item_x[$2] + dx)) $((item_y[$2] + dy))) "
  done
  echo "$out"
}

# True when item $2 in picture $1 shows the highlight's frame.
highlighted() {
  [ "$(frame_colours "$1" "$2")" = "$HIGHLIGHT" ]
}

# Presses a key (the script then waits for what it should do).
press() { e2e_press "$1" 0.12; }

# The Credits screen is up in picture NAME: no highlight on any item, the
# panel (x 60-739, y 120-519) translucent over the background, so that a
# cloud-free point inside it differs from the menu and one outside it does
# not, and the credit rows as black text at x 100, y 210 to 375.
credits_shown() {
  local i dark
  for i in 0 1 2 3 4 5; do
    highlighted "$1" $i && e2e_fail "the Credits screen still shows the highlight on item $i"
  done
  [ "$(e2e_pixel "$1" 80 500)" != "$(e2e_pixel menu 80 500)" ] \
    || e2e_fail "no panel on the Credits screen at (80,500)"
  [ "$(e2e_pixel "$1" 30 560)" = "$(e2e_pixel menu 30 560)" ] \
    || e2e_fail "the background outside the panel changed on the Credits screen"
  dark=$(e2e_count "$1" 250x170+100+210 'r<0.08 && g<0.08 && b<0.08')
  [ "$dark" -gt 500 ] || e2e_fail "no credit text on the Credits screen ($dark dark pixels)"
}

e2e_start_game
# The first frame comes once the data is loaded: wait for the background.
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
# The menu is complete once the highlight's gold frame is on "1 Player".
e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "no highlight on \"1 Player\" at start"
# The highlight starts on "1 Player": its frame there gives the colours to look for.
HIGHLIGHT=$(frame_colours menu 2)
H=$(e2e_pixel menu $((item_x[2] + 75)) $((item_y[2] + 2)))
for i in 0 1 3 4 5; do
  highlighted menu $i && e2e_fail "item $i looks like the highlighted \"1 Player\" at start"
done

press Right
e2e_wait_pixel is $((item_x[4] + 75)) $((item_y[4] + 2)) "$H"
highlighted now 4 || e2e_fail "Right did not move the highlight to Credits"
highlighted now 2 && e2e_fail "Right left a highlight on \"1 Player\""

press Return
e2e_wait_pixel isnt $((item_x[4] + 75)) $((item_y[4] + 2)) "$H"
e2e_wait_until 10 credits credits_shown credits
dark=$(e2e_count menu 250x170+100+210 'r<0.08 && g<0.08 && b<0.08')
[ "$dark" -lt 50 ] || e2e_fail "the menu has dark text where the credits go ($dark dark pixels)"

press Escape
e2e_wait_pixel is $((item_x[4] + 75)) $((item_y[4] + 2)) "$H"
highlighted now 4 || e2e_fail "Esc on Credits did not return to the menu with Credits highlighted"

press Escape
e2e_wait_pixel is $((item_x[5] + 75)) $((item_y[5] + 2)) "$H"
highlighted now 5 || e2e_fail "Esc on the menu did not move the highlight to Exit"
e2e_expect_running "after the first Esc on the menu"

press Escape
e2e_expect_exit 30 "Esc on Exit"
echo "menu, Credits and back; Esc Esc ended the game with status 0"

#!/usr/bin/env bash
# A player's tour of the front end on the real game: the highlight starts on
# "1 Player", Right moves it to Credits, Enter opens the Credits screen (panel
# and text over the background), Esc returns with Credits still highlighted,
# Esc moves the highlight to Exit and a last Esc ends the game with status 0.
build=$1
source "$(dirname "$0")/frontend_lib.bash"

# Menu items are 150x60: columns at x 160, 325, 490, rows at y 228, 312.
# Points on the highlight's opaque frame, relative to an item's corner.
frame_points=("75 2" "2 30" "147 30" "75 57")
item_x=(160 160 325 325 490 490)
item_y=(228 312 228 312 228 312)

# The colours at the frame points of item $2 in shot $1, on one line.
frame_colours() {
  local p dx dy out=""
  for p in "${frame_points[@]}"; do
    read -r dx dy <<< "$p"
    out+="$(pixel "$1" $((item_x[$2] + dx)) $((item_y[$2] + dy))) "
  done
  echo "$out"
}

# True when item $2 in shot $1 shows the highlight's frame.
highlighted() {
  [ "$(frame_colours "$1" "$2")" = "$HIGHLIGHT" ]
}

start_game
# The first frame comes once the data is loaded: wait for the background.
wait_pixel isnt 30 560 "srgb(0,0,0)"
sleep 0.5
shot "$work/menu.png"
# The highlight starts on "1 Player": its frame there gives the colours to look for.
HIGHLIGHT=$(frame_colours "$work/menu.png" 2)
H=$(pixel "$work/menu.png" $((item_x[2] + 75)) $((item_y[2] + 2)))
for i in 0 1 3 4 5; do
  highlighted "$work/menu.png" $i && fail "item $i looks like the highlighted \"1 Player\" at start"
done

press Right
wait_pixel is $((item_x[4] + 75)) $((item_y[4] + 2)) "$H"
cp "$work/now.png" "$work/right.png"
highlighted "$work/right.png" 4 || fail "Right did not move the highlight to Credits"
highlighted "$work/right.png" 2 && fail "Right left a highlight on \"1 Player\""

press Return
wait_pixel isnt $((item_x[4] + 75)) $((item_y[4] + 2)) "$H"
sleep 0.3
shot "$work/credits.png"
for i in 0 1 2 3 4 5; do
  highlighted "$work/credits.png" $i && fail "the Credits screen still shows the highlight on item $i"
done
# The panel (x 60-739, y 120-519) lies translucent over the background: a
# cloud-free point inside it changes, one outside it does not.
[ "$(pixel "$work/credits.png" 80 500)" != "$(pixel "$work/menu.png" 80 500)" ] \
  || fail "no panel on the Credits screen at (80,500)"
[ "$(pixel "$work/credits.png" 30 560)" = "$(pixel "$work/menu.png" 30 560)" ] \
  || fail "the background outside the panel changed on the Credits screen"
# The credit rows are black text at x 100, y 210 to 375.
dark() { convert "$1" -crop 250x170+100+210 +repage -colorspace gray -threshold 8% -negate -format "%[fx:round(mean*w*h)]" info:; }
[ "$(dark "$work/credits.png")" -gt 500 ] || fail "no credit text on the Credits screen"
[ "$(dark "$work/menu.png")" -lt 50 ] || fail "the menu has dark text where the credits go"

press Escape
wait_pixel is $((item_x[4] + 75)) $((item_y[4] + 2)) "$H"
highlighted "$work/now.png" 4 || fail "Esc on Credits did not return to the menu with Credits highlighted"

press Escape
wait_pixel is $((item_x[5] + 75)) $((item_y[5] + 2)) "$H"
highlighted "$work/now.png" 5 || fail "Esc on the menu did not move the highlight to Exit"
kill -0 "$game" 2>/dev/null || fail "the first Esc on the menu ended the game"

press Escape
wait_for_exit "Esc on Exit"
echo "menu, Credits and back; Esc Esc ended the game with status 0"

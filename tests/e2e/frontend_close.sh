#!/usr/bin/env bash
# The window's close button (the window manager's WM_DELETE_WINDOW request)
# ends the game with status 0, on the menu and in the middle of a match.
# Usage: bash frontend_close.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup frontend_close "$1"
e2e_sound_config ""

close=$E2E_WORK/close_window
cc -O1 -o "$close" "$here/close_window.c" -lX11 || e2e_fail "cannot build the close helper"

# On the menu.
e2e_start_game
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
"$close" "$E2E_WINDOW" || e2e_fail "the close request could not be sent"
e2e_expect_exit 30 "closed on the menu"

# In a match against the computer: Enter on the highlighted "1 Player".
e2e_start_game
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "no menu with \"1 Player\" highlighted"
e2e_press Return 0.12
e2e_wait_pixel isnt 30 560 "$(e2e_pixel menu 30 560)"
sleep 0.5
e2e_expect_running "in the match, before the close request"
"$close" "$E2E_WINDOW" || e2e_fail "the close request could not be sent"
e2e_expect_exit 30 "closed during a match"
echo "the close button ended the game with status 0 on the menu and in a match"

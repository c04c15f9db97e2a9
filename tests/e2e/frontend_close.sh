#!/usr/bin/env bash
# The window's close button (the window manager's WM_DELETE_WINDOW request)
# ends the game with status 0, on the menu and in the middle of a match.
build=$1
source "$(dirname "$0")/frontend_lib.bash"

cc -O1 -o "$work/close_window" "$(dirname "$0")/close_window.c" -lX11 || fail "cannot build the close helper"

# On the menu.
start_game
wait_pixel isnt 30 560 "srgb(0,0,0)"
"$work/close_window" "$window" || fail "the close request could not be sent"
wait_for_exit "closed on the menu"

# In a match against the computer: Enter on the highlighted "1 Player".
start_game
wait_pixel isnt 30 560 "srgb(0,0,0)"
sleep 0.5
shot "$work/menu.png"
press Return
wait_pixel isnt 30 560 "$(pixel "$work/menu.png" 30 560)"
sleep 0.5
kill -0 "$game" 2>/dev/null || fail "the match ended by itself"
"$work/close_window" "$window" || fail "the close request could not be sent"
wait_for_exit "closed during a match"
echo "the close button ended the game with status 0 on the menu and in a match"

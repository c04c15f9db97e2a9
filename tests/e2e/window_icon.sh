#!/usr/bin/env bash
# The game's window carries the game's own icon, made from the desktop icon
# at build time, as desktops read it (_NET_WM_ICON), and not Allegro's logo.
# Usage: bash window_icon.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup window_icon "$1"
e2e_sound_config ""

e2e_play_and_quit "$E2E_GAME" "the built game" e2e_expect_window_icon "$E2E_BUILD/rotorduel.png"
echo "the window's icon is the game's icon"

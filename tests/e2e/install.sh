#!/usr/bin/env bash
# Installs the game into a temporary prefix, checks the installed layout (the
# launcher, the game beside its datafiles, a desktop entry that validates and
# starts the launcher, with its actions to host and to join, the AppStream
# metadata, the manual page, the icon at every size, the copyright and
# changelog), and starts the installed launcher from an unrelated folder: the
# game must find its datafiles beside itself, show its window, and quit on
# Esc Esc; the join action opens it on the Online screen.
# Usage: bash install.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup install "$1"
e2e_sound_config ""

prefix=$E2E_WORK/prefix
cmake --install "$E2E_BUILD" --prefix "$prefix" > "$E2E_WORK/install.log" \
  || e2e_fail "cmake --install failed: $(tail -n 5 "$E2E_WORK/install.log")"

# The desktop entry and the AppStream metadata are named by the game's
# component id, the one name both files share.
app_id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$E2E_BUILD/rotorduel.metainfo.xml")
[ -n "$app_id" ] || e2e_fail "no component id in $E2E_BUILD/rotorduel.metainfo.xml"
for f in games/rotorduel lib/games/rotorduel/rotorduel lib/games/rotorduel/Graphics.dat \
         lib/games/rotorduel/Sfx.dat "lib/games/rotorduel/Menu Graphics.dat" \
         share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
         share/man/man6/rotorduel.6.gz share/doc/rotorduel/copyright share/doc/rotorduel/changelog.gz; do
  [ -e "$prefix/$f" ] || e2e_fail "not installed: $f"
done
for size in 16 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x$size/apps/rotorduel.png
  [ -e "$icon" ] || e2e_fail "no ${size}x$size icon"
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  [ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] \
    || e2e_fail "the ${size}x$size icon is $(file -b "$icon")"
done
[ -x "$prefix/games/rotorduel" ] || e2e_fail "the launcher is not executable"
desktop=$prefix/share/applications/$app_id.desktop
grep -qx "Exec=$prefix/games/rotorduel" "$desktop" \
  || e2e_fail "the desktop entry does not start the launcher: $(cat "$desktop")"
grep -qx "Icon=rotorduel" "$desktop" || e2e_fail "the desktop entry names no rotorduel icon"
desktop-file-validate "$desktop" || e2e_fail "the desktop entry does not validate"
# Its two actions: hosting, and the Online screen's code field.
for action in "host|Host an online match|--host" "join|Join an online match|--online"; do
  IFS='|' read -r id name args <<< "$action"
  sed -n "/^\[Desktop Action $id\]/,/^\[/p" "$desktop" > "$E2E_WORK/action-$id"
  grep -qx "Name=$name" "$E2E_WORK/action-$id" && grep -qx "Exec=$prefix/games/rotorduel $args" "$E2E_WORK/action-$id" \
    && grep -qE "^Actions=(.*;)?$id;" "$desktop" || e2e_fail "the desktop entry has no action '$name': $(cat "$desktop")"
done

e2e_play_and_quit "$prefix/games/rotorduel" "the installed game"

# The join action, as a desktop starts it: the Online screen's field, not
# the menu; Esc twice goes back to the menu, where Esc Esc quits.
join_action=$(sed -n 's/^Exec=//p' "$E2E_WORK/action-join")
printf '#!/bin/sh\nexec %s\n' "$join_action" > "$E2E_WORK/join-action"
chmod +x "$E2E_WORK/join-action"
e2e_start_game "$E2E_WORK/join-action"
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
e2e_shot field
for i in 0 1 2 3 4 5; do e2e_gold_on field $i && e2e_fail "the join action opened the menu, not the Online screen"; done
e2e_press Escape 0.12
e2e_press Escape 0.12
e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "Esc Esc from the join action's screen did not reach the menu"
e2e_quit_from_menu "the menu after the join action"
echo "installed game started from elsewhere and quit cleanly; its desktop actions host and open the Online screen"

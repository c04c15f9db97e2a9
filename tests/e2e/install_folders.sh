#!/usr/bin/env bash
# The game finds its datafiles beside itself wherever it lies: in folders
# named in other scripts (josé, 日本), under a path over a thousand bytes
# long, started through a symlink, and installed into such a folder with
# cmake --install (what `make install PREFIX=...` runs). Each time it is
# started from another folder, opens its window and quits on Esc Esc.
# Usage: bash install_folders.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup install_folders "$1"
e2e_sound_config ""

# A copy of the game and its datafiles in FOLDER.
copy_game() {
  mkdir -p "$1" || e2e_fail "cannot make the folder $1"
  cp "$E2E_GAME" "$E2E_BUILD/Graphics.dat" "$E2E_BUILD/Sfx.dat" "$E2E_BUILD/Menu Graphics.dat" "$1/" \
    || e2e_fail "cannot copy the game into $1"
}

# Starts COMMAND from the scratch run folder and quits it from the menu.
play_and_quit() {
  e2e_play_and_quit "$1" "the game in $2"
  e2e_log "started and quit: $2"
}

for name in josé 日本; do
  copy_game "$E2E_WORK/$name"
  play_and_quit "$E2E_WORK/$name/rotorduel" "$name"
done

long=$E2E_WORK
for part in $(seq 12); do long=$long/$(printf 'folder%02d-%090d' "$part" 0); done
copy_game "$long"
[ ${#long} -gt 1000 ] || e2e_fail "the long path is only ${#long} bytes"
play_and_quit "$long/rotorduel" "a folder ${#long} bytes deep"

ln -s "$E2E_WORK/josé/rotorduel" "$E2E_WORK/run/play" || e2e_fail "cannot make the symlink"
play_and_quit "$E2E_WORK/run/play" "a symlink to josé/rotorduel"

prefix=$E2E_WORK/préfixe\ 日本
cmake --install "$E2E_BUILD" --prefix "$prefix" > "$E2E_WORK/install.log" \
  || e2e_fail "cmake --install into $prefix failed: $(tail -n 5 "$E2E_WORK/install.log")"
desktop-file-validate "$prefix"/share/applications/*.desktop \
  || e2e_fail "the desktop entry under $prefix does not validate"
play_and_quit "$prefix/games/rotorduel" "an installation under $prefix"
echo "the game started from every folder, however named or reached"

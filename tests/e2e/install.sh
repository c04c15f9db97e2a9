#!/usr/bin/env bash
# Installs the game into a temporary prefix, checks the installed layout, and
# starts the installed launcher from an unrelated folder: the game must find
# its datafiles beside itself, show its window, and quit on Esc Esc.
# Usage: bash install.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup install "$1"
e2e_sound_config ""

prefix=$E2E_WORK/prefix
cmake --install "$E2E_BUILD" --prefix "$prefix" > "$E2E_WORK/install.log" \
  || e2e_fail "cmake --install failed: $(tail -n 5 "$E2E_WORK/install.log")"

for f in lib/rotorduel/rotorduel "lib/rotorduel/Graphics.dat" "lib/rotorduel/Sfx.dat" \
         "lib/rotorduel/Menu Graphics.dat" bin/rotorduel \
         share/applications/rotorduel.desktop share/icons/hicolor/64x64/apps/rotorduel.png; do
  [ -e "$prefix/$f" ] || e2e_fail "not installed: $f"
done
[ -x "$prefix/bin/rotorduel" ] || e2e_fail "the launcher is not executable"
desktop=$prefix/share/applications/rotorduel.desktop
grep -qx "Exec=$prefix/bin/rotorduel" "$desktop" \
  || e2e_fail "the desktop entry does not start the launcher: $(cat "$desktop")"
grep -qx "Icon=rotorduel" "$desktop" || e2e_fail "the desktop entry names no rotorduel icon"

e2e_play_and_quit "$prefix/bin/rotorduel" "the installed game"
echo "installed game started from elsewhere and quit cleanly"

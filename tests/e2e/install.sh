#!/usr/bin/env bash
# Installs the game into a temporary prefix, checks the installed layout, and
# starts the installed launcher from an unrelated folder: the game must find
# its datafiles beside itself, show its window, and quit on Esc Esc.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" > "$work/install.log"

for f in lib/rotorduel/rotorduel "lib/rotorduel/Graphics.dat" "lib/rotorduel/Sfx.dat" \
         "lib/rotorduel/Menu Graphics.dat" bin/rotorduel \
         share/applications/rotorduel.desktop share/icons/hicolor/64x64/apps/rotorduel.png; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
[ -x "$prefix/bin/rotorduel" ] || { echo "launcher is not executable"; exit 1; }
grep -qx "Exec=$prefix/bin/rotorduel" "$prefix/share/applications/rotorduel.desktop" \
  || { echo "desktop entry does not start the launcher"; cat "$prefix/share/applications/rotorduel.desktop"; exit 1; }
grep -qx "Icon=rotorduel" "$prefix/share/applications/rotorduel.desktop"

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
"$prefix/bin/rotorduel" > "$work/game.log" 2>&1 &
game=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Rotor Duel$" | head -n 1) \
  || { echo "the installed game opened no window"; cat "$work/game.log"; kill $game 2>/dev/null; exit 1; }
sleep 1
for k in Escape Escape; do
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool keydown "$k"; sleep 0.1; xdotool keyup "$k"; sleep 0.4
done
for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.2; done
if kill -0 $game 2>/dev/null; then echo "the installed game did not quit on Esc Esc"; kill $game; exit 1; fi
wait $game || { echo "the installed game ended with status $?"; cat "$work/game.log"; exit 1; }
echo "installed game started from $work/elsewhere and quit cleanly"

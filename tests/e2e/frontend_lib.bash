# Shared by the front-end scripts: start the built game from an unrelated
# folder, find its window, press keys, and read pixels from screenshots.
# Needs: build (the build directory) set by the script that sources this.
set -euo pipefail

work=$(mktemp -d)
game=""
cleanup() {
  if [ -n "$game" ] && kill -0 "$game" 2>/dev/null; then kill "$game"; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  if [ -f "$work/game.log" ]; then echo "--- game output:"; cat "$work/game.log"; fi
  exit 1
}

# Starts the game from a folder that holds no data files; sets game and window.
start_game() {
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && exec "$build/rotorduel") > "$work/game.log" 2>&1 &
  game=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name "^Rotor Duel$" | head -n 1) \
    || fail "no window titled \"Rotor Duel\" appeared"
  [ -n "$window" ] || fail "no window titled \"Rotor Duel\" appeared"
}

# Saves the game window's picture as a PNG.
shot() {
  xwd -id "$window" -silent | convert xwd:- "png:$1"
}

# The colour of one pixel of a PNG, e.g. srgb(255,242,165).
pixel() {
  convert "$1" -format "%[pixel:p{$2,$3}]" info:
}

# Holds a key briefly, as a person does, then leaves a pause. The window may
# be gone by the time the key comes up (the key that quits), so only the press
# itself must reach it.
press() {
  xdotool keydown --window "$window" "$1" 2>/dev/null || fail "could not press $1"
  sleep 0.12
  xdotool keyup --window "$window" "$1" 2>/dev/null || true
  sleep 0.3
}

# Waits (up to 30 s) until a shot of the window satisfies: test X Y COLOUR,
# where test is "is" or "isnt"; leaves the last shot in $work/now.png.
wait_pixel() {
  local want=$1 x=$2 y=$3 colour=$4 got
  for _ in $(seq 150); do
    shot "$work/now.png"
    got=$(pixel "$work/now.png" "$x" "$y")
    if { [ "$want" = is ] && [ "$got" = "$colour" ]; } || { [ "$want" = isnt ] && [ "$got" != "$colour" ]; }; then
      return 0
    fi
    sleep 0.2
  done
  fail "pixel ($x,$y) $want $colour: it stayed $got"
}

# Waits (up to 30 s) for the game to end and checks its exit status is 0.
wait_for_exit() {
  for _ in $(seq 150); do kill -0 "$game" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$game" 2>/dev/null && fail "the game did not end ($1)"
  local status=0
  wait "$game" || status=$?
  game=""
  [ "$status" -eq 0 ] || fail "the game ended with status $status ($1)"
}

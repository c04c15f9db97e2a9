#!/usr/bin/env bash
# The picture scaled by the X server (RENDER, from a shared pixmap) against
# the game's own scaling (pixman, ROTORDUEL_PRESENT=client), fullscreen on
# screens that give 2x and 3x blocks and a smoothed 1440x1080: one paused
# frame from one recording, the same pixels at whole multiples, within one
# level a channel smoothed. A server without RENDER gets the game's own
# scaling, and the same picture.
# Usage: bash server_scaled.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup server_scaled "$1"
e2e_sound_config ""
check() { "$E2E_PYTHON" "$here/display_check.py" "$@"; }

# The game replaying the recording fullscreen, with ROTORDUEL_PRESENT as given.
launcher() {
  local present=$1
  { echo '#!/bin/sh'; printf 'ROTORDUEL_PRESENT=%q exec %q --fullscreen --replay %q\n' "$present" "$E2E_GAME" "$E2E_WORK/paused.rdr"; } \
    > "$E2E_WORK/launch-$present"
  chmod +x "$E2E_WORK/launch-$present"
  echo "$E2E_WORK/launch-$present"
}
dump_screen() { xwd -silent -root > "$E2E_WORK/$1.xwd" || e2e_fail "no dump of the screen ($1)"; }
keep_png() { local n; for n in "$@"; do check png "$E2E_WORK/$n.xwd" "$E2E_WORK/$n.png" > /dev/null; done; }
# Waits up to 15 s for the screen to show the picture WxH+X+Y (black around
# it) and to stop changing, as the dump NAME.
wait_still_picture() {
  local name=$1 area=$2 _
  read -r w h x y <<< "$(tr 'x+' '  ' <<< "$area")"
  for _ in $(seq 50); do
    sleep 0.3
    dump_screen "$name"
    check bars "$E2E_WORK/$name.xwd" "$x" "$y" "$w" "$h" > /dev/null || continue
    sleep 0.3
    dump_screen "$name-again"
    check same "$E2E_WORK/$name.xwd" "$E2E_WORK/$name-again.xwd" > /dev/null && return 0
  done
  keep_png "$name"
  e2e_fail "the screen never stood still showing the picture at $area ($name)"
}
# Shows the recording with ROTORDUEL_PRESENT=PRESENT and keeps the still
# screen as NAME; fails unless the game said it lays the picture out as AREA,
# scaled by WHO ("the X server" or "the game").
show() {
  local name=$1 present=$2 area=$3 who=$4
  : > "$E2E_WORK/game.log"
  e2e_start_game "$(launcher "$present")"
  wait_still_picture "$name" "$area"
  grep -q "^rotorduel: picture $area, scaled by $who" "$E2E_WORK/game.log" \
    || e2e_fail "$name: not scaled by $who to $area: $(grep '^rotorduel: picture' "$E2E_WORK/game.log")"
  e2e_kill_game
}

# One recording of a match paused at once, long enough for every showing.
e2e_start_game "$(printf '#!/bin/sh\nexec %q --record %q\n' "$E2E_GAME" "$E2E_WORK/paused.rdr" > "$E2E_WORK/rec"; chmod +x "$E2E_WORK/rec"; echo "$E2E_WORK/rec")"
e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "no menu to record from"
e2e_press Return 0.1
e2e_press p 0.1
sleep 14
kill "$E2E_GAME_PID"; e2e_wait_exit 10

# SCREEN PICTURE-AREA LEVELS: the server's picture against the game's.
for case in "1600x1200x24 1600x1200+0+0 0" "2400x1800x24 2400x1800+0+0 0" "1920x1080x24 1440x1080+240+0 1"; do
  read -r screen area levels <<< "$case"
  e2e_new_display "$screen"
  show "server-$screen" server "$area" "the X server"
  show "game-$screen" client "$area" "the game"
  if [ "$levels" = 0 ]; then
    check same "$E2E_WORK/server-$screen.xwd" "$E2E_WORK/game-$screen.xwd" \
      || { keep_png "server-$screen" "game-$screen"; e2e_fail "the X server's picture on $screen is not the game's"; }
  else
    check near "$E2E_WORK/server-$screen.xwd" "$E2E_WORK/game-$screen.xwd" "$levels" \
      || { keep_png "server-$screen" "game-$screen"; e2e_fail "the X server's smoothed picture on $screen is not the game's"; }
  fi
done

# Without RENDER the game scales itself, and the picture is the same.
E2E_XVFB_OPTIONS="-extension RENDER" e2e_new_display 1920x1080x24
show no-render server 1440x1080+240+0 "the game"
check same "$E2E_WORK/no-render.xwd" "$E2E_WORK/game-1920x1080x24.xwd" \
  || { keep_png no-render "game-1920x1080x24"; e2e_fail "the picture on a server without RENDER"; }
echo "server_scaled: the X server's pictures are the game's"

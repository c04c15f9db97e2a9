#!/usr/bin/env bash
# The picture on screens of every size and depth, on the real game under a
# real window manager (Openbox):
#  - 2560x1440: a damaged settings file is passed over with a warning; a
#    paused match's 800x600 window; F11 makes it fullscreen, the
#    frame drawn twice as large, each pixel a 2x2 block, centred on black;
#    F11 again gives back the same window and picture, which comes back when
#    another window has covered it, and the match goes on, through F11 too.
#    --scale 2 opens a 1600x1200 window of 2x2 blocks; Alt+Enter makes it
#    fullscreen; both choices are remembered by the next run.
#  - 1920x1080: --fullscreen fits the height (1440x1080, smoothed, centred).
#  - 640x480: the window shrinks to fit the screen whole, keeping 4:3.
#  - Displays of 8, 15, 16 and 30 bits show the same paused frame (from one
#    recording) as the 24-bit display does, each channel to its top bits.
# Usage: bash display.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup display "$1"
e2e_sound_config ""

settings=$E2E_WORK/home/.config/rotorduel/settings.conf
check() { "$E2E_PYTHON" "$here/display_check.py" "$@"; }
P1_BAR=250x17+545+36  # Player 1's health bar (right)
match_shown() { [ "$(e2e_count "$1" $P1_BAR "$E2E_GREEN")" -gt 1000 ]; }

# The game started with arguments, through a launcher that becomes it.
launcher() {
  local name=$1; shift
  { echo '#!/bin/sh'; printf 'exec %q' "$E2E_GAME"; printf ' %q' "$@"; echo; } > "$E2E_WORK/$name"
  chmod +x "$E2E_WORK/$name"
  echo "$E2E_WORK/$name"
}

# Dumps of the game's window and of the whole screen, as the server shows them.
dump_window() { xwd -silent -id "$E2E_WINDOW" > "$E2E_WORK/$1.xwd" || e2e_fail "no dump of the window ($1)"; }
dump_screen() { xwd -silent -root > "$E2E_WORK/$1.xwd" || e2e_fail "no dump of the screen ($1)"; }
# Keeps a failing check's pictures as PNGs beside the logs.
keep_png() { local n; for n in "$@"; do check png "$E2E_WORK/$n.xwd" "$E2E_WORK/$n.png" > /dev/null; done; }

# The window's size (and place, with frame), as WxH+X+Y.
geometry() {
  xwininfo -id "$E2E_WINDOW" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print w "x" h "+" x "+" y}'
}
# Waits up to 10 s for the window to be WxH.
wait_size() {
  local _
  for _ in $(seq 100); do [[ $(geometry) == "$1"+* ]] && return 0; sleep 0.1; done
  e2e_fail "the window stayed $(geometry), not $1 ($2)"
}
# Waits up to 10 s for CHECK (display_check arguments) to hold on a fresh dump
# (of the window or the screen) named NAME; fails with the last answer.
wait_check() {
  local what=$1 name=$2 _; shift 2
  for _ in $(seq 50); do
    "dump_$what" "$name"
    check "$@" > /dev/null && return 0
    sleep 0.2
  done
  keep_png "$name"
  e2e_fail "$(check "$@") [$name]"
}
# Waits up to 10 s for the window's picture to stop changing (a paused match), as NAME.
wait_still() {
  local _
  dump_window "$1"
  for _ in $(seq 50); do
    sleep 0.3
    dump_window "$1-again"
    check same "$E2E_WORK/$1.xwd" "$E2E_WORK/$1-again.xwd" > /dev/null && return 0
    mv "$E2E_WORK/$1-again.xwd" "$E2E_WORK/$1.xwd"
  done
  e2e_fail "the picture never stood still ($1)"
}
# The window manager takes a new window in (a frame around it) in its own
# time: waits up to 10 s until the window is viewable in its frame.
wait_viewable() {
  local _
  for _ in $(seq 100); do
    xwininfo -id "$E2E_WINDOW" 2>/dev/null | grep -q 'Map State: IsViewable' \
      && [ "$(xwininfo -children -id "$E2E_WINDOW" 2>/dev/null | awk '/Parent window id/ {print $4}')" != "$(xwininfo -root | awk '/Window id/ {print $4}')" ] \
      && return 0
    sleep 0.1
  done
  e2e_fail "the window was never viewable in a frame"
}
# From the main menu: a match against the computer, paused at once; its
# picture, once it stands still, as the window dump one.xwd.
paused_match() {
  e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "no menu ($1)"
  e2e_press Return 0.2
  e2e_wait_until 10 match match_shown match || e2e_fail "Enter started no match ($1)"
  e2e_press p 0.2
  wait_still one
}
remembered() { grep -qx "$1" "$settings" || e2e_fail "the settings file does not say '$1': $(cat "$settings" 2>&1)"; }

# ---- 2560x1440: F11 in a paused match, and back ----
e2e_new_display 2560x1440x24
e2e_window_manager
# A damaged settings file is passed over with a warning.
mkdir -p "$(dirname "$settings")"
printf 'fullscreen = yes\nscale = 22\n' > "$settings"
e2e_start_game
wait_viewable
grep -q "settings.conf:2: scale must be a whole number from 1 to 8, not \"22\"; the settings are ignored" \
  "$E2E_WORK/game.log" || e2e_fail "no warning about the damaged settings file: $(grep -v ALSA "$E2E_WORK/game.log")"
paused_match 2560x1440
e2e_press F11 0.2
wait_size 2560x1440 "F11 in a match"
wait_check screen double blocks "$E2E_WORK/double.xwd" 480 120 2 "$E2E_WORK/one.xwd"
check bars "$E2E_WORK/double.xwd" 480 120 1600 1200 || { keep_png double; e2e_fail "bars around the doubled picture"; }
remembered "fullscreen = yes"
e2e_press F11 0.2
wait_size 800x600 "F11 again"
wait_check window back same "$E2E_WORK/back.xwd" "$E2E_WORK/one.xwd"
remembered "fullscreen = no"
# Covered and uncovered while paused (no new frame is drawn): the game puts
# its picture back.
xclock -geometry 500x400+0+0 > /dev/null 2>&1 &
clock=$!
sleep 1
kill "$clock"; wait "$clock" 2>/dev/null
wait_check window uncovered same "$E2E_WORK/uncovered.xwd" "$E2E_WORK/one.xwd"
e2e_press p 0.2
sleep 1
dump_window going
check same "$E2E_WORK/going.xwd" "$E2E_WORK/one.xwd" > /dev/null && e2e_fail "the match did not go on after P"
# A running match goes on through F11: going fullscreen is not leaving the window.
e2e_press F11 0.2
wait_size 2560x1440 "F11 in a running match"
sleep 0.5
dump_screen running1
sleep 0.7
dump_screen running2
check same "$E2E_WORK/running1.xwd" "$E2E_WORK/running2.xwd" > /dev/null \
  && { keep_png running2; e2e_fail "the match stood still after F11"; }
e2e_expect_running "after F11 twice"
e2e_kill_game

# --scale 2: a window of 2x2 blocks; Alt+Enter to fullscreen; remembered.
e2e_start_game "$(launcher scale2 --scale 2)"
wait_viewable
wait_size 1600x1200 "--scale 2"
remembered "scale = 2"
sleep 0.5
dump_window scaled
check blocky "$E2E_WORK/scaled.xwd" 2 || { keep_png scaled; e2e_fail "--scale 2 is not made of 2x2 blocks"; }
e2e_hold 0.3 alt Return
wait_size 2560x1440 "Alt+Enter"
remembered "fullscreen = yes"
e2e_kill_game
e2e_start_game
wait_viewable
wait_size 2560x1440 "the next run, fullscreen remembered"
e2e_kill_game

# ---- 1920x1080: --fullscreen fits the height ----
rm -f "$settings"
e2e_new_display 1920x1080x24
e2e_window_manager
e2e_start_game "$(launcher full --fullscreen)"
wait_viewable
wait_size 1920x1080 "--fullscreen"
e2e_press F11 0.2
wait_size 800x600 "F11 from --fullscreen"
paused_match "after leaving fullscreen"
e2e_press F11 0.2
wait_size 1920x1080 "F11 at 1920x1080"
wait_check screen fitted fitted "$E2E_WORK/fitted.xwd" 240 0 1440 1080 "$E2E_WORK/one.xwd"
check bars "$E2E_WORK/fitted.xwd" 240 0 1440 1080 || { keep_png fitted; e2e_fail "bars around the fitted picture"; }
e2e_kill_game

# ---- 640x480: the whole field on a small screen ----
rm -f "$settings"
e2e_new_display 640x480x24
e2e_window_manager
e2e_start_game
wait_viewable
sleep 1
read -r w h x y <<< "$(geometry | tr 'x+' '  ')"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 640 ] && [ $((y + h)) -le 480 ] \
  || e2e_fail "the window ${w}x${h}+${x}+${y} does not fit on the 640x480 screen"
[ $((w * 3 - h * 4)) -le 4 ] && [ $((h * 4 - w * 3)) -le 4 ] || e2e_fail "the window ${w}x${h} is not 4:3"
wait_check window small bars "$E2E_WORK/small.xwd" 0 0 "$w" "$h"
e2e_kill_game

# ---- Every depth shows the 24-bit picture ----
# One recording of a match paused at once; every display replays it.
rm -f "$settings"
e2e_new_display 1024x768x24
e2e_start_game "$(launcher record --record "$E2E_WORK/paused.rdr")"
e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "no menu to record from"
e2e_press Return 0.1
e2e_press p 0.1
sleep 8
kill "$E2E_GAME_PID"; e2e_wait_exit 10
for depth in 24 8 15 16 30; do
  e2e_new_display 1024x768x$depth
  e2e_start_game "$(launcher replay --replay "$E2E_WORK/paused.rdr")"
  sleep 1.5
  wait_still "depth$depth"
  e2e_kill_game
  [ "$depth" = 24 ] && continue
  check depth "$E2E_WORK/depth$depth.xwd" "$E2E_WORK/depth24.xwd" \
    || { keep_png "depth$depth" depth24; e2e_fail "the picture at $depth bits"; }
done
echo "display: every size and depth shows the frame as it should"

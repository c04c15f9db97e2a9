# Shell helpers for the scripts that play the real game under X: start it
# from a scratch folder, press keys in its window, take and measure pictures
# of the window, and stop it cleanly whatever happens. Sourced, not run.
#
# A script calls e2e_setup NAME BUILD_DIR first, which starts a virtual X
# server for the script alone (Xvfb must be installed) and gives the games a
# settings file without a coordinator. Afterwards:
#   $DISPLAY         that X server
#   $E2E_WORK        scratch folder (removed at exit unless the test failed)
#   $E2E_GAME_PID    the running game, once e2e_start_game has run
#   $E2E_WINDOW      its X window id
# e2e_fail MESSAGE stops the game, keeps the pictures and logs in
# BUILD_DIR/e2e-failures/NAME/ and ends the script with status 1.

E2E_GAME_PID=""
E2E_WINDOW=""
E2E_T0=""
E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_XVFB_PID=""

# Seconds since the game was started, with millisecond resolution.
e2e_now() {
  local now=${EPOCHREALTIME/./}
  local t0=${E2E_T0/./}
  local ms=$(( (now - t0) / 1000 ))
  printf '%d.%03d' $((ms / 1000)) $((ms % 1000))
}

# Prepare the scratch folder, the failure folder and the clean-up trap.
e2e_setup() {
  E2E_NAME=$1
  E2E_BUILD=$(cd "$2" && pwd)
  E2E_GAME=$E2E_BUILD/rotorduel
  E2E_WORK=$(mktemp -d "/tmp/rotorduel-$E2E_NAME.XXXXXX")
  E2E_FAILDIR=$E2E_BUILD/e2e-failures/$E2E_NAME
  E2E_FAILED=0
  mkdir -p "$E2E_WORK/home" "$E2E_WORK/run"
  # The games' settings name no coordinator, so that no game a test starts
  # ever looks beyond the machine for one; a script that wants one (on the
  # loopback) sets E2E_COORDINATOR to its HOST:PORT before e2e_setup.
  mkdir -p "$E2E_WORK/home/.config/rotorduel"
  echo "coordinator = ${E2E_COORDINATOR:-none}" > "$E2E_WORK/home/.config/rotorduel/settings.conf"
  trap e2e_cleanup EXIT
  trap 'e2e_fail "interrupted"' INT TERM
  [ -x "$E2E_GAME" ] || e2e_fail "no game at $E2E_GAME (build it first)"
  # The system's Python starts faster than a wrapper found first on PATH.
  E2E_PYTHON=$(command -v /usr/bin/python3 || command -v python3) \
    || e2e_fail "python3 is not installed"
  local tool
  for tool in xdotool xwd Xvfb; do
    command -v $tool > /dev/null || e2e_fail "the tool $tool is not installed"
  done
  e2e_own_display
  # One process takes the pictures and answers every question about them.
  # (Its pipes are copied to plain descriptors: a coprocess's own are not
  # passed on to subshells, which the waits below run checks in.)
  e2e_start_pictures
}

# The picture process, on the display of the moment.
e2e_start_pictures() {
  coproc E2E_PICTURES { exec "$E2E_PYTHON" "$E2E_LIB_DIR/pictures.py"; }
  exec {E2E_TO_PICTURES}>&"${E2E_PICTURES[1]}" {E2E_FROM_PICTURES}<&"${E2E_PICTURES[0]}"
}

# A virtual X server of the script's own (with E2E_XVFB_OPTIONS, if set, as
# more options for it), so that it shares no display, no
# window names and no keyboard focus with tests running beside it: scripts
# may run side by side. It stays up (-noreset) when its last client leaves,
# and goes at exit.
e2e_own_display() {
  local _ fd_file=$E2E_WORK/own-display
  rm -f "$fd_file"
  # shellcheck disable=SC2086  # E2E_XVFB_OPTIONS: more options for the server, word by word
  Xvfb -displayfd 9 -screen 0 "${1:-1024x768x24}" ${E2E_XVFB_OPTIONS:-} -nolisten tcp -noreset 9> "$fd_file" \
    > "$E2E_WORK/own-xvfb.log" 2>&1 &
  E2E_XVFB_PID=$!
  for _ in $(seq 300); do [ -s "$fd_file" ] && break; sleep 0.05; done
  [ -s "$fd_file" ] || e2e_fail "an X server of its own did not start: $(tail -n 3 "$E2E_WORK/own-xvfb.log")"
  export DISPLAY=:$(head -n 1 "$fd_file")
}

# Another X server in place of the script's own, with the screen given as
# WIDTHxHEIGHTxDEPTH; the game must have ended.
e2e_new_display() {
  e2e_stop_window_manager
  [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null && wait "$E2E_XVFB_PID" 2>/dev/null
  E2E_XVFB_PID=""
  e2e_own_display "$1"
  # The picture process takes its pictures on the new display.
  exec {E2E_TO_PICTURES}>&- {E2E_FROM_PICTURES}<&-
  e2e_start_pictures
}

# A small window manager (Openbox, with its default settings) on the
# script's display: title bars, a work area, fullscreen on request.
E2E_WM_PID=""
e2e_window_manager() {
  command -v openbox > /dev/null || e2e_fail "the window manager openbox is not installed"
  HOME=$E2E_WORK/home XDG_CONFIG_HOME=$E2E_WORK/home/.config openbox > "$E2E_WORK/openbox.log" 2>&1 &
  E2E_WM_PID=$!
  local _
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
    || e2e_fail "the window manager did not start: $(tail -n 3 "$E2E_WORK/openbox.log")"
  # Openbox names itself before it handles requests, and a window mapped in
  # between is never mapped at all (the game would wait for it for ever): a
  # small window of the script's own, framed, shows that windows are taken in.
  # A probe mapped too early is lost the same way, so each probe that the
  # manager has not framed 3 s after it appeared makes way for another.
  local probe framed="" try
  for try in 1 2 3 4 5; do
    xclock -geometry 16x16+0+0 -title "e2e-wm-probe-$try" > /dev/null 2>&1 &
    probe=$!
    for _ in $(seq 200); do
      xprop -name "e2e-wm-probe-$try" WM_NAME > /dev/null 2>&1 && break
      sleep 0.05
    done
    for _ in $(seq 60); do
      xprop -name "e2e-wm-probe-$try" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && { framed=1; break; }
      sleep 0.05
    done
    kill "$probe" 2>/dev/null; wait "$probe" 2>/dev/null
    if [ -n "$framed" ]; then
      [ "$try" -gt 1 ] && echo "the window manager took a window in at try $try" >&2
      return 0
    fi
  done
  e2e_fail "the window manager framed none of five windows"
}

e2e_stop_window_manager() {
  [ -n "$E2E_WM_PID" ] && kill "$E2E_WM_PID" 2>/dev/null && wait "$E2E_WM_PID" 2>/dev/null
  E2E_WM_PID=""
}

# Stop the game we started (only that process) and tidy up.
e2e_cleanup() {
  local status=$?
  e2e_kill_game
  e2e_stop_window_manager
  [ -n "${E2E_PICTURES_PID:-}" ] && kill "$E2E_PICTURES_PID" 2>/dev/null
  [ -n "$E2E_XVFB_PID" ] && kill "$E2E_XVFB_PID" 2>/dev/null
  # E2E_KEEP=1 keeps the pictures and logs of a passing run too.
  [ -n "${E2E_KEEP:-}" ] && [ "$E2E_FAILED" = 0 ] && [ "$status" = 0 ] \
    && E2E_FAILDIR=$E2E_BUILD/e2e-kept/$E2E_NAME
  if [ "$E2E_FAILED" = 1 ] || [ "$status" != 0 ] || [ -n "${E2E_KEEP:-}" ]; then
    rm -rf "$E2E_FAILDIR"; mkdir -p "$E2E_FAILDIR"
    cp -r "$E2E_WORK"/. "$E2E_FAILDIR"/ 2>/dev/null
    rm -rf "$E2E_FAILDIR/home"
    echo "pictures and logs of this run: $E2E_FAILDIR" >&2
  fi
  rm -rf "$E2E_WORK"
}

e2e_kill_game() {
  if [ -n "$E2E_GAME_PID" ] && kill -0 "$E2E_GAME_PID" 2>/dev/null; then
    kill "$E2E_GAME_PID" 2>/dev/null
    local _
    for _ in $(seq 20); do kill -0 "$E2E_GAME_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$E2E_GAME_PID" 2>/dev/null
  fi
  E2E_GAME_PID=""
}

e2e_fail() {
  E2E_FAILED=1
  echo "FAIL [$E2E_NAME at $(e2e_now 2>/dev/null || echo ?)s]: $*" >&2
  if [ -n "$E2E_GAME_PID" ] && [ -f "$E2E_WORK/game.log" ]; then
    echo "--- game output ---" >&2; tail -n 20 "$E2E_WORK/game.log" >&2
  fi
  exit 1
}

e2e_log() { echo "[$(e2e_now)s] $*"; }

# Point ALSA's default device of a private HOME at a WAV file (or at nothing
# when the argument is empty), converted to signed 16-bit on the way.
e2e_sound_config() {
  local wav=$1
  if [ -n "$wav" ]; then
    cat > "$E2E_WORK/home/.asoundrc" <<EOF
pcm.!default {
  type plug
  slave { pcm "e2e_capture"; format S16_LE }
}
pcm.e2e_capture {
  type file
  slave.pcm "null"
  file "$wav"
  format "wav"
}
EOF
  else
    cat > "$E2E_WORK/home/.asoundrc" <<EOF
pcm.!default {
  type plug
  slave.pcm "null"
}
EOF
  fi
}

# Start the game (or the given launcher of it) from the scratch folder, not
# its own, wait for its window and give it the keyboard focus.
e2e_start_game() {
  local command=${1:-$E2E_GAME}
  cd "$E2E_WORK/run" || e2e_fail "no scratch folder"
  E2E_T0=$EPOCHREALTIME
  # In a sanitizer build, unwind allocation stacks fully: Allegro's sound
  # module is unloaded before the leak check, and only the whole stack shows
  # that what it keeps came from Allegro and ALSA (suppressed as library
  # allocations), not from the game.
  HOME=$E2E_WORK/home XDG_CONFIG_HOME=$E2E_WORK/home/.config ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0" \
    "$command" >> "$E2E_WORK/game.log" 2>&1 &
  E2E_GAME_PID=$!
  echo "$E2E_GAME_PID" > "$E2E_WORK/game.pid"
  e2e_wait_window
  e2e_focus
}

# Waits up to 30 s for the game's window to be shown, and fails at once when
# the game ends first. A game that shows nothing in that time leaves the X
# server's window tree and its threads' stacks beside the logs.
e2e_wait_window() {
  local _
  E2E_WINDOW=""
  for _ in $(seq 150); do
    E2E_WINDOW=$(xdotool search --onlyvisible --name '^Rotor Duel$' 2>/dev/null | head -n 1)
    [ -n "$E2E_WINDOW" ] && return 0
    if ! kill -0 "$E2E_GAME_PID" 2>/dev/null; then
      wait "$E2E_GAME_PID"; local st=$?
      e2e_fail "the game ended (status $st) before it showed a window"
    fi
    sleep 0.2
  done
  xwininfo -root -tree > "$E2E_WORK/windows-at-timeout.txt" 2>&1
  timeout 20 gdb -p "$E2E_GAME_PID" -batch -ex 'thread apply all bt' > "$E2E_WORK/game-stacks-at-timeout.txt" 2>&1
  [ -n "${E2E_WM_PID:-}" ] && timeout 20 gdb -p "$E2E_WM_PID" -batch -ex 'thread apply all bt' \
    > "$E2E_WORK/window-manager-stacks-at-timeout.txt" 2>&1
  e2e_fail "the game opened no window named \"Rotor Duel\" within 30 s (windows-at-timeout.txt, game-stacks-at-timeout.txt)"
}

# Start the game on another X display and wait for its window there.
e2e_start_game_on() {
  local display=$1
  cd "$E2E_WORK/run" || e2e_fail "no scratch folder"
  E2E_T0=$EPOCHREALTIME
  DISPLAY=$display HOME=$E2E_WORK/home XDG_CONFIG_HOME=$E2E_WORK/home/.config "$E2E_GAME" >> "$E2E_WORK/game.log" 2>&1 &
  E2E_GAME_PID=$!
  DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --name '^Rotor Duel$' > /dev/null 2>&1 \
    || e2e_fail "the game opened no window on $display within 30 s"
}

e2e_focus() {
  timeout 5 xdotool windowfocus --sync "$E2E_WINDOW" 2>/dev/null \
    || xdotool windowfocus "$E2E_WINDOW" 2>/dev/null || true
}

# Fail unless the game is still running.
e2e_expect_running() {
  kill -0 "$E2E_GAME_PID" 2>/dev/null || {
    wait "$E2E_GAME_PID"; local st=$?
    E2E_GAME_PID=""
    e2e_fail "the game ended (status $st) while it should be running: $*"
  }
}

# Press a key: down, held for HOLD seconds (default 0.1), up.
e2e_press() {
  local k=$1 hold=${2:-0.1}
  e2e_focus
  xdotool keydown "$k"; sleep "$hold"; xdotool keyup "$k"
}

# Hold several keys together for HOLD seconds.
e2e_hold() {
  local hold=$1; shift
  e2e_focus
  xdotool keydown "$@"; sleep "$hold"; xdotool keyup "$@"
}

# One request to the picture process (fields joined by tabs); prints its
# answer, or fails the script on an error.
e2e_ask() {
  local IFS=$'\t' answer
  echo "$*" >&"$E2E_TO_PICTURES" && read -r -t 60 answer <&"$E2E_FROM_PICTURES" \
    || e2e_fail "the picture helper does not answer ($1)"
  [[ $answer == error:* ]] && e2e_fail "picture helper, $1 $2: $answer"
  echo "$answer"
}

# Picture of the game window (800x600) into $E2E_WORK/NAME.png, kept in
# memory for the questions below.
e2e_shot() {
  local size
  size=$(e2e_ask shot "$1" "$E2E_WINDOW" "$E2E_WORK") \
    || e2e_fail "could not take a picture of the game window ($1)"
  [ "$size" = 800x600 ] || e2e_fail "the game window is $size, expected 800x600 ($1)"
}

# Number of pixels of picture NAME inside WxH+X+Y for which the condition
# holds; the condition is a Python expression over r, g, b (0 to 1).
e2e_count() {
  e2e_ask count "$1" "$2" "$3"
}

# Colour families used by the checks.
E2E_GREEN='g>r+0.2 && g>b+0.2'          # Player 1's helicopter and health bar
E2E_GREENISH='g>r+0.08 && g>b+0.05'     # the same seen through a translucent cloud
E2E_RED='r>g+0.3 && r>b+0.3'            # Player 2's helicopter and health bar
E2E_GOLD='r>0.75 && g>0.5 && b<0.4'     # the menu highlight's frame
E2E_BULLET='r>0.95 && g>0.3 && b<0.45'   # bullets in flight: the tracer's yellow and orange core

# The colour of one pixel of picture NAME, e.g. srgb(255,242,165).
e2e_pixel() {
  e2e_ask pixel "$1" "$2" "$3"
}

# Waits up to 30 s until the pixel at X Y of the window is (is) or is not
# (isnt) COLOUR; the last picture taken stays as "now".
e2e_wait_pixel() {
  local want=$1 x=$2 y=$3 colour=$4 got deadline=$((${EPOCHREALTIME/./} + 30000000))
  while :; do
    e2e_shot now
    got=$(e2e_pixel now "$x" "$y")
    if { [ "$want" = is ] && [ "$got" = "$colour" ]; } || { [ "$want" = isnt ] && [ "$got" != "$colour" ]; }; then
      return 0
    fi
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || break
    sleep 0.05
  done
  e2e_fail "pixel ($x,$y) $want $colour: it stayed $got"
}

# Waits up to SECONDS until CHECK (a command given with its arguments, which
# reads picture NAME) succeeds on a picture taken afresh as NAME each time.
# At the deadline the check runs once more as it is, so that its own failure
# message says what the last picture showed.
e2e_wait_until() {
  local limit=$1 name=$2 deadline; shift 2
  deadline=$((${EPOCHREALTIME/./} + limit * 1000000))
  while :; do
    e2e_shot "$name"
    ( "$@" ) > /dev/null 2>&1 && return 0
    [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || break
    sleep 0.05
  done
  "$@"
}

# True when the menu item at index 0 to 5 (columns left to right, two rows
# each) of picture NAME wears the highlight's gold frame.
E2E_MENU_ITEMS=(154x64+158+226 154x64+158+310 154x64+323+226 154x64+323+310 154x64+488+226 154x64+488+310)
e2e_gold_on() {
  local n
  n=$(e2e_count "$1" "${E2E_MENU_ITEMS[$2]}" "$E2E_GOLD")
  [ "$n" -gt 150 ]
}

# Waits up to SECONDS for the game to end and fails unless it ended with
# status 0; WHAT says what should have ended it.
e2e_expect_exit() {
  e2e_wait_exit "$1"
  [ "$E2E_EXIT" = running ] && e2e_fail "the game did not end within $1 s ($2)"
  [ "$E2E_EXIT" = 0 ] || e2e_fail "the game ended with status $E2E_EXIT ($2)"
  return 0
}

# Mean colour of a region as "R G B", each 0 to 255.
e2e_mean() {
  e2e_ask mean "$1" "$2"
}

# Number of differing pixels between two pictures.
e2e_diff() {
  e2e_ask diff "$1" "$2"
}

# Wait up to SECONDS for the game to end. Sets E2E_EXIT to its exit status,
# or to "running" if it is still there.
e2e_wait_exit() {
  local limit=$1 _
  for _ in $(seq $((limit * 10))); do
    kill -0 "$E2E_GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$E2E_GAME_PID" 2>/dev/null; then E2E_EXIT=running; return; fi
  wait "$E2E_GAME_PID"; E2E_EXIT=$?
  E2E_GAME_PID=""
}

# Resident memory of the game in kB.
e2e_rss_kb() {
  awk '/^VmRSS:/ {print $2}' "/proc/$E2E_GAME_PID/status" 2>/dev/null
}

# True when the game was built with AddressSanitizer.
# (The tool's whole output is read first: with pipefail, grep -q stopping
# early would make the pipe fail whenever the tool was still writing.)
e2e_sanitized() {
  local libs symbols
  libs=$(ldd "$E2E_GAME" 2>/dev/null)
  [[ $libs == *libasan* || $libs == *libclang_rt.asan* ]] && return 0
  symbols=$(nm "$E2E_GAME" 2>/dev/null)
  [[ $symbols == *__asan_init* ]]
}

# Fails unless the game's window carries the icon of picture PNG (an ARGB
# icon of its size in the window's _NET_WM_ICON, pixel for pixel, and no
# icon pixmap in its WM_HINTS), as a desktop would show it, and the class
# rotorduel.RotorDuel that its desktop entry names as StartupWMClass.
e2e_expect_window_icon() {
  local png=$1 helper=$E2E_WORK/window_icon report
  if [ ! -x "$helper" ]; then
    # shellcheck disable=SC2046
    cc -O1 -o "$helper" "$E2E_LIB_DIR/window_icon.c" $(pkg-config --cflags --libs x11 cairo) \
      || e2e_fail "cannot build the window icon helper"
  fi
  report=$("$helper" "$E2E_WINDOW" "$png" rotorduel.RotorDuel 2>&1) \
    || e2e_fail "the window's icon is not $png, or its class not rotorduel.RotorDuel: $report"
  e2e_log "window icon: $report"
}

# Starts COMMAND (the game or a launcher of it) from the scratch folder, waits
# for the menu, and quits it as a player does: Esc moves the highlight to
# Exit, a second Esc leaves. WHERE names the game in a failure. Any further
# arguments are a check, a command with its arguments run while the menu shows.
e2e_play_and_quit() {
  local command=$1 where=$2
  shift 2
  e2e_start_game "$command"
  e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "no menu from $where"
  [ $# = 0 ] || "$@"
  e2e_quit_from_menu "$where"
}

# From the main menu, quits as a player does: Esc moves the highlight to
# Exit, a second Esc leaves with status 0. WHERE names the moment in a failure.
e2e_quit_from_menu() {
  local where=$1
  e2e_press Escape 0.2
  e2e_wait_until 10 exit e2e_gold_on exit 5 || e2e_fail "Esc did not move the highlight to Exit ($where)"
  e2e_press Escape 0.2
  e2e_expect_exit 15 "Esc Esc on $where"
}

# From a match: Esc back to the menu (the highlight on "1 Player"), then quits.
e2e_leave_match_and_quit() {
  local where=$1
  e2e_press Escape 0.2
  e2e_wait_until 10 back e2e_gold_on back 2 || e2e_fail "Esc did not leave the match ($where)"
  e2e_quit_from_menu "$where"
}

#!/usr/bin/env bash
# A sound card that will not open: the player is told once, with Allegro's
# reason, and the game then runs silent, plays a match and quits normally.
# The sound set-up of a private HOME asks for ALSA and points ALSA at a card
# that does not exist. With a display Allegro shows its message through the
# xmessage program, found on PATH: a stand-in records the text and presses OK.
# Usage: bash sound_failure.sh BUILD_DIR SOURCE_DIR   (runs on an X server of its own)
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/lib.bash"
e2e_setup sound_failure "$1"

printf '[sound]\ndigi_card = ALSA\n' > "$E2E_WORK/home/.allegrorc"
printf 'pcm.!default { type hw card 7 }\n' > "$E2E_WORK/home/.asoundrc"
mkdir -p "$E2E_WORK/bin"
cat > "$E2E_WORK/bin/xmessage" <<EOF2
#!/bin/sh
# The last argument is the message; 101 is the code of the OK button.
for text; do :; done
printf '%s' "\$text" >> "$E2E_WORK/messages.txt"
exit 101
EOF2
chmod +x "$E2E_WORK/bin/xmessage"
export PATH=$E2E_WORK/bin:$PATH

e2e_start_game
e2e_wait_pixel isnt 30 560 "srgb(0,0,0)"
[ -f "$E2E_WORK/messages.txt" ] || e2e_fail "no message was shown for the sound card that failed"
expected=$(printf 'Error initialising sound\nCan not open card/pcm device\n')
[ "$(cat "$E2E_WORK/messages.txt")" = "$expected" ] \
  || e2e_fail "the message was: $(cat "$E2E_WORK/messages.txt")"

# A match runs without sound, then Esc, Esc, Esc quits. Each key is held for
# 0.3 s, so that a loaded machine runs a game step while it is down; the
# menu acts once per press however long a key is held.
e2e_wait_until 10 menu e2e_gold_on menu 2 || e2e_fail "no menu with \"1 Player\" highlighted"
e2e_press Return 0.3
e2e_wait_pixel isnt 30 560 "$(e2e_pixel menu 30 560)"
sleep 1
e2e_expect_running "in a silent match"
e2e_press Escape 0.3
e2e_wait_until 10 menu-again e2e_gold_on menu-again 2 || e2e_fail "Esc did not leave the match for the menu"
e2e_press Escape 0.3
e2e_wait_until 10 exit e2e_gold_on exit 5 || e2e_fail "Esc on the menu did not move the highlight to Exit"
e2e_press Escape 0.3
e2e_expect_exit 30 "Esc to the menu, Esc to Exit, Esc"
echo "the failed sound card was reported once and the game played on silent"

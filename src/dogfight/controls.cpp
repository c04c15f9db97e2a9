// The keyboard and the pads in a match: the five control flags of each
// helicopter, and the pause, restart and leave keys.
#include "../pads.h"
#include "../state.h"
#include "../sound.h"
#include "match.h"

bool pause_armed = true;    // P has been seen up since it last toggled the pause
bool restart_armed = true;  // F5 and F6 have both been seen up since one of them last restarted

// Turns the held keys, and each player's pad, into the control flags; a wreck
// and a computer-flown helicopter get none. The first pad flies Player 1 and
// the second Player 2; a player without a pad has the keyboard alone (the
// flags of a missing pad are all false).
void read_controls() {
    for (Helicopter& h : helicopters) h.up = h.down = h.left = h.right = h.fire = false;

    const bool guns_open = match_steps > 10;  // the fire keys are shut for the first 10 steps

    Helicopter& one = helicopters[0];
    if (one.health > 0) {
        const Pad& pad = pads[0];
        one.up = key[KEY_UP] || pad.up;
        one.down = key[KEY_DOWN] || pad.down;
        one.left = key[KEY_LEFT] || pad.left;
        one.right = key[KEY_RIGHT] || pad.right;
        one.fire = (key[KEY_ENTER] || key[KEY_SPACE] || key[KEY_RCONTROL] || pad.fire) && guns_open;
    }

    Helicopter& two = helicopters[1];
    if (two.health > 0 && !versus_computer) {
        const Pad& pad = pads[1];
        two.up = key[KEY_W] || pad.up;
        two.down = key[KEY_S] || pad.down;
        two.left = key[KEY_A] || pad.left;
        two.right = key[KEY_D] || pad.right;
        two.fire = (key[KEY_LCONTROL] || key[KEY_LSHIFT] || pad.fire) && guns_open;
    }
}

// Pause, restart and leave; each latched key acts once per press. Any pad's
// Start is a second P, under the same latch (armed again only when P and
// every Start are up), and any pad's Back is a second Esc.
void match_keys() {
    if (!key[KEY_P] && !any_pad(&Pad::start)) pause_armed = true;
    if (!key[KEY_F5] && !key[KEY_F6]) restart_armed = true;

    if (key[KEY_ESC] || any_pad(&Pad::back)) {
        stop_match_sounds();
        GameState = STATE_MENU;
    }
    if ((key[KEY_P] || any_pad(&Pad::start)) && pause_armed) {
        pause_armed = false;
        paused = !paused;
    }
    if (key[KEY_F5] && restart_armed) {
        GameState = STATE_TWO_PLAYER;
        restart_armed = false;
        new_match();
    }
    if (key[KEY_F6] && restart_armed) {
        GameState = STATE_ONE_PLAYER;
        restart_armed = false;
        new_match();
    }
}

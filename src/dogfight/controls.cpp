// The keyboard in a match: the five control flags of each helicopter, and the
// pause, restart and leave keys.
#include "../state.h"
#include "../sound.h"
#include "match.h"

bool pause_armed = true;    // P has been seen up since it last toggled the pause
bool restart_armed = true;  // F5 and F6 have both been seen up since one of them last restarted

// Turns the held keys into the control flags; a wreck and a computer-flown helicopter get none.
void read_controls() {
    for (Helicopter& h : helicopters) h.up = h.down = h.left = h.right = h.fire = false;

    const bool guns_open = match_steps > 10;  // the fire keys are shut for the first 10 steps

    Helicopter& one = helicopters[0];
    if (one.health > 0) {
        one.up = key[KEY_UP];
        one.down = key[KEY_DOWN];
        one.left = key[KEY_LEFT];
        one.right = key[KEY_RIGHT];
        one.fire = (key[KEY_ENTER] || key[KEY_SPACE] || key[KEY_RCONTROL]) && guns_open;
    }

    Helicopter& two = helicopters[1];
    if (two.health > 0 && !versus_computer) {
        two.up = key[KEY_W];
        two.down = key[KEY_S];
        two.left = key[KEY_A];
        two.right = key[KEY_D];
        two.fire = (key[KEY_LCONTROL] || key[KEY_LSHIFT]) && guns_open;
    }
}

// Pause, restart and leave; each latched key acts once per press.
void match_keys() {
    if (!key[KEY_P]) pause_armed = true;
    if (!key[KEY_F5] && !key[KEY_F6]) restart_armed = true;

    if (key[KEY_ESC]) {
        stop_match_sounds();
        GameState = STATE_MENU;
    }
    if (key[KEY_P] && pause_armed) {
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

// The front end's logic step: the six menu keys, the drifting clouds and the
// spinning rotors and Credits picture.
#include "menu.h"

#include "../state.h"

bool menu_keys_released = false;  // every menu key has been up since the last handled press; false at start-up

constexpr double MENU_ROTOR_SPIN = 1.2;  // Controls-screen rotor turn per step, 256 units a turn
constexpr double CREDITS_SPIN = 0.5;     // Credits picture turn per step

// Whether any of the six keys the menu reads is down.
static bool any_menu_key_down() {
    return key[KEY_UP] || key[KEY_DOWN] || key[KEY_LEFT] || key[KEY_RIGHT] || key[KEY_ENTER] || key[KEY_ESC];
}

// Handles the menu keys, one action per press: moves the highlight over the
// grid, opens the sub-screens, starts matches and ends the game.
void menu_input() {
    if (!any_menu_key_down())
        menu_keys_released = true;
    if (!menu_keys_released)
        return;

    // Arrows move the highlight on the main menu only; it stops at the grid's edges.
    if (GameState == STATE_MENU) {
        if (key[KEY_UP]) {
            if (menu_selection % 2 == 1)
                menu_selection -= 1;
            menu_keys_released = false;
        }
        if (key[KEY_DOWN]) {
            if (menu_selection % 2 == 0)
                menu_selection += 1;
            menu_keys_released = false;
        }
        if (key[KEY_LEFT]) {
            if (menu_selection > 1)
                menu_selection -= 2;
            menu_keys_released = false;
        }
        if (key[KEY_RIGHT]) {
            if (menu_selection < 4)
                menu_selection += 2;
            menu_keys_released = false;
        }
    }

    // Enter chooses the highlighted item; on a sub-screen that is the screen already shown.
    if (key[KEY_ENTER]) {
        switch (menu_selection) {
        case 0: GameState = STATE_OPTIONS; break;
        case 1: GameState = STATE_CONTROLS; break;
        case 2: GameState = STATE_ONE_PLAYER; reset_pending = true; break;
        case 3: GameState = STATE_TWO_PLAYER; reset_pending = true; break;
        case 4: GameState = STATE_CREDITS; break;
        case 5: GameState = STATE_QUIT; break;
        }
        menu_keys_released = false;
    }

    // Esc quits from the Exit item, leaves a sub-screen, or else moves the highlight to Exit.
    if (key[KEY_ESC]) {
        if (menu_selection == 5)
            GameState = STATE_QUIT;
        else if (GameState == STATE_OPTIONS || GameState == STATE_CONTROLS || GameState == STATE_CREDITS)
            GameState = STATE_MENU;
        else
            menu_selection = 5;
        menu_keys_released = false;
    }
}

// One front-end step: the keys, then the clouds drift and the rotors and the
// Credits picture turn, whichever front-end screen is shown.
void update_menu() {
    menu_input();

    for (int i = 0; i < menu_cloud_count; i++) drift_cloud(menu_clouds[i]);

    for (int i = 0; i < 2; i++)
        menu_helicopters[i].rotor_angle += MENU_ROTOR_SPIN;
    credits_angle += CREDITS_SPIN;
}

// The front end's logic step: the six menu keys (and the pads' directions and
// first two buttons, which stand for them) and O for the Online screen, the
// drifting clouds and the spinning rotors and Credits picture.
#include "menu/menu.h"

#include "platform/pads.h"
#include "state.h"

constexpr double MENU_ROTOR_SPIN = 1.2;  // Controls-screen rotor turn per step, 256 units a turn
constexpr double CREDITS_SPIN = 0.5;     // Credits picture turn per step

// Each menu key, or what stands for it on any pad: the stick or d-pad for the
// arrows, the first button for Enter and the second for Esc.
static bool menu_up() { return key[KEY_UP] || any_pad(&Pad::up); }
static bool menu_down() { return key[KEY_DOWN] || any_pad(&Pad::down); }
static bool menu_left() { return key[KEY_LEFT] || any_pad(&Pad::left); }
static bool menu_right() { return key[KEY_RIGHT] || any_pad(&Pad::right); }
static bool menu_enter() { return key[KEY_ENTER] || any_pad(&Pad::choose); }
static bool menu_esc() { return key[KEY_ESC] || any_pad(&Pad::cancel); }

// Whether any of the keys the menu reads is down, on the keyboard or a
// pad. A pad's Back counts too: it leaves a match as Esc does, and like Esc
// held on the way out it keeps the menu still until it is let go, so that a
// match chosen meanwhile is not left again at once. O counts as well on the
// main menu, the one screen it acts on, so that one held on the way back from
// the Online screen does not open it again.
static bool any_menu_key_down() {
    return menu_up() || menu_down() || menu_left() || menu_right() || menu_enter() || menu_esc() ||
           any_pad(&Pad::back) || (GameState == STATE_MENU && key[KEY_O]);
}

// The arrows, on the main menu only: each moves the highlight over the grid
// and stops at the grid's edges, where the press is still the handled one.
static void move_highlight(FrontEnd& menu) {
    int& selection = menu.menu_selection;
    if (menu_up()) {
        if (selection % 2 == 1)
            selection -= 1;
        menu.menu_keys_released = false;
    }
    if (menu_down()) {
        if (selection % 2 == 0)
            selection += 1;
        menu.menu_keys_released = false;
    }
    if (menu_left()) {
        if (selection > 1)
            selection -= 2;
        menu.menu_keys_released = false;
    }
    if (menu_right()) {
        if (selection < 4)
            selection += 2;
        menu.menu_keys_released = false;
    }
}

// Handles the menu keys, one action per press: moves the highlight over the
// grid, opens the sub-screens and the Online screen, starts matches and ends
// the game. A pad's stand-ins share the one latch with the keys. The Online
// screen reads its own keys.
void menu_input() {
    FrontEnd& menu = front_end;
    if (GameState == STATE_ONLINE_MENU) {
        online_screen_input(menu);
        return;
    }
    if (!any_menu_key_down())
        menu.menu_keys_released = true;
    if (!menu.menu_keys_released)
        return;

    // O on the main menu opens the Online screen; the other keys of this step wait.
    if (GameState == STATE_MENU && key[KEY_O]) {
        open_online_screen(menu, false);
        menu.menu_keys_released = false;
        return;
    }

    if (GameState == STATE_MENU) move_highlight(menu);

    // Enter chooses the highlighted item; on a sub-screen that is the screen already shown.
    if (menu_enter()) {
        switch (menu.menu_selection) {
        case 0: GameState = STATE_OPTIONS; break;
        case 1: GameState = STATE_CONTROLS; break;
        case 2: GameState = STATE_ONE_PLAYER; reset_pending = true; break;
        case 3: GameState = STATE_TWO_PLAYER; reset_pending = true; break;
        case 4: GameState = STATE_CREDITS; break;
        case 5: GameState = STATE_QUIT; break;
        }
        menu.menu_keys_released = false;
    }

    // Esc quits from the Exit item, leaves a sub-screen, or else moves the highlight to Exit.
    if (menu_esc()) {
        if (menu.menu_selection == 5)
            GameState = STATE_QUIT;
        else if (GameState == STATE_OPTIONS || GameState == STATE_CONTROLS || GameState == STATE_CREDITS)
            GameState = STATE_MENU;
        else
            menu.menu_selection = 5;
        menu.menu_keys_released = false;
    }
}

// One front-end step: the keys, then the clouds drift and the rotors and the
// Credits picture turn, whichever front-end screen is shown.
void update_menu() {
    menu_input();

    FrontEnd& menu = front_end;
    for (int i = 0; i < menu.menu_cloud_count; i++) drift_cloud(menu.menu_clouds[i]);

    for (MenuHelicopter& heli : menu.menu_helicopters) heli.rotor_angle += MENU_ROTOR_SPIN;
    menu.credits_angle += CREDITS_SPIN;
}

// The state every part of the game shares, defined: the screen showing, the
// pending reset, and the back buffer.
#include "state.h"

int GameState = STATE_MENU;  // current screen state; state.h says who writes it
bool reset_pending = true;   // next logic step first calls new_match (a match: a shown recording's
                             // start_recorded_match) or reset_menu (the menu)
BITMAP* buffer = nullptr;    // 800x600 back buffer, created at start-up, destroyed at exit

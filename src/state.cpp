// The screen state and back buffer every part of the game shares.
#include "state.h"

int GameState = STATE_MENU;  // current screen state; written by menu_input and match_keys
bool reset_pending = true;   // next logic step first calls new_match (match) or reset_menu (menu)
BITMAP* buffer = nullptr;    // 800x600 back buffer, created at start-up, destroyed at exit

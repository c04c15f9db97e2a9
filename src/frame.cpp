#include "frame.h"

int GameState = STATE_MENU;
std::atomic<int> tick_count{0};
BITMAP* buffer = nullptr;
bool reset_pending = true;

void timer_tick() { tick_count.fetch_add(1); }

int run_game() { return 0; }  // STUB: to be written

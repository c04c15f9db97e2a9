// The program's spine: screen states, the 60 Hz tick counter, the back buffer
// and one pass of the main loop.
#pragma once

#include <allegro.h>

#include <atomic>

// Screen states; GameState is written only by the menu keys and the match keys.
enum {
    STATE_MENU = 0,        // main menu
    STATE_ONE_PLAYER = 1,  // match against the computer pilot
    STATE_TWO_PLAYER = 2,  // two players on one keyboard
    STATE_OPTIONS = 3,     // options screen
    STATE_CONTROLS = 4,    // controls screen
    STATE_CREDITS = 5,     // credits screen
    STATE_QUIT = 6         // leaving: one last menu frame, then the loop ends
};

extern int GameState;                 // current screen state, STATE_MENU at start
extern std::atomic<int> tick_count;   // timer ticks not yet run as logic steps
extern BITMAP* buffer;                // 800x600 back buffer every frame is drawn into
extern bool reset_pending;            // next logic step first sets up the match or the menu

// Timer callback, 60 times a second on the timer thread: one more pending tick.
void timer_tick();

// The whole run: start-up, the main loop until STATE_QUIT, shutdown. Returns
// the program's exit status.
int run_game();

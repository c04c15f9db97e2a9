// The program's spine: screen states, the 60 Hz tick counter, the back buffer
// and one pass of the main loop.
#pragma once

#include <allegro.h>

#include <atomic>
#include <string>

#include "datafile_check.h"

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

extern std::atomic<bool> close_requested;  // the window's close button was pressed; read by the next pass

// Close-button callback (runs on the library's input thread): only raises close_requested.
void close_button_pressed();

#include <csignal>

extern volatile sig_atomic_t quit_signal;  // the signal that asked the game to end, 0 if none

// Makes SIGINT, SIGTERM and SIGHUP set quit_signal, so the main loop ends the
// game as the menu's Exit does.
void catch_quit_signals();

// Full path of a data file beside the executable, whatever the current directory.
std::string data_file_path(const std::string& name);

// Reports a failure that stops the game: closes the window if one is open,
// shows "what" and "detail" through allegro_message (on the terminal when
// there is no display) and ends the program with exit status 1.
[[noreturn]] void fail(const char* what, const std::string& detail);

// Checks a data file beside the executable against its rules, unless
// check_data_files() already did, and loads it; a missing, unreadable or
// unsuitable file, or too little memory to load it, ends the game through fail().
DATAFILE* load_checked_datafile(const std::string& name, const DatafileRules& rules);

// Checks all three data files; the first one that is missing or unsuitable
// ends the game through fail() with its full path and what is wrong.
void check_data_files();

// One logic step for the current GameState, with the pending match or menu reset.
void logic_step();

// Runs one logic step for every pending timer tick, consuming the ticks.
void run_logic_steps();

// Draws one frame: the match in the two match states, the front end otherwise.
void draw_frame();

// One pass of the main loop: the pending logic steps, a close request or quit signal,
// a 1 ms rest, then one frame.
void main_loop_pass();

// Passes until GameState is STATE_QUIT.
void main_loop();

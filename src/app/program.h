// The program's spine: the 60 Hz tick counter, the close button and quit
// signals, and one pass of the main loop. Nothing else in the game uses it.
#pragma once

#include <allegro.h>

#include <atomic>
#include <csignal>

#include "dogfight/match.h"
#include "app/command_line.h"
#include "replay/replay.h"
#include "state.h"

extern std::atomic<int> tick_count;   // timer ticks not yet run as logic steps
extern Match match;                   // the match being played, or the last one; the menu draws from its random numbers

// Timer callback, 60 times a second on the timer thread: one more pending tick.
void timer_tick();

// The whole run: start-up, the main loop until STATE_QUIT, shutdown, with
// the session recorded or a recording shown as the options ask; or, with
// --verify, the recording checked without a window. Returns the program's
// exit status.
int run_game(const Options& options);

extern std::atomic<bool> close_requested;  // the window's close button was pressed; read by the next pass

constexpr int STEPS_PER_SECOND = 60;  // logic steps (timer ticks) in a second

// Display-switch callback (runs on the library's input thread): the window
// lost the keyboard focus; the next pass pauses a match being played.
void window_lost_focus();

// Close-button callback (runs on the library's input thread): only raises close_requested.
void close_button_pressed();

extern volatile sig_atomic_t quit_signal;  // the signal that asked the game to end, 0 if none

// Makes SIGINT, SIGTERM and SIGHUP set quit_signal, so the main loop ends the
// game as the menu's Exit does.
void catch_quit_signals();

// Everything before the main loop: Allegro, the data files' check, keyboard,
// pads, timer, sound, window, back buffer, the data and a first match and menu.
void start_up();

// Opens the 800x600 window at 32-bit colour and creates the back buffer;
// a failure ends the game with a message.
void open_window();

// Loads the three data files, lays out the menu and sets up a first match,
// as start-up does once the window is open.
void set_up_game();

// One logic step for the current GameState: the pads read, then the pending
// match or menu reset and the state's own step; while a recording is shown,
// its next step instead.
void logic_step();

// Records every match of the session to path from now on (--record); false
// with a message when the file cannot be made.
bool record_session(const std::string& path, std::string& error);

// Ends the recording: the match under way, if any, and the file; false with
// a message when the recording could not be written completely.
bool end_recording(std::string& error);

// Shows the given recorded matches one after another in place of the menu,
// from the next logic step on; the game quits after the last or on Esc.
void show_recording(std::vector<RecordedMatch> matches);

// Runs one logic step for every pending timer tick, consuming the ticks;
// returns how many of them may have changed the picture (all but the steps
// of a match that stays paused). A match (not an online one) is paused, as
// P does, before the steps run when the window lost the keyboard focus
// since the last pass or more than STEPS_PER_SECOND ticks are pending; no
// tick is ever dropped.
int run_logic_steps();

// Draws one frame: the match in the two match states, the front end otherwise.
void draw_frame();

// A frame has been drawn since start-up; until one is, a pass draws even
// without a logic step.
extern bool frame_on_screen;

// One pass of the main loop: the pending logic steps, a close request or quit
// signal, then one frame if at least one step ran, no frame had been drawn
// yet, the window's picture changed size, or the game is leaving.
void main_loop_pass();

// Passes until GameState is STATE_QUIT, each after waiting for a tick.
void main_loop();

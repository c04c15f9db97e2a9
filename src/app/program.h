// The program as one run: the match it plays, run_game from the options to
// the exit status, and the entry points that work on the program's own Loop
// record, for the tests, the screenshots and the benchmarks to drive the
// real game a piece at a time. Nothing else in the game uses it.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/loop.h"
#include "app/playback.h"
#include "app/startup.h"
#include "dogfight/match.h"
#include "replay/replay.h"
#include "state.h"

// The match being played, or the last one; the menu draws from its random
// numbers. Global as the one match of the run, which the tests, the
// screenshots and the benchmarks set up and look at directly; the loop's
// routines are handed it.
extern Match match;

// The whole run: start-up, the main loop until STATE_QUIT, shutdown, with
// the session recorded or a recording shown as the options ask; or, with
// --verify, the recording checked without a window. Returns the program's
// exit status.
int run_game(const Options& options);

// start_up with the display as it is by default, on the run's match and loop.
void start_up();

// set_up_game on the run's match and loop.
void set_up_game();

// logic_step, run_logic_steps, draw_frame, main_loop_pass, main_loop,
// silent_paused_steps, can_wait_quietly and wait_quietly on the run's match
// and loop.
void logic_step();
int run_logic_steps();
void draw_frame();
void main_loop_pass();
void main_loop();
int silent_paused_steps(int most);
bool can_wait_quietly();
void wait_quietly();

// Records every match of the session to path from now on (--record); false
// with a message when the file cannot be made.
bool record_session(const std::string& path, std::string& error);

// Ends the recording: the match under way, if any, and the file; false with
// a message when the recording could not be written completely.
bool end_recording(std::string& error);

// Shows the given recorded matches one after another in place of the menu,
// from the next logic step on; the game quits after the last or on Esc.
void show_recording(std::vector<RecordedMatch> matches);

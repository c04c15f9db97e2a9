// The main loop: the 60 Hz ticks and the other callbacks that wake or end
// it (the close button, a lost keyboard focus, the quit signals), its record
// (Loop), one logic step, one frame, one pass, and the passes until the game
// is left.
#pragma once

#include <atomic>
#include <csignal>
#include <string>

#include "app/playback.h"
#include "dogfight/match.h"
#include "replay/replay.h"

constexpr int STEPS_PER_SECOND = 60;  // logic steps (timer ticks) in a second

// Timer ticks not yet run as logic steps: +1 by timer_tick on Allegro's timer
// thread, -1 by the loop. Global because the timer's callback takes no
// argument to hand a record to; the tests set it to stand for ticks due.
extern std::atomic<int> tick_count;

// The window's close button was pressed; read by the next pass. Global because
// Allegro's close-button callback takes no argument; the tests set it.
extern std::atomic<bool> close_requested;

// The signal that asked the game to end, 0 if none. Global because a signal
// handler can reach nothing else; the tests set it.
extern volatile sig_atomic_t quit_signal;

// A frame has been drawn since start-up; until one is, a pass draws even
// without a logic step. Global for the tests, which set it to stand for a
// frame already up.
extern bool frame_on_screen;

// Timer callback, 60 times a second on the timer thread: one more pending tick.
void timer_tick();

// Display-switch callback (runs on the library's input thread): the window
// lost the keyboard focus; the next pass pauses a match being played.
void window_lost_focus();

// Close-button callback (runs on the library's input thread): only raises close_requested.
void close_button_pressed();

// Makes SIGINT, SIGTERM and SIGHUP set quit_signal, so the main loop ends the
// game as the menu's Exit does.
void catch_quit_signals();

// The fullscreen shortcut's latch.
struct DisplayKeys {
    bool key_down = false;     // F11 or Alt+Enter is held since it last toggled
    bool enter_taken = false;  // Enter went down with Alt: hidden from the game until Alt is let go
};

// What the main loop carries from one logic step, and one pass, to the next,
// besides the match itself.
struct Loop {
    MatchEvents heard;             // what the last match step asked to be heard, and the screen after it
    bool picture_kept = false;     // the last logic step left the picture as it was (a paused match)
    bool pause_next_step = false;  // the next match step is given P: the match pauses before the steps due
    int steps_run = 0;             // logic steps the last pass ran
    bool input_waiting = false;    // the window's events came during a quiet wait, not read yet
    bool input_read = false;       // the last pass read the window's events itself
    Recorder recorder;             // the session's recording, when --record asked for one
    Playback playback;             // the recording being shown (--replay), if one is
    DisplayKeys display_keys;      // F11 and Alt+Enter
    std::string coordinator;       // HOST[:PORT] of the coordinator the Online screen's sessions use; "": none
};

// One logic step for the current GameState: the pads read, then the pending
// match or menu reset and the state's own step; while a recording is shown,
// its next step instead. A session the Online screen asked for in a front-end
// step begins in that step: hosting on the default port, or joining by the
// code typed, which the screen is told is no invite code when it is not.
void logic_step(Loop& loop, Match& match);

// Runs one logic step for every pending timer tick, consuming the ticks;
// returns how many of them may have changed the picture (all but the steps
// of a match that stays paused). A match (not an online one) is paused, as
// P does, before the steps run when the window lost the keyboard focus
// since the last pass or more than STEPS_PER_SECOND ticks are pending; no
// tick is ever dropped.
int run_logic_steps(Loop& loop, Match& match);

// Draws one frame: the match in the two match states (with the recording's
// notice when writing it failed), the front end otherwise.
void draw_frame(const Loop& loop, const Match& match);

// One pass of the main loop: the pending logic steps, a close request or quit
// signal, then one frame if at least one step ran, no frame had been drawn
// yet, the window's picture changed size, or the game is leaving.
void main_loop_pass(Loop& loop, Match& match);

// How many of the next steps of a match that stays paused (at most `most`),
// with the keys held now, ask for no sound and leave its picture as it is.
int silent_paused_steps(Loop& loop, const Match& match, int most);

// Whether the loop may wait quietly after the last pass: a match is being
// played (not online, not a recording) and stays paused, the pass ran steps,
// the last of which left its picture as it was, and read no window events,
// no pad is plugged in, the window wants no pass every frame (a new size, a
// part to paint again), and nothing asks the game to end.
bool can_wait_quietly(const Loop& loop, const Match& match);

// The wait of a paused match: the ticks are held back until the first step
// that may be heard (a second's at most), the window's events taken over
// from the background thread; it ends at that step's tick, or as soon as the
// window's events come (then every tick due by then is run first, and the
// next pass reads the events after its steps), or a quit signal.
void wait_quietly(Loop& loop, const Match& match);

// Passes until GameState is STATE_QUIT, each after waiting for a tick, or quietly.
void main_loop(Loop& loop, Match& match);

// Allegro's timer on a thread that sleeps until a callback is due, and that
// can be told to hold the callbacks back for a while.
//
// Allegro 4's Unix timer thread sleeps at most 27 ms at a time, callbacks or
// none, and times itself by the wall clock. The game's timer thread keeps
// Allegro's own queue of callbacks (install_int_ex fills it, and
// _handle_timer_tick runs it, each callback as many times as it came due)
// but sleeps until the earliest callback is due, timed by the monotonic
// clock. Held back, the callbacks come due as always and all run, in order,
// once the hold ends: a held tick is late, never lost or doubled.
#pragma once

#include <chrono>

// Puts the game's timer thread in the place of Allegro's pthreads timer
// thread; called before install_timer, which starts it.
void quiet_allegro_timer();

// Holds every timer callback back until the calls-th call of proc from now
// is due, and sets `until` to when that is. Then every callback runs as
// many times as it came due meanwhile, unless run_due_timer_callbacks ends
// the hold first. False, holding nothing, when proc is not installed or the
// game's timer thread is not the one running.
bool hold_timer_callbacks(void (*proc)(), int calls, std::chrono::steady_clock::time_point& until);

// Ends a hold under way: runs every call that is due now and returns once
// they have run. Without a hold (it ran its course, or there was none) it
// returns at once.
void run_due_timer_callbacks();

// When the earliest callback is due, for a thread that will run it itself
// (run_timer_callbacks_here) rather than be woken by the timer thread, so
// that a waiting main loop and the timer do not both wake for every tick.
// For a tenth of a second after each call the timer thread takes the
// callbacks to be run so and runs them only once they are that late, as
// when the asking thread is busy or has stopped asking. False when the
// game's timer thread is not the one running or a hold is under way.
bool next_timer_callback_due(std::chrono::steady_clock::time_point& due);

// Runs, on the calling thread, every callback due now; nothing while a hold
// is under way.
void run_timer_callbacks_here();

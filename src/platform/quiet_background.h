// Allegro's background work on a thread that sleeps until there is some.
//
// Allegro 4's Unix port runs its background functions (reading the X
// server's events, feeding the sound device) from a thread that wakes every
// millisecond and calls them every 10 ms, whether or not there is anything
// to do. The game gives Allegro a background manager of its own instead:
// the same functions, called as often as the sound device's period needs
// (three quarters of it, so a late call never lets the buffer run dry; a
// frame's time without sound) and when a frame has brought events back, and
// Allegro's X input handler reads what the server sent without first waiting
// on a round trip to it.
//
// While the game has nothing to do until something happens (a paused match),
// the main thread can take the window's events over: it sleeps on the X
// connection itself, and reads what comes only once the logic steps due
// before it have run. Meanwhile the background thread only feeds the sound
// device, three calls at a time where the device holds enough periods.
#pragma once

#include <chrono>

// Puts the game's background manager in the place of Allegro's threaded one;
// called before allegro_init, which starts it.
void quiet_allegro_background();

// After a frame went to the X server on Allegro's connection: sends what is
// still buffered and has any events that came back meanwhile read at once.
void after_frame_sent();

// How long after a sound call the next is due, in microseconds, for a device
// period of period_frames at frequency; 0 when there is no sound device.
long sound_call_interval_us(int period_frames, int frequency);

// Sound calls made at each wake-up while the main thread has the window's
// events: three in a row every three intervals where the device is ALSA's
// with at least five periods (so that at the end of a wait two are still
// queued), one every interval elsewhere.
int sound_calls_at_a_time(bool alsa, int periods);

// The calling thread takes the window's events over from the background
// thread, which only feeds the sound device until they are given back.
void take_window_input();

// Sleeps until the window's events come (true), or until `until` or a call
// of wake_window_input_wait (false); returns at once when events are
// already waiting. For the thread that took the events.
bool wait_for_window_input(std::chrono::steady_clock::time_point until);

// Reads and handles the window's events that came, on the calling thread,
// as the background thread does.
void read_window_input();

// The background thread reads the window's events again.
void give_back_window_input();

// Ends a wait_for_window_input under way, or the next one; async-signal-safe.
void wake_window_input_wait();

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
#pragma once

// Puts the game's background manager in the place of Allegro's threaded one;
// called before allegro_init, which starts it.
void quiet_allegro_background();

// After a frame went to the X server on Allegro's connection: sends what is
// still buffered and has any events that came back meanwhile read at once.
void after_frame_sent();

// How long after a sound call the next is due, in microseconds, for a device
// period of period_frames at frequency; 0 when there is no sound device.
long sound_call_interval_us(int period_frames, int frequency);

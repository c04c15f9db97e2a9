// The last step of every frame: the 800x600 back buffer to the window.
//
// In a window at its own size on a 24-bit display this is one blit to
// Allegro's screen, as it always was. Larger, fullscreen, smaller than the
// field, or on a display of another depth, the picture is scaled and turned
// into the window's own pixel format (platform/picture.h) and put on the
// window over a connection of the game's own: Allegro's X driver only knows
// one size and converts 15-, 16-, 30- and 8-bit displays wrongly. Here are
// the window's size, fullscreen, the shared image and the window's events.
#pragma once

#include <allegro.h>

#include "platform/settings.h"

// Starts showing frames as settings ask, once Allegro's window is open: may
// resize the window, make it fullscreen, or take over the copy to the window.
// The settings are used as given (the program has read the remembered ones
// and the command line's before) and stay in force until toggle_fullscreen
// changes them. Without an X window (tests) frames go to screen as always.
void start_presenting(const DisplaySettings& settings);

// The first step of every frame: gives the back buffer the picture the frame
// is drawn into and draws the frame's backdrop there, at 0, 0 (above row
// bottom, where an opaque picture drawn next covers the rest). Between frames
// the buffer reads black, as every frame leaves it; a backdrop that is opaque
// and covers the whole field hides that black, so it is not written.
// Composed twice (platform/drawn_areas.h), the first time the frame only
// begins writing down its calls; the second time, where the picture still
// holds the same backdrop from its last frame, the backdrop is put back only
// on the tiles where this frame's calls differ from that frame's (and over
// the small calls' own pixels, where only they differ), and the calls draw
// there alone. Otherwise the picture is cleared to black where the
// backdrop does not cover it, the backdrop drawn whole, and every call drawn.
void begin_frame(BITMAP* backdrop, bool opaque, int bottom);

// Whatever the pictures frames are drawn into hold is forgotten: the next
// frame into each is drawn whole.
void forget_kept_pictures();

// The back buffer's frame to the window; the buffer then reads black until
// the next frame begins.
void present_frame();

// Fullscreen to a window or back, keeping the window's size for its return;
// the choice is written to the config file.
void toggle_fullscreen();

// The settings in force.
DisplaySettings display_settings();

// Reads what the X server said about the window since the last pass (its new
// size, parts to paint again); true when a new frame should be drawn because
// the picture's size or place changed.
bool handle_window_events();

// Whether the window wants a pass of the loop every frame for now: the
// window manager has yet to give it its new size, or part of it waits to be
// painted again.
bool window_needs_passes();

// Lets go of the game's own connection and images; frames go to screen again.
void stop_presenting();

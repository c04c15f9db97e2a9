// The desktop's clipboard, read for pasting into a text field: the CLIPBOARD
// selection (what another program copied), or else PRIMARY (the text last
// selected). It is asked for on an X connection and a small unmapped window
// of its own, not Allegro's: Allegro's input thread takes every event of
// its own connection, and the answer would be lost to it.
#pragma once

#include <cstddef>
#include <string>

constexpr int CLIPBOARD_WAIT_MS = 200;  // the most a selection's owner is waited for, per selection
constexpr size_t LONGEST_PASTE = 4096;  // bytes read of a selection; far more than a field takes

// The clipboard's text (UTF-8 where its owner offers it, else Latin-1 as
// the owner gives it) on the display named (nullptr: $DISPLAY), at most
// LONGEST_PASTE bytes; "" when there is no display, no owner, an owner
// that refuses or does not answer within wait_ms, or a text too large to be
// handed over in one piece. Never waits longer than that per selection.
std::string clipboard_text_on(const char* display_name, int wait_ms = CLIPBOARD_WAIT_MS);

// The same on the display the game's window is on ("" without a window).
std::string clipboard_text();

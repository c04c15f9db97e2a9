// The program's start-up and shutdown: the display the run asks for, the
// library, the data files' check, the devices, the window and the data with
// a first match and menu; the windowless start of --verify; and letting it
// all go again at the end.
#pragma once

#include <string>

#include "app/command_line.h"
#include "dogfight/match.h"
#include "platform/settings.h"

// The display as it was left last time, changed by --fullscreen and --scale
// (a scale asks for a window); a change is remembered for the next run.
DisplaySettings choose_display(const Options& options);

// The coordinator the run's invite codes go through, as HOST[:PORT], or ""
// for none: --coordinator when given, else the settings file's line, else
// DEFAULT_COORDINATOR; "none" in either place means none. A settings line
// that is no coordinator's address is passed over with a warning on
// standard error.
std::string choose_coordinator(const Options& options, const DisplaySettings& remembered);

// Everything before the main loop: Allegro, the data files' check, keyboard,
// pads, timer, sound, window shown as display asks, back buffer, then the
// data and a first match (seeded from the clock) and menu, with what that
// match asks to be heard played through heard.
void start_up(const DisplaySettings& display, Match& match, MatchEvents& heard);

// Opens the 800x600 window at 32-bit colour and creates the back buffer;
// a failure ends the game with a message.
void open_window();

// Loads the three data files, lays out the menu and sets up a first match,
// as start-up does once the window is open; heard gets room for a step's
// sounds and carries what the match's setup asks to be heard.
void set_up_game(Match& match, MatchEvents& heard);

// Frees the back buffer and the three data files, menu first.
void shut_down();

// --replay FILE --verify: the recording checked with the game's pictures
// (their sizes are part of the match) and no window; the program's exit status.
int verify_recording(const std::string& path);

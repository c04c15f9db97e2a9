// The state every part of the game shares: which screen is showing, whether
// the next logic step starts afresh, and the back buffer every frame is drawn
// into; the play field's size and the game's name. The program's loop
// (src/app/) reads the two flags at every step and makes the back buffer at
// start-up; who writes the flags is said beside them.
#pragma once

#include <allegro.h>

// Screen states. GameState is written by the menu's keys (the screen chosen,
// Exit), by the program's loop (the screen a match step asks for through its
// MatchEvents, a shown recording's matches and its end, leaving on the close
// button or a quit signal) and by the online session (its own state while it
// runs, the menu once it is over). The match itself only asks, in MatchEvents.
// The Online screen is a front-end screen like Options: the loop steps and
// draws it with the menu's routines.
enum {
    STATE_MENU = 0,        // main menu
    STATE_ONE_PLAYER = 1,  // match against the computer pilot
    STATE_TWO_PLAYER = 2,  // two players on one keyboard
    STATE_OPTIONS = 3,     // options screen
    STATE_CONTROLS = 4,    // controls screen
    STATE_CREDITS = 5,     // credits screen
    STATE_QUIT = 6,        // leaving: one last menu frame, then the loop ends
    STATE_ONLINE = 7,      // an online match: waiting, connecting, playing or its last word
    STATE_ONLINE_MENU = 8  // the Online screen: host, or type the invite code to join
};

// The play field, which is also the picture every frame is drawn as: the
// game's own size, whatever the window's.
constexpr int FIELD_W = 800;
constexpr int FIELD_H = 600;

extern int GameState;       // current screen state, STATE_MENU at start
extern bool reset_pending;  // next logic step first sets up the match or the menu; set by the menu's
                            // choice of a match and by a shown recording, cleared by the step that does it
extern BITMAP* buffer;      // 800x600 back buffer every frame is drawn into

// The game's name: its window title and the heading of its messages.
inline constexpr const char* GAME_NAME = "Rotor Duel";

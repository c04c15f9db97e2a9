// Gamepads: which pads the game uses, and each pad's directions and buttons
// as plain flags, read once per logic step. The menu and the match combine
// these flags with their keys; with no pad every flag stays false and nothing
// is polled.
#pragma once

#include <allegro.h>

constexpr int PAD_SLOTS = 2;         // pads the game uses: the first flies Player 1, the second Player 2
constexpr int PAD_DEAD_ZONE = 64;    // stick travel (of 127) that still counts as resting: half way
constexpr int PAD_FIRE_BUTTONS = 4;  // buttons 0 to 3, the four face buttons, fire
constexpr int PAD_CHOOSE_BUTTON = 0; // the menu's Enter: A on an Xbox-style pad
constexpr int PAD_CANCEL_BUTTON = 1; // the menu's Esc: B
// Back leaves the match as Esc does, Start pauses and resumes as P does.
// Linux numbers an Xbox-style pad's eleven buttons A, B, X, Y, LB, RB, Back,
// Start, ...; PlayStation-style and most plain USB pads (ten, twelve or
// thirteen buttons) put shoulder or trigger buttons at 6 and 7 and Select
// and Start at 8 and 9, where a squeezed trigger must not leave the match;
// small pads of eight or nine buttons end with Select and Start at 6 and 7.
constexpr int PAD_XBOX_BUTTONS = 11;     // buttons of an Xbox-style pad
constexpr int PAD_BACK_BUTTON = 6;       // Back (View) on an Xbox-style or small pad
constexpr int PAD_START_BUTTON = 7;      // Start (Menu) on an Xbox-style or small pad
constexpr int PAD_LARGE_BACK_BUTTON = 8;   // Select (Share) on a larger pad of another layout
constexpr int PAD_LARGE_START_BUTTON = 9;  // Start (Options) on a larger pad of another layout

// One pad as the game reads it in a logic step.
struct Pad {
    bool up, down, left, right;  // stick or d-pad pushed past the dead zone
    bool fire;                   // any face button held
    bool choose;                 // first button held: Enter in the menu
    bool cancel;                 // second button held: Esc in the menu
    bool back;                   // Back held: Esc in a match
    bool start;                  // Start held: P in a match

    Pad() : up(false), down(false), left(false), right(false), fire(false),
            choose(false), cancel(false), back(false), start(false) {}
};

extern int pad_count;        // pads in use, 0 to PAD_SLOTS; counted once at start-up
extern Pad pads[PAD_SLOTS];  // each pad as last read; a slot without a pad stays all false

// Start-up: installs Allegro's joystick routines and counts the pads present.
// No pad, or a failed install, leaves pad_count 0 and says nothing.
void install_pads();

// Once per logic step: polls the pads (only when there is one) and fills pads[].
void read_pads();

// A pad's flags from Allegro's record of it. Directions come from the first
// stick (the left stick, or the d-pad of a pad without sticks) and from the
// last stick when it has two axes (the d-pad of pads that report it as a
// stick of its own); the sticks between (triggers, the right stick) are left
// alone, as a trigger at rest reads as pushed fully one way.
Pad pad_from_joystick(const JOYSTICK_INFO& j);

// Whether the given flag is set on any pad in use.
bool any_pad(bool Pad::*flag);

// Pads without hardware: a joystick driver of the tests' own, offered to
// Allegro as the system's only joystick driver while the game installs its
// pads. Its pads show at each poll what the test has scripted for them.
#pragma once

#include <allegro.h>

// What each scripted pad reports at the next poll_joystick; tests write here.
extern JOYSTICK_INFO scripted_joy[MAX_JOYSTICKS];
// poll_joystick calls that reached the driver since it was installed.
extern int scripted_polls;

// An Xbox-style pad as Linux's joystick driver lays it out, at rest: eight
// axes paired into four sticks (left stick; left trigger and right stick x;
// right stick y and right trigger; d-pad) and eleven buttons (A, B, X, Y, LB,
// RB, Back, Start, Guide, both stick clicks). The triggers rest fully one
// way, so sticks 1 and 2 read -127 on their trigger axis.
JOYSTICK_INFO xbox_pad();
// A plain pad at rest: its d-pad as the only stick, and the given buttons.
JOYSTICK_INFO plain_pad(int buttons);

// The game's install_pads with the scripted driver offering `count` pads of
// the given layout (also at rest in scripted_joy); scripted_polls starts at 0.
void install_scripted_pads(int count, const JOYSTICK_INFO& layout = xbox_pad());
// The game's install_pads with a scripted driver whose start-up fails.
void install_failing_pads();
// Takes the driver away and leaves the game without pads, as at program start.
void remove_scripted_pads();

// Every scripted pad back at rest.
void rest_scripted_pads();
// Button b of scripted pad n held or let go.
void set_pad_button(int n, int b, bool held);
// Stick s of scripted pad n at position (x, y), each -127 to 127.
void set_pad_stick(int n, int s, int x, int y);

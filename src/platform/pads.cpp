// Gamepads through Allegro's joystick routines: counted once at start-up,
// polled once per logic step, turned into plain flags.
#include "platform/pads.h"

#include <algorithm>
#include <cstring>

int pad_count = 0;      // pads in use; 0 until install_pads finds some
Pad pads[PAD_SLOTS];    // the flags of each pad in use, rewritten by read_pads

void install_pads() {
    pad_count = 0;
    for (Pad& p : pads) p = Pad();
    // A pad is an extra: whatever the joystick drivers leave in the error
    // text must not reach a later message about something else.
    char error_before[ALLEGRO_ERROR_SIZE];
    std::memcpy(error_before, allegro_error, sizeof error_before);
    const bool installed = install_joystick(JOY_TYPE_AUTODETECT) == 0;
    std::memcpy(allegro_error, error_before, sizeof error_before);
    if (installed) pad_count = std::clamp(num_joysticks, 0, PAD_SLOTS);
}

void read_pads() {
    // No pad: nothing is polled, and every flag stays false. After a failed
    // install Allegro may still hold the driver that failed to start, and
    // poll_joystick would call it.
    if (pad_count == 0) return;
    poll_joystick();
    for (int n = 0; n < pad_count; n++) pads[n] = pad_from_joystick(joy[n]);
}

// Adds a two-axis stick's directions to p. The position counts past the dead
// zone; a stick that reports only digital input counts by its flags.
static void add_stick(const JOYSTICK_STICK_INFO& s, Pad& p) {
    if (s.num_axis < 2) return;  // a throttle or trigger: no directions
    const JOYSTICK_AXIS_INFO& x = s.axis[0];
    const JOYSTICK_AXIS_INFO& y = s.axis[1];
    const bool digital = (s.flags & JOYFLAG_DIGITAL) && !(s.flags & JOYFLAG_ANALOGUE);
    p.left = p.left || x.pos < -PAD_DEAD_ZONE || (digital && x.d1);
    p.right = p.right || x.pos > PAD_DEAD_ZONE || (digital && x.d2);
    p.up = p.up || y.pos < -PAD_DEAD_ZONE || (digital && y.d1);
    p.down = p.down || y.pos > PAD_DEAD_ZONE || (digital && y.d2);
}

// Whether button b exists on the pad and is held.
static bool held(const JOYSTICK_INFO& j, int b) {
    return b < std::min(j.num_buttons, MAX_JOYSTICK_BUTTONS) && j.button[b].b;
}

Pad pad_from_joystick(const JOYSTICK_INFO& j) {
    Pad p;
    const int sticks = std::min(j.num_sticks, MAX_JOYSTICK_STICKS);
    if (sticks > 0) add_stick(j.stick[0], p);
    if (sticks > 1) add_stick(j.stick[sticks - 1], p);
    for (int b = 0; b < PAD_FIRE_BUTTONS; b++) p.fire = p.fire || held(j, b);
    p.choose = held(j, PAD_CHOOSE_BUTTON);
    p.cancel = held(j, PAD_CANCEL_BUTTON);
    const bool larger_layout = j.num_buttons >= 10 && j.num_buttons != PAD_XBOX_BUTTONS;
    p.back = held(j, larger_layout ? PAD_LARGE_BACK_BUTTON : PAD_BACK_BUTTON);
    p.start = held(j, larger_layout ? PAD_LARGE_START_BUTTON : PAD_START_BUTTON);
    return p;
}

bool any_pad(bool Pad::*flag) {
    for (int n = 0; n < pad_count; n++)
        if (pads[n].*flag) return true;
    return false;
}

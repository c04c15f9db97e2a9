#include "scripted_pads.h"

#include "platform/pads.h"

JOYSTICK_INFO scripted_joy[MAX_JOYSTICKS];
int scripted_polls = 0;

static int pads_offered = 0;        // pads the driver reports at its start-up
static bool start_up_fails = false;  // the driver's start-up fails
static JOYSTICK_INFO pad_layout;     // what every offered pad looks like at rest

static int scripted_init() {
    if (start_up_fails) {
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, "scripted pads would not start");
        return -1;
    }
    num_joysticks = pads_offered;
    for (int n = 0; n < pads_offered; n++) joy[n] = scripted_joy[n];
    return 0;
}

static void scripted_exit() {}

static int scripted_poll() {
    scripted_polls++;
    for (int n = 0; n < pads_offered; n++) joy[n] = scripted_joy[n];
    return 0;
}

static JOYSTICK_DRIVER scripted_driver = {
    AL_ID('S', 'C', 'P', 'T'), "", "", "Scripted pads",
    scripted_init, scripted_exit, scripted_poll, nullptr, nullptr, nullptr, nullptr,
};

static _DRIVER_INFO scripted_driver_list[] = {
    {AL_ID('S', 'C', 'P', 'T'), &scripted_driver, TRUE},
    {0, nullptr, 0},
};

static _DRIVER_INFO* scripted_drivers() { return scripted_driver_list; }

// A two-axis stick at rest.
static JOYSTICK_STICK_INFO centred_stick() {
    JOYSTICK_STICK_INFO s{};
    s.flags = JOYFLAG_ANALOGUE | JOYFLAG_SIGNED;
    s.num_axis = 2;
    return s;
}

JOYSTICK_INFO xbox_pad() {
    JOYSTICK_INFO j{};
    j.flags = JOYFLAG_ANALOGUE;
    j.num_sticks = 4;
    for (int s = 0; s < 4; s++) j.stick[s] = centred_stick();
    j.stick[1].axis[0].pos = -127;  // left trigger, let go
    j.stick[2].axis[1].pos = -127;  // right trigger, let go
    j.num_buttons = 11;
    return j;
}

JOYSTICK_INFO plain_pad(int buttons) {
    JOYSTICK_INFO j{};
    j.flags = JOYFLAG_ANALOGUE;
    j.num_sticks = 1;
    j.stick[0] = centred_stick();
    j.num_buttons = buttons;
    return j;
}

// No joystick driver at all. A failed install_joystick leaves its last
// candidate in joystick_driver, and while one is set a later install with
// autodetection tries no driver, so that is cleared too.
static void no_joystick_driver() {
    remove_joystick();
    joystick_driver = nullptr;
}

// install_pads with the scripted driver standing in for the system's list.
static void install_with_scripted_driver() {
    no_joystick_driver();
    _DRIVER_INFO* (*system_list)() = system_driver->joystick_drivers;
    system_driver->joystick_drivers = scripted_drivers;
    install_pads();
    system_driver->joystick_drivers = system_list;
    scripted_polls = 0;
}

void install_scripted_pads(int count, const JOYSTICK_INFO& layout) {
    pads_offered = count;
    start_up_fails = false;
    pad_layout = layout;
    rest_scripted_pads();
    install_with_scripted_driver();
}

void install_failing_pads() {
    pads_offered = 0;
    start_up_fails = true;
    install_with_scripted_driver();
}

void remove_scripted_pads() {
    no_joystick_driver();
    pad_count = 0;
    for (Pad& p : pads) p = Pad();
    pads_offered = 0;
    start_up_fails = false;
    scripted_polls = 0;
}

void rest_scripted_pads() {
    for (JOYSTICK_INFO& j : scripted_joy) j = pad_layout;
}

void set_pad_button(int n, int b, bool held) { scripted_joy[n].button[b].b = held; }

void set_pad_stick(int n, int s, int x, int y) {
    scripted_joy[n].stick[s].axis[0].pos = x;
    scripted_joy[n].stick[s].axis[1].pos = y;
}

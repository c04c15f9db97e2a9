// Allegro's own configuration (~/.allegrorc, allegro.cfg beside the game,
// $ALLEGRO), read at allegro_init: the few values the library uses as array
// indices or divisors without a check are checked here before the drivers
// that read them are installed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// One configuration value the game sets aside, as the configuration gives it.
struct DroppedConfigValue {
    std::string section;  // e.g. "xkeymap"
    std::string name;     // e.g. "keycode65"
    std::string value;    // as written, e.g. "128"
};

// Finds the values of the current configuration that would crash the
// library: an [xkeymap] keycodeN outside Allegro's keys (1 to KEY_MAX - 1;
// the X keyboard driver indexes key[] with it on every press of key N) and
// a [sound] alsa_numfrags of 0 (the ALSA driver divides by it). Each one is
// overridden as empty, which the library reads as not given, and all of them
// are named on one line on warnings. Returns them. Call after allegro_init
// and before install_keyboard and install_sound.
std::vector<DroppedConfigValue> drop_unsafe_config_values(std::FILE* warnings);

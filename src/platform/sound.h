// The game's sound output: every sample it plays or stops goes through
// play_sfx and stop_sfx, by its index among the samples use_samples was
// handed, so tests can record what was heard and when.
#pragma once

#include <allegro.h>

#include <vector>

// A sample to play or stop: what a match step asks to be heard, and what
// play_sfx and stop_sfx record for tests.
struct SoundEvent {
    bool play;   // true for play_sfx, false for stop_sfx
    int sample;  // SFX_* index in "Sfx.dat"
    int volume;  // 0 to 255 (0 for a stop)
    bool loop;   // looped play
};

// When non-null, every play and stop is appended here as well as sent to the
// sound card. Tests point it at a vector of their own.
extern std::vector<SoundEvent>* sound_log;

// The samples play_sfx and stop_sfx find by index: the first count objects of
// datafile, each a SAMPLE. Null (as before the sounds load) plays nothing.
void use_samples(DATAFILE* datafile, int count);

// Plays an "Sfx.dat" sample at centre pan and recorded pitch (pan 128, frequency 1000).
void play_sfx(int sample, int volume, bool loop);

// Stops every voice playing an "Sfx.dat" sample.
void stop_sfx(int sample);

// Plays and stops what a match step asked for, in its order.
void play_sounds(const std::vector<SoundEvent>& sounds);

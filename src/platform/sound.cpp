// Playing and stopping samples by their index, with a log for tests.
#include "platform/sound.h"

#include <allegro.h>

std::vector<SoundEvent>* sound_log = nullptr;

// The samples the indices name, as the datafile loader handed them over: one
// set for the program's life, kept here because the sound card is one and its
// callers (a match step's sounds, the menu) name samples by index alone.
static DATAFILE* samples = nullptr;
static int sample_count = 0;

void use_samples(DATAFILE* datafile, int count) {
    samples = datafile;
    sample_count = datafile ? count : 0;
}

// The sample behind an index, or null when no samples are loaded (tests of
// the match logic run without them).
static SAMPLE* sample_at(int sample) {
    if (!samples || sample < 0 || sample >= sample_count) return nullptr;
    return static_cast<SAMPLE*>(samples[sample].dat);
}

void play_sfx(int sample, int volume, bool loop) {
    if (sound_log) sound_log->push_back({true, sample, volume, loop});
    if (SAMPLE* s = sample_at(sample)) play_sample(s, volume, 128, 1000, loop ? 1 : 0);
}

void stop_sfx(int sample) {
    if (sound_log) sound_log->push_back({false, sample, 0, false});
    if (SAMPLE* s = sample_at(sample)) stop_sample(s);
}

void play_sounds(const std::vector<SoundEvent>& sounds) {
    for (const SoundEvent& e : sounds) {
        if (e.play)
            play_sfx(e.sample, e.volume, e.loop);
        else
            stop_sfx(e.sample);
    }
}

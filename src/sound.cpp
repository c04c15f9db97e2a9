#include "sound.h"

#include <allegro.h>

#include "assets.h"

std::vector<SoundEvent>* sound_log = nullptr;

// The sample behind an index, or null when "Sfx.dat" is not loaded (tests of
// the match logic run without it).
static SAMPLE* sample_at(int sample) {
    if (!sfx_data || sample < 0 || sample >= SFX_COUNT) return nullptr;
    return static_cast<SAMPLE*>(sfx_data[sample].dat);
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

void stop_match_sounds() {
    stop_sfx(SFX_ENGINE);
    stop_sfx(SFX_CRASH);
    stop_sfx(SFX_RAIN);
    stop_sfx(SFX_THUNDER);
}

// The synthesizer of every sound in "Sfx.dat".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A synthesized sound: 16-bit signed mono samples.
struct Sound {
    std::string name;              // the datafile object's NAME property
    int frequency = 22050;         // samples per second
    std::vector<int16_t> samples;  // mono, signed 16 bit
};

// The 6 sounds of "Sfx.dat", in file order: crash, hit, shot, engine, rain, thunder.
std::vector<Sound> synthesize_sounds();

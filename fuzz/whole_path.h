// Everything the game does with a datafile, from checking its bytes to
// unloading it, for one input of the datafile fuzzer (see make_inputs.py for
// the input's layout). Shared by the libFuzzer target and the test that
// replays the regression corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <allegro.h>

// What became of one input.
struct WholePathResult {
    bool accepted = false;  // the checker found the file good
    std::string fault;      // the checker's words when it did not
};

// Stores the input as a datafile at scratch_path, checks it as the game
// does, and when the checker finds it good loads it from the checked bytes
// as the game does and with Allegro's load_datafile, compares the two, makes
// the game's look-ups, draws with its pictures and font, and unloads both.
// Any mismatch between the checker, the game's load and Allegro's aborts the
// process, so that the fuzzer and the sanitizers see it.
WholePathResult run_whole_path(const uint8_t* data, std::size_t size, const std::string& scratch_path);

// The first way in which two loaded datafiles differ, in words, or "" when
// they hold the same objects: types, sizes, properties, every pixel of
// bitmaps and sprites, every sample, the glyphs of fonts (as drawn), nested
// datafiles and raw bytes.
std::string first_difference(const DATAFILE* a, const DATAFILE* b);

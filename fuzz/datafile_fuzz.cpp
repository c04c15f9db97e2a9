// libFuzzer entry: any bytes, stored as a datafile, go through everything the
// game does with one (check, load, look-ups, drawing, unload) without a crash,
// a sanitizer report or a disagreement between the checker and Allegro.
#include <unistd.h>

#include <cstdlib>

#include <cstddef>
#include <cstdint>
#include <string>

#include "allegro_env.h"
#include "whole_path.h"

// The file each input is stored in, removed when the fuzzer exits.
static std::string scratch;

static void remove_scratch() { unlink(scratch.c_str()); }

// Allegro is started once, before the first input, so its own lasting
// allocations are not taken for a leak of the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch = "/tmp/rotorduel-fuzz-" + std::to_string(getpid()) + ".dat";
    atexit(remove_scratch);
    init_allegro_headless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    run_whole_path(data, size, scratch);
    return 0;
}

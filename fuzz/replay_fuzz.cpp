// libFuzzer entry: any bytes, read as a recording, are refused with a
// message or read into matches that then run to their end, without a crash,
// a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/replay.h"

// Steps one input may run, so that a recording of a long match (which may
// legitimately hold millions of steps) does not stall the fuzzer.
constexpr long STEPS_PER_INPUT = 20000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<RecordedMatch> matches;
    std::string error;
    if (!parse_recording(data, size, matches, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    long budget = STEPS_PER_INPUT;
    for (const RecordedMatch& m : matches) {
        if (m.steps > budget) break;
        budget -= m.steps;
        if (!verify_match(m).set_up) __builtin_trap();  // a match that was read can be set up
    }
    return 0;
}

// The real game's pictures and menu, loaded once from the datafiles the
// build made, on the headless screen; a player at random; and steps run as
// the frame runs them, so a match can be played, saved, re-run and compared.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "dogfight/match.h"
#include "headless_screen.h"
#include "state.h"

class ReplayTest : public HeadlessScreenTest {
protected:
    void SetUp() override;
};

// A player at random, as a soak test plays: each control is pressed or let
// go now and then, so keys are held for stretches as a player's are; the
// match keys are tapped now and then (pause more often, leaving rarely).
class RandomPlayer {
public:
    explicit RandomPlayer(unsigned seed) : dice_(seed) {}

    // The next step's input; paused says whether the match is paused now.
    MatchInput next(bool paused);

private:
    bool one_in(unsigned n) { return dice_() % n == 0; }
    std::mt19937 dice_;
    MatchInput held_{};
};

// One step as the frame plays it: the screen state it starts in, whether the
// match is set up first (just started from the menu), and the input.
struct FrameStep {
    int state;
    bool set_up_first;
    MatchInput input;
};

// Runs one such step on m; heard gets its sounds and the screen after it.
void run_frame_step(Match& m, const FrameStep& step, MatchEvents& heard);

// One number for what a step asked to be heard and the screen it left for.
uint64_t events_hash(const MatchEvents& heard);

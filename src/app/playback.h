// Showing a recording (--replay) in place of the menu: its record, where in
// the recorded matches the game stands, and the step that shows the next
// recorded input.
#pragma once

#include <cstddef>
#include <vector>

#include "dogfight/match.h"
#include "replay/replay.h"

// The recording being shown, and where in it the game stands.
struct Playback {
    std::vector<RecordedMatch> matches;  // the matches shown, one after another
    bool showing = false;                // a recording is shown: every logic step is one of its steps
    size_t match = 0;                    // index into matches
    size_t run = 0;                      // index into its runs
    long run_step = 0;                   // steps of that run already shown
};

// Shows the given recorded matches one after another in place of the menu,
// from the next logic step on; the first is set up at that step.
void start_playback(Playback& playback, std::vector<RecordedMatch> matches);

// One step of the shown recording on match: the next recorded input, or the
// next match's setup when one has run its course, with what it asks to be
// heard played through heard. The player's own Esc, or the end of the last
// match, stops the sounds and leaves the game (STATE_QUIT).
void playback_step(Playback& playback, Match& match, MatchEvents& heard);

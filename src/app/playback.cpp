// A recording shown in place of the menu: each logic step applies the next
// recorded input to the match, sets up the next recorded match when one has
// run its course, and leaves the game after the last or on Esc.
#include "app/playback.h"

#include <allegro.h>

#include <utility>

#include "state.h"

void start_playback(Playback& playback, std::vector<RecordedMatch> matches) {
    playback.matches = std::move(matches);
    playback.showing = true;
    playback.match = 0;
    playback.run = 0;
    playback.run_step = 0;
    reset_pending = true;  // the first match is set up at the next step
}

// Ends the game from a shown recording: the last match is over, or Esc.
static void stop_showing() {
    stop_match_sounds();
    GameState = STATE_QUIT;
}

// The run whose input the next step shows, the recorded match it belongs to
// set up first when one is pending; null when the recording is over or a
// match cannot be set up.
static const InputRun* next_run(Playback& playback, Match& match, MatchEvents& heard) {
    for (;;) {
        if (playback.match >= playback.matches.size()) return nullptr;
        const RecordedMatch& recorded = playback.matches[playback.match];
        if (reset_pending) {
            heard.game_state = recorded.kind;
            if (!start_recorded_match(recorded, match, heard)) return nullptr;
            GameState = recorded.kind;
            reset_pending = false;
        }
        if (playback.run < recorded.runs.size()) return &recorded.runs[playback.run];
        playback.match++;  // this one is over: the next is set up
        playback.run = 0;
        playback.run_step = 0;
        reset_pending = true;
    }
}

void playback_step(Playback& playback, Match& match, MatchEvents& heard) {
    if (key[KEY_ESC]) return stop_showing();
    heard.sounds.clear();
    const InputRun* run = next_run(playback, match, heard);
    if (!run) return stop_showing();
    if (++playback.run_step == run->steps) {
        playback.run++;
        playback.run_step = 0;
    }
    heard.game_state = GameState;
    update_match(match, unpack_input(run->input), heard);
    play_sounds(heard.sounds);
    // A recorded Esc ends its match; the match stays on screen until the next one is set up.
}

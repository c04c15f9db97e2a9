/*
 * Makes random inputs, plays them on a match one step at a time, and reduces what each step
 * reported to a hash, so a re-run can be compared with the first run.
 */
#include "replay_fixture.h"

#include "data/assets.h"
#include "menu/menu.h"

void ReplayTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(HeadlessScreenTest::SetUp());
    static bool loaded = false;
    if (!loaded) {
        load_menu_data();
        load_game_data();
        loaded = true;
    }
}

MatchInput RandomPlayer::next(bool paused) {
    for (PlayerInput& p : held_.players)
        for (bool* control : {&p.up, &p.down, &p.left, &p.right, &p.fire})
            if (one_in(12)) *control = !*control;
    held_.restart_two = one_in(3000);
    held_.restart_one = one_in(3000);
    // While paused the odds rise, so the next press comes after about 40 steps on average instead
    // of 1500.
    held_.pause = paused ? one_in(40) : one_in(1500);
    held_.leave = one_in(6000);
    return held_;
}

void run_frame_step(Match& m, const FrameStep& step, MatchEvents& heard) {
    // Callers reuse heard, so sounds left from the previous step would otherwise enter this step's
    // hash.
    heard.sounds.clear();
    heard.game_state = step.state;
    if (step.set_up_first) new_match(m, step.state, heard);
    update_match(m, step.input, heard);
}

uint64_t events_hash(const MatchEvents& heard) {
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](uint64_t v) {
        hash ^= v;
        hash *= 1099511628211ull;
    };
    // Fields stay apart while sample is below 256 and volume below 2^31: volume 100 with loop set
    // gives low bits 201. Mixing one sound after another makes their order count.
    for (const SoundEvent& e : heard.sounds) mix(uint64_t(e.play) << 40 | uint64_t(e.sample) << 32 | uint64_t(e.volume) << 1 | e.loop);
    mix(static_cast<uint64_t>(heard.game_state) + 1000);
    return hash;
}

// The wait of a paused match: the steps it looks ahead at are silent up to
// the one it says, only a match that stays paused is waited for so, and the
// wait ends at the tick of the first step that is heard, with every tick
// before it run and none lost or added over waits and passes.
#include <allegro.h>

#include <chrono>
#include <thread>

#include "game_timer.h"
#include "platform/quiet_background.h"
#include "platform/quiet_timer.h"
#include "program_fixture.h"
#include "scripted_pads.h"

namespace {

constexpr int LOOK_AHEAD = STEPS_PER_SECOND - 1;  // as far as a quiet wait looks

// A paused two-player match in the given scene, 100 steps in, both latches
// armed, its frame up after one pass.
void paused_match_in(int scene) {
    GameState = STATE_TWO_PLAYER;
    MatchEvents heard{};
    heard.game_state = GameState;
    new_match(match, GameState, heard);
    match.scene = scene;
    match.paused = true;
    match.pause_armed = match.restart_armed = true;
    match.match_steps = 100;
    tick_count = 1;
    main_loop_pass();
}

// Reseeds the paused rain match until thunder rolls within the look-ahead;
// returns the silent steps before it.
int paused_rain_with_thunder_ahead() {
    for (unsigned seed = 1; seed < 10000; seed++) {
        paused_match_in(1);
        match.random = random_from_seed(seed);
        const int silent = silent_paused_steps(LOOK_AHEAD);
        if (silent < LOOK_AHEAD) return silent;
    }
    ADD_FAILURE() << "no thunder in sight for any seed";
    return 0;
}

bool heard(const std::vector<SoundEvent>& sounds, int sample) {
    for (const SoundEvent& e : sounds)
        if (e.play && e.sample == sample) return true;
    return false;
}

}  // namespace

// The steps counted silent are run by the loop one tick each: nothing is
// heard, drawn or changed but the step count; the step after them is heard,
// or changes the picture or the screen.
TEST_F(FrameTest, APausedMatchIsSilentForTheStepsItCountsAndNoLonger) {
    const struct {
        const char* situation;
        int scene;
        bool paused;
        int match_steps;
        std::vector<int> held;
        bool none_silent;  // the very next step is heard or changes the picture
    } cases[] = {
        {"paused under a clear sky", 0, true, 100, {}, false},
        {"paused in the snow with the flight keys held", 2, true, 100, {KEY_UP, KEY_W, KEY_SPACE}, false},
        {"paused in the rain, thunder on the way", 1, true, 100, {}, false},
        {"running", 0, false, 100, {}, true},
        {"just restarted, paused: its first step starts the engine", 0, true, 0, {}, true},
        {"P pressed", 0, true, 100, {KEY_P}, true},
        {"F5 pressed", 0, true, 100, {KEY_F5}, true},
        {"Esc pressed", 0, true, 100, {KEY_ESC}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        const int expected_silent = c.scene == 1 ? paused_rain_with_thunder_ahead() : -1;
        if (c.scene != 1) paused_match_in(c.scene);
        match.paused = c.paused;
        match.match_steps = c.match_steps;
        hold(c.held);
        const int silent = silent_paused_steps(LOOK_AHEAD);
        if (c.none_silent) {
            EXPECT_EQ(silent, 0);
        } else if (c.scene == 1) {
            EXPECT_EQ(silent, expected_silent);
        } else {
            EXPECT_EQ(silent, LOOK_AHEAD) << "a silent step was counted heard";
        }

        const int steps_before = match.match_steps;
        sounds.clear();
        blank_screen();
        const std::vector<uint32_t> up_before = screen_pixels();
        tick_count = silent;
        main_loop_pass();
        EXPECT_TRUE(sounds.empty()) << "a step counted silent was heard";
        EXPECT_TRUE(screen_pixels() == up_before) << "a step counted silent changed the picture";
        EXPECT_EQ(GameState, STATE_TWO_PLAYER);
        EXPECT_EQ(match.match_steps, steps_before + silent);
        if (silent < LOOK_AHEAD) {
            tick_count = 1;
            main_loop_pass();
            EXPECT_TRUE(!sounds.empty() || screen_pixels() != up_before || GameState != STATE_TWO_PLAYER)
                << "the step after the silent ones was neither heard nor seen";
        }
        if (c.scene == 1) {
            EXPECT_TRUE(heard(sounds, SFX_THUNDER)) << "the thunder did not roll";
        }
        release_all_keys();
        match.paused = false;
    }
}

// After a pass of a match that stays paused, and only then, the loop may
// wait quietly.
TEST_F(FrameTest, OnlyAMatchThatStaysPausedIsWaitedForQuietly) {
    const struct {
        const char* situation;
        int state;
        bool paused;
        std::vector<int> held;
        int ticks;
        int pads;
        bool quietly;
    } cases[] = {
        {"a match that stays paused", STATE_TWO_PLAYER, true, {}, 2, 0, true},
        {"against the computer, flight keys held", STATE_ONE_PLAYER, true, {KEY_UP}, 1, 0, true},
        {"a running match", STATE_TWO_PLAYER, false, {}, 2, 0, false},
        {"the step that pauses it", STATE_TWO_PLAYER, false, {KEY_P}, 1, 0, false},
        {"the step that resumes it", STATE_TWO_PLAYER, true, {KEY_P}, 1, 0, false},
        {"a pass without a step", STATE_TWO_PLAYER, true, {}, 0, 0, false},
        {"a pad plugged in (its Start is read every step)", STATE_TWO_PLAYER, true, {}, 2, 1, false},
        {"the menu", STATE_MENU, false, {}, 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        paused_match_in(0);
        GameState = c.state;
        match.paused = c.paused;
        hold(c.held);
        if (c.pads) install_scripted_pads(c.pads);
        tick_count = c.ticks;
        main_loop_pass();
        EXPECT_EQ(can_wait_quietly(), c.quietly);
        if (c.pads) remove_scripted_pads();
        release_all_keys();
        match.paused = false;
    }
}

// With the game's timer running at 60 Hz: a quiet wait of a paused match
// ends at the tick of its first step that is heard, every tick before it
// pending; in the clear, a second's ticks. Over quiet waits and passes
// every tick of the time gone by is one step, none lost or added.
class QuietWaitTest : public FrameTest {
protected:
    void SetUp() override {
        started = std::chrono::steady_clock::now();
        FrameTest::SetUp();
        ASSERT_TRUE(start_game_timer());
    }
    void TearDown() override {
        remove_int(timer_tick);
        stop_game_timer();
        match.paused = false;
        FrameTest::TearDown();
    }
    std::chrono::steady_clock::time_point started;
};

TEST_F(QuietWaitTest, AQuietWaitEndsAtTheTickOfTheFirstStepHeard) {
    const int silent = paused_rain_with_thunder_ahead();
    ASSERT_TRUE(can_wait_quietly());
    sounds.clear();
    tick_count = 0;
    ASSERT_EQ(install_int_ex(timer_tick, BPS_TO_TIMER(STEPS_PER_SECOND)), 0);
    wait_quietly();
    const int due = tick_count.load();
    EXPECT_GE(due, silent + 1) << "the wait ended before the thunder's tick";
    main_loop_pass();
    EXPECT_TRUE(heard(sounds, SFX_THUNDER)) << "the thunder's step had not come due";

    paused_match_in(0);
    ASSERT_TRUE(can_wait_quietly());
    tick_count = 0;
    sounds.clear();
    wait_quietly();
    EXPECT_GE(tick_count.load(), STEPS_PER_SECOND) << "a silent wait ended before a second's ticks";
    main_loop_pass();
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(match.paused);
}

TEST_F(QuietWaitTest, EveryTickOfTheTimeGoneByIsOneStepOverQuietWaits) {
    paused_match_in(0);
    tick_count = 0;
    const int steps_before = match.match_steps;
    ASSERT_EQ(install_int_ex(timer_tick, BPS_TO_TIMER(STEPS_PER_SECOND)), 0);
    const auto installed = std::chrono::steady_clock::now();
    for (int round = 0; round < 4; round++) {
        // A quiet wait, cut short on every other round as by a key press.
        std::thread waker;
        if (round % 2) waker = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            wake_window_input_wait();
        });
        ASSERT_TRUE(can_wait_quietly()) << "round " << round;
        wait_quietly();
        if (waker.joinable()) waker.join();
        main_loop_pass();
        // A pass after an ordinary wait for a tick.
        while (tick_count.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        main_loop_pass();
    }
    // Every tick due now, through a hold ended at once.
    const auto before_last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point until;
    ASSERT_TRUE(hold_timer_callbacks(timer_tick, 1000, until));
    run_due_timer_callbacks();
    main_loop_pass();
    const double period = static_cast<double>(BPS_TO_TIMER(STEPS_PER_SECOND)) / TIMERS_PER_SECOND;
    const int steps = match.match_steps - steps_before;
    EXPECT_GE(steps, std::chrono::duration<double>(before_last - installed).count() / period - 1) << "ticks were lost";
    // The timer thread started before the fixture's own set-up ran.
    EXPECT_LE(steps, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / period + 1)
        << "ticks were added";
}

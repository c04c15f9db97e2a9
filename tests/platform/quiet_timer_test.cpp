// The game's timer thread for Allegro: callbacks held back run all at once
// when the hold ends, none before; a thread that asks when the next call is
// due is left to run it; every call comes due by the clock, so however the
// calls were held or who ran them, their count is the time gone by in periods.
#include "platform/quiet_timer.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "allegro_env.h"
#include "game_timer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CALLS_PER_SECOND = 1000;
constexpr int MOST_CALLS = 200000;

std::atomic<int> calls{0};
std::vector<Clock::time_point> call_times(MOST_CALLS);
std::vector<std::thread::id> call_threads(MOST_CALLS);

void count_call() {
    const int n = calls.fetch_add(1);
    if (n >= MOST_CALLS) return;
    call_times[n] = Clock::now();
    call_threads[n] = std::this_thread::get_id();
}

void never_installed() {}

// Waits up to 10 s for at least `count` calls.
bool calls_reach(int count) {
    for (int i = 0; i < 1000 && calls.load() < count; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return calls.load() >= count;
}

// The game's timer thread as Allegro's timer driver, installed by
// install_timer (at `started`), with count_call installed at
// CALLS_PER_SECOND (by `installed`).
class QuietTimer : public ::testing::Test {
protected:
    void SetUp() override {
        init_allegro_headless();
        calls = 0;
        // The timer thread counts from its start; the callback, from its install.
        started = Clock::now();
        ASSERT_TRUE(start_game_timer());
        ASSERT_EQ(install_int_ex(count_call, BPS_TO_TIMER(CALLS_PER_SECOND)), 0);
        installed = Clock::now();
    }
    void TearDown() override {
        remove_int(count_call);
        stop_game_timer();
    }
    // Runs the calls due now, through a hold ended at once: the count is then
    // that of the calls due by the clock since the install, give or take the
    // one being made, for a timer that neither loses nor adds any.
    void expect_count_follows_the_clock() {
        const Clock::time_point before_last_run = Clock::now();
        Clock::time_point until;
        ASSERT_TRUE(hold_timer_callbacks(count_call, 1000000, until));
        run_due_timer_callbacks();
        const double period = static_cast<double>(BPS_TO_TIMER(CALLS_PER_SECOND)) / TIMERS_PER_SECOND;
        const double least = std::chrono::duration<double>(before_last_run - installed).count() / period - 1;
        const double most = std::chrono::duration<double>(Clock::now() - started).count() / period + 1;
        EXPECT_GE(calls.load(), least) << "calls were lost";
        EXPECT_LE(calls.load(), most) << "calls were added";
    }
    Clock::time_point started, installed;
};

}  // namespace

TEST_F(QuietTimer, HeldCallsRunTogetherWhenTheirHoldEndsAndNoneBefore) {
    ASSERT_TRUE(calls_reach(20));
    Clock::time_point until;
    ASSERT_TRUE(hold_timer_callbacks(count_call, 100, until));
    const Clock::time_point held = Clock::now();
    const int before = calls.load();
    ASSERT_TRUE(calls_reach(before + 100)) << "the held calls never ran";
    EXPECT_GT(until, held);
    EXPECT_LT(until - held, std::chrono::milliseconds(150)) << "held for far more than 100 calls";
    for (int n = before; n < calls.load() && n < MOST_CALLS; n++)
        EXPECT_FALSE(call_times[n] > held && call_times[n] < until) << "call " << n << " ran during the hold";
    // The hundredth call is the hold's last: it runs at `until`, not later.
    int at_the_end = 0;
    for (int n = before; n < calls.load() && n < MOST_CALLS; n++) at_the_end += call_times[n] >= until;
    EXPECT_GE(at_the_end, 99) << "the held calls did not all wait for the end of the hold";

    expect_count_follows_the_clock();
}

TEST_F(QuietTimer, EndingAHoldRunsTheCallsDueAndTheTimerGoesOn) {
    ASSERT_TRUE(calls_reach(5));
    Clock::time_point until;
    ASSERT_TRUE(hold_timer_callbacks(count_call, 100000, until));  // a hundred seconds
    const int held_at = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(calls.load(), held_at + 1) << "calls ran during the hold";

    run_due_timer_callbacks();
    EXPECT_GE(calls.load(), held_at + 40) << "ending the hold did not run the calls due";
    expect_count_follows_the_clock();
    const int after = calls.load();
    EXPECT_TRUE(calls_reach(after + 50)) << "the timer stopped after the hold";
}

TEST_F(QuietTimer, HoldsAndTheirEndsOverAndOverLoseAndAddNoCall) {
    for (int round = 0; round < 20; round++) {
        Clock::time_point until;
        ASSERT_TRUE(hold_timer_callbacks(count_call, 1 + round * 3, until));
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 4 * 5));
        if (round % 2) run_due_timer_callbacks();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    expect_count_follows_the_clock();
}

TEST_F(QuietTimer, NothingIsHeldForACallbackNotInstalled) {
    Clock::time_point until{};
    EXPECT_FALSE(hold_timer_callbacks(never_installed, 10, until));
    EXPECT_EQ(until, Clock::time_point{});
    const int before = calls.load();
    EXPECT_TRUE(calls_reach(before + 20)) << "the timer stopped";
}

// Asked when the next call is due, the timer thread leaves the calls to the
// asking thread, and they run there when it runs them.
TEST_F(QuietTimer, AThreadThatAsksWhenACallIsDueIsLeftToRunIt) {
    ASSERT_TRUE(calls_reach(5));
    Clock::time_point due;
    ASSERT_TRUE(next_timer_callback_due(due));
    const int before = calls.load();
    EXPECT_LE(due - Clock::now(), std::chrono::milliseconds(2)) << "the next call is due within a period";
    std::this_thread::sleep_until(due + std::chrono::milliseconds(60));
    EXPECT_EQ(calls.load(), before) << "the timer thread ran calls left to the asking thread";

    run_timer_callbacks_here();
    const int after = calls.load();
    EXPECT_GE(after, before + 50) << "the calls due did not run";
    int elsewhere = 0;
    for (int n = before; n < after && n < MOST_CALLS; n++) elsewhere += call_threads[n] != std::this_thread::get_id();
    EXPECT_EQ(elsewhere, 0) << "calls ran on another thread";
    expect_count_follows_the_clock();
}

// A thread that asked and then leaves the calls alone, busy or gone, has
// them run by the timer thread a little late: none is lost.
TEST_F(QuietTimer, CallsGoOnWhenTheAskingThreadStopsRunningThem) {
    ASSERT_TRUE(calls_reach(5));
    Clock::time_point due;
    ASSERT_TRUE(next_timer_callback_due(due));
    const int before = calls.load();
    EXPECT_TRUE(calls_reach(before + 300)) << "the calls stopped once left to a thread that never ran them";
    expect_count_follows_the_clock();
}

// Waiting for each call and running it, over and over, with holds between:
// whoever ran them, the count is the clock's.
TEST_F(QuietTimer, CallsRunWhereTheyAreAwaitedLoseAndAddNone) {
    for (int round = 0; round < 4; round++) {
        const Clock::time_point end = Clock::now() + std::chrono::milliseconds(50);
        while (Clock::now() < end) {
            Clock::time_point due;
            ASSERT_TRUE(next_timer_callback_due(due));
            std::this_thread::sleep_until(due);
            run_timer_callbacks_here();
        }
        Clock::time_point until;
        ASSERT_TRUE(hold_timer_callbacks(count_call, 20, until));
        Clock::time_point due;
        EXPECT_FALSE(next_timer_callback_due(due)) << "asked during a hold";
        if (round % 2) run_due_timer_callbacks();
        else std::this_thread::sleep_until(until + std::chrono::milliseconds(5));
    }
    expect_count_follows_the_clock();
}

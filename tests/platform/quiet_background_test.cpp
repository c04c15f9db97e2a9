// The game's background manager for Allegro: the sound call's pace, and the
// manager's calls of its functions, stopped while "interrupts" are disabled,
// with functions that remove themselves; the main thread's wait for the
// window's events, which a wake-up ends.
#include "platform/quiet_background.h"

#include <allegro.h>
#include <allegro/platform/aintunix.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(QuietBackground, SoundIsCalledAtThreeQuartersOfItsPeriod) {
    struct Case {
        int frames, frequency;
        long interval_us;
    } cases[] = {
        {1024, 44100, 17414},  // Allegro's ALSA default: 23.2 ms periods
        {256, 48000, 3999},  // 5.33 ms periods
        {64, 48000, 2000},     // never more often than every 2 ms
        {0, 44100, 0},         // no device
        {1024, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sound_call_interval_us(c.frames, c.frequency), c.interval_us) << c.frames << " at " << c.frequency;
}

// While the main thread has the window's events, ALSA's device with enough
// periods is fed three calls at a time; any other device as before.
TEST(QuietBackground, SoundIsFedThreeCallsAtATimeOnlyWhereTheDeviceHoldsFivePeriods) {
    struct Case {
        bool alsa;
        int periods;
        int calls;
    } cases[] = {
        {true, 5, 3},   // Allegro's ALSA default
        {true, 8, 3},
        {true, 4, 1},   // at the end of a wait fewer than two periods would be left
        {true, 2, 1},
        {false, 5, 1},  // OSS and the others: their periods are not ALSA's setting
    };
    for (const Case& c : cases)
        EXPECT_EQ(sound_calls_at_a_time(c.alsa, c.periods), c.calls) << c.alsa << " with " << c.periods << " periods";
}

// Without a window, the wait for its events lasts until its time is up or a
// wake-up (from another thread, or a signal handler) ends it; one made before
// the wait ends the next one at once.
TEST(QuietBackground, AWakeUpEndsTheWaitForTheWindowsEvents) {
    quiet_allegro_background();
    using Clock = std::chrono::steady_clock;
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(wait_for_window_input(start + std::chrono::milliseconds(20)));
    EXPECT_GE(Clock::now(), start + std::chrono::milliseconds(20)) << "the wait ended before its time";

    start = Clock::now();
    std::thread waker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        wake_window_input_wait();
    });
    EXPECT_FALSE(wait_for_window_input(start + std::chrono::seconds(60)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "the wake-up did not end the wait";
    waker.join();

    wake_window_input_wait();
    start = Clock::now();
    EXPECT_FALSE(wait_for_window_input(start + std::chrono::seconds(60)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "an earlier wake-up did not end the wait";
}

namespace {
std::atomic<int> calls{0};
void count_call(int threaded) {
    EXPECT_EQ(threaded, 1);
    calls++;
}
void remove_myself(int) {
    calls++;
    _unix_bg_man->unregister_func(remove_myself);
}

// Waits up to 10 s for more than `above` calls.
bool calls_above(int above) {
    for (int i = 0; i < 1000 && calls.load() <= above; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return calls.load() > above;
}
}  // namespace

TEST(QuietBackground, RunsItsFunctionsUnlessDisabled) {
    quiet_allegro_background();
    _unix_bg_man = &_bg_man_pthreads;
    ASSERT_EQ(_unix_bg_man->init(), 0);
    calls = 0;
    ASSERT_EQ(_unix_bg_man->register_func(count_call), 0);
    EXPECT_TRUE(calls_above(2)) << "the function was not called again and again";

    _unix_bg_man->disable_interrupts();
    EXPECT_TRUE(_unix_bg_man->interrupts_disabled());
    const int while_disabled = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(calls.load(), while_disabled) << "called while disabled";
    _unix_bg_man->enable_interrupts();
    EXPECT_FALSE(_unix_bg_man->interrupts_disabled());
    EXPECT_TRUE(calls_above(while_disabled)) << "not called again once enabled";

    EXPECT_EQ(_unix_bg_man->unregister_func(count_call), 0);
    EXPECT_EQ(_unix_bg_man->unregister_func(count_call), -1) << "removed twice";
    _unix_bg_man->exit();
}

TEST(QuietBackground, AFunctionMayRemoveItselfAndOthersRunOn) {
    quiet_allegro_background();
    _unix_bg_man = &_bg_man_pthreads;
    ASSERT_EQ(_unix_bg_man->init(), 0);
    calls = 0;
    ASSERT_EQ(_unix_bg_man->register_func(remove_myself), 0);
    ASSERT_TRUE(calls_above(0));
    // Gone after its one call: registering it again takes a slot again.
    ASSERT_EQ(_unix_bg_man->register_func(count_call), 0);
    const int after = calls.load();
    EXPECT_TRUE(calls_above(after + 1));
    EXPECT_EQ(_unix_bg_man->unregister_func(remove_myself), -1) << "it did not remove itself";
    _unix_bg_man->exit();
}

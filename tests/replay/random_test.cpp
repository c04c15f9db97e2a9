// The game's random numbers against the C library's own rand(): the same
// numbers after the same seed, and a generator that can be copied.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "dogfight/random.h"
#include "scripted_random.h"

namespace {

// Ten million draws after each seed, as the tests of the match rest on every
// one of them. Seeds 0 and 1 seed alike; the others reach past 2^31, where
// the seed turns negative inside the seeding.
TEST(Random, GivesTheCLibrarysNumbersForEverySeed) {
    const unsigned seeds[] = {0, 1, 2, 2026, 1734567890u, 2147483647u, 2147483648u, 4000000000u, UINT_MAX};
    for (unsigned seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Random ours = random_from_seed(seed);
        std::srand(seed);
        long first_difference = -1;
        for (long n = 0; n < 10000000 && first_difference < 0; n++)
            if (next_random(ours) != std::rand()) first_difference = n;
        EXPECT_EQ(first_difference, -1);
    }
    EXPECT_EQ(RANDOM_MAX, RAND_MAX);
}

TEST(Random, UnseededStartsAsTheCLibraryDoesBeforeAnySeed) {
    Random ours;
    Random one = random_from_seed(1);
    for (int n = 0; n < 1000; n++) ASSERT_EQ(next_random(ours), next_random(one)) << "draw " << n;
}

TEST(Random, ACopyGoesOnAlone) {
    Random a = random_from_seed(77);
    for (int n = 0; n < 100; n++) next_random(a);
    Random b = a;
    const int from_a = next_random(a);
    next_random(a);
    EXPECT_EQ(next_random(b), from_a);  // b is where a was, whatever a did since
}

TEST(ScriptedRandom, GivesTheScriptThenCarriesOn) {
    const std::vector<std::vector<int>> scripts = {
        {}, {0}, {RANDOM_MAX, 0, 1, 2}, {5, 5, 5, 5, 5, 5, 5}, std::vector<int>(MOST_SCRIPTED_DRAWS, 123456789)};
    for (const std::vector<int>& script : scripts) {
        SCOPED_TRACE(testing::Message() << script.size() << " values");
        const Random start = scripted_random(script);
        Random r = start;
        for (int v : script) EXPECT_EQ(next_random(r), v);
        EXPECT_EQ(draws_between(start, r), static_cast<int>(script.size()));
        for (int n = 0; n < 100; n++) {
            const int v = next_random(r);
            EXPECT_GE(v, 0);
            EXPECT_LE(v, RANDOM_MAX);
        }
    }
}

}  // namespace

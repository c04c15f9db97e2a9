// The rotor and Credits angle conversion the match and the front end share.
#include <gtest/gtest.h>

#include <allegro.h>

#include "dogfight/sky.h"
#include "dogfight/turning.h"

namespace {

// Angles only grow, without bound, so the conversion must reduce them to one
// turn before they reach the fixed-point format, and it truncates.
TEST(TurnAngle, TruncatesTowardZeroAndReducesToOneTurn) {
    struct Case {
        double units;
        int whole_units;  // expected angle in whole 256ths of a turn
    } cases[] = {
        {0.0, 0},
        {7.99, 7},           // truncated, not rounded
        {255.9, 255},        // still the last unit of the first turn
        {256.0, 0},          // a whole turn is no turn
        {300.7, 44},         // one turn and 44.7 units
        {1e9 + 3.5, 3},      // 1e9 is a whole number of turns
        {1e12 + 17.25, 17},  // far beyond int: must not overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(turn_angle(c.units), itofix(c.whole_units));
    }
}

}  // namespace

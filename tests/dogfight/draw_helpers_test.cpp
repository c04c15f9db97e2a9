// The rotor and Credits angle conversion the match and the front end share,
// and rotors kept spun to each angle, which are the rotors spun afresh.
#include <gtest/gtest.h>

#include <allegro.h>

#include <random>

#include "dogfight/sky.h"
#include "dogfight/turning.h"
#include "headless_screen.h"
#include "state.h"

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

// A rotor picture of the given size: random colours with mask-coloured holes.
BITMAP* random_rotor(int size, std::mt19937& rng) {
    BITMAP* picture = create_bitmap(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) putpixel(picture, x, y, rng() % 3 == 0 ? MASK_COLOR_32 : rng() & 0xFFFFFF);
    return picture;
}

// The game keeps its rotor scratch for the whole run; a test lets its own go.
void free_scratch(RotorScratch& scratch) {
    for (BITMAP* b : {scratch.tail_copy, scratch.tail_turned, scratch.main_turned, scratch.main_squashed}) destroy_bitmap(b);
    if (!scratch.spun) return;
    for (int a = 0; a < WHOLE_ANGLES; a++) {
        destroy_bitmap(scratch.spun->tails[a]);
        destroy_bitmap(scratch.spun->bands[a]);
    }
    delete scratch.spun;
}

class SpunRotorsTest : public HeadlessScreenTest {};

// Kept and spun afresh, at angles below, above and far beyond a turn (they
// only grow), fractions, the same angle twice, and after the pictures
// changed: the same pixels on the screen every time.
TEST_F(SpunRotorsTest, RotorsKeptSpunToAnAngleAreTheRotorsSpunAfresh) {
    std::mt19937 rng(3);
    BITMAP* tails[2] = {random_rotor(34, rng), random_rotor(34, rng)};
    BITMAP* mains[2] = {random_rotor(68, rng), random_rotor(68, rng)};
    RotorScratch kept{}, fresh{};
    make_rotor_scratch(kept, 34, 68, 10);
    make_rotor_scratch(fresh, 34, 68);
    ASSERT_NE(kept.spun, nullptr);
    EXPECT_EQ(fresh.spun, nullptr);
    const double angles[] = {0, 8, 16, 7.9, 8, 255.5, 256, 300.25, 1000.7, 1e9 + 3.5, 171.3, 8};
    for (int pictures = 0; pictures < 2; pictures++) {
        for (double angle : angles) {
            SCOPED_TRACE(angle);
            clear_to_color(buffer, makecol(20, 40, 60));
            draw_spun_rotors(kept, tails[pictures], mains[pictures], angle, 10, 100, 50, 200, 120);
            std::vector<uint32_t> with_kept(buffer->w * buffer->h);
            for (int y = 0; y < buffer->h; y++)
                for (int x = 0; x < buffer->w; x++) with_kept[y * buffer->w + x] = getpixel(buffer, x, y);
            clear_to_color(buffer, makecol(20, 40, 60));
            draw_spun_rotors(fresh, tails[pictures], mains[pictures], angle, 10, 100, 50, 200, 120);
            int differing = 0;
            for (int y = 0; y < buffer->h; y++)
                for (int x = 0; x < buffer->w; x++) differing += getpixel(buffer, x, y) != (int)with_kept[y * buffer->w + x];
            EXPECT_EQ(differing, 0);
        }
    }
    for (BITMAP* b : {tails[0], tails[1], mains[0], mains[1]}) destroy_bitmap(b);
    free_scratch(kept);
    free_scratch(fresh);
}

}  // namespace

// Rain, snow and clouds on the move, and contact between the helicopters.
#include "match_fixture.h"

namespace {

using WeatherTest = MatchTest;

// Parks every particle where it neither leaves the screen nor reaches the ground.
void park_particles(Match& m) {
    // Parking the whole array keeps the neighbours from re-spawning, which would draw random
    // numbers and upset the checks on the next draw.
    for (SkyObject& p : m.precipitation) {
        p.x = 100;
        p.y = 100;
        p.vx = 0;
        p.vy = 0;
    }
}

// Each case moves one particle by one step and judges the place it moves to. The right edge counts
// only beyond 800: 799.5 + 1.3 = 800.8 re-spawns, while a drop that stays at 800 does not. On the
// ground a drop going from 505 to 513 falls on and one going from 506 to 514 re-spawns; a flake
// may reach 543 but not 544.
TEST_F(WeatherTest, ParticlesStartAgainAtTheTopWhenTheyLeave) {
    struct Case {
        const char* name;
        int scene;
        float x, y, vx, vy;
        bool respawns;
    } cases[] = {
        {"raindrop past the right edge", 1, 799.5f, 100, 1.3f, 8, true},
        {"raindrop at the right edge", 1, 800, 100, 0, 8, false},
        {"raindrop into the ground", 1, 300, 506, 1.3f, 8, true},
        {"raindrop touching the ground", 1, 300, 505, 1.3f, 8, false},
        {"raindrop past the edge and into the ground", 1, 799.5f, 510, 1.3f, 8, true},
        {"snowflake into the ground", 2, 300, 542, 0, 2, true},
        {"snowflake touching the ground", 2, 300, 541, 0, 2, false},
        {"snowflake past the right edge", 2, 801, 100, 0, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_match(c.scene);
        park_particles(match);
        SkyObject& p = match.precipitation[7];
        p.x = c.x;
        p.y = c.y;
        p.vx = c.vx;
        p.vy = c.vy;
        // The expected numbers come from the C library's own rand, so match.random has to give the
        // same sequence as rand for the same seed.
        srand(321);
        const int r1 = rand(), r2 = rand(), r3 = rand();
        // Seeded just before the update, so that the update's first draw is r1.
        match.random = random_from_seed(321);
        update_precipitation(match);
        const int w = c.scene == 1 ? DROP_W : FLAKE_W;
        if (c.respawns) {
            // The first draw sets x and the second y, so swapping the draws fails here. x is
            // centred on a point from 0 to 799, and a raindrop starts a further 40 to the left, so
            // it may begin left of the screen. y lies from 0 up to 29 above the top.
            EXPECT_EQ(p.x, (float)(r1 % 800 - w / 2 - (c.scene == 1 ? 40 : 0)));
            EXPECT_EQ(p.y, (float)-(r2 % 30));
            // The next draw is the third, even for the drop that is past the edge and in the
            // ground at once: two reasons to leave still make one re-spawn.
            EXPECT_EQ(next_random(match.random), r3) << "two random numbers per re-spawn, once";
        } else {
            EXPECT_EQ(p.x, c.x + c.vx);
            EXPECT_EQ(p.y, c.y + c.vy);
            // A particle that stays on the screen uses up no random number.
            EXPECT_EQ(next_random(match.random), r1);
        }
        EXPECT_EQ(p.vx, c.vx) << "speeds are kept";
        EXPECT_EQ(p.vy, c.vy);
        // A neighbour is still where it was parked, so a re-spawn touches its own particle alone.
        EXPECT_EQ(match.precipitation[8].y, 100.0f);
    }
}

// At 900, 900 a particle of rain or snow would re-spawn. In scene 0 it must neither move by its
// speed of 1 nor draw a random number.
TEST_F(WeatherTest, ClearWeatherMovesNoParticle) {
    start_match(0);
    for (SkyObject& p : match.precipitation) {
        p.x = 900;
        p.y = 900;
        p.vx = p.vy = 1;
    }
    srand(8);
    const int r1 = rand();
    match.random = random_from_seed(8);
    update_precipitation(match);
    for (const SkyObject& p : match.precipitation) {
        EXPECT_EQ(p.x, 900.0f);
        EXPECT_EQ(p.y, 900.0f);
    }
    EXPECT_EQ(next_random(match.random), r1);
}

// A cloud wraps only once it is wholly out of sight: -119.75 - 0.5 = -120.25 goes to 800, but
// exactly -120 stays. On the right, 800.25 goes to -120 and exactly 800 stays. Wrapping keeps y.
// The speeds and places are multiples of a quarter, which floats hold exactly, so the sums can be
// compared with EXPECT_EQ.
TEST_F(WeatherTest, CloudsWrapRoundTheScreen) {
    struct Case {
        const char* name;
        float x, vx, vy;
        float x2, y2;
    } cases[] = {
        {"right edge passes the left edge", -119.75f, -0.5f, 0, 800, 50},
        {"right edge reaches the left edge", -119.5f, -0.5f, 0, -120, 50},
        {"left edge passes the right edge", 799.75f, 0.5f, 0, -120, 50},
        {"left edge reaches the right edge", 799.5f, 0.5f, 0, 800, 50},
        {"drifting in the sky", 300, 0.25f, 0, 300.25f, 50},
        {"a cloud given a fall", 300, 0, 1.5f, 300, 51.5f},
    };
    start_match(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clouds beyond cloud_count are set as well, so that the first one not in use can be
        // checked for staying put. That needs cloud_count to be below 40.
        for (int i = 0; i < 40; i++) {
            // One picture size for all the clouds, because the place where a cloud wraps depends
            // on its width and the cases expect a single x.
            match.clouds[i].sprite = {CLOUD_W[0], CLOUD_H[0], nullptr};
            match.clouds[i].x = c.x;
            match.clouds[i].y = 50;
            match.clouds[i].vx = c.vx;
            match.clouds[i].vy = c.vy;
        }
        update_clouds(match);
        for (int i = 0; i < match.cloud_count; i++) {
            EXPECT_EQ(match.clouds[i].x, c.x2) << i;
            EXPECT_EQ(match.clouds[i].y, c.y2) << i;
        }
        EXPECT_EQ(match.clouds[match.cloud_count].x, c.x) << "clouds not in use stay put";
    }
}

// One helicopter's state in a contact case.
struct Body { float x, y, vx, vy; int health; };

// Contact needs less than 80 between the x and less than 44 between the y. It pushes each
// helicopter 1 away and turns its speed round: vx 4 becomes -0.6 * 4 - 0.7 = -3.1, and vy keeps
// nine tenths. The cooldown first counts down by one, contact or not, and damage falls only when
// it is then 0: from 1 it hits and goes to 10, from 3 it only pushes. Helicopter 1 is hurt first,
// and nobody is hurt by a wreck, so with both at 1 point helicopter 2 keeps its point.
TEST_F(WeatherTest, ContactDamagesSoundsAndPushesApart) {
    struct Case {
        const char* name;
        Body a, b;        // helicopter 1 and 2 before
        int cooldown;
        Body a2, b2;      // after
        bool hit;
        int cooldown2;
    } cases[] = {
        {"side by side, touching", {300, 200, 0, 0, 50}, {380, 200, 0, 0, 50}, 0,
         {300, 200, 0, 0, 50}, {380, 200, 0, 0, 50}, false, 0},
        {"one above the other, touching", {300, 200, 0, 0, 50}, {300, 244, 0, 0, 50}, 4,
         {300, 200, 0, 0, 50}, {300, 244, 0, 0, 50}, false, 3},
        {"overlapping at rest", {300, 200, 0, 0, 50}, {350, 210, 0, 0, 50}, 0,
         {299, 200, -0.7f, 0, 49}, {351, 210, 0.7f, 0, 49}, true, 10},
        {"same x: helicopter 1 goes right", {300, 200, 0, 0, 50}, {300, 210, 0, 0, 50}, 0,
         {301, 200, 0.7f, 0, 49}, {299, 210, -0.7f, 0, 49}, true, 10},
        {"helicopter 1 on the right", {350, 200, 0, 0, 50}, {300, 230, 0, 0, 50}, 0,
         {351, 200, 0.7f, 0, 49}, {299, 230, -0.7f, 0, 49}, true, 10},
        {"full speed into each other", {300, 200, 4, 5.4f, 50}, {340, 210, -4, -4, 50}, 0,
         {299, 200, -3.1f, 4.86f, 44}, {341, 210, 3.1f, -3.6f, 45}, true, 10},
        {"only the faster one suffers more", {300, 200, 2.5f, 0, 50}, {340, 210, 0, 1.7f, 50}, 0,
         {299, 200, -2.2f, 0, 48}, {341, 210, 0.7f, 1.53f, 48}, true, 10},
        {"cooldown still running", {300, 200, 0, 0, 50}, {350, 210, 0, 0, 50}, 3,
         {299, 200, -0.7f, 0, 50}, {351, 210, 0.7f, 0, 50}, false, 2},
        {"cooldown running out now", {300, 200, 0, 0, 50}, {350, 210, 0, 0, 50}, 1,
         {299, 200, -0.7f, 0, 49}, {351, 210, 0.7f, 0, 49}, true, 10},
        {"both at 1 point", {300, 200, 0, 0, 1}, {350, 210, 0, 0, 1}, 0,
         {299, 200, -0.7f, 0, 0}, {351, 210, 0.7f, 0, 1}, true, 10},
        {"helicopter 1 a wreck", {300, 200, 0, 0, 0}, {350, 210, 0, 0, 50}, 0,
         {299, 200, -0.7f, 0, -1}, {351, 210, 0.7f, 0, 50}, true, 10},
        {"helicopter 2 a wreck", {300, 200, 0, 0, 50}, {350, 210, 0, 0, 0}, 0,
         {299, 200, -0.7f, 0, 50}, {351, 210, 0.7f, 0, -1}, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_match(0);
        const Body* before[2] = {&c.a, &c.b};
        const Body* after[2] = {&c.a2, &c.b2};
        for (int i = 0; i < 2; i++) {
            Helicopter& h = match.helicopters[i];
            h.x = before[i]->x;
            h.y = before[i]->y;
            h.vx = before[i]->vx;
            h.vy = before[i]->vy;
            h.health = before[i]->health;
        }
        // Set in every case, since start_match leaves the cooldown of the case before.
        match.collision_cooldown = c.cooldown;
        collide_helicopters(match, heard);
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(testing::Message() << "helicopter " << i + 1);
            const Helicopter& h = match.helicopters[i];
            EXPECT_EQ(h.x, after[i]->x);
            EXPECT_EQ(h.y, after[i]->y);
            // The speeds are products of fractions and may differ in the last bits; the places
            // move by exactly 1 and are compared exactly.
            EXPECT_FLOAT_EQ(h.vx, after[i]->vx);
            EXPECT_FLOAT_EQ(h.vy, after[i]->vy);
            EXPECT_EQ(h.health, after[i]->health);
        }
        // One sound per damaging contact, not one per helicopter.
        EXPECT_EQ(plays(SFX_HIT), c.hit ? 1 : 0);
        EXPECT_EQ(match.collision_cooldown, c.cooldown2);
    }
}

// The table above allows a few units of rounding in the speeds; from rest the result must be the
// very float nearest to 0.7.
TEST_F(WeatherTest, SpeedAfterContactIsExactlySevenTenthsFromRest) {
    start_match(0);
    match.helicopters[0].x = 300;
    match.helicopters[1].x = 350;
    match.helicopters[0].y = match.helicopters[1].y = 200;
    collide_helicopters(match, heard);
    EXPECT_EQ(match.helicopters[0].vx, (float)-0.7);
    EXPECT_EQ(match.helicopters[1].vx, (float)0.7);
}

TEST_F(WeatherTest, DamagingContactsComeAtLeastTenStepsApart) {
    start_match(0);
    std::vector<int> damaging;
    for (int n = 0; n < 25; n++) {
        // Put back before each call, because every contact pushes the two apart.
        match.helicopters[0].x = 300;  // held in contact
        match.helicopters[1].x = 320;
        match.helicopters[0].y = match.helicopters[1].y = 200;
        const int before = match.helicopters[0].health;
        collide_helicopters(match, heard);
        // Only the fact of a loss counts, not its size: the speeds are not reset between calls,
        // and damage grows with speed.
        if (match.helicopters[0].health < before) damaging.push_back(n);
    }
    // The hit at call 0 sets the cooldown to 10; calls 1 to 9 bring it down to 1, and call 10
    // brings it to 0 and hits again.
    EXPECT_EQ(damaging, (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(plays(SFX_HIT), 3);
}

TEST_F(WeatherTest, CooldownCarriesOverIntoANewMatch) {
    start_match(0);
    match.collision_cooldown = 7;
    start_match(1);
    EXPECT_EQ(match.collision_cooldown, 7);
}

TEST_F(WeatherTest, TouchingAWreckInAStepLeavesItAtZeroAndTheLivingOneUnhurt) {
    for (int wreck = 0; wreck < 2; wreck++) {
        SCOPED_TRACE(testing::Message() << "wreck is helicopter " << wreck + 1);
        start_match(0);
        match.collision_cooldown = 0;  // a restart leaves the last match's cooldown running
        match.match_steps = 100;
        match.helicopters[wreck].health = 0;
        match.helicopters[wreck].wreck_landed = true;
        match.helicopters[0].x = 340;
        match.helicopters[1].x = 300;
        step();
        // collide_helicopters by itself takes a wreck to -1, as the table shows; a whole step has
        // to end with it at 0.
        EXPECT_EQ(match.helicopters[wreck].health, 0);
        EXPECT_EQ(match.helicopters[1 - wreck].health, 50);
        // Contact comes before movement within a step: 340 is pushed to 341, and then the speed
        // the contact gave is added.
        EXPECT_EQ(match.helicopters[0].x, 341 + match.helicopters[0].vx) << "pushed apart, then moved";
        EXPECT_EQ(plays(SFX_HIT), 1);
    }
}

// The same rule as in the table, now through a whole step: helicopter 1 falls to 0 first and,
// being a wreck by then, does helicopter 2 no harm.
TEST_F(WeatherTest, BothAtOnePointOnlyHelicopterOneIsDestroyed) {
    start_match(1);
    match.match_steps = 100;
    match.helicopters[0].health = match.helicopters[1].health = 1;
    match.helicopters[0].x = 300;
    match.helicopters[1].x = 330;
    step();
    EXPECT_EQ(match.helicopters[0].health, 0);
    EXPECT_EQ(match.helicopters[1].health, 1);
    EXPECT_EQ(plays(SFX_CRASH), 1) << "destroyed standing on the ground";
}

}  // namespace

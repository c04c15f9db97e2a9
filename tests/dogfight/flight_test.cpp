// The match step and the flight model: thrust, gravity, drag, speed limits,
// walls, the ground, hard landings, wrecks and the step's sounds.
#include "match_fixture.h"

namespace {

using FlightTest = MatchTest;

// A two-player clear-weather match after the fire lock, helicopter 1 hanging
// still in mid-air at (x, y), helicopter 2 parked on the ground at the left.
void hover_player_one(Match& m, float x, float y) {
    // The count is set directly, so a test skips the opening steps, where fire is locked and the
    // looping sounds start.
    m.match_steps = 100;
    Helicopter& h = m.helicopters[0];
    h.x = x;
    h.y = y;
    h.vx = h.vy = 0;
}

// The table holds net gains. Climbing gives -0.16 + 0.05 = -0.11 a step and diving 0.16 + 0.05 =
// 0.21; sideways, the 0.03 of drag is already taken off the 0.09. Opposite keys cancel in speed,
// but with left and right both held the helicopter still ends up facing right (1).
TEST_F(FlightTest, HeldKeysGainTheirNetSpeedEveryStep) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        double gain_x, gain_y;  // pixels per step gained in every step
        int facing;
    } cases[] = {
        {"right", {KEY_RIGHT}, 0.09, 0.05, 1},
        {"left", {KEY_LEFT}, -0.09, 0.05, 0},
        {"climb", {KEY_UP}, 0, -0.11, 0},
        {"dive", {KEY_DOWN}, 0, 0.21, 0},
        {"left and right", {KEY_LEFT, KEY_RIGHT}, 0, 0.05, 1},
        {"up and down", {KEY_UP, KEY_DOWN}, 0, 0.05, 0},
        {"nothing held", {}, 0, 0.05, 0},
        {"climbing right", {KEY_UP, KEY_RIGHT}, 0.09, -0.11, 1},
    };
    // Twelve steps keep every case below the speed limits: the fastest, the dive, reaches 0.21 *
    // 12 = 2.52 against a limit of 5.4.
    const int n = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_match(0);
        hover_player_one(match, 400, 250);
        hold(c.keys);
        for (int k = 1; k <= n; k++) step();
        const Helicopter& h = match.helicopters[0];
        EXPECT_NEAR(h.vx, c.gain_x * n, 1e-5);
        EXPECT_NEAR(h.vy, c.gain_y * n, 1e-5);
        // each step moves by the speed reached in that step
        EXPECT_NEAR(h.x, 400 + c.gain_x * n * (n + 1) / 2, 1e-4);
        // With a speed of gain * k after step k, the distance is the gain times the sum of 1 to n,
        // which is 78 for n = 12. The climb therefore ends at 250 - 0.11 * 78 = 241.42.
        EXPECT_NEAR(h.y, 250 + c.gain_y * n * (n + 1) / 2, 1e-4);
        EXPECT_EQ(h.facing, c.facing);
        EXPECT_EQ(h.rotor_angle, 8.0f * n);
    }
}

TEST_F(FlightTest, SumsAreMadeInDoubleAndStoredAsFloat) {
    // Climbing for two steps: thrust and gravity in double precision, each
    // result stored in the float before the next; single-precision constants
    // would end one unit off.
    float expected = 0, with_float_constants = 0;
    for (int step = 0; step < 2; step++) {
        // The constant has no f suffix, so the sum is made in double and the assignment rounds it
        // to float. Thrust comes before gravity; another order could round differently and fail
        // the exact comparison at the end.
        expected = expected - 0.16;
        expected = expected + 0.05;
        with_float_constants = with_float_constants - 0.16f;
        with_float_constants = with_float_constants + 0.05f;
    }
    // If both ways gave the same float, the last check could not tell them apart, so the test
    // stops here.
    ASSERT_NE(expected, with_float_constants);
    start_match(0);
    hover_player_one(match, 400, 250);
    key[KEY_UP] = 1;
    step();
    step();
    EXPECT_EQ(match.helicopters[0].vy, expected);
}

// The step counts run past the point where the limit is reached: 4 takes 45 steps at 0.09 or 37 at
// 0.11, and 5.4 takes about 108 in free fall or 26 in a dive. The extra steps show that the speed
// then holds, and the starting points leave room before the walls and the ground.
TEST_F(FlightTest, SpeedsStopAtTheirLimits) {
    struct Case {
        const char* name;
        int key;          // -1: nothing held
        float x, y;       // start, at rest
        int steps;
        bool horizontal;  // which speed is limited
        float limit;      // its exact value at the end
    } cases[] = {
        {"full right", KEY_RIGHT, 100, 0, 60, true, 4},
        {"full left", KEY_LEFT, 700, 0, 60, true, -4},
        {"full climb", KEY_UP, 0, 450, 45, false, -4},
        {"free fall", -1, 0, 0, 115, false, (float)5.4},
        {"full dive", KEY_DOWN, 0, 0, 35, false, (float)5.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_match(0);
        hover_player_one(match, c.x, c.y);
        match.helicopters[1].x = c.x < 300 ? 700 : 0;  // out of the way
        // A key from the previous case must not stay held, above all in the free fall, which sets
        // none.
        release_all_keys();
        if (c.key >= 0) key[c.key] = 1;
        for (int k = 0; k < c.steps; k++) step();
        const Helicopter& h = match.helicopters[0];
        EXPECT_EQ(c.horizontal ? h.vx : h.vy, c.limit);
        if (!c.horizontal) {
            EXPECT_EQ(h.vx, 0.0f);
        }
        // A landing would have replaced the fall speed with a bounce, so the limit is only proved
        // while y is above the ground line, 496 in this scene.
        EXPECT_LT(h.y, (float)ground_line_of(0)) << "still in the air";
    }
}

// Drag takes 0.03 off the size of the speed, but a small speed goes straight to zero: 0.05 becomes
// 0, not 0.02. Without that, 0.02 would turn into -0.01 and the helicopter would never quite come
// to rest.
TEST_F(FlightTest, DragBringsSlowSpeedsToRestAtOnce) {
    struct Case { float in; float out; } cases[] = {
        {0.05f, 0}, {-0.05f, 0}, {0.02f, 0}, {-0.02f, 0}, {0.03f, 0}, {-0.03f, 0},
        {1, 0.97f}, {-1, -0.97f}, {4, 3.97f}, {0, 0},
    };
    start_match(0);
    Helicopter& h = match.helicopters[0];
    for (const Case& c : cases) {
        h.vx = c.in;
        h.vy = 0;
        // Steering alone changes the speeds and does not move the helicopter, so one match serves
        // all cases as long as both speeds are set again.
        steer_helicopter(match, 0);
        EXPECT_FLOAT_EQ(h.vx, c.out) << "from " << c.in;
        EXPECT_EQ(h.vy, 0.05f) << "gravity";
    }
}

TEST_F(FlightTest, LettingGoLosesThreeHundredthsPerStep) {
    start_match(0);
    hover_player_one(match, 100, 100);
    // Twenty steps bring 4 down to 3.4, far from the small speeds that stop at once, and the 74 or
    // so pixels travelled end well short of the right wall.
    match.helicopters[0].vx = 4;
    for (int k = 1; k <= 20; k++) step();
    EXPECT_NEAR(match.helicopters[0].vx, 4 - 0.03 * 20, 1e-5);
}

// On each axis the speed is limited first, then added, and only a position beyond the edge is set
// back and bounced. From x = 2 a speed of -9 becomes -4, x would be -2, so it ends at 0 with 4 *
// 0.7 = 2.8. Arriving exactly at the edge, 4 - 4 = 0, keeps the speed. The right bound of 720 is
// the screen's 800 less the helicopter's 80.
TEST_F(FlightTest, WallsAndTopBounceAtSevenTenths) {
    struct Case {
        const char* name;
        float x, vx, y, vy;             // before the move
        float x2, vx2, y2, vy2;         // after
    } cases[] = {
        {"left wall at full speed", 2, -4, 300, 0, 0, (float)2.8, 300, 0},
        {"left wall above the limit", 2, -9, 300, 0, 0, (float)2.8, 300, 0},
        {"just reaching the left wall", 4, -4, 300, 0, 0, -4, 300, 0},
        {"right wall", 718, 4, 300, 0, 720, (float)-2.8, 300, 0},
        {"just reaching the right wall", 716, 4, 300, 0, 720, 4, 300, 0},
        {"top at full climb", 300, 0, 2, -4, 300, 0, 0, (float)2.8},
        {"top above the limit", 300, 0, 2, -7, 300, 0, 0, (float)2.8},
        {"corner", 1, -2, 1, -2, 0, (float)1.4, 0, (float)1.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_match(0);
        Helicopter& h = match.helicopters[0];
        h.x = c.x;
        h.vx = c.vx;
        h.y = c.y;
        h.vy = c.vy;
        // The move is called without steering, so gravity and drag cannot disturb the exact
        // results.
        move_helicopter(match, 0, heard);
        EXPECT_EQ(h.x, c.x2);
        EXPECT_EQ(h.vx, c.vx2);
        EXPECT_EQ(h.y, c.y2);
        EXPECT_EQ(h.vy, c.vy2);
        // Unlike a hard landing, striking a wall or the top costs no health.
        EXPECT_EQ(h.health, 50);
    }
}

// A landing faster than 2 plays the hit and costs the whole part of the limited speed: 9 is cut to
// 5.4 and costs 5, 2.5 costs 2, exactly 2 costs nothing. Once the other helicopter is destroyed
// the hit still sounds but health is kept. Health 4 less 5 is raised to 0, and the new wreck
// crashes in the same contact.
TEST_F(FlightTest, HardLandingsCostTheWholePixelsOfFallSpeed) {
    struct Case {
        const char* name;
        float vy;          // before the speed limit
        int other_health;
        int health;        // own health before
        int health_after;
        int hits;          // SFX_HIT plays
        int crashes;       // SFX_CRASH plays
    } cases[] = {
        {"full fall speed", 9, 50, 50, 45, 1, 0},
        {"exactly 5.4", (float)5.4, 50, 50, 45, 1, 0},
        {"2.5", 2.5f, 50, 50, 48, 1, 0},
        {"just over 2", 2.01f, 50, 50, 48, 1, 0},
        {"exactly 2", 2, 50, 50, 50, 0, 0},
        {"gentle", 1, 50, 50, 50, 0, 0},
        {"other already destroyed", 5.4f, 0, 50, 50, 1, 0},
        {"landing destroys it", 5.4f, 50, 4, 0, 1, 1},
        {"wreck falls hard", 3, 50, 0, 0, 1, 1},
        {"wreck lands softly", 1.5f, 50, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_match(0);
        Helicopter& h = match.helicopters[0];
        match.helicopters[1].health = c.other_health;
        h.health = c.health;
        // Half a pixel above the line, even the slowest case reaches the ground in one move: 495.5
        // + 1 = 496.5, set back to 496.
        h.y = ground_line_of(0) - 0.5f;
        h.vy = c.vy;
        move_helicopter(match, 0, heard);
        const float limited = c.vy > 5.4 ? (float)5.4 : c.vy;
        EXPECT_EQ(h.health, c.health_after);
        EXPECT_EQ(h.y, (float)ground_line_of(0));
        // The bounce keeps three tenths of the limited speed, upwards: 5.4 gives -1.62. The
        // product is made in double and then rounded, so that it can be compared exactly.
        EXPECT_EQ(h.vy, (float)-(limited * 0.3));
        EXPECT_EQ(plays(SFX_HIT), c.hits);
        EXPECT_EQ(plays(SFX_CRASH), c.crashes);
        EXPECT_EQ(h.wreck_landed, c.crashes == 1);
        // The hit comes first, because the landing's damage is settled before the wreck's crash.
        if (c.hits && c.crashes) {
            ASSERT_EQ(sounds.size(), 2u);
            EXPECT_EQ(sounds[0].sample, SFX_HIT);
            EXPECT_EQ(sounds[1].sample, SFX_CRASH);
        }
    }
}

// The fall reaches 5.4 after about 108 steps and 294 pixels; the remaining 202 pixels take some 38
// more, so it lands near step 146, inside the loop's bound of 200.
TEST_F(FlightTest, AFallFromTheTopLandsAtFullSpeedAndCostsFive) {
    start_match(0);
    hover_player_one(match, 400, 0);
    int landed_at = 0;
    for (int n = 1; n <= 200 && !landed_at; n++) {
        // The speed is read before the step, since the landing overwrites it with the bounce.
        const float before = match.helicopters[0].vy;
        step();
        if (match.helicopters[0].y == ground_line_of(0) && before > 0) {
            landed_at = n;
            EXPECT_EQ(before, (float)5.4) << "it had reached the limit";
        }
    }
    ASSERT_GT(landed_at, 0);
    EXPECT_EQ(match.helicopters[0].health, 45);
    EXPECT_EQ(plays(SFX_HIT), 1);
}

// A parked helicopter is not motionless: gravity adds 0.05, the ground turns that into -0.015, and
// the next step's gravity outweighs it, so y is set back to the line again. The line differs by
// scene: 496, 481 and 506.
TEST_F(FlightTest, AHelicopterAtRestStaysOnTheGround) {
    for (int s = 0; s < 3; s++) {
        start_match(s);
        for (int n = 0; n < 300; n++) {
            step();
            for (const Helicopter& h : match.helicopters) {
                ASSERT_EQ(h.y, (float)ground_line_of(s)) << "step " << n;
                // Above 2 a landing would cost health and play a hit.
                ASSERT_LE(h.vy, 2.0f);
            }
        }
        EXPECT_EQ(match.helicopters[0].health, 50);
        EXPECT_EQ(plays(SFX_HIT), 0);
    }
}

TEST_F(FlightTest, AWreckCrashesOncePerHelicopterPerMatch) {
    for (int who = 0; who < 2; who++) {
        SCOPED_TRACE(who);
        start_match(0);
        // Destroyed in the air: falls, crashes at its first ground contact, bounces on silently.
        Helicopter& h = match.helicopters[who];
        h.health = 0;
        h.y = 200;
        int crash_step = 0;
        for (int n = 1; n <= 400; n++) {
            const int before = plays(SFX_CRASH);
            step();
            if (plays(SFX_CRASH) > before && !crash_step) {
                crash_step = n;
                EXPECT_EQ(h.y, (float)ground_line_of(0));
            }
            // The flag must be set in the same step as the sound and stay set, however often the
            // wreck bounces afterwards.
            EXPECT_EQ(h.wreck_landed, crash_step != 0);
        }
        EXPECT_GT(crash_step, 0);
        EXPECT_EQ(plays(SFX_CRASH), 1);
        EXPECT_EQ(h.rotor_angle, (who == 0 ? 0.0f : 70.0f) + 400) << "a wreck's rotor turns 1 a step";
        // The rotor angle is not wrapped. The helicopters start at 0 and 70, so after 400 steps a
        // flying one stands at 3200 or 3270 and a wreck at 400 or 470.
        EXPECT_EQ(match.helicopters[1 - who].rotor_angle, (who == 0 ? 70.0f : 0.0f) + 8 * 400);
    }
}

TEST_F(FlightTest, DestroyedOnTheGroundCrashesAtTheEndOfThatStep) {
    start_match(0);
    match.helicopters[1].health = -3;  // overkill earlier in the step
    step();
    EXPECT_EQ(plays(SFX_CRASH), 1);
    EXPECT_TRUE(match.helicopters[1].wreck_landed);
    EXPECT_EQ(match.helicopters[1].health, 0) << "health never stays below 0";
    EXPECT_FALSE(match.helicopters[0].wreck_landed);
}

TEST_F(FlightTest, HealthBelowZeroIsRaisedToZeroInTheAir) {
    start_match(0);
    Helicopter& h = match.helicopters[0];
    h.y = 100;
    h.health = -4;
    // At y = 100 nothing touches the ground, which shows that the move itself raises the health
    // and needs no landing for it.
    move_helicopter(match, 0, heard);
    EXPECT_EQ(h.health, 0);
    EXPECT_FALSE(h.wreck_landed);
    EXPECT_EQ(plays(SFX_CRASH), 0);
}

TEST_F(FlightTest, TheFirstStepStartsTheLoopingSounds) {
    struct Case { int scene; int rain; } cases[] = {{0, 0}, {1, 1}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        start_match(c.scene);
        step();
        ASSERT_GE(sounds.size(), 1u);
        EXPECT_TRUE(sounds[0].play);
        EXPECT_EQ(sounds[0].sample, SFX_ENGINE);
        EXPECT_EQ(sounds[0].volume, 90);
        EXPECT_TRUE(sounds[0].loop);
        EXPECT_EQ(plays(SFX_RAIN), c.rain);
        if (c.rain) {
            EXPECT_EQ(sounds[1].sample, SFX_RAIN);
            EXPECT_EQ(sounds[1].volume, 255);
            EXPECT_TRUE(sounds[1].loop);
        }
        // Both sounds loop, so later steps must not start them again.
        for (int k = 0; k < 50; k++) step();
        EXPECT_EQ(plays(SFX_ENGINE), 1);
        EXPECT_EQ(plays(SFX_RAIN), c.rain);
    }
}

// A seed whose first rand() leaves the given remainder test true.
template <class Pred>
unsigned seed_where(Pred pred) {
    // The seed is searched for because the values of rand differ between C libraries. The loop has
    // no bound, so a test that no value can meet would never return.
    for (unsigned seed = 1;; seed++) {
        srand(seed);
        if (pred(rand())) return seed;
    }
}

TEST_F(FlightTest, ThunderRollsOnlyInTheRainAndAlsoWhilePaused) {
    // Thunder needs a remainder from 6981 to 6999; 6980 is the highest that stays silent.
    const unsigned thunder = seed_where([](int r) { return r % 7000 > 6980; });
    const unsigned just_short = seed_where([](int r) { return r % 7000 == 6980; });
    struct Case { int scene; unsigned seed; int thunders; bool draws; } cases[] = {
        {1, thunder, 1, true}, {1, just_short, 0, true}, {0, thunder, 0, false}, {2, thunder, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene << " seed " << c.seed);
        start_match(c.scene);
        match.match_steps = 5;
        match.paused = true;  // nothing else in the step draws random numbers
        srand(c.seed);
        // The match's generator gives the same sequence as rand for the same seed, so these two
        // values tell how far the step has advanced it.
        const int first = rand();
        const int second = rand();
        match.random = random_from_seed(c.seed);
        step();
        EXPECT_EQ(plays(SFX_THUNDER), c.thunders);
        // If the step drew once, the next value is the second; outside the rain it must draw
        // nothing, so the first is still to come.
        EXPECT_EQ(next_random(match.random), c.draws ? second : first);
        if (c.thunders) {
            EXPECT_EQ(sounds.back().volume, 255);
            EXPECT_FALSE(sounds.back().loop);
        }
    }
}

TEST_F(FlightTest, HelicopterTwoShotDownByHelicopterOneDoesNothingMoreThatStep) {
    start_match(0);
    match.match_steps = 100;
    Helicopter& one = match.helicopters[0];
    Helicopter& two = match.helicopters[1];
    two.x = 300;
    two.y = 200;
    // One hit costs 2, so this bullet brings the health to exactly 0.
    two.health = 2;
    two.facing = 0;
    key[KEY_LCONTROL] = key[KEY_W] = key[KEY_D] = 1;
    // helicopter 1's bullet about to enter helicopter 2's box from the right
    Bullet& b = one.bullets[0];
    b.active = true;
    // The bullet moves to 376, inside the right edge at 300 + 80 = 380. Helicopter 1's bullets are
    // handled before helicopter 2 acts, so its held keys come too late.
    b.x = 385;
    b.y = 220;
    b.vx = -9;
    b.vy = 0;
    step();
    EXPECT_EQ(two.health, 0);
    EXPECT_EQ(two.ammo, 20) << "no shot";
    EXPECT_EQ(plays(SFX_SHOT), 0);
    EXPECT_EQ(two.facing, 0) << "no turn";
    EXPECT_EQ(two.vy, 0.05f) << "no climb, only gravity";
    EXPECT_EQ(two.rotor_angle, 71.0f);
    EXPECT_EQ(plays(SFX_HIT), 1);
}

}  // namespace

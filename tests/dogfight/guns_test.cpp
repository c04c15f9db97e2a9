// Guns and bullets: rate of fire, magazine and reload, launching, flight,
// leaving play, and hits.
#include "match_fixture.h"

namespace {

using GunsTest = MatchTest;

// A shot sets the delay to 7, so shots are 8 steps apart and the twentieth falls at first_step +
// 152. Reload increments come at multiples of 20. Starting at 47, the reload begins at step 200,
// which does not count itself, and ends at 620, after 420 steps; starting at 66 it begins at 219,
// gains its first round at 220 and ends after 401.
TEST_F(GunsTest, AFullMagazineEmptiesInTwentyShotsAndReloadsWithTwentyOneIncrements) {
    for (int first_step : {11, 20, 33, 47, 66, 100}) {
        SCOPED_TRACE(testing::Message() << "fire held from step " << first_step);
        start_match(0);
        Helicopter& h = match.helicopters[0];
        h.fire = true;
        std::vector<int> shots, increments;
        int reload_started = 0, resumed = 0;
        for (int step = first_step; step < first_step + 800 && !resumed; step++) {
            // The gun reads the step count but does not advance it, so the loop does.
            match.match_steps = step;
            const int ammo = h.ammo;
            const bool was_reloading = h.reloading;
            update_gun(match, 0, heard);
            // With only 15 slots, 21 shots would run out of room, and a shot without a slot makes
            // no sound.
            for (Bullet& b : h.bullets) b.active = false;  // bullets leave at once
            if (h.ammo < ammo) {
                shots.push_back(step);
                // A shot from a gun that was reloading before the call marks the end of the
                // reload.
                if (was_reloading) resumed = step;
            }
            // The last increment is not seen here: the same call also fires, so the ammo goes from
            // 20 to 19 and counts as a shot.
            if (h.ammo > ammo) increments.push_back(step);
            if (h.reloading && !reload_started) reload_started = step;
        }
        ASSERT_EQ(shots.size(), 21u);
        for (int k = 0; k < 20; k++) EXPECT_EQ(shots[k], first_step + 8 * k);
        EXPECT_EQ(reload_started, first_step + 153) << "the step after the last shot";
        ASSERT_EQ(increments.size(), 20u) << "the 21st increment ends the reload and fires";
        for (int step : increments) EXPECT_EQ(step % 20, 0);
        EXPECT_EQ(resumed, increments.back() + 20);
        EXPECT_GE(resumed - reload_started, 401);
        EXPECT_LE(resumed - reload_started, 420);
        EXPECT_EQ(h.ammo, 19);
        EXPECT_EQ(plays(SFX_SHOT), 21);
    }
}

// From an empty magazine at step 1 the increments fall at 20, 40 and so on, reaching 20 rounds at
// step 400. The gun stays locked until the next multiple, 420, where it is released and fires.
TEST_F(GunsTest, AMagazineReadsFullForTheLastTwentyStepsOfTheReload) {
    start_match(0);
    Helicopter& h = match.helicopters[0];
    h.ammo = 0;
    h.reloading = true;
    h.fire = true;
    int full_since = 0;
    for (int step = 1; step <= 500; step++) {
        match.match_steps = step;
        update_gun(match, 0, heard);
        if (h.ammo == 20 && h.reloading && !full_since) full_since = step;
        if (!h.reloading) {
            EXPECT_EQ(step, 420);
            EXPECT_EQ(step - full_since, 20);
            EXPECT_EQ(h.ammo, 19) << "the shot leaves in the step the reload ends";
            break;
        }
    }
}

TEST_F(GunsTest, AnIdleGunKeepsCountingDownAndFiresAtOnceWhenPressed) {
    start_match(0);
    Helicopter& h = match.helicopters[0];
    for (int step = 1; step <= 100; step++) {
        match.match_steps = step;
        update_gun(match, 0, heard);
    }
    // The delay has no lower bound and drops by one per call, from 0 to -100.
    EXPECT_EQ(h.fire_delay, -100);
    EXPECT_FALSE(h.reloading);
    h.fire = true;
    update_gun(match, 0, heard);
    EXPECT_EQ(h.ammo, 19);
    // A shot sets the delay to 7 outright. Adding 7 to the -100 would let the gun fire in every
    // step for a long time.
    EXPECT_EQ(h.fire_delay, 7);
    EXPECT_EQ(plays(SFX_SHOT), 1);
}

// With all 15 slots busy the shot is lost: the round is spent and the delay starts as usual, but
// nothing is launched and no sound plays.
TEST_F(GunsTest, ShotsTakeTheFirstFreeSlotAndAreSpentWhenNoneIsFree) {
    struct Case { int busy; int slot; } cases[] = {{0, 0}, {7, 7}, {14, 14}, {15, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.busy << " slots busy");
        start_match(0);
        Helicopter& h = match.helicopters[0];
        for (int i = 0; i < c.busy; i++) {
            h.bullets[i].active = true;
            // The distinct positions show whether a busy slot was overwritten.
            h.bullets[i].x = 1000 + i;
        }
        h.fire = true;
        h.ammo = 5;
        update_gun(match, 0, heard);
        EXPECT_EQ(h.ammo, 4);
        EXPECT_EQ(h.fire_delay, 7);
        EXPECT_EQ(plays(SFX_SHOT), c.slot >= 0 ? 1 : 0);
        for (int i = 0; i < 15; i++) {
            if (i < c.busy)
                EXPECT_EQ(h.bullets[i].x, 1000.0f + i) << "busy slot " << i << " untouched";
            else
                EXPECT_EQ(h.bullets[i].active, i == c.slot) << "slot " << i;
        }
    }
}

// A seed whose first rand() has the given remainder by 5.
unsigned seed_for_spread(int remainder) {
    // The remainder picks the bullet's vertical spread, (2 - remainder) * 0.2. As the values of
    // rand depend on the C library, the seed is found by trial.
    for (unsigned seed = 1;; seed++) {
        srand(seed);
        if (rand() % 5 == remainder) return seed;
    }
}

// Facing right, the bullet starts with its right end at the helicopter's right edge, 100 + 80 - 8
// = 172, and is at 181 after the step; facing left it starts at 100 and ends at 91. The arrow
// pressed in this step already decides the side.
TEST_F(GunsTest, ABulletLeavesTheMuzzleAndMovesInTheSameStep) {
    struct Case { int arrow; float start_x, first_x; float vx; } sides[] = {
        {KEY_RIGHT, 180 - BULLET_W, 189 - BULLET_W, 9},
        {KEY_LEFT, 100, 91, -9},
    };
    const double spread[5] = {0.4, 0.2, 0, -0.2, -0.4};
    for (const Case& c : sides) {
        for (int r = 0; r < 5; r++) {
            SCOPED_TRACE(testing::Message() << "arrow " << c.arrow << " spread " << r);
            start_match(0);
            Helicopter& h = match.helicopters[0];
            h.x = 100;
            h.y = 200;
            match.helicopters[1].x = 700;
            match.match_steps = 100;
            hold({KEY_ENTER, c.arrow});
            // This must follow start_match, which seeds the generator to pick the scene. In clear
            // weather there is no thunder draw, so the spread gets the first value.
            match.random = random_from_seed(seed_for_spread(r));
            step();
            const Bullet& b = h.bullets[0];
            ASSERT_TRUE(b.active);
            EXPECT_EQ(b.x, c.first_x);
            EXPECT_EQ(b.x - b.vx, c.start_x);
            EXPECT_EQ(b.vx, c.vx);
            // Gravity acts in the launching step too: remainder 0 gives 0.4 + 0.05 = 0.45, and y
            // becomes 220.45.
            EXPECT_FLOAT_EQ(b.vy, spread[r] + 0.05);
            EXPECT_FLOAT_EQ(b.y, 220 + spread[r] + 0.05) << "muzzle 20 below the top";
            EXPECT_EQ(plays(SFX_SHOT), 1);
        }
    }
}

TEST_F(GunsTest, BulletGravityIsAddedInDouble) {
    // A bullet launched with a vertical speed of -0.2 has, after four steps,
    // a speed that only double-precision sums give.
    float expected = -0.2, with_float_constant = -0.2;
    for (int step = 0; step < 4; step++) {
        expected = expected + 0.05;
        with_float_constant = with_float_constant + 0.05f;
    }
    // Without a difference between the two sums, the exact check at the end would prove nothing
    // about the precision.
    ASSERT_NE(expected, with_float_constant);
    start_match(0);
    Helicopter& h = match.helicopters[0];
    h.x = 400;
    h.y = 100;
    h.fire = true;
    match.random = random_from_seed(seed_for_spread(3));  // (2 - 3) * 0.2
    // Firing only launches the bullet; its gravity comes from the four updates that follow, which
    // is why the expected value has four sums.
    update_gun(match, 0, heard);
    for (int step = 0; step < 4; step++) update_bullets(match, 0, heard);
    EXPECT_EQ(h.bullets[0].vy, expected);
}

// The bullet is 8 by 4 pixels and the limits are judged after it moves. From -6 it goes to -8, its
// right end at 0, and stays; from -7 it leaves. On the right 800 stays and 801 leaves. The
// ground's top is 600 - 60 = 540, so a bottom at 540 stays and 541 leaves.
TEST_F(GunsTest, BulletsLeavePlayPastTheSidesAndTheGroundButNotTheTop) {
    struct Case {
        const char* name;
        float x, y, vx;
        bool stays;
    } cases[] = {
        {"wholly past the left edge", -7, 300, -2, false},
        {"last pixel at the left edge", -6, 300, -2, true},
        {"wholly past the right edge", 799, 300, 2, false},
        {"left edge at the right edge", 798, 300, 2, true},
        {"bottom into the ground", 400, 537, 0, false},
        {"bottom on the ground's top", 400, 536, 0, true},
        {"high above the screen", 400, -500, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_match(0);
        match.helicopters[1].x = 360;
        match.helicopters[1].y = 100;
        Bullet& b = match.helicopters[0].bullets[3];
        b.active = true;
        b.x = c.x;
        b.y = c.y;
        b.vx = c.vx;
        b.vy = -0.05f;  // gravity brings it to a standstill vertically
        update_bullets(match, 0, heard);
        EXPECT_EQ(b.active, c.stays);
        EXPECT_EQ(b.x, c.x + c.vx);
        // The float -0.05 plus the double 0.05 leaves a tiny remainder, but it is far too small to
        // change a y of this size.
        EXPECT_EQ(b.y, c.y);
        // Leaving play also clears the speed, which matters when the bullet strikes in the same
        // step, as it then gives no push.
        if (!c.stays) {
            EXPECT_EQ(b.vx, 0.0f);
            EXPECT_EQ(b.vy, 0.0f);
        }
        EXPECT_EQ(plays(SFX_HIT), 0);
        EXPECT_EQ(match.helicopters[1].health, 50);
    }
}

// The target's box runs from 300 to 380 and from 200 to 244, and edges that merely touch do not
// count. Health may go below 0 here, 1 - 2 = -1, as the later move raises it. In the last case the
// bullet's bottom is at 541, past the ground's top, so its speed is cleared before the hit: damage
// and sound, but no push.
TEST_F(GunsTest, HitsPushDamageAndSound) {
    struct Case {
        const char* name;
        int shooter_health, target_health;
        float bullet_x, bullet_y;  // after this step's motion
        bool on_ground;            // the target stands on the ground line
        int health_after;
        bool hit;
        bool pushed;
    } cases[] = {
        {"straight hit", 50, 50, 376, 220, false, 48, true, true},
        {"last points", 50, 1, 376, 220, false, -1, true, true},
        {"fired by a wreck", 0, 50, 376, 220, false, 50, true, true},
        {"on a wreck", 50, 0, 376, 220, false, -2, true, true},
        {"grazing the right edge", 50, 50, 379.5f, 220, false, 48, true, true},
        {"touching the right edge", 50, 50, 380, 220, false, 50, false, false},
        {"touching the top", 50, 50, 376, 196, false, 50, false, false},
        {"leaving into the ground as it hits", 50, 50, 376, 537, true, 48, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_match(0);
        Helicopter& shooter = match.helicopters[0];
        Helicopter& target = match.helicopters[1];
        shooter.health = c.shooter_health;
        target.health = c.target_health;
        target.x = 300;
        target.y = c.on_ground ? ground_line_of(0) : 200;
        target.vx = 1;
        Bullet& b = shooter.bullets[5];
        b.active = true;
        // The start is 9 to the right, so that the motion of -9 brings the bullet to the position
        // in the table.
        b.x = c.bullet_x + 9;
        b.y = c.bullet_y;
        b.vx = -9;
        b.vy = -0.05f;
        update_bullets(match, 0, heard);
        EXPECT_EQ(target.health, c.health_after);
        EXPECT_EQ(plays(SFX_HIT), c.hit ? 1 : 0);
        // The push adds 0.04 of the bullet's speed to the target's own: 1 - 0.36 = 0.64.
        EXPECT_EQ(target.vx, c.pushed ? (float)(1 + -9 * 0.04) : 1.0f);
        if (c.hit) {
            EXPECT_FALSE(b.active);
            EXPECT_EQ(b.x, c.bullet_x) << "a spent bullet stays where it struck";
        } else {
            EXPECT_TRUE(b.active);
        }
    }
}

TEST_F(GunsTest, AWrecksBulletsFlyOnAndPushButDoNoHarm) {
    start_match(0);
    match.match_steps = 100;
    Helicopter& wreck = match.helicopters[0];
    Helicopter& target = match.helicopters[1];
    wreck.health = 0;
    // Marking the wreck as landed keeps it from crashing again during the full step.
    wreck.wreck_landed = true;
    target.x = 300;
    target.y = 200;
    Bullet& far = wreck.bullets[2];   // still on its way
    far.active = true;
    far.x = 600;
    far.y = 300;
    far.vx = -9;
    Bullet& near = wreck.bullets[4];  // strikes in this step
    near.active = true;
    near.x = 385;
    near.y = 220;
    near.vx = -9;
    step();
    EXPECT_TRUE(far.active);
    EXPECT_EQ(far.x, 591.0f);
    EXPECT_FALSE(near.active);
    EXPECT_EQ(target.health, 50);
    // Helicopter 2 steers after helicopter 1's bullets have been handled, so drag takes 0.03 off
    // the push in the same step, leaving -0.33.
    EXPECT_FLOAT_EQ(target.vx, -0.36 + 0.03) << "pushed, then drag";
    EXPECT_EQ(plays(SFX_HIT), 1);
}

// The bullet moves to 359, well inside its own helicopter's box of 300 to 380, and must pass
// through.
TEST_F(GunsTest, BulletsNeverStrikeTheirOwnHelicopter) {
    start_match(0);
    Helicopter& h = match.helicopters[0];
    h.x = 300;
    h.y = 200;
    Bullet& b = h.bullets[0];
    b.active = true;
    b.x = 350;
    b.y = 220;
    b.vx = 9;
    update_bullets(match, 0, heard);
    EXPECT_TRUE(b.active);
    EXPECT_EQ(h.health, 50);
    EXPECT_EQ(plays(SFX_HIT), 0);
}

// The hit takes 2 from a health of 0, and the wreck's own move later in the step raises the -2
// back to 0.
TEST_F(GunsTest, AWreckStruckInAStepStaysAtZeroHealthAfterIt) {
    start_match(0);
    match.match_steps = 100;
    Helicopter& wreck = match.helicopters[1];
    wreck.health = 0;
    wreck.wreck_landed = true;
    Bullet& b = match.helicopters[0].bullets[0];
    b.active = true;
    // The bullet moves to 156, just inside the right edge, at 160, of the wreck parked where the
    // match placed it.
    b.x = 160 + 5;
    b.y = ground_line_of(0) + 10;
    b.vx = -9;
    step();
    EXPECT_FALSE(b.active);
    EXPECT_EQ(wreck.health, 0);
    EXPECT_FLOAT_EQ(wreck.vx, -0.36 + 0.03) << "pushed, then drag";
    EXPECT_EQ(plays(SFX_HIT), 1);
    EXPECT_EQ(plays(SFX_CRASH), 0) << "it had landed before";
}

}  // namespace

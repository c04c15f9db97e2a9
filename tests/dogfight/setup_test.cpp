// Setting up a match: helicopters, clouds, rain and snow, and the mode.
#include "match_fixture.h"

namespace {

using SetupTest = MatchTest;

// Leaves every field of both helicopters far from its start value.
void dirty_helicopters(Match& m) {
    // These values differ from the start values checked in the next test: facing 5 is neither 0
    // nor 1, and health 7 is not 50. A field that set-up forgets therefore keeps its odd value and
    // fails. A new field with a start value should be spoiled here and checked there.
    for (Helicopter& h : m.helicopters) {
        h.up = h.down = h.left = h.right = h.fire = true;
        h.x = h.y = 333;
        h.vx = h.vy = 3;
        h.health = 7;
        h.ammo_max = h.ammo = 3;
        h.facing = 5;
        h.rotor_angle = 999;
        h.fire_delay = -40;
        h.reloading = h.wreck_landed = true;
        h.width = h.height = 1;
        h.body = {1, 1, nullptr};
        for (Bullet& b : h.bullets) {
            b.active = true;
            b.x = b.y = b.vx = b.vy = 5;
            b.sprite = {1, 1, nullptr};
        }
    }
}

// Each scene starts from spoiled helicopters and a step count of 77, so the expected values can
// only come from set-up and not from an earlier match.
TEST_F(SetupTest, BothHelicoptersStandOnTheGroundFacingEachOtherFullyArmed) {
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(testing::Message() << "scene " << s);
        dirty_helicopters(match);
        match.match_steps = 77;
        start_match(s);
        EXPECT_EQ(match.match_steps, 0);
        // Helicopter 1 comes first and stands on the right. With a width of 80 on a screen 800
        // wide, x 640 leaves 80 pixels to the right edge, which mirrors helicopter 2 at x 80.
        struct Expect { float x; int facing; float rotor; int body_w; } expect[2] = {
            {640, 0, 0, 487}, {80, 1, 70, 487}};
        for (int i = 0; i < 2; i++) {
            const Helicopter& h = match.helicopters[i];
            EXPECT_EQ(h.x, expect[i].x);
            EXPECT_EQ(h.y, (float)ground_line_of(s));
            EXPECT_EQ(h.vx, 0.0f);
            EXPECT_EQ(h.vy, 0.0f);
            EXPECT_EQ(h.facing, expect[i].facing);
            EXPECT_EQ(h.rotor_angle, expect[i].rotor);
            EXPECT_EQ(h.body.w, expect[i].body_w);
            EXPECT_EQ(h.health, 50);
            EXPECT_EQ(h.ammo_max, 20);
            EXPECT_EQ(h.ammo, 20);
            EXPECT_EQ(h.fire_delay, 0);
            EXPECT_FALSE(h.reloading);
            EXPECT_FALSE(h.wreck_landed);
            EXPECT_EQ(h.width, 80);
            EXPECT_EQ(h.height, 44);
            EXPECT_FALSE(h.up || h.down || h.left || h.right || h.fire);
            for (const Bullet& b : h.bullets) {
                EXPECT_FALSE(b.active);
                EXPECT_EQ(b.x, 0.0f);
                EXPECT_EQ(b.y, 0.0f);
                EXPECT_EQ(b.vx, 0.0f);
                EXPECT_EQ(b.vy, 0.0f);
                // A bullet has its picture from the start, even while it is inactive.
                EXPECT_EQ(b.sprite.w, BULLET_W);
                EXPECT_EQ(b.sprite.h, BULLET_H);
            }
        }
    }
}

// Which picture of cloud_sprites a cloud shows, by its width.
int cloud_picture(const SkyObject& c) {
    // Width and height must both match, so this works only as long as the four pictures differ in
    // size; of two equal ones the first would be returned.
    for (int k = 0; k < 4; k++)
        if (c.sprite.w == CLOUD_W[k] && c.sprite.h == CLOUD_H[k]) return k;
    // No picture matched, as for a cloud whose sprite was blanked to 0 by 0.
    return -1;
}

TEST_F(SetupTest, CloudsLieInTheirBandsWithAllowedPicturesAndDrift) {
    const int counts[3] = {20, 40, 16};
    for (unsigned seed = 1; seed <= 60; seed++) {
        match.random = random_from_seed(seed);
        set_up();
        SCOPED_TRACE(testing::Message() << "seed " << seed << " scene " << match.scene);
        const int g = GROUND_H[match.scene];
        ASSERT_EQ(match.cloud_count, counts[match.scene]);
        for (int i = 0; i < match.cloud_count; i++) {
            const SkyObject& c = match.clouds[i];
            SCOPED_TRACE(i);
            const int k = cloud_picture(c);
            // This has to stop the test: an unknown picture gives -1, which would pass the check
            // for k below 2 further down.
            ASSERT_GE(k, 0);
            EXPECT_GE(c.y, 0.0f);
            EXPECT_LT(c.y, (float)(600 - 4 * g));
            EXPECT_EQ(c.y, std::floor(c.y));
            // Clouds this high must be in layer 1; lower ones may be in either layer.
            if (c.y <= 100) {
                EXPECT_EQ(c.layer, 1.0f);
            }
            EXPECT_TRUE(c.layer == 0.0f || c.layer == 1.0f);
            // From y 180 downwards only the first two pictures are allowed.
            if (c.y >= 180) {
                EXPECT_LT(k, 2);
            }
            // x is a whole number from 0 to 799, less half the picture's width
            const float across = c.x + c.sprite.w / 2;
            EXPECT_EQ(across, std::floor(across));
            EXPECT_GE(across, 0.0f);
            EXPECT_LE(across, 799.0f);
            // Drift is a whole number of 35ths of a pixel per step, to either side. Rounding
            // recovers that number, and dividing again must give the identical float: 4 / 35 is
            // about 0.114 and comes back as 4. The minimum of 4 means that no cloud stands still.
            const int steps = (int)std::lround(c.vx * 35.0);
            EXPECT_EQ(c.vx, (float)(steps / 35.0));
            EXPECT_GE(std::abs(steps), 4);
            EXPECT_LE(std::abs(steps), 15);
            EXPECT_EQ(c.vy, 0.0f);
        }
    }
}

// Counterpart of the test before: that one shows nothing forbidden appears, this one that the
// permitted values are really drawn. Without it, a set-up that put all clouds in one band and
// layer could pass.
TEST_F(SetupTest, LowCloudsAndFrontLayerAndHighPicturesAllOccur) {
    // Over many matches every band, layer and picture shows up where allowed.
    bool low = false, front = false, back_low = false, high_picture = false;
    for (unsigned seed = 1; seed <= 40; seed++) {
        match.random = random_from_seed(seed);
        set_up();
        const int g = GROUND_H[match.scene];
        for (int i = 0; i < match.cloud_count; i++) {
            const SkyObject& c = match.clouds[i];
            // Clouds end above 600 - 4 * g, so this is the lowest strip, 2 * g tall. If the ground
            // were 50 high, it would run from y 300 to 399.
            if (c.y >= 600 - 6 * g) low = true;
            if (c.layer == 0) front = true;
            // Layer 1 is compulsory down to y 100, so only a cloud below that shows that layer 1
            // is also drawn where there is a choice.
            if (c.y > 100 && c.layer == 1) back_low = true;
            if (cloud_picture(c) >= 2) high_picture = true;
        }
    }
    EXPECT_TRUE(low);
    EXPECT_TRUE(front);
    EXPECT_TRUE(back_low);
    EXPECT_TRUE(high_picture);
}

TEST_F(SetupTest, RainAndSnowFallAtTheirSpeedsFromTheirRanges) {
    // Here w is the width of the particle's picture, and shift is how much further left the range
    // of x begins: 40 for rain, which drifts right at 1.3, and 0 for snow, which falls straight.
    struct Case { int scene; int w; float vx; int vy_min, vy_max; int shift; } cases[] = {
        {1, DROP_W, 1.3f, 6, 9, 40},
        {2, FLAKE_W, 0.0f, 2, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene);
        start_match(c.scene);
        // Indexed by falling speed; the fastest rain falls at 9, which needs ten entries.
        bool seen[10] = {};
        for (int i = 0; i < match.precipitation_count; i++) {
            const SkyObject& p = match.precipitation[i];
            EXPECT_EQ(p.sprite.w, c.w);
            EXPECT_EQ(p.vx, c.vx);
            EXPECT_EQ(p.vy, std::floor(p.vy));
            EXPECT_GE(p.vy, (float)c.vy_min);
            EXPECT_LE(p.vy, (float)c.vy_max);
            seen[(int)p.vy] = true;
            // A whole number from 0 to 799 is moved left by half the width and the shift, so some
            // rain starts beyond the left edge. The range of y is moved by half the width too, not
            // half the height.
            EXPECT_GE(p.x, (float)(0 - c.w / 2 - c.shift));
            EXPECT_LE(p.x, (float)(799 - c.w / 2 - c.shift));
            EXPECT_GE(p.y, (float)(0 - c.w / 2));
            EXPECT_LE(p.y, (float)(600 - GROUND_H[c.scene] - 1 - c.w / 2));
            EXPECT_TRUE(p.layer == 0.0f || p.layer == 1.0f);
        }
        // Each whole speed must occur at least once: 6, 7, 8 and 9 for rain, 2 and 3 for snow.
        for (int v = c.vy_min; v <= c.vy_max; v++) EXPECT_TRUE(seen[v]) << "speed " << v;
    }
}

TEST_F(SetupTest, ModeFollowsTheScreenState) {
    // Only the one-player and two-player states decide the mode, whatever it was before. The menu
    // and credits rows expect the earlier value to survive.
    struct Case { int state; bool before; bool after; } cases[] = {
        {STATE_ONE_PLAYER, false, true}, {STATE_ONE_PLAYER, true, true},
        {STATE_TWO_PLAYER, true, false}, {STATE_TWO_PLAYER, false, false},
        {STATE_MENU, false, false},      {STATE_MENU, true, true},
        {STATE_CREDITS, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " before " << c.before);
        // Both copies of the state are set, so the checks at the end can show that new_match
        // changes neither of them.
        GameState = c.state;
        heard.game_state = c.state;
        match.versus_computer = c.before;
        new_match(match, c.state, heard);
        EXPECT_EQ(match.versus_computer, c.after);
        EXPECT_EQ(heard.game_state, c.state);
        EXPECT_EQ(GameState, c.state);
    }
}

TEST_F(SetupTest, ACloudKeepsItsDriftFromMatchToMatch) {
    // A drift of 0 marks a cloud that has not drawn one yet; any other value is kept by later
    // matches.
    for (SkyObject& c : match.clouds) c.vx = 0;
    start_match(1);  // 40 clouds: every one draws its drift
    float first[40];
    for (int i = 0; i < 40; i++) first[i] = match.clouds[i].vx;
    // Scenes 0 and 2 use only 20 and 16 clouds, yet all 40 are compared: clouds out of use must
    // keep their drift as well. The repeated 1 covers the same scene twice in a row.
    for (int s : {0, 2, 1, 1}) {
        start_match(s);
        for (int i = 0; i < 40; i++) EXPECT_EQ(match.clouds[i].vx, first[i]) << "cloud " << i << " scene " << s;
    }
}

TEST_F(SetupTest, EveryCloudInUseIsPlacedAfresh) {
    // A rain match after a snow match uses 24 clouds the snow left untouched.
    start_match(2);
    // Each value lies outside what set-up can produce, so a cloud that was skipped fails the
    // checks below. The drift is left alone because it is meant to carry over.
    for (SkyObject& c : match.clouds) {
        c.y = -1000;
        c.x = -5000;
        c.layer = 7;
        c.sprite = {0, 0, nullptr};
    }
    start_match(1);
    for (int i = 0; i < 40; i++) {
        EXPECT_GE(match.clouds[i].y, 0.0f) << i;
        // A cloud may start partly beyond the left edge, by half its picture's width, so the bound
        // is a loose one that still tells it from -5000.
        EXPECT_GE(match.clouds[i].x, -200.0f) << i;
        EXPECT_NE(match.clouds[i].layer, 7.0f) << i;
        EXPECT_GE(cloud_picture(match.clouds[i]), 0) << i;
    }
}

// Scene 0 has neither rain nor snow. The marker values must come through unchanged, which shows
// that set-up does not write to particles it has no use for.
TEST_F(SetupTest, ClearWeatherLeavesTheParticlesAlone) {
    for (SkyObject& p : match.precipitation) {
        p.x = 1234;
        p.y = -77;
        p.vy = 42;
    }
    start_match(0);
    for (const SkyObject& p : match.precipitation) {
        EXPECT_EQ(p.x, 1234.0f);
        EXPECT_EQ(p.y, -77.0f);
        EXPECT_EQ(p.vy, 42.0f);
    }
}

TEST_F(SetupTest, SilencesTheLastMatchAndKeepsPauseAndCooldown) {
    // The three values are set together to show the contrast: pause and cooldown pass into the new
    // match, while the step count of 300 goes back to 0.
    match.paused = true;
    match.collision_cooldown = 6;
    match.match_steps = 300;
    set_up();
    // The exact count matters: an extra sound started during set-up, or a missing stop, would
    // change it.
    EXPECT_EQ(sounds.size(), 4u);
    EXPECT_TRUE(match_sounds_stopped_first());
    EXPECT_TRUE(match.paused);
    EXPECT_EQ(match.collision_cooldown, 6);
    EXPECT_EQ(match.match_steps, 0);
}

TEST_F(SetupTest, EverySceneComesUpAndCanRepeat) {
    int count[3] = {};
    // No scene is -1, so the first match cannot count as a repeat.
    int repeats = 0, last = -1;
    // Seeded once, outside the loop, so the 200 scenes come from one running sequence as they
    // would in play.
    match.random = random_from_seed(99);
    for (int n = 0; n < 200; n++) {
        set_up();
        count[match.scene]++;
        if (match.scene == last) repeats++;
        last = match.scene;
    }
    // An even spread would give about 67 of 200 for each scene, so 30 leaves wide room for chance.
    for (int s = 0; s < 3; s++) EXPECT_GT(count[s], 30) << "scene " << s;
    EXPECT_GT(repeats, 0);
}

}  // namespace

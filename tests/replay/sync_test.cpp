// The sync test rollback networking rests on: a match re-run from a saved
// copy with the same inputs comes out the same, to the bit, every time. Any
// state kept outside the match value (a static, a global latch, a stray
// draw from another generator) makes a re-run differ from the first run.
#include <cmath>

#include "replay_fixture.h"

namespace {

using SyncTest = ReplayTest;

// A seed after which a new match comes up in scene s.
unsigned seed_for_scene(int s) {
    for (unsigned seed = 1;; seed++) {
        Random r = random_from_seed(seed);
        if (next_random(r) % 3 == s) return seed;
    }
}

constexpr int STEPS = 20000;   // steps played in each scene
constexpr int DEEPEST = 8;     // the furthest a re-run goes back

// What was seen along the way, so the test knows the play reached every corner.
struct Seen {
    long shots = 0, hits = 0, crashes = 0, thunder = 0;
    long paused_steps = 0, restarts = 0, menu_visits = 0, computer_steps = 0, rollbacks = 0;
};

void count(const MatchEvents& heard, const Match& m, Seen& seen) {
    for (const SoundEvent& e : heard.sounds) {
        if (!e.play) continue;
        seen.shots += e.sample == SFX_SHOT;
        seen.hits += e.sample == SFX_HIT;
        seen.crashes += e.sample == SFX_CRASH;
        seen.thunder += e.sample == SFX_THUNDER;
    }
    seen.paused_steps += m.paused;
    seen.computer_steps += m.versus_computer;
}

TEST_F(SyncTest, EveryStepReRunFromASavedCopyComesOutTheSame) {
    Seen seen;
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(testing::Message() << "starting in scene " << s);
        Match m;
        m.random = random_from_seed(seed_for_scene(s));
        RandomPlayer player(1000 + s);
        MatchEvents heard;
        heard.sounds.reserve(64);

        // The last DEEPEST steps: the match before each, the step, and what came of it.
        Match before[DEEPEST];
        FrameStep steps[DEEPEST];
        uint64_t checksum_after[DEEPEST], events_after[DEEPEST];

        int state = s == 1 ? STATE_ONE_PLAYER : STATE_TWO_PLAYER;
        bool set_up_first = true;
        for (int n = 0; n < STEPS; n++) {
            const int slot = n % DEEPEST;
            before[slot] = m;
            steps[slot] = {state, set_up_first, player.next(m.paused)};
            run_frame_step(m, steps[slot], heard);
            checksum_after[slot] = match_checksum(m);
            events_after[slot] = events_hash(heard);
            count(heard, m, seen);
            if (m.match_steps == 1 && !set_up_first) seen.restarts++;

            // Back to the menu: the player starts a new match of either kind.
            set_up_first = heard.game_state == STATE_MENU;
            if (set_up_first) {
                seen.menu_visits++;
                state = n % 2 ? STATE_ONE_PLAYER : STATE_TWO_PLAYER;
            } else {
                state = heard.game_state;
            }

            // Go back 1 to DEEPEST steps, in turn, and run them again.
            const int depth = n % DEEPEST + 1;
            if (n + 1 < depth) continue;
            seen.rollbacks++;
            Match again = before[(n + 1 - depth) % DEEPEST];
            MatchEvents heard_again;
            for (int k = n + 1 - depth; k <= n; k++) {
                run_frame_step(again, steps[k % DEEPEST], heard_again);
                ASSERT_EQ(match_checksum(again), checksum_after[k % DEEPEST])
                    << "step " << k << ", run again from the copy made before step " << n + 1 - depth;
                ASSERT_EQ(events_hash(heard_again), events_after[k % DEEPEST])
                    << "the sounds of step " << k << ", run again from the copy made before step " << n + 1 - depth;
            }
        }
    }
    EXPECT_GT(seen.shots, 1000);
    EXPECT_GT(seen.hits, 100);
    EXPECT_GT(seen.crashes, 2) << "helicopters were destroyed along the way";
    EXPECT_GT(seen.thunder, 0);
    EXPECT_GT(seen.paused_steps, 500);
    EXPECT_GT(seen.restarts, 5);
    EXPECT_GT(seen.menu_visits, 2);
    EXPECT_GT(seen.computer_steps, 10000);
    EXPECT_GT(seen.rollbacks, 3 * STEPS - 10);
}

// The checksum sees every part of the match: a change to any one field
// changes it, and a copy has the same one.
TEST_F(SyncTest, TheChecksumSeesEveryField) {
    Match m;
    MatchEvents heard;
    new_match(m, STATE_TWO_PLAYER, heard);
    const uint64_t base = match_checksum(m);
    Match copy = m;
    EXPECT_EQ(match_checksum(copy), base);

    struct Change {
        const char* what;
        void (*apply)(Match&);
    } changes[] = {
        {"a control flag", [](Match& c) { c.helicopters[1].fire = !c.helicopters[1].fire; }},
        {"a position by one unit in the last place",
         [](Match& c) { c.helicopters[0].x = std::nextafter(c.helicopters[0].x, 1e9f); }},
        {"health", [](Match& c) { c.helicopters[0].health--; }},
        {"the rotor", [](Match& c) { c.helicopters[1].rotor_angle += 1; }},
        {"a bullet in the last slot", [](Match& c) { c.helicopters[1].bullets[BULLET_SLOTS - 1].active = true; }},
        {"the gun's delay", [](Match& c) { c.helicopters[0].fire_delay--; }},
        {"a cloud's drift", [](Match& c) { c.clouds[MAX_CLOUDS - 1].vx += 0.5f; }},
        {"a cloud's picture",
         [](Match& c) {
             const Sprite* clouds = game_assets.cloud_sprites;
             c.clouds[0].sprite = c.clouds[0].sprite.bmp == clouds[3].bmp ? clouds[2] : clouds[3];
         }},
        {"the last particle", [](Match& c) { c.precipitation[PRECIPITATION_SLOTS - 1].y += 1; }},
        {"the scene", [](Match& c) { c.scene = (c.scene + 1) % 3; }},
        {"the step count", [](Match& c) { c.match_steps++; }},
        {"the pause", [](Match& c) { c.paused = !c.paused; }},
        {"who flies helicopter 2", [](Match& c) { c.versus_computer = !c.versus_computer; }},
        {"the contact cooldown", [](Match& c) { c.collision_cooldown++; }},
        {"the pause latch", [](Match& c) { c.pause_armed = !c.pause_armed; }},
        {"the restart latch", [](Match& c) { c.restart_armed = !c.restart_armed; }},
        {"the random generator", [](Match& c) { next_random(c.random); }},
    };
    for (const Change& change : changes) {
        Match changed = m;
        change.apply(changed);
        EXPECT_NE(match_checksum(changed), base) << change.what;
    }
}

}  // namespace

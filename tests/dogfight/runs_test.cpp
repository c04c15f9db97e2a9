// Long matches: computer pilots flying both helicopters, and a soak of a
// million steps of random keys, restarts and pauses, checking after every
// step that the match stays sound.
#include <random>
#include <sstream>
#include <string>

#include "match_fixture.h"

namespace {

using RunsTest = MatchTest;

bool finite(float v) { return std::isfinite(v); }

// Empty when every rule of a sound match holds, else what broke.
std::string broken_rule(const Match& m) {
    std::ostringstream out;
    for (int i = 0; i < 2; i++) {
        const Helicopter& h = m.helicopters[i];
        const int ground = 600 - h.height - game_assets.ground_sprites[m.scene].h;
        if (h.health < 0 || h.health > 50) out << "helicopter " << i + 1 << " health " << h.health << "; ";
        if (h.ammo < 0 || h.ammo > 20 || h.ammo_max != 20)
            out << "helicopter " << i + 1 << " ammo " << h.ammo << "/" << h.ammo_max << "; ";
        if (!finite(h.x) || !finite(h.y) || !finite(h.vx) || !finite(h.vy) || !finite(h.rotor_angle))
            out << "helicopter " << i + 1 << " not finite; ";
        if (!(h.x >= 0 && h.x <= 800 - h.width)) out << "helicopter " << i + 1 << " x " << h.x << "; ";
        if (!(h.y >= 0 && h.y <= ground)) out << "helicopter " << i + 1 << " y " << h.y << "; ";
        if (!(h.vx >= -4 && h.vx <= 4 && h.vy >= -4 && h.vy <= (float)5.4))
            out << "helicopter " << i + 1 << " speed " << h.vx << ", " << h.vy << "; ";
        if (h.health > 0 && h.wreck_landed) out << "helicopter " << i + 1 << " a living wreck; ";
        int active = 0;
        for (const Bullet& b : h.bullets) {
            if (b.active) active++;
            if (!finite(b.x) || !finite(b.y) || !finite(b.vx) || !finite(b.vy))
                out << "helicopter " << i + 1 << " bullet not finite; ";
        }
        if (active > 15) out << "helicopter " << i + 1 << " has " << active << " bullets; ";
    }
    if (m.helicopters[0].health == 0 && m.helicopters[1].health == 0) out << "both destroyed; ";
    for (int i = 0; i < m.cloud_count; i++)
        if (!finite(m.clouds[i].x) || !finite(m.clouds[i].y)) out << "cloud " << i << " not finite; ";
    for (const SkyObject& p : m.precipitation)
        if (!finite(p.x) || !finite(p.y)) out << "particle not finite; ";
    return out.str();
}

// Holds the keys that helicopter 1's flags ask for, as a player would.
void press_keys_for_player_one(const Match& m) {
    const Helicopter& h = m.helicopters[0];
    key[KEY_UP] = h.up;
    key[KEY_DOWN] = h.down;
    key[KEY_LEFT] = h.left;
    key[KEY_RIGHT] = h.right;
    key[KEY_ENTER] = h.fire;
}

TEST_F(RunsTest, AThousandStepsOfComputerPilotsInEachScene) {
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(testing::Message() << "scene " << s);
        start_match(s, STATE_ONE_PLAYER);
        for (int n = 1; n <= 1000; n++) {
            computer_pilot(match, 0);  // the pilot's choice for helicopter 1 becomes its player's keys
            press_keys_for_player_one(match);
            step();
            const std::string broken = broken_rule(match);
            ASSERT_EQ(broken, "") << "after step " << n;
        }
        EXPECT_GT(plays(SFX_SHOT), 20) << "both pilots fought";
        EXPECT_GT(plays(SFX_HIT), 0);
        EXPECT_EQ(match.match_steps, 1000);
        EXPECT_EQ(plays(SFX_ENGINE), 1);
        EXPECT_EQ(plays(SFX_RAIN), s == 1 ? 1 : 0);
    }
}

// Random keys for the soak: a key pressed or released now and then, so keys
// are held for stretches as a player's are.
class KeyGambler {
public:
    explicit KeyGambler(unsigned seed) : rng_(seed) {}

    // true with probability 1 / n
    bool one_in(unsigned n) { return rng_() % n == 0; }

    void flip_now_and_then(int k, unsigned n) {
        if (one_in(n)) key[k] = !key[k];
    }

private:
    std::mt19937 rng_;
};

TEST_F(RunsTest, AMillionStepsOfRandomPlayStaySound) {
    const int control_keys[] = {KEY_UP,    KEY_DOWN,   KEY_LEFT,  KEY_RIGHT, KEY_ENTER, KEY_SPACE,
                                KEY_RCONTROL, KEY_W,   KEY_S,     KEY_A,     KEY_D,     KEY_LCONTROL,
                                KEY_LSHIFT};
    KeyGambler dice(20261215);
    match.random = random_from_seed(4242);
    GameState = STATE_TWO_PLAYER;
    set_up();

    long steps_in[3][2] = {};  // by scene and by computer opponent
    long paused_steps = 0, wreck_steps = 0, restarts = 0, menu_visits = 0;
    for (long n = 1; n <= 1000000; n++) {
        for (int k : control_keys) dice.flip_now_and_then(k, 12);
        // the match keys are tapped, not held for long
        key[KEY_F5] = dice.one_in(4000);
        key[KEY_F6] = dice.one_in(4000);
        key[KEY_P] = match.paused ? dice.one_in(40) : dice.one_in(3000);
        key[KEY_ESC] = dice.one_in(30000);

        sounds.clear();  // a million steps of sounds need not be kept
        step();
        if (match.match_steps == 0) restarts++;  // set up again in this step
        if (GameState == STATE_MENU) {
            // back in the menu: the player starts a new match of either kind
            menu_visits++;
            GameState = dice.one_in(2) ? STATE_ONE_PLAYER : STATE_TWO_PLAYER;
            set_up();
        }

        const std::string broken = broken_rule(match);
        if (!broken.empty()) {
            FAIL() << "after step " << n << ": " << broken;
        }
        steps_in[match.scene][match.versus_computer ? 1 : 0]++;
        if (match.paused) paused_steps++;
        if (match.helicopters[0].health == 0 || match.helicopters[1].health == 0) wreck_steps++;
    }

    for (int s = 0; s < 3; s++)
        for (int m = 0; m < 2; m++) EXPECT_GT(steps_in[s][m], 10000) << "scene " << s << " mode " << m;
    EXPECT_GT(paused_steps, 1000);
    EXPECT_GT(wreck_steps, 10000) << "helicopters were destroyed along the way";
    EXPECT_GT(restarts, 100);
    EXPECT_GT(menu_visits, 5);
}

}  // namespace

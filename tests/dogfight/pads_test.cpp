// Pads in a match: each player's pad joins the keyboard in the control flags;
// Start pauses as P does and Back leaves as Esc does; pads at rest, or none,
// change nothing.
#include <random>
#include <string>

#include "match_fixture.h"
#include "platform/pads.h"
#include "scripted_pads.h"

namespace {

using PadMatchTest = MatchTest;

// One thing done on one pad, and the flag it must set on that pad's helicopter.
struct PadInput {
    const char* name;
    int pad;
    void (*apply)(int pad);
    bool Helicopter::*flag;  // nullptr: no control flag at all
};

const PadInput PAD_INPUTS[] = {
    {"stick up", 0, [](int n) { set_pad_stick(n, 0, 0, -127); }, &Helicopter::up},
    {"stick down", 0, [](int n) { set_pad_stick(n, 0, 0, 127); }, &Helicopter::down},
    {"d-pad left", 0, [](int n) { set_pad_stick(n, 3, -127, 0); }, &Helicopter::left},
    {"d-pad right", 0, [](int n) { set_pad_stick(n, 3, 127, 0); }, &Helicopter::right},
    {"A", 0, [](int n) { set_pad_button(n, 0, true); }, &Helicopter::fire},
    {"Y", 0, [](int n) { set_pad_button(n, 3, true); }, &Helicopter::fire},
    {"stick inside the dead zone", 0, [](int n) { set_pad_stick(n, 0, 60, -60); }, nullptr},
    {"left shoulder", 0, [](int n) { set_pad_button(n, 4, true); }, nullptr},
    {"Start", 0, [](int n) { set_pad_button(n, 7, true); }, nullptr},
    {"stick up", 1, [](int n) { set_pad_stick(n, 0, 0, -127); }, &Helicopter::up},
    {"d-pad down", 1, [](int n) { set_pad_stick(n, 3, 0, 127); }, &Helicopter::down},
    {"stick left", 1, [](int n) { set_pad_stick(n, 0, -127, 0); }, &Helicopter::left},
    {"stick right", 1, [](int n) { set_pad_stick(n, 0, 127, 0); }, &Helicopter::right},
    {"B", 1, [](int n) { set_pad_button(n, 1, true); }, &Helicopter::fire},
    {"X", 1, [](int n) { set_pad_button(n, 2, true); }, &Helicopter::fire},
    {"right stick", 1, [](int n) { set_pad_stick(n, 1, 0, 127); }, nullptr},
    {"Back", 1, [](int n) { set_pad_button(n, 6, true); }, nullptr},
};

// The situations a pad is read in.
struct Situation {
    const char* name;
    int pads;       // pads present
    int steps;      // match_steps when the controls are read
    bool computer;  // helicopter 2 flown by the computer
    int dead;       // index of a destroyed helicopter, -1 for none
};

const Situation SITUATIONS[] = {
    {"two players, two pads", 2, 11, false, -1},
    {"two players, one pad", 1, 11, false, -1},
    {"guns still shut", 2, 10, false, -1},
    {"against the computer", 2, 11, true, -1},
    {"player 1 destroyed", 2, 11, false, 0},
    {"player 2 destroyed", 2, 11, false, 1},
};

TEST_F(PadMatchTest, EachPadFliesItsOwnHelicopterWhereItIsListenedTo) {
    start_match(0);
    for (const Situation& sit : SITUATIONS) {
        install_scripted_pads(sit.pads);
        for (const PadInput& in : PAD_INPUTS) {
            SCOPED_TRACE(testing::Message() << sit.name << ", pad " << in.pad + 1 << " " << in.name);
            rest_scripted_pads();
            in.apply(in.pad);
            read_pads();
            prepare_control_read(match, sit.steps, sit.computer, sit.dead);
            read_controls(match, held());
            const int i = in.pad;
            bool listened = in.flag && i < sit.pads && i != sit.dead && !(i == 1 && sit.computer) &&
                            !(in.flag == &Helicopter::fire && sit.steps <= 10);
            for (int h = 0; h < 2; h++)
                for (auto f : CONTROL_FLAGS)
                    EXPECT_EQ(match.helicopters[h].*f, listened && h == i && f == in.flag) << "helicopter " << h + 1;
        }
        remove_scripted_pads();
    }
}

TEST_F(PadMatchTest, PadAndKeyboardAreReadTogether) {
    start_match(0);
    match.match_steps = 11;
    struct Case {
        const char* name;
        int pads;
        std::vector<int> keys;
        void (*pad_state)();
        const char* want[2];  // flags of each helicopter, as letters u d l r f
    } cases[] = {
        {"player 1: key right, stick left", 2, {KEY_RIGHT}, [] { set_pad_stick(0, 0, -127, 0); }, {"lr", ""}},
        {"player 1: key and pad both up", 2, {KEY_UP}, [] { set_pad_stick(0, 3, 0, -127); }, {"u", ""}},
        {"player 1: Enter and A", 2, {KEY_ENTER}, [] { set_pad_button(0, 0, true); }, {"f", ""}},
        {"player 2: W and the pad's fire", 2, {KEY_W}, [] { set_pad_button(1, 0, true); }, {"", "uf"}},
        {"player 2: Left Shift and d-pad down", 2, {KEY_LSHIFT}, [] { set_pad_stick(1, 3, 0, 127); }, {"", "df"}},
        {"one pad: player 2 stays on the keyboard", 1, {KEY_A, KEY_LCONTROL},
         [] { set_pad_stick(0, 0, 0, 127); set_pad_stick(1, 0, 127, 0); }, {"d", "lf"}},
        {"each player on the other's keys", 2, {KEY_W, KEY_DOWN},
         [] { set_pad_stick(0, 0, 127, 0); set_pad_stick(1, 0, -127, 0); }, {"dr", "ul"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install_scripted_pads(c.pads);
        c.pad_state();
        hold(c.keys);
        read_pads();
        read_controls(match, held());
        for (int h = 0; h < 2; h++) {
            const Helicopter& heli = match.helicopters[h];
            std::string got;
            if (heli.up) got += 'u';
            if (heli.down) got += 'd';
            if (heli.left) got += 'l';
            if (heli.right) got += 'r';
            if (heli.fire) got += 'f';
            EXPECT_EQ(got, c.want[h]) << "helicopter " << h + 1;
        }
        remove_scripted_pads();
    }
}

TEST_F(PadMatchTest, StartSharesTheLatchOfP) {
    start_match(0);
    install_scripted_pads(2);
    struct Step { bool p, start1, start2; bool paused; } script[] = {
        {false, true, false, true},    // Start pauses
        {false, true, false, true},    // held: once only
        {false, false, false, true},   // let go: armed again
        {false, true, false, false},   // pressed again: resumes
        {false, false, false, false},
        {true, false, false, true},    // P pauses
        {true, true, false, true},     // Start while P is held does nothing
        {false, true, false, true},    // nor once P is up while Start stays held
        {false, false, false, true},   // both up: armed
        {false, false, true, false},   // the second pad's Start resumes
        {false, false, true, false},
        {true, false, false, false},   // P pressed as Start is let go: waits for both up
        {false, false, false, false},
        {false, true, true, true},     // both Starts at once: one toggle
        {true, true, true, true},
    };
    for (size_t n = 0; n < sizeof script / sizeof *script; n++) {
        key[KEY_P] = script[n].p;
        set_pad_button(0, 7, script[n].start1);
        set_pad_button(1, 7, script[n].start2);
        read_pads();
        step();
        EXPECT_EQ(match.paused, script[n].paused) << "step " << n + 1;
    }
}

TEST_F(PadMatchTest, BackLeavesForTheMenuAsEscDoes) {
    for (int pad : {0, 1}) {
        for (bool was_paused : {false, true}) {
            SCOPED_TRACE(testing::Message() << "pad " << pad + 1 << (was_paused ? ", paused" : ""));
            start_match(1);
            install_scripted_pads(2);
            match.paused = was_paused;
            match.match_steps = 5;
            set_pad_button(pad, 6, true);
            read_pads();
            step();
            EXPECT_EQ(GameState, STATE_MENU);
            EXPECT_EQ(match.paused, was_paused);
            EXPECT_EQ(match.match_steps, 6);
            EXPECT_TRUE(match_sounds_stopped_first());
            remove_scripted_pads();
        }
    }
}

TEST_F(PadMatchTest, BackWithAnArmedRestartStaysInTheMatch) {
    start_match(0);
    install_scripted_pads(1);
    set_pad_button(0, 6, true);
    key[KEY_F6] = 1;
    read_pads();
    step();
    EXPECT_EQ(GameState, STATE_ONE_PLAYER);
    EXPECT_EQ(match.match_steps, 0);
}

// The flight record of a helicopter as the logic left it.
struct Flown {
    float x, y, vx, vy, rotor_angle;
    int health, ammo, facing, fire_delay;
    bool up, down, left, right, fire, reloading;
    int bullets_active;
};

Flown flown(const Helicopter& h) {
    Flown f{h.x, h.y, h.vx, h.vy, h.rotor_angle, h.health, h.ammo, h.facing, h.fire_delay,
            h.up, h.down, h.left, h.right, h.fire, h.reloading, 0};
    for (const Bullet& b : h.bullets) f.bullets_active += b.active;
    return f;
}

void expect_same(const Flown& a, const Flown& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.vx, b.vx);
    EXPECT_EQ(a.vy, b.vy);
    EXPECT_EQ(a.rotor_angle, b.rotor_angle);
    EXPECT_EQ(a.health, b.health);
    EXPECT_EQ(a.ammo, b.ammo);
    EXPECT_EQ(a.facing, b.facing);
    EXPECT_EQ(a.fire_delay, b.fire_delay);
    EXPECT_EQ(a.reloading, b.reloading);
    EXPECT_EQ(a.bullets_active, b.bullets_active);
    EXPECT_EQ(a.up, b.up);
    EXPECT_EQ(a.down, b.down);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.fire, b.fire);
}

TEST_F(PadMatchTest, AgainstTheComputerTheSecondPadDoesNothing) {
    // The same match flown twice, once with the second pad pushed every way
    // and every button held: the computer-flown helicopter does the same.
    std::vector<Flown> runs[2];
    for (int run = 0; run < 2; run++) {
        start_match(2, STATE_ONE_PLAYER);
        ASSERT_TRUE(match.versus_computer);
        install_scripted_pads(2);
        set_pad_stick(0, 0, 0, -127);  // Player 1 climbs away so the pilot has something to do
        if (run == 1) {
            set_pad_stick(1, 0, 127, 127);
            set_pad_stick(1, 3, -127, -127);
            for (int b : {0, 1, 2, 3}) set_pad_button(1, b, true);
        }
        for (int n = 0; n < 120; n++) {
            read_pads();
            step();
            runs[run].push_back(flown(match.helicopters[1]));
        }
        remove_scripted_pads();
    }
    bool climbed = false;
    for (int n = 0; n < 120; n++) {
        SCOPED_TRACE(n);
        expect_same(runs[0][n], runs[1][n]);
        climbed = climbed || runs[0][n].up;
    }
    EXPECT_TRUE(climbed) << "the computer pilot flew helicopter 2";
}

TEST_F(PadMatchTest, PadsAtRestChangeNothingStepForStep) {
    // A match of random keyboard play, played once with no pad and once with
    // two Xbox pads lying untouched (their triggers reading fully pushed):
    // every figure of every step, and the random numbers drawn, are the same.
    const int keys[] = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_W, KEY_S, KEY_A, KEY_D,
                        KEY_LCONTROL, KEY_P, KEY_F5, KEY_F6};
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(testing::Message() << "scene " << s);
        std::vector<Flown> runs[2][2];
        int next_rand[2] = {0, 0};
        // Some of a match carries into the next one set up in it (clouds
        // drift on, the contact cooldown and the match keys' latches survive
        // a restart): both runs start from the very same match.
        const Match before = match;
        for (int run = 0; run < 2; run++) {
            match = before;
            start_match(s, STATE_TWO_PLAYER);
            if (run == 1) install_scripted_pads(2);
            std::mt19937 script(1234 + s);  // the same key presses in both runs
            for (int n = 0; n < 900; n++) {
                release_all_keys();
                for (int k : keys)
                    if (script() % 100 < (k == KEY_P || k == KEY_F5 || k == KEY_F6 ? 1u : 30u)) key[k] = 1;
                read_pads();
                step();
                for (int h = 0; h < 2; h++) runs[run][h].push_back(flown(match.helicopters[h]));
            }
            next_rand[run] = next_random(match.random);
            remove_scripted_pads();
        }
        for (size_t n = 0; n < runs[0][0].size(); n++) {
            SCOPED_TRACE(testing::Message() << "step " << n + 1);
            for (int h = 0; h < 2; h++) expect_same(runs[0][h][n], runs[1][h][n]);
            if (HasFailure()) return;
        }
        EXPECT_EQ(next_rand[0], next_rand[1]);
    }
}

}  // namespace

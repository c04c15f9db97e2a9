// The keyboard in a match: control flags, the fire lock after setup, pause,
// restart and leaving to the menu.
#include "match_fixture.h"

namespace {

using ControlsTest = MatchTest;

struct KeyCase {
    int key;
    int heli;                  // helicopter whose flag the key sets, -1 for none
    // Null for the keys bound to nothing. Their heli of -1 already makes the expected result
    // false, so the null is compared but never used to reach a member.
    bool Helicopter::*flag;
};

// Each key has its own row because each is held alone, even where several share a flag: three keys
// fire for helicopter 0 and two for helicopter 1. The last three rows are unbound keys, among them
// the right Shift, whose left twin does fire.
const KeyCase KEY_CASES[] = {
    {KEY_UP, 0, &Helicopter::up},         {KEY_DOWN, 0, &Helicopter::down},
    {KEY_LEFT, 0, &Helicopter::left},     {KEY_RIGHT, 0, &Helicopter::right},
    {KEY_ENTER, 0, &Helicopter::fire},    {KEY_SPACE, 0, &Helicopter::fire},
    {KEY_RCONTROL, 0, &Helicopter::fire}, {KEY_W, 1, &Helicopter::up},
    {KEY_S, 1, &Helicopter::down},        {KEY_A, 1, &Helicopter::left},
    {KEY_D, 1, &Helicopter::right},       {KEY_LCONTROL, 1, &Helicopter::fire},
    {KEY_LSHIFT, 1, &Helicopter::fire},   {KEY_X, -1, nullptr},
    {KEY_RSHIFT, -1, nullptr},            {KEY_ALT, -1, nullptr},
};

// The situations a held key is read in, and whether each helicopter listens.
struct Situation {
    const char* name;
    int steps;          // match_steps when the keys are read
    bool computer;      // helicopter 2 flown by the computer
    int dead;           // index of a destroyed helicopter, -1 for none
};

// The step counts 10 and 11 stand on either side of the fire lock: at 10 a fire key must still be
// ignored, at 11 it must be obeyed. The other rows use 11 so that the lock cannot hide what they
// test.
const Situation SITUATIONS[] = {
    {"two players", 11, false, -1},
    {"guns still shut", 10, false, -1},
    {"against the computer", 11, true, -1},
    {"player 1 destroyed", 11, false, 0},
    {"player 2 destroyed", 11, false, 1},
};

TEST_F(ControlsTest, EachKeySetsItsOwnFlagOnlyWhereItIsListenedTo) {
    start_match(0);
    for (const Situation& sit : SITUATIONS) {
        for (const KeyCase& kc : KEY_CASES) {
            SCOPED_TRACE(testing::Message() << sit.name << ", key " << kc.key);
            hold({kc.key});
            prepare_control_read(match, sit.steps, sit.computer, sit.dead);
            read_controls(match, held());
            // Example: Enter in "guns still shut" has heli 0 and the fire flag at step 10, so it
            // is not listened to, while Up in the same situation is. Left Ctrl in "against the
            // computer" belongs to helicopter 1 and is dropped for that reason.
            bool listened = kc.heli >= 0 && kc.heli != sit.dead && !(kc.heli == 1 && sit.computer) &&
                            !(kc.flag == &Helicopter::fire && sit.steps <= 10);
            // Both helicopters are compared on all the listed flags, so a key that also sets a
            // second flag, or the other player's, fails just as a dead key does.
            for (int i = 0; i < 2; i++)
                for (auto f : CONTROL_FLAGS)
                    EXPECT_EQ(match.helicopters[i].*f, listened && i == kc.heli && f == kc.flag)
                        << "helicopter " << i;
        }
    }
}

TEST_F(ControlsTest, OppositeKeysAreReadTogether) {
    start_match(0);
    for (int k : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_W, KEY_S, KEY_A, KEY_D}) key[k] = 1;
    read_controls(match, held());
    for (const Helicopter& h : match.helicopters) {
        EXPECT_TRUE(h.up && h.down && h.left && h.right);
        // No fire key is among the eight held, so a set fire flag could only come from a steering
        // key.
        EXPECT_FALSE(h.fire);
    }
}

TEST_F(ControlsTest, FireKeysFirstShootInTheEleventhStep) {
    // Three pairs cover Player 1's three fire keys; Player 2 has two, so left Ctrl appears twice.
    const int pairs[][2] = {{KEY_ENTER, KEY_LCONTROL}, {KEY_SPACE, KEY_LSHIFT}, {KEY_RCONTROL, KEY_LCONTROL}};
    for (auto& p : pairs) {
        start_match(0);
        hold({p[0], p[1]});
        // Zero stands for "no shot yet" and keeps the loop going. It ends in the step of the first
        // shot, so the counts below describe that step alone: one shot from each helicopter, 20 -
        // 1 = 19 rounds left. If no shot comes, the loop gives up after 20 steps.
        int first = 0;
        for (int n = 1; n <= 20 && first == 0; n++) {
            step();
            if (plays(SFX_SHOT) > 0) first = n;
        }
        EXPECT_EQ(first, 11) << "keys " << p[0] << ", " << p[1];
        EXPECT_EQ(plays(SFX_SHOT), 2);
        EXPECT_EQ(match.helicopters[0].ammo, 19);
        EXPECT_EQ(match.helicopters[1].ammo, 19);
    }
}

TEST_F(ControlsTest, AgainstTheComputerPlayerTwoKeysDoNothing) {
    // The same match flown twice, once with every Player 2 key held: the
    // computer-flown helicopter must do exactly the same.
    Helicopter flown[2][120];
    for (int run = 0; run < 2; run++) {
        start_match(2, STATE_ONE_PLAYER);
        ASSERT_TRUE(match.versus_computer);
        release_all_keys();
        key[KEY_UP] = 1;  // Player 1 climbs away so the pilot has something to do
        if (run == 1)
            for (int k : {KEY_W, KEY_S, KEY_A, KEY_D, KEY_LCONTROL, KEY_LSHIFT}) key[k] = 1;
        for (int n = 0; n < 120; n++) {
            step();
            // The whole helicopter is copied because the second run flies in the same match object
            // and would overwrite the first run's values.
            flown[run][n] = match.helicopters[1];
        }
    }
    for (int n = 0; n < 120; n++) {
        SCOPED_TRACE(n);
        EXPECT_EQ(flown[0][n].x, flown[1][n].x);
        EXPECT_EQ(flown[0][n].y, flown[1][n].y);
        EXPECT_EQ(flown[0][n].ammo, flown[1][n].ammo);
        // S is held throughout the second run, so a down flag here would betray that Player 2's
        // key was read.
        EXPECT_FALSE(flown[1][n].down);
    }
}

TEST_F(ControlsTest, HoldingPTogglesThePauseOncePerPress) {
    start_match(0);
    // Each row gives P during one step and the pause state expected after it. The state flips only
    // where P goes down after a step with it up: row 1 pauses, rows 2 and 3 merely hold, row 4
    // releases, row 5 resumes.
    struct Step { bool p; bool paused; } script[] = {
        {true, true},   {true, true},  {true, true},  {false, true},  {true, false},
        {true, false},  {false, false}, {false, false}, {true, true}, {false, true},
    };
    for (size_t n = 0; n < sizeof script / sizeof *script; n++) {
        key[KEY_P] = script[n].p;
        step();
        EXPECT_EQ(match.paused, script[n].paused) << "step " << n + 1;
    }
}

TEST_F(ControlsTest, F5AndF6ShareOneLatch) {
    start_match(0, STATE_ONE_PLAYER);
    struct Step { bool f5, f6; bool restarts; int state; } script[] = {
        {true, false, true, STATE_TWO_PLAYER},    // F5 restarts as two players
        {true, false, false, STATE_TWO_PLAYER},   // held: once only
        {true, true, false, STATE_TWO_PLAYER},    // F6 waits while F5 is held
        {false, true, false, STATE_TWO_PLAYER},   // and while F6 itself stays held
        {false, false, false, STATE_TWO_PLAYER},  // both up: armed again
        {false, true, true, STATE_ONE_PLAYER},    // F6 restarts against the computer
        {false, false, false, STATE_ONE_PLAYER},
        {true, true, true, STATE_TWO_PLAYER},     // both at once: one restart, two players
        {true, true, false, STATE_TWO_PLAYER},
        {false, false, false, STATE_TWO_PLAYER},
        {false, true, true, STATE_ONE_PLAYER},
    };
    for (size_t n = 0; n < sizeof script / sizeof *script; n++) {
        SCOPED_TRACE(testing::Message() << "step " << n + 1);
        key[KEY_F5] = script[n].f5;
        key[KEY_F6] = script[n].f6;
        // Emptied before each step so that stops() counts this step alone: four for a restart,
        // none otherwise.
        sounds.clear();
        step();
        // A restart sets the step count back to 0 in the middle of the step.
        EXPECT_EQ(match.match_steps == 0, script[n].restarts);
        EXPECT_EQ(GameState, script[n].state);
        EXPECT_EQ(match.versus_computer, script[n].state == STATE_ONE_PLAYER);
        EXPECT_EQ(stops(), script[n].restarts ? 4 : 0);
    }
}

TEST_F(ControlsTest, EscLeavesForTheMenuAndStopsTheMatchSounds) {
    for (bool was_paused : {false, true}) {
        start_match(1);
        match.paused = was_paused;
        match.helicopters[0].y = 100;  // in the air: the leaving step still moves it
        match.match_steps = 5;
        key[KEY_ESC] = 1;
        step();
        EXPECT_EQ(GameState, STATE_MENU);
        EXPECT_EQ(match.paused, was_paused);
        // The step is counted, 5 to 6, whether or not the match is paused.
        EXPECT_EQ(match.match_steps, 6);
        // y grows downward, so a falling helicopter ends above 100 in value; a paused one stays
        // where it was.
        EXPECT_EQ(match.helicopters[0].y > 100, !was_paused) << "the step runs to its end";
        EXPECT_TRUE(match_sounds_stopped_first());
        release_all_keys();
    }
}

TEST_F(ControlsTest, RestartSeenWithEscWinsAndStaysInAMatch) {
    const struct { int key; int state; } cases[] = {{KEY_F5, STATE_TWO_PLAYER}, {KEY_F6, STATE_ONE_PLAYER}};
    for (const auto& c : cases) {
        start_match(0);
        release_all_keys();
        match.restart_armed = true;
        // Any count other than 0 will do: the 0 expected below then proves that a restart took
        // place.
        match.match_steps = 5;
        key[KEY_ESC] = 1;
        key[c.key] = 1;
        match.random = random_from_seed(5);
        step();
        EXPECT_EQ(GameState, c.state);
        EXPECT_EQ(match.match_steps, 0);
        // Esc's four stops, then the new match's four stops.
        ASSERT_GE(sounds.size(), 8u);
        // The size check above must stay fatal, since this loop indexes the first eight entries. A
        // play among them would mean that a sound started before both sets of stops were done.
        for (int i = 0; i < 8; i++) EXPECT_FALSE(sounds[i].play) << i;
    }
}

TEST_F(ControlsTest, RestartWhilePausedGivesAPausedMatch) {
    start_match(0);
    match.paused = true;
    // Lifted off the ground so that finding it back on the ground line shows the restart placed it
    // anew.
    match.helicopters[0].y = 100;
    key[KEY_F5] = 1;
    step();
    EXPECT_TRUE(match.paused);
    EXPECT_EQ(match.match_steps, 0);
    EXPECT_EQ(match.helicopters[0].y, (float)ground_line_of(match.scene));
    EXPECT_EQ(match.helicopters[0].vy, 0.0f) << "nothing moves in a paused step";
}

TEST_F(ControlsTest, RestartStepShutsTheGunsAndTheNextStepStartsTheEngine) {
    start_match(0);
    // Thirty steps take the match well past the fire lock, so the guns are open when the restart
    // comes and only the restart can shut them.
    for (int n = 0; n < 30; n++) step();
    key[KEY_ENTER] = 1;
    key[KEY_F5] = 1;
    // Drops the engine start of the first match, which would otherwise be counted below.
    sounds.clear();
    step();
    EXPECT_EQ(match.match_steps, 0);
    EXPECT_FALSE(match.helicopters[0].fire);
    EXPECT_EQ(match.helicopters[0].ammo, 20);
    EXPECT_EQ(plays(SFX_SHOT), 0);
    EXPECT_EQ(plays(SFX_ENGINE), 0);
    step();
    EXPECT_EQ(plays(SFX_ENGINE), 1);
}

TEST_F(ControlsTest, WhilePausedNothingMovesButTheMatchKeysWork) {
    start_match(1);
    match.helicopters[0].y = 200;
    match.helicopters[0].vx = 2;
    match.helicopters[1].left = true;  // last flags read before the pause
    match.paused = true;
    match.pause_armed = false;         // P is still held from pausing
    key[KEY_P] = 1;
    for (int k : {KEY_UP, KEY_LEFT, KEY_ENTER, KEY_W}) key[k] = 1;
    // Taken before the first paused step, for comparison after the twentieth.
    const float cloud_x = match.clouds[0].x, drop_y = match.precipitation[0].y;
    for (int n = 1; n <= 20; n++) {
        step();
        EXPECT_EQ(match.match_steps, n);
    }
    EXPECT_EQ(plays(SFX_ENGINE), 1) << "the engine starts even in a paused first step";
    EXPECT_EQ(plays(SFX_RAIN), 1);
    EXPECT_EQ(match.helicopters[0].y, 200.0f);
    EXPECT_EQ(match.helicopters[0].vx, 2.0f);
    EXPECT_EQ(match.clouds[0].x, cloud_x);
    EXPECT_EQ(match.precipitation[0].y, drop_y);
    EXPECT_FALSE(match.helicopters[0].up) << "controls are not read while paused";
    // Paused steps neither set flags nor clear them: the flag given before the pause survives
    // although its key is up.
    EXPECT_TRUE(match.helicopters[1].left);
    EXPECT_TRUE(match.paused);
    // One step with P up re-arms the toggle; without it the next press would count as the same
    // hold and the match would stay paused.
    key[KEY_P] = 0;
    step();
    key[KEY_P] = 1;
    step();
    EXPECT_FALSE(match.paused);
    // The step that ends the pause already reads the controls, so Up, held all along, takes effect
    // at once.
    EXPECT_TRUE(match.helicopters[0].up);
}

TEST_F(ControlsTest, ADestroyedHelicopterCannotSteerOrFire) {
    start_match(0);
    // Past the fire lock, so that a missing shot is due to the destroyed helicopter and not to
    // shut guns.
    match.match_steps = 50;
    for (int k : {KEY_UP, KEY_LEFT, KEY_ENTER}) key[k] = 1;
    Helicopter& one = match.helicopters[0];
    one.health = 0;
    one.y = 200;
    // Facing right, against the held Left key, so that a turn would show.
    one.facing = 1;
    step();
    EXPECT_EQ(one.vy, 0.05f) << "only gravity";
    EXPECT_EQ(one.vx, 0.0f);
    EXPECT_EQ(one.facing, 1);
    EXPECT_EQ(one.ammo, 20);
    EXPECT_EQ(plays(SFX_SHOT), 0);
}

}  // namespace

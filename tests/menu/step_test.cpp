// The menu keys and the menu's animation step.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "menu_fixture.h"

namespace {

// One situation a player can get into on the front end: where it starts, the
// keys held in successive menu steps, and where it must end.
struct KeyCase {
    // Also becomes the test's name through case_name, so no two rows may have names that differ
    // only in spaces or punctuation.
    const char* name;
    int state;                          // GameState before the first step
    int selection;                      // front_end.menu_selection before the first step
    // The latch that makes a held key count once: a press acts only while it is true, and a step
    // with none of the menu keys down sets it again. Rows starting with false stand for a key
    // still down from before the menu was shown.
    bool released;                      // front_end.menu_keys_released before the first step
    // An empty inner list is a step with no key held, that is, a release. {{R}, {}, {R}} from item
    // 0 moves to 2 and drops the latch, re-arms it in the second step, then moves on to 4.
    std::vector<std::vector<int>> steps;  // keys held in each step
    int want_state;
    // Not always the item that was chosen: with Enter and Esc together on item 2 the match starts,
    // and Esc still puts the highlight on 5.
    int want_selection;
    bool want_released;
    // True just in the rows that end by starting a match, for one player or two.
    bool want_reset;                    // reset_pending afterwards (false before)
};

const int U = KEY_UP, D = KEY_DOWN, L = KEY_LEFT, R = KEY_RIGHT, ENT = KEY_ENTER, ESC = KEY_ESC;

// Items are numbered down the columns: 0 and 1 on the left, 2 and 3 in the centre, 4 and 5 on the
// right. Right or Left thus changes the selection by 2, Down or Up by 1, and an even number is a
// top item.
const KeyCase key_cases[] = {
    // Moving over the grid.
    {"right from options goes to one player", STATE_MENU, 0, true, {{R}}, STATE_MENU, 2, false, false},
    {"down from one player goes to two players", STATE_MENU, 2, true, {{D}}, STATE_MENU, 3, false, false},
    {"up from exit goes to credits", STATE_MENU, 5, true, {{U}}, STATE_MENU, 4, false, false},
    {"left from two players goes to controls", STATE_MENU, 3, true, {{L}}, STATE_MENU, 1, false, false},
    {"held right moves only once", STATE_MENU, 0, true, {{R}, {R}, {R}, {R}}, STATE_MENU, 2, false, false},
    {"right released and pressed again moves twice", STATE_MENU, 0, true, {{R}, {}, {R}}, STATE_MENU, 4, false, false},
    {"a second key pressed while one is held does nothing", STATE_MENU, 0, true, {{R}, {R, D}, {D}}, STATE_MENU, 2, false, false},
    {"release after a press re-arms the keys", STATE_MENU, 0, true, {{R}, {}}, STATE_MENU, 2, true, false},

    // The edges of the grid: nothing moves but the press is used up.
    {"up on a top item", STATE_MENU, 0, true, {{U}}, STATE_MENU, 0, false, false},
    {"up on the centre top item", STATE_MENU, 2, true, {{U}}, STATE_MENU, 2, false, false},
    {"down on a bottom item", STATE_MENU, 1, true, {{D}}, STATE_MENU, 1, false, false},
    {"down on exit", STATE_MENU, 5, true, {{D}}, STATE_MENU, 5, false, false},
    {"left in the left column, top", STATE_MENU, 0, true, {{L}}, STATE_MENU, 0, false, false},
    {"left in the left column, bottom", STATE_MENU, 1, true, {{L}}, STATE_MENU, 1, false, false},
    {"right in the right column, top", STATE_MENU, 4, true, {{R}}, STATE_MENU, 4, false, false},
    {"right in the right column, bottom", STATE_MENU, 5, true, {{R}}, STATE_MENU, 5, false, false},
    {"edge press then a real move needs a release", STATE_MENU, 4, true, {{R}, {R, L}, {}, {L}}, STATE_MENU, 2, false, false},

    // Several keys in one step act in order: Up, Down, Left, Right, Enter, Esc.
    {"up and down together on controls", STATE_MENU, 1, true, {{U, D}}, STATE_MENU, 1, false, false},
    {"up and down together on options", STATE_MENU, 0, true, {{U, D}}, STATE_MENU, 1, false, false},
    {"left and right together on one player", STATE_MENU, 2, true, {{L, R}}, STATE_MENU, 2, false, false},
    {"left and right together on options", STATE_MENU, 0, true, {{L, R}}, STATE_MENU, 2, false, false},
    {"right and enter together open credits", STATE_MENU, 2, true, {{R, ENT}}, STATE_CREDITS, 4, false, false},
    {"enter and esc together on one player", STATE_MENU, 2, true, {{ENT, ESC}}, STATE_ONE_PLAYER, 5, false, true},
    {"enter and esc together on two players", STATE_MENU, 3, true, {{ENT, ESC}}, STATE_TWO_PLAYER, 5, false, true},
    {"enter and esc together on exit", STATE_MENU, 5, true, {{ENT, ESC}}, STATE_QUIT, 5, false, false},
    {"enter and esc together on options", STATE_MENU, 0, true, {{ENT, ESC}}, STATE_MENU, 0, false, false},

    // Enter on each item.
    {"enter on options", STATE_MENU, 0, true, {{ENT}}, STATE_OPTIONS, 0, false, false},
    {"enter on controls", STATE_MENU, 1, true, {{ENT}}, STATE_CONTROLS, 1, false, false},
    {"enter on one player starts a match", STATE_MENU, 2, true, {{ENT}}, STATE_ONE_PLAYER, 2, false, true},
    {"enter on two players starts a match", STATE_MENU, 3, true, {{ENT}}, STATE_TWO_PLAYER, 3, false, true},
    {"enter on credits", STATE_MENU, 4, true, {{ENT}}, STATE_CREDITS, 4, false, false},
    {"enter on exit quits", STATE_MENU, 5, true, {{ENT}}, STATE_QUIT, 5, false, false},

    // Esc on the main menu: first to Exit, then out.
    {"esc on options highlights exit", STATE_MENU, 0, true, {{ESC}}, STATE_MENU, 5, false, false},
    {"esc on one player highlights exit", STATE_MENU, 2, true, {{ESC}}, STATE_MENU, 5, false, false},
    {"esc on credits item highlights exit", STATE_MENU, 4, true, {{ESC}}, STATE_MENU, 5, false, false},
    {"esc on exit quits", STATE_MENU, 5, true, {{ESC}}, STATE_QUIT, 5, false, false},
    {"esc held does not quit", STATE_MENU, 3, true, {{ESC}, {ESC}, {ESC}}, STATE_MENU, 5, false, false},
    {"esc pressed twice quits", STATE_MENU, 3, true, {{ESC}, {}, {ESC}}, STATE_QUIT, 5, false, false},

    // The sub-screens.
    {"esc on options returns with options highlighted", STATE_OPTIONS, 0, true, {{ESC}}, STATE_MENU, 0, false, false},
    {"esc on controls returns", STATE_CONTROLS, 1, true, {{ESC}}, STATE_MENU, 1, false, false},
    {"esc on credits returns", STATE_CREDITS, 4, true, {{ESC}}, STATE_MENU, 4, false, false},
    {"enter on controls stays there", STATE_CONTROLS, 1, true, {{ENT}}, STATE_CONTROLS, 1, false, false},
    {"enter and esc together on credits return", STATE_CREDITS, 4, true, {{ENT, ESC}}, STATE_MENU, 4, false, false},
    {"arrows on a sub-screen neither move nor use the press", STATE_OPTIONS, 0, true, {{R}, {R, D}}, STATE_OPTIONS, 0, true, false},
    {"esc while an arrow is held on a sub-screen", STATE_CREDITS, 4, true, {{L}, {L, ESC}}, STATE_MENU, 4, false, false},
    {"esc held from the sub-screen does not go on to exit", STATE_CONTROLS, 1, true, {{ESC}, {ESC}}, STATE_MENU, 1, false, false},

    // Keys already down when the menu starts or resumes.
    {"enter held at start-up does nothing", STATE_MENU, 2, false, {{ENT}, {ENT}, {ENT}}, STATE_MENU, 2, false, false},
    {"enter held at start-up acts after a release", STATE_MENU, 2, false, {{ENT}, {}, {ENT}}, STATE_ONE_PLAYER, 2, false, true},
    {"esc that left a match does nothing on the menu", STATE_MENU, 2, false, {{ESC}, {ESC}}, STATE_MENU, 2, false, false},
    {"other keys do not hold the latch", STATE_MENU, 2, false, {{KEY_SPACE}, {KEY_SPACE, R}}, STATE_MENU, 4, false, false},
};

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the one MenuFixture already has.
class MenuKeys : public MenuFixture, public ::testing::WithParamInterface<KeyCase> {};

// Plays one row: sets the start, runs one menu step for each list of keys, and checks only where
// the last step ends. A wrong turn in between shows up only if it changes the end.
TEST_P(MenuKeys, EndsWhereThePlayerExpects) {
    const KeyCase& k = GetParam();
    GameState = k.state;
    front_end.menu_selection = k.selection;
    front_end.menu_keys_released = k.released;
    reset_pending = false;
    for (const std::vector<int>& held : k.steps) {
        // Must leave down just the keys in this list, or {} would not count as a release. It comes
        // before the update, which reads the keys.
        hold(held);
        update_menu();
    }
    EXPECT_EQ(GameState, k.want_state);
    EXPECT_EQ(front_end.menu_selection, k.want_selection);
    EXPECT_EQ(front_end.menu_keys_released, k.want_released);
    EXPECT_EQ(reset_pending, k.want_reset);
}

// Makes a test name from a row's name, since gtest takes only letters, digits and underscores
// there, and no duplicates. "up on a top item" becomes "up_on_a_top_item".
std::string case_name(const ::testing::TestParamInfo<KeyCase>& info) {
    std::string name;
    // The cast matters where char is signed: isalnum is undefined for negative values other than
    // EOF.
    for (const char* p = info.param.name; *p; p++) name += isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuKeys, ::testing::ValuesIn(key_cases), case_name);

// Whatever keys a player mashes, the highlight stays on the grid.
TEST_F(MenuFixture, RandomKeysKeepSelectionOnTheGrid) {
    const int codes[6] = {U, D, L, R, ENT, ESC};
    // A fixed seed gives the same key sequence on each run with the same C library, so a failure
    // can be repeated.
    srand(99);
    for (int step = 0; step < 5000; step++) {
        // Without this the walk would end at the first match or quit. The sub-screens need no such
        // help, as Esc leads back from them.
        if (GameState == STATE_QUIT || GameState == STATE_ONE_PLAYER || GameState == STATE_TWO_PLAYER)
            GameState = STATE_MENU;  // as if the match had been left
        // The loop below only presses keys. Without clearing them first they would pile up until
        // all six stayed down, and the latch would never re-arm.
        hold({});
        // Each key is down with a chance of one in three, so steps with several keys are common.
        // All six are up with a chance of (2/3)^6, about one step in 11, which is what lets later
        // presses act.
        for (int code : codes)
            if (rand() % 3 == 0) key[code] = 1;
        update_menu();
        // ASSERT rather than EXPECT, so that the test stops at the first bad step instead of
        // reporting thousands.
        ASSERT_GE(front_end.menu_selection, 0);
        ASSERT_LE(front_end.menu_selection, 5);
    }
}

// ---- Clouds and angles ----

struct DriftCase {
    const char* name;
    int picture;  // menu cloud picture, widths 100, 81, 150, 61
    float x, vx;
    // Compared exactly, so a row has to round as the step does: the sum is made in double from the
    // float speed, then rounded to float.
    float want_x;
};

// A cloud of width w may rest at exactly -w or 800; the step after that puts it on the opposite
// edge. The distance overshot is not carried over: from 800 at speed 0.25, the 81-wide cloud lands
// on -81, not -80.75.
const DriftCase drift_cases[] = {
    {"drifts left", 0, 300, -0.5, 299.5},
    {"drifts right by a fresh speed", 0, 10, (float)(4 / 35.0), (float)(10 + (double)(float)(4 / 35.0))},
    {"just touching the left edge stays", 0, -99.5, -0.5, -100},
    {"gone past the left edge comes back at the right", 0, -100, -0.5, 800},
    {"narrow cloud touching the left edge stays", 3, -60.5, -0.5, -61},
    {"narrow cloud gone past the left edge comes back", 3, -61, -0.5, 800},
    {"just at the right edge stays", 0, 799.5, 0.5, 800},
    {"gone past the right edge comes back at the left", 0, 800, 0.5, -100},
    {"odd-width cloud past the right edge", 1, 800, 0.25, -81},
    {"wide cloud past the right edge", 2, 800, 0.25, -150},
};

class CloudDrift : public MenuFixture, public ::testing::WithParamInterface<DriftCase> {};

// Runs each row on five screens, as the clouds must drift the same way whichever of them is
// showing.
TEST_P(CloudDrift, MovesAndWrapsAround) {
    const DriftCase& d = GetParam();
    const int states[] = {STATE_MENU, STATE_OPTIONS, STATE_CONTROLS, STATE_CREDITS, STATE_QUIT};
    for (int state : states) {
        GameState = state;
        SkyObject& cloud = front_end.menu_clouds[7];
        // The left limit depends on this picture's width: at -61 and moving left the 61-wide cloud
        // wraps, while a 100-wide one would drift on.
        cloud.sprite = menu_assets.menu_cloud_sprites[d.picture];
        // Set again for each screen, because the previous pass has moved the cloud.
        cloud.x = d.x;
        cloud.y = 55;
        cloud.vx = d.vx;
        cloud.vy = 0;
        update_menu();
        EXPECT_EQ(cloud.x, d.want_x) << "state " << state;
        EXPECT_EQ(cloud.y, 55) << "state " << state;
        // Wrapping changes the place only; the speed and its direction stay.
        EXPECT_EQ(cloud.vx, d.vx) << "state " << state;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CloudDrift, ::testing::ValuesIn(drift_cases),
                         [](const ::testing::TestParamInfo<DriftCase>& info) {
                             // The same rule as case_name, which cannot be used here because it
                             // takes the info of a KeyCase.
                             std::string name;
                             for (const char* p = info.param.name; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

// A cloud drifting left wraps exactly once it is wholly off screen, and keeps going.
TEST_F(MenuFixture, CloudLeavingLeftReappearsAtTheRightAndDriftsOn) {
    SkyObject& cloud = front_end.menu_clouds[0];
    cloud.sprite = menu_assets.menu_cloud_sprites[0];  // 100 wide
    cloud.x = -98;
    cloud.vx = -1;
    std::vector<float> seen;
    for (int step = 0; step < 4; step++) {
        update_menu();
        seen.push_back(cloud.x);
    }
    // At -100 the cloud's right side is just at the screen's edge, so it stays for that step. At
    // 800 it counts as on the edge too, so it moves to 799 rather than wrapping back.
    EXPECT_EQ(seen, (std::vector<float>{-99, -100, 800, 799}));
}

// The rotors and the Credits picture turn on every front-end screen.
TEST_F(MenuFixture, AnglesAdvanceEveryStepOnEveryScreen) {
    const int states[] = {STATE_MENU, STATE_OPTIONS, STATE_CONTROLS, STATE_CREDITS, STATE_QUIT};
    for (int state : states) {
        GameState = state;
        front_end.menu_helicopters[0].rotor_angle = 0;
        // A start other than zero shows that the step adds to the angle, and that each helicopter
        // keeps its own.
        front_end.menu_helicopters[1].rotor_angle = 70;
        front_end.credits_angle = 0;
        update_menu();
        EXPECT_EQ(front_end.menu_helicopters[0].rotor_angle, (float)1.2) << "state " << state;
        EXPECT_EQ(front_end.menu_helicopters[1].rotor_angle, (float)71.2) << "state " << state;
        EXPECT_EQ(front_end.credits_angle, (float)0.5) << "state " << state;
        update_menu();
        // The angle is stored as a float between steps, so the expected value starts from the
        // rounded 1.2, adds 1.2 in double and rounds once more. The halves of credits_angle are
        // exact in binary and need no such care.
        EXPECT_EQ(front_end.menu_helicopters[0].rotor_angle, (float)((double)(float)1.2 + 1.2)) << "state " << state;
        EXPECT_EQ(front_end.credits_angle, (float)1.0) << "state " << state;
    }
}

// Angles are never wrapped by the step: they only grow.
TEST_F(MenuFixture, AnglesGrowPastOneTurn) {
    // Allegro counts 256 units to a full turn, so both angles start just short of one. A step that
    // wrapped would give about 0.7 here instead of 256.7, and 0.25 instead of 256.25 for the
    // picture.
    front_end.menu_helicopters[0].rotor_angle = 255.5;
    front_end.credits_angle = 255.75;
    update_menu();
    EXPECT_EQ(front_end.menu_helicopters[0].rotor_angle, (float)(255.5 + 1.2));
    EXPECT_EQ(front_end.credits_angle, (float)256.25);
}

}  // namespace

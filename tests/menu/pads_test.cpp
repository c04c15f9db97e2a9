// The menu from a pad: the stick or d-pad for the arrows, the first button
// for Enter, the second for Esc, all under the menu keys' one latch.
#include <cctype>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "platform/pads.h"
#include "scripted_pads.h"

namespace {

// Inputs of a step: Allegro key codes, or one of these pad actions.
enum PadAction {
    PAD_ACTIONS = 1000,
    P1_UP, P1_DOWN, P1_LEFT, P1_RIGHT,  // the first pad's d-pad
    P1_STICK_DOWN, P1_WOBBLE,           // its left stick pushed down, or resting off centre
    P1_A, P1_B, P1_X, P1_START, P1_BACK,
    P2_UP, P2_DOWN, P2_LEFT, P2_A, P2_B,
};

void apply(int action) {
    switch (action) {
    case P1_UP: set_pad_stick(0, 3, 0, -127); break;
    case P1_DOWN: set_pad_stick(0, 3, 0, 127); break;
    case P1_LEFT: set_pad_stick(0, 3, -127, 0); break;
    case P1_RIGHT: set_pad_stick(0, 3, 127, 0); break;
    case P1_STICK_DOWN: set_pad_stick(0, 0, 0, 100); break;
    case P1_WOBBLE: set_pad_stick(0, 0, 50, -50); break;
    case P1_A: set_pad_button(0, 0, true); break;
    case P1_B: set_pad_button(0, 1, true); break;
    case P1_X: set_pad_button(0, 2, true); break;
    case P1_START: set_pad_button(0, 7, true); break;
    case P1_BACK: set_pad_button(0, 6, true); break;
    case P2_UP: set_pad_stick(1, 0, 0, -127); break;
    case P2_DOWN: set_pad_stick(1, 0, 0, 127); break;
    case P2_LEFT: set_pad_stick(1, 0, -127, 0); break;
    case P2_A: set_pad_button(1, 0, true); break;
    case P2_B: set_pad_button(1, 1, true); break;
    }
}

struct PadMenuCase {
    const char* name;
    int state;                            // GameState before the first step
    int selection;                        // front_end.menu_selection before the first step
    bool released;                        // front_end.menu_keys_released before the first step
    std::vector<std::vector<int>> steps;  // keys and pad actions held in each step
    int want_state;
    int want_selection;
    bool want_released;
    bool want_reset;                      // reset_pending afterwards (false before)
};

const int M = STATE_MENU;

const PadMenuCase pad_menu_cases[] = {
    // Moving over the grid.
    {"d-pad right from options goes to one player", M, 0, true, {{P1_RIGHT}}, M, 2, false, false},
    {"stick down from one player goes to two players", M, 2, true, {{P1_STICK_DOWN}}, M, 3, false, false},
    {"d-pad up from exit goes to credits", M, 5, true, {{P1_UP}}, M, 4, false, false},
    {"the second pad moves the highlight too", M, 3, true, {{P2_LEFT}}, M, 1, false, false},
    {"held d-pad moves only once", M, 0, true, {{P1_RIGHT}, {P1_RIGHT}, {P1_RIGHT}}, M, 2, false, false},
    {"d-pad let go and pressed again moves twice", M, 0, true, {{P1_RIGHT}, {}, {P1_RIGHT}}, M, 4, false, false},
    {"a pad at rest re-arms the keys", M, 0, true, {{P1_RIGHT}, {}}, M, 2, true, false},
    {"a resting stick off centre re-arms the keys too", M, 0, true, {{P1_RIGHT}, {P1_WOBBLE}}, M, 2, true, false},
    {"d-pad toward the edge uses up the press", M, 4, true, {{P1_RIGHT}, {P1_RIGHT, P1_LEFT}}, M, 4, false, false},
    {"up on one pad and down on the other in one step", M, 1, true, {{P1_UP, P2_DOWN}}, M, 1, false, false},

    // The first button chooses.
    {"A on two players starts a match", M, 3, true, {{P1_A}}, STATE_TWO_PLAYER, 3, false, true},
    {"the second pad's A on one player", M, 2, true, {{P2_A}}, STATE_ONE_PLAYER, 2, false, true},
    {"A on credits opens it", M, 4, true, {{P1_A}}, STATE_CREDITS, 4, false, false},
    {"A on exit quits", M, 5, true, {{P1_A}}, STATE_QUIT, 5, false, false},
    {"A on the controls screen stays there", STATE_CONTROLS, 1, true, {{P1_A}}, STATE_CONTROLS, 1, false, false},
    {"d-pad right and A together open credits", M, 2, true, {{P1_RIGHT, P1_A}}, STATE_CREDITS, 4, false, false},

    // The second button goes back.
    {"B on the main menu highlights exit", M, 2, true, {{P1_B}}, M, 5, false, false},
    {"B held does not quit", M, 2, true, {{P1_B}, {P1_B}, {P1_B}}, M, 5, false, false},
    {"B pressed twice quits", M, 2, true, {{P1_B}, {}, {P2_B}}, STATE_QUIT, 5, false, false},
    {"B on credits returns with credits highlighted", STATE_CREDITS, 4, true, {{P1_B}}, M, 4, false, false},
    {"A and B together on one player", M, 2, true, {{P1_A, P1_B}}, STATE_ONE_PLAYER, 5, false, true},
    {"d-pad on a sub-screen neither moves nor uses the press", STATE_OPTIONS, 0, true, {{P1_RIGHT}}, STATE_OPTIONS, 0, true, false},

    // Keys and pads share the one latch.
    {"a key held blocks the pad", M, 0, true, {{KEY_RIGHT}, {KEY_RIGHT, P1_DOWN}}, M, 2, false, false},
    {"a pad held blocks the keys", M, 0, true, {{P1_RIGHT}, {P1_RIGHT, KEY_DOWN}}, M, 2, false, false},
    {"a key down while the pad is let go does not re-arm", M, 0, true, {{P1_RIGHT}, {KEY_DOWN}}, M, 2, false, false},
    {"Enter and the pad's B together on credits return", STATE_CREDITS, 4, true, {{KEY_ENTER, P1_B}}, M, 4, false, false},

    // Held when the menu starts or comes back from a match.
    {"A held at start-up does nothing", M, 2, false, {{P1_A}, {P1_A}}, M, 2, false, false},
    {"A held at start-up acts after a release", M, 2, false, {{P1_A}, {}, {P1_A}}, STATE_ONE_PLAYER, 2, false, true},
    {"X and Start neither act nor hold the latch", M, 2, false,
     {{P1_X, P1_START}, {P1_X, P1_START, P1_RIGHT}}, M, 4, false, false},
    // Back, which left the match, holds the latch as Esc does, so that a
    // match chosen while it is still held is not left again at once.
    {"Back held from the match holds the latch", M, 2, false, {{P1_BACK}, {P1_BACK, P1_A}}, M, 2, false, false},
    {"A acts once Back is let go", M, 2, false, {{P1_BACK}, {}, {P1_A}}, STATE_ONE_PLAYER, 2, false, true},
    {"Back does nothing in the menu itself", M, 2, true, {{P1_BACK}}, M, 2, true, false},
    {"a resting stick off centre does not hold the latch", M, 2, false, {{P1_WOBBLE}, {P1_WOBBLE, KEY_ENTER}}, STATE_ONE_PLAYER, 2, false, true},
};

void PrintTo(const PadMenuCase& c, std::ostream* os) { *os << c.name; }

class PadMenu : public MenuFixture, public ::testing::WithParamInterface<PadMenuCase> {};

TEST_P(PadMenu, EndsWhereThePlayerExpects) {
    const PadMenuCase& k = GetParam();
    install_scripted_pads(2);
    GameState = k.state;
    front_end.menu_selection = k.selection;
    front_end.menu_keys_released = k.released;
    reset_pending = false;
    for (const std::vector<int>& held : k.steps) {
        release_all_keys();
        rest_scripted_pads();
        for (int input : held) {
            if (input > PAD_ACTIONS)
                apply(input);
            else
                key[input] = 1;
        }
        read_pads();
        update_menu();
    }
    EXPECT_EQ(GameState, k.want_state);
    EXPECT_EQ(front_end.menu_selection, k.want_selection);
    EXPECT_EQ(front_end.menu_keys_released, k.want_released);
    EXPECT_EQ(reset_pending, k.want_reset);
}

INSTANTIATE_TEST_SUITE_P(Cases, PadMenu, ::testing::ValuesIn(pad_menu_cases),
                         [](const ::testing::TestParamInfo<PadMenuCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; p++)
                                 name += isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

// With one pad, the second pad's slot stays empty: nothing it would show acts.
TEST_F(MenuFixture, WithOnePadOnlyThatPadActs) {
    install_scripted_pads(1);
    GameState = STATE_MENU;
    front_end.menu_selection = 2;
    front_end.menu_keys_released = true;
    set_pad_button(1, 0, true);
    set_pad_stick(1, 0, 127, 0);
    read_pads();
    update_menu();
    EXPECT_EQ(GameState, STATE_MENU);
    EXPECT_EQ(front_end.menu_selection, 2);
    EXPECT_TRUE(front_end.menu_keys_released);
    set_pad_stick(0, 3, 127, 0);
    read_pads();
    update_menu();
    EXPECT_EQ(front_end.menu_selection, 4);
}

}  // namespace

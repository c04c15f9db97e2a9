// Gamepads: what a pad's sticks and buttons mean, which pads are used, when
// they are polled, and the road of a pad press through the main loop.
#include <sstream>
#include <string>

#include "program_fixture.h"
#include "platform/pads.h"
#include "scripted_pads.h"

namespace {

// The flags of a Pad as words, in a fixed order: "up left fire choose".
std::string flags_of(const Pad& p) {
    std::string s;
    auto add = [&](bool on, const char* word) {
        if (!on) return;
        if (!s.empty()) s += ' ';
        s += word;
    };
    add(p.up, "up");
    add(p.down, "down");
    add(p.left, "left");
    add(p.right, "right");
    add(p.fire, "fire");
    add(p.choose, "choose");
    add(p.cancel, "cancel");
    add(p.back, "back");
    add(p.start, "start");
    return s;
}

// One state of one pad, and the flags the game must read from it.
struct PadCase {
    const char* name;
    JOYSTICK_INFO (*layout)();
    void (*change)(JOYSTICK_INFO& j);  // from rest to the case's state
    const char* want;
};

JOYSTICK_INFO ten_button_pad() { return plain_pad(10); }
JOYSTICK_INFO playstation_pad() { return plain_pad(13); }  // Cross, Circle, Triangle, Square, L1, R1, L2, R2, Share, Options, PS, L3, R3
JOYSTICK_INFO eight_button_pad() { return plain_pad(8); }
JOYSTICK_INFO six_button_pad() { return plain_pad(6); }
JOYSTICK_INFO two_button_pad() { return plain_pad(2); }
JOYSTICK_INFO buttons_only_pad() {
    JOYSTICK_INFO j = plain_pad(4);
    j.num_sticks = 0;
    return j;
}
// Two axes and a throttle: the last stick has a single axis.
JOYSTICK_INFO throttle_pad() {
    JOYSTICK_INFO j = plain_pad(4);
    j.num_sticks = 2;
    j.stick[1].flags = JOYFLAG_ANALOGUE | JOYFLAG_UNSIGNED;
    j.stick[1].num_axis = 1;
    return j;
}
// A pad whose d-pad is reported as digital input only.
JOYSTICK_INFO digital_pad() {
    JOYSTICK_INFO j = plain_pad(4);
    j.stick[0].flags = JOYFLAG_DIGITAL;
    return j;
}

void stick(JOYSTICK_INFO& j, int s, int x, int y) {
    j.stick[s].axis[0].pos = x;
    j.stick[s].axis[1].pos = y;
}

const PadCase PAD_CASES[] = {
    // The left stick and its dead zone.
    {"an Xbox pad at rest, triggers let go", xbox_pad, [](JOYSTICK_INFO&) {}, ""},
    {"left stick half way left still rests", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, -64, 0); }, ""},
    {"left stick just past half way left", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, -65, 0); }, "left"},
    {"left stick half way right still rests", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, 64, 0); }, ""},
    {"left stick just past half way right", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, 65, 0); }, "right"},
    {"left stick half way up still rests", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, 0, -64); }, ""},
    {"left stick just past half way up", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, 0, -65); }, "up"},
    {"left stick just past half way down", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, 0, 65); }, "down"},
    {"left stick half way down still rests", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, 0, 64); }, ""},
    {"left stick fully up and left", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, -127, -127); }, "up left"},
    {"left stick fully down and right", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, 127, 127); }, "down right"},
    {"a resting stick's wobble", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 0, 20, -30); }, ""},

    // The d-pad, the last stick of an Xbox pad.
    {"d-pad right", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 3, 127, 0); }, "right"},
    {"d-pad up", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 3, 0, -127); }, "up"},
    {"d-pad down and left", xbox_pad, [](JOYSTICK_INFO& j) { stick(j, 3, -127, 127); }, "down left"},
    {"d-pad left with the stick right", xbox_pad,
     [](JOYSTICK_INFO& j) { stick(j, 3, -127, 0); stick(j, 0, 127, 0); }, "left right"},

    // The sticks between: triggers and the right stick steer nothing.
    {"right stick pushed fully", xbox_pad,
     [](JOYSTICK_INFO& j) { j.stick[1].axis[1].pos = 127; j.stick[2].axis[0].pos = -127; }, ""},
    {"both triggers squeezed", xbox_pad,
     [](JOYSTICK_INFO& j) { j.stick[1].axis[0].pos = 127; j.stick[2].axis[1].pos = 127; }, ""},

    // Buttons of an Xbox pad.
    {"A", xbox_pad, [](JOYSTICK_INFO& j) { j.button[0].b = 1; }, "fire choose"},
    {"B", xbox_pad, [](JOYSTICK_INFO& j) { j.button[1].b = 1; }, "fire cancel"},
    {"X", xbox_pad, [](JOYSTICK_INFO& j) { j.button[2].b = 1; }, "fire"},
    {"Y", xbox_pad, [](JOYSTICK_INFO& j) { j.button[3].b = 1; }, "fire"},
    {"left shoulder", xbox_pad, [](JOYSTICK_INFO& j) { j.button[4].b = 1; }, ""},
    {"right shoulder", xbox_pad, [](JOYSTICK_INFO& j) { j.button[5].b = 1; }, ""},
    {"Back", xbox_pad, [](JOYSTICK_INFO& j) { j.button[6].b = 1; }, "back"},
    {"Start", xbox_pad, [](JOYSTICK_INFO& j) { j.button[7].b = 1; }, "start"},
    {"Guide", xbox_pad, [](JOYSTICK_INFO& j) { j.button[8].b = 1; }, ""},
    {"left stick click", xbox_pad, [](JOYSTICK_INFO& j) { j.button[9].b = 1; }, ""},
    {"A and Start with the d-pad up", xbox_pad,
     [](JOYSTICK_INFO& j) { j.button[0].b = 1; j.button[7].b = 1; stick(j, 3, 0, -127); }, "up fire choose start"},

    // Other layouts.
    {"plain pad, d-pad left", ten_button_pad, [](JOYSTICK_INFO& j) { stick(j, 0, -127, 0); }, "left"},
    {"plain pad with ten buttons, button 7 (a shoulder)", ten_button_pad, [](JOYSTICK_INFO& j) { j.button[7].b = 1; }, ""},
    {"plain pad with ten buttons, Select (8)", ten_button_pad, [](JOYSTICK_INFO& j) { j.button[8].b = 1; }, "back"},
    {"plain pad with ten buttons, Start (9)", ten_button_pad, [](JOYSTICK_INFO& j) { j.button[9].b = 1; }, "start"},
    {"PlayStation-style pad, L2 (6)", playstation_pad, [](JOYSTICK_INFO& j) { j.button[6].b = 1; }, ""},
    {"PlayStation-style pad, R2 (7)", playstation_pad, [](JOYSTICK_INFO& j) { j.button[7].b = 1; }, ""},
    {"PlayStation-style pad, Share (8)", playstation_pad, [](JOYSTICK_INFO& j) { j.button[8].b = 1; }, "back"},
    {"PlayStation-style pad, Options (9)", playstation_pad, [](JOYSTICK_INFO& j) { j.button[9].b = 1; }, "start"},
    {"PlayStation-style pad, Cross (0)", playstation_pad, [](JOYSTICK_INFO& j) { j.button[0].b = 1; }, "fire choose"},
    {"small pad of eight buttons, Select (6)", eight_button_pad, [](JOYSTICK_INFO& j) { j.button[6].b = 1; }, "back"},
    {"small pad of eight buttons, Start (7)", eight_button_pad, [](JOYSTICK_INFO& j) { j.button[7].b = 1; }, "start"},
    {"plain pad with six buttons has no Start", six_button_pad, [](JOYSTICK_INFO& j) { j.button[7].b = 1; }, ""},
    {"plain pad with six buttons has no Back", six_button_pad, [](JOYSTICK_INFO& j) { j.button[6].b = 1; }, ""},
    {"plain pad with two buttons, the second", two_button_pad, [](JOYSTICK_INFO& j) { j.button[1].b = 1; }, "fire cancel"},
    {"plain pad with two buttons has no third", two_button_pad, [](JOYSTICK_INFO& j) { j.button[2].b = 1; }, ""},
    {"a pad of buttons only", buttons_only_pad, [](JOYSTICK_INFO& j) { stick(j, 0, -127, -127); }, ""},
    {"a throttle as the last stick", throttle_pad, [](JOYSTICK_INFO& j) { j.stick[1].axis[0].pos = -127; }, ""},
    {"digital d-pad left and down", digital_pad,
     [](JOYSTICK_INFO& j) { j.stick[0].axis[0].d1 = 1; j.stick[0].axis[1].d2 = 1; }, "down left"},
    {"digital d-pad right and up", digital_pad,
     [](JOYSTICK_INFO& j) { j.stick[0].axis[0].d2 = 1; j.stick[0].axis[1].d1 = 1; }, "up right"},
    {"an analogue stick's digital flags inside the dead zone", xbox_pad,
     [](JOYSTICK_INFO& j) { stick(j, 0, -40, 40); j.stick[0].axis[0].d1 = 1; j.stick[0].axis[1].d2 = 1; }, ""},
};

TEST(PadFromJoystick, ReadsEachStickAndButtonAsThePlayerMeansIt) {
    for (const PadCase& c : PAD_CASES) {
        JOYSTICK_INFO j = c.layout();
        c.change(j);
        EXPECT_EQ(flags_of(pad_from_joystick(j)), c.want) << c.name;
    }
}

using PadsTest = FrameTest;

TEST_F(PadsTest, TheFirstTwoPadsPresentAreUsed) {
    const struct { int offered; int used; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {8, 2}};
    for (const auto& c : cases) {
        install_scripted_pads(c.offered);
        EXPECT_EQ(pad_count, c.used) << c.offered << " pads offered";
        remove_scripted_pads();
    }
}

TEST_F(PadsTest, EachReadPollsOnceAndFillsEachPadInUse) {
    install_scripted_pads(3);
    set_pad_stick(0, 0, -127, 0);
    set_pad_button(1, 2, true);
    set_pad_button(2, 7, true);  // a third pad is not used
    read_pads();
    EXPECT_EQ(scripted_polls, 1);
    EXPECT_EQ(flags_of(pads[0]), "left");
    EXPECT_EQ(flags_of(pads[1]), "fire");
    EXPECT_FALSE(any_pad(&Pad::start));

    // Between reads the flags keep what the last poll saw.
    rest_scripted_pads();
    EXPECT_EQ(flags_of(pads[0]), "left");
    read_pads();
    EXPECT_EQ(scripted_polls, 2);
    EXPECT_EQ(flags_of(pads[0]), "");
    EXPECT_EQ(flags_of(pads[1]), "");
}

TEST_F(PadsTest, AnyPadLooksAtBothPadsInUse) {
    install_scripted_pads(2);
    set_pad_button(1, 6, true);
    read_pads();
    EXPECT_TRUE(any_pad(&Pad::back));
    EXPECT_FALSE(any_pad(&Pad::start));
    set_pad_button(1, 6, false);
    set_pad_button(0, 6, true);
    read_pads();
    EXPECT_TRUE(any_pad(&Pad::back));
}

TEST_F(PadsTest, WithoutAPadNothingIsPolledAndNothingIsShown) {
    // A driver that starts but finds no pad (as Allegro's "no joystick"
    // driver does), and one whose start fails.
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "install fails" : "no pad found");
        pads[0].left = true;  // stale flags from before
        ustrzcpy(allegro_error, ALLEGRO_ERROR_SIZE, "an earlier message");
        if (fails)
            install_failing_pads();
        else
            install_scripted_pads(0);
        EXPECT_EQ(pad_count, 0);
        EXPECT_STREQ(allegro_error, "an earlier message");
        EXPECT_EQ(flags_of(pads[0]), "");
        for (int n = 0; n < 10; n++) read_pads();
        EXPECT_EQ(scripted_polls, 0);
        EXPECT_EQ(flags_of(pads[0]), "");
        EXPECT_EQ(flags_of(pads[1]), "");
        remove_scripted_pads();
    }
}

TEST_F(PadsTest, EveryLogicStepPollsThePadsOnce) {
    install_scripted_pads(2);
    for (int state : {STATE_MENU, STATE_CREDITS, STATE_TWO_PLAYER, STATE_ONE_PLAYER}) {
        SCOPED_TRACE(state);
        GameState = state;
        reset_pending = false;
        scripted_polls = 0;
        tick_count = 5;
        main_loop_pass();
        EXPECT_EQ(scripted_polls, 5);
        tick_count = 0;
        main_loop_pass();
        EXPECT_EQ(scripted_polls, 5) << "a pass without a tick reads no pad";
    }
}

TEST_F(PadsTest, APadStartsAMatchFliesItAndLeavesIt) {
    install_scripted_pads(2);
    on_menu(2);
    set_pad_stick(1, 3, 0, 127);  // the second pad's d-pad down: two players
    tick_count = 1;
    main_loop_pass();
    EXPECT_EQ(front_end.menu_selection, 3);
    rest_scripted_pads();
    tick_count = 1;
    main_loop_pass();
    set_pad_button(0, 0, true);  // A on the first pad chooses
    tick_count = 1;
    main_loop_pass();
    ASSERT_EQ(GameState, STATE_TWO_PLAYER);
    EXPECT_TRUE(reset_pending);

    // The first step sets the match up; the pads then fly both helicopters.
    rest_scripted_pads();
    tick_count = 1;
    main_loop_pass();
    const float ground[2] = {match.helicopters[0].y, match.helicopters[1].y};
    set_pad_stick(0, 0, 0, -127);
    set_pad_stick(1, 0, 0, -127);
    tick_count = 30;
    main_loop_pass();
    EXPECT_EQ(match.match_steps, 31);
    EXPECT_LT(match.helicopters[0].y, ground[0]);
    EXPECT_LT(match.helicopters[1].y, ground[1]);

    // Back on the second pad leaves for the menu and stops the match's sounds.
    sounds.clear();
    set_pad_button(1, 6, true);
    tick_count = 1;
    main_loop_pass();
    EXPECT_EQ(GameState, STATE_MENU);
    int stops = 0;
    for (const SoundEvent& e : sounds) stops += !e.play;
    EXPECT_EQ(stops, 4);
    EXPECT_EQ(front_end.menu_selection, 3);
}

}  // namespace

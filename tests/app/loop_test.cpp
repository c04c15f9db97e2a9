// The main loop: pending ticks become logic steps of the right screen, every
// one of them before the frame, and the frame comes from the right screen; a
// pass draws only when a step ran, besides the game's first frame and its last;
// and the Online screen's request for a session is taken in its own step.
#include <atomic>
#include <cctype>
#include <string>
#include <thread>

#include "online/online.h"
#include "program_fixture.h"

namespace {

// Menu steps are counted by the Credits spin (0.5 a step), match steps by match_steps.
double menu_steps_since(float angle_before) { return (front_end.credits_angle - angle_before) / 0.5; }

bool is_match_state(int state) { return state == STATE_ONE_PLAYER || state == STATE_TWO_PLAYER; }

struct DispatchCase {
    const char* situation;
    int state;            // GameState for the whole pass
    bool reset;           // reset_pending before the pass
    int ticks;            // pending ticks
    int menu_steps;       // update_menu calls expected
    int match_steps;      // match_steps after the pass (a match in progress stands at 100)
    int selection;        // front_end.menu_selection after the pass (4 before it)
    bool reset_after;     // reset_pending after the pass
};

const DispatchCase dispatch_cases[] = {
    {"first menu steps lay the menu out once", STATE_MENU, true, 3, 3, 100, 2, false},
    {"menu without a pending reset keeps its highlight", STATE_MENU, false, 3, 3, 100, 4, false},
    {"options screen never resets the menu", STATE_OPTIONS, true, 2, 2, 100, 4, true},
    {"controls screen never resets the menu", STATE_CONTROLS, true, 2, 2, 100, 4, true},
    {"credits screen never resets the menu", STATE_CREDITS, true, 2, 2, 100, 4, true},
    {"the Online screen never resets the menu", STATE_ONLINE_MENU, true, 2, 2, 100, 4, true},
    {"leaving runs menu steps", STATE_QUIT, true, 2, 2, 100, 4, true},
    {"match against the computer just chosen starts afresh", STATE_ONE_PLAYER, true, 5, 0, 5, 4, false},
    {"two-player match just chosen starts afresh", STATE_TWO_PLAYER, true, 5, 0, 5, 4, false},
    {"match in progress carries on", STATE_ONE_PLAYER, false, 5, 0, 105, 4, false},
    {"two-player match in progress carries on", STATE_TWO_PLAYER, false, 1, 0, 101, 4, false},
    {"a pass without a pending tick runs no step", STATE_MENU, true, 0, 0, 100, 4, true},
    {"a match pass without a pending tick runs no step", STATE_TWO_PLAYER, true, 0, 0, 100, 4, true},
};

void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.situation; }

}  // namespace

class DispatchTest : public FrameTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, EachPendingTickIsOneStepOfTheStateThenOneFrameIfAnyRan) {
    const DispatchCase& c = GetParam();
    on_menu(4);
    GameState = c.state;
    if (is_match_state(c.state)) set_up_match();
    match.match_steps = 100;
    reset_pending = c.reset;
    float angle_before = front_end.credits_angle;
    tick_count = c.ticks;
    const std::vector<uint32_t> up_before = screen_pixels();

    main_loop_pass();

    EXPECT_EQ(tick_count.load(), 0);
    EXPECT_EQ(menu_steps_since(angle_before), c.menu_steps);
    EXPECT_EQ(match.match_steps, c.match_steps);
    EXPECT_EQ(front_end.menu_selection, c.selection);
    EXPECT_EQ(reset_pending, c.reset_after);
    EXPECT_EQ(GameState, c.state);
    std::vector<uint32_t> shown = screen_pixels();
    if (c.ticks > 0) {
        EXPECT_TRUE(shown == reference_frame(is_match_state(c.state) ? draw_frame_match : draw_menu))
            << "the frame is not the one its screen draws of the state after the steps";
    } else {
        EXPECT_TRUE(shown == up_before) << "a pass without a step drew over the frame already up";
    }
    EXPECT_FALSE(shown == reference_frame(is_match_state(c.state) ? draw_menu : draw_frame_match));
}

INSTANTIATE_TEST_SUITE_P(Loop, DispatchTest, ::testing::ValuesIn(dispatch_cases),
                         [](const ::testing::TestParamInfo<DispatchCase>& info) {
                             std::string name;
                             for (const char* p = info.param.situation; *p; p++)
                                 name += std::isalnum((unsigned char)*p) ? *p : '_';
                             return name;
                         });

// Ticks that pile up while the data loads all run, as menu steps after the
// start-up reset, before the first frame is drawn.
TEST_F(FrameTest, TicksPiledUpDuringLoadingAllRunBeforeTheFirstFrame) {
    on_menu(0);             // whatever the highlight, the start-up reset puts it on item 2
    reset_pending = true;   // as at start-up
    frame_on_screen = false;
    float angle_before = front_end.credits_angle;
    tick_count = 37;

    main_loop_pass();

    EXPECT_EQ(menu_steps_since(angle_before), 37);
    EXPECT_EQ(tick_count.load(), 0);
    EXPECT_EQ(front_end.menu_selection, 2);
    EXPECT_FALSE(reset_pending);
    // The frame shows the highlight on item 2: it was drawn after the steps.
    EXPECT_TRUE(screen_pixels() == reference_frame(draw_menu));
    front_end.menu_selection = 0;
    EXPECT_FALSE(screen_pixels() == reference_frame(draw_menu));
}

// Whether a pass draws: only after a logic step, since only a step changes
// what a frame shows; and regardless for the game's first frame and for the
// leaving screen's last. A frame that is drawn is the one of the state after
// the pass, never a stale one.
struct DrawCase {
    const char* situation;
    int state;           // GameState before the pass
    bool paused;         // the match is paused
    bool frame_up;       // a frame has been drawn before this pass
    int ticks;           // pending ticks
    bool close;          // the close button was pressed
    bool drawn;          // the pass draws a frame
    bool moved;          // its frame differs from the one of the state before the pass
};

TEST_F(FrameTest, APassDrawsAfterAStepAndForTheFirstAndLastFramesOnly) {
    const DrawCase cases[] = {
        {"menu, no tick", STATE_MENU, false, true, 0, false, false, false},
        {"Credits, no tick: the picture turns only with a step", STATE_CREDITS, false, true, 0, false, false, false},
        {"match, no tick", STATE_TWO_PLAYER, false, true, 0, false, false, false},
        {"paused match, no tick", STATE_ONE_PLAYER, true, true, 0, false, false, false},
        {"Controls, one tick: the rotors turn", STATE_CONTROLS, false, true, 1, false, true, true},
        {"Credits, two ticks", STATE_CREDITS, false, true, 2, false, true, true},
        {"match, one tick", STATE_ONE_PLAYER, false, true, 1, false, true, true},
        {"paused match, one tick: it looks as it did", STATE_TWO_PLAYER, true, true, 1, false, false, false},
        {"first pass on the menu, no tick", STATE_MENU, false, false, 0, false, true, false},
        {"first pass in a match, no tick", STATE_ONE_PLAYER, false, false, 0, false, true, false},
        {"first pass on Credits, three ticks", STATE_CREDITS, false, false, 3, false, true, true},
        // The leaving screen is the front end's without a menu's items or panel.
        {"close button on the menu, no tick: the last frame", STATE_MENU, false, true, 0, true, true, true},
        {"close button in a match, no tick: the last frame", STATE_TWO_PLAYER, false, true, 0, true, true, true},
        {"close button on Credits, one tick", STATE_CREDITS, false, true, 1, true, true, true},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.situation);
        blank_screen();
        on_menu(3);
        GameState = c.state;
        if (is_match_state(c.state)) {
            set_up_match();
            match.paused = c.paused;
            match.match_steps = 100;
        }
        const std::vector<uint32_t> frame_before = reference_frame(is_match_state(c.state) ? draw_frame_match : draw_menu);
        const std::vector<uint32_t> up_before = screen_pixels();
        frame_on_screen = c.frame_up;
        tick_count = c.ticks;
        if (c.close) close_button_pressed();

        main_loop_pass();

        EXPECT_EQ(tick_count.load(), 0);
        EXPECT_EQ(GameState, c.close ? STATE_QUIT : c.state);
        if (is_match_state(c.state)) {
            EXPECT_EQ(match.match_steps, 100 + c.ticks);  // paused or not
        }
        const std::vector<uint32_t> shown = screen_pixels();
        if (c.drawn) {
            EXPECT_TRUE(frame_on_screen);
            EXPECT_TRUE(shown == reference_frame(is_match_state(GameState) ? draw_frame_match : draw_menu))
                << "the frame is not the one of the state after the pass";
            EXPECT_EQ(shown != frame_before, c.moved);
        } else {
            EXPECT_TRUE(shown == up_before) << "a pass without a step drew over the frame already up";
        }
        match.paused = false;
        close_requested = false;
    }
}

// A match that stays paused looks the same step after step, so its passes
// draw nothing; the step that resumes, restarts or leaves it draws.
TEST_F(FrameTest, AMatchThatStaysPausedIsNotDrawnAgain) {
    const struct {
        const char* what;
        std::vector<int> held;
        bool drawn;
        int state_after;
    } cases[] = {
        {"nothing held", {}, false, STATE_TWO_PLAYER},
        {"flight keys held", {KEY_UP, KEY_W, KEY_SPACE}, false, STATE_TWO_PLAYER},
        {"P resumes it", {KEY_P}, true, STATE_TWO_PLAYER},
        {"F5 restarts it, still paused", {KEY_F5}, true, STATE_TWO_PLAYER},
        {"F6 restarts it against the computer", {KEY_F6}, true, STATE_ONE_PLAYER},
        {"Esc leaves it", {KEY_ESC}, true, STATE_MENU},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        blank_screen();
        on_menu(2);
        GameState = STATE_TWO_PLAYER;
        set_up_match();
        match.paused = true;
        match.pause_armed = match.restart_armed = true;
        match.match_steps = 100;
        const std::vector<uint32_t> up_before = screen_pixels();
        frame_on_screen = true;
        hold(c.held);
        tick_count = 3;

        main_loop_pass();

        release_all_keys();
        EXPECT_EQ(tick_count.load(), 0);
        EXPECT_EQ(GameState, c.state_after);
        const std::vector<uint32_t> shown = screen_pixels();
        if (c.drawn) {
            EXPECT_TRUE(shown == reference_frame(is_match_state(GameState) ? draw_frame_match : draw_menu))
                << "the frame is not the one of the state after the pass";
        } else {
            EXPECT_TRUE(shown == up_before) << "a paused match was drawn again";
        }
        match.paused = false;
    }
}

// A match is paused, as P pauses it, before the steps of a pass run when the
// window lost the keyboard since the last pass or more than a second of steps
// is due at once (a stopped process, a suspended machine): Player 1, holding
// Up, does not move in those steps. No step is dropped either way, and a
// backlog of a second or less (a slow machine catching up) is played.
TEST_F(FrameTest, AMatchIsPausedBeforeItsStepsWhenTheWindowLostTheKeyboardOrOverASecondIsDue) {
    const struct {
        const char* situation;
        int state;
        bool paused_before;
        std::vector<int> held;  // keys down through the pass, besides Up
        bool focus_lost;
        int ticks;
        bool paused_after;
        int steps_played;  // steps in which Player 1 flew
    } cases[] = {
        {"one step, window focused", STATE_ONE_PLAYER, false, {}, false, 1, false, 1},
        {"a second's backlog: a slow machine catches up", STATE_TWO_PLAYER, false, {}, false, 60, false, 60},
        {"a second and a step due: paused first", STATE_ONE_PLAYER, false, {}, false, 61, true, 0},
        {"a minute's stop", STATE_TWO_PLAYER, false, {}, false, 3600, true, 0},
        {"window lost the keyboard, one step due", STATE_ONE_PLAYER, false, {}, true, 1, true, 0},
        {"window lost the keyboard, a few steps due", STATE_TWO_PLAYER, false, {}, true, 5, true, 0},
        {"already paused, window lost the keyboard: stays paused", STATE_ONE_PLAYER, true, {}, true, 5, true, 0},
        {"already paused, a minute's stop: stays paused", STATE_TWO_PLAYER, true, {}, false, 3600, true, 0},
        // P held since the step before keeps its latch shut: the first step lets it go, the next presses it.
        {"P still held: one step, then paused", STATE_ONE_PLAYER, false, {KEY_P}, false, 100, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        GameState = c.state;
        set_up_match();
        match.match_steps = 100;
        match.paused = c.paused_before;
        match.pause_armed = c.held.empty();
        match.restart_armed = true;
        Helicopter& one = match.helicopters[0];
        one.y = 300;  // in the air, far from the ceiling and the ground
        one.vy = 0;
        std::vector<int> held = c.held;
        held.push_back(KEY_UP);
        hold(held);
        if (c.focus_lost) window_lost_focus();
        tick_count = c.ticks;

        main_loop_pass();

        hold({});
        EXPECT_EQ(tick_count.load(), 0);
        EXPECT_EQ(GameState, c.state);
        EXPECT_EQ(match.match_steps, 100 + c.ticks) << "a step was dropped";
        EXPECT_EQ(match.paused, c.paused_after);
        if (c.steps_played == 0) {
            EXPECT_EQ(one.y, 300.0f) << "Player 1 flew while the match should be paused";
            EXPECT_EQ(one.vy, 0.0f);
        } else {
            EXPECT_LT(one.y, 300.0f) << "Player 1 did not climb";
        }
        if (c.steps_played == 1) {
            EXPECT_GT(one.y, 299.0f) << "more than one step was flown";
        }
        match.paused = false;
    }
}

// The menu and the other screens are not paused, nor is a match started after
// the window lost the keyboard on the menu.
TEST_F(FrameTest, LosingTheKeyboardOnTheMenuLeavesTheNextMatchRunning) {
    on_menu(2);
    match.paused = false;
    window_lost_focus();
    tick_count = 3;
    main_loop_pass();
    EXPECT_EQ(GameState, STATE_MENU);

    GameState = STATE_TWO_PLAYER;
    set_up_match();
    match.match_steps = 100;
    tick_count = 3;
    main_loop_pass();
    EXPECT_FALSE(match.paused);
    EXPECT_EQ(match.match_steps, 103);
}


// screen's last frame even from a pass without a step, then the loop ends.
TEST_F(FrameTest, AQuitSignalDrawsTheLastFrameWithoutAStep) {
    on_menu(4);
    quit_signal = SIGTERM;

    main_loop();

    EXPECT_EQ(GameState, STATE_QUIT);
    EXPECT_EQ(front_end.menu_selection, 4);
    EXPECT_TRUE(screen_pixels() == reference_frame(draw_menu));
}

// Passes without a tick between passes with one: the screen always holds the
// frame of the last step's state, drawn once per step-bearing pass.
TEST_F(FrameTest, PassesWithoutATickLeaveTheLastStepsFrameUp) {
    GameState = STATE_CREDITS;  // the picture turns a little every step
    const int ticks_per_pass[] = {1, 0, 0, 2, 0, 1, 0};
    std::vector<uint32_t> last_drawn = screen_pixels();
    for (int ticks : ticks_per_pass) {
        SCOPED_TRACE(ticks);
        tick_count = ticks;
        main_loop_pass();
        const std::vector<uint32_t> shown = screen_pixels();
        EXPECT_TRUE(shown == reference_frame(draw_menu)) << "the screen does not show the state after the last step";
        EXPECT_EQ(shown != last_drawn, ticks > 0);
        last_drawn = shown;
    }
}

// A step that changes the state hands the rest of the pass's ticks to the
// new state's step, with its own reset first.
struct StateChangeCase {
    const char* situation;
    int start_state;
    int selection;
    std::initializer_list<int> keys;  // held through the pass
    int ticks;
    int end_state;
    int menu_steps;       // update_menu calls expected
    int match_steps;      // match_steps after the pass (a match in progress stands at 100)
    int selection_after;  // front_end.menu_selection after the pass
};

TEST_F(FrameTest, AStateChangeMidPassRunsTheRemainingTicksInTheNewState) {
    const StateChangeCase cases[] = {
        // Enter starts the match: one menu step, then new_match and three match steps.
        {"Enter on item 2", STATE_MENU, 2, {KEY_ENTER}, 4, STATE_ONE_PLAYER, 1, 3, 2},
        {"Enter on item 3", STATE_MENU, 3, {KEY_ENTER}, 6, STATE_TWO_PLAYER, 1, 5, 3},
        {"Enter on item 4", STATE_MENU, 4, {KEY_ENTER}, 4, STATE_CREDITS, 4, 100, 4},
        {"Esc on a sub-screen", STATE_CREDITS, 4, {KEY_ESC}, 3, STATE_MENU, 3, 100, 4},
        // Esc leaves the match in its first step; the menu carries on without a reset.
        {"Esc in a match", STATE_TWO_PLAYER, 3, {KEY_ESC}, 4, STATE_MENU, 3, 101, 3},
        // F6 restarts at once inside the step: match_steps starts again from 0.
        {"F6 in a two-player match", STATE_TWO_PLAYER, 3, {KEY_F6}, 3, STATE_ONE_PLAYER, 0, 2, 3},
    };
    for (const StateChangeCase& c : cases) {
        SCOPED_TRACE(c.situation);
        on_menu(c.selection);
        GameState = c.start_state;
        if (is_match_state(c.start_state)) {
            set_up_match();
            match.match_steps = 100;
            match.restart_armed = true;
            front_end.menu_keys_released = false;  // as the Enter that started the match left it
        } else {
            match.match_steps = 100;
        }
        reset_pending = false;
        hold(c.keys);
        float angle_before = front_end.credits_angle;
        tick_count = c.ticks;

        main_loop_pass();

        EXPECT_EQ(GameState, c.end_state);
        EXPECT_EQ(tick_count.load(), 0);
        EXPECT_EQ(menu_steps_since(angle_before), c.menu_steps);
        EXPECT_EQ(match.match_steps, c.match_steps);
        EXPECT_EQ(front_end.menu_selection, c.selection_after);
        EXPECT_FALSE(reset_pending);
        if (is_match_state(c.end_state)) {
            EXPECT_EQ(match.versus_computer, c.end_state == STATE_ONE_PLAYER);
        }
        EXPECT_TRUE(screen_pixels() == reference_frame(is_match_state(c.end_state) ? draw_frame_match : draw_menu));
        hold({});
    }
}

// Choosing Exit runs the pass's remaining ticks as menu steps, draws one last
// frame of the leaving screen, and ends the loop.
TEST_F(FrameTest, ChoosingQuitRunsTheRemainingStepsDrawsOnceAndEnds) {
    struct QuitCase {
        const char* situation;
        int selection;
        int key;
    } cases[] = {{"Enter on Exit", 5, KEY_ENTER}, {"Esc on Exit", 5, KEY_ESC}};
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.situation);
        on_menu(c.selection);
        hold({c.key});
        float angle_before = front_end.credits_angle;
        tick_count = 3;

        main_loop();  // returns only once the game is left

        EXPECT_EQ(GameState, STATE_QUIT);
        EXPECT_EQ(menu_steps_since(angle_before), 3);
        EXPECT_EQ(tick_count.load(), 0);
        std::vector<uint32_t> last = screen_pixels();
        EXPECT_TRUE(last == reference_frame(draw_menu));
        GameState = STATE_MENU;  // the same state on the main menu draws the items as well
        EXPECT_FALSE(last == reference_frame(draw_menu));
        hold({});
    }
}

// Esc on the main menu only moves the highlight to Exit; the loop goes on.
TEST_F(FrameTest, EscAwayFromExitDoesNotEndTheLoop) {
    on_menu(2);
    hold({KEY_ESC});
    tick_count = 2;
    main_loop_pass();
    EXPECT_EQ(GameState, STATE_MENU);
    EXPECT_EQ(front_end.menu_selection, 5);
}

// The window's close button leaves the game as the Exit item does, from any
// screen: the match sounds stop, the leaving frame is drawn and the loop ends.
TEST_F(FrameTest, TheCloseButtonQuitsFromEveryScreen) {
    const int states[] = {STATE_MENU, STATE_CREDITS, STATE_ONE_PLAYER, STATE_TWO_PLAYER};
    for (int state : states) {
        SCOPED_TRACE(state);
        on_menu(2);
        GameState = state;
        if (is_match_state(state)) set_up_match();
        sounds.clear();
        tick_count = 2;
        close_button_pressed();

        main_loop();

        EXPECT_EQ(GameState, STATE_QUIT);
        EXPECT_EQ(tick_count.load(), 0);
        ASSERT_GE(sounds.size(), 4u);
        const int stop_order[4] = {SFX_ENGINE, SFX_CRASH, SFX_RAIN, SFX_THUNDER};
        for (int k = 0; k < 4; k++) {
            const SoundEvent& e = sounds[sounds.size() - 4 + k];
            EXPECT_FALSE(e.play);
            EXPECT_EQ(e.sample, stop_order[k]);
        }
        EXPECT_TRUE(screen_pixels() == reference_frame(draw_menu));
        close_requested = false;
    }
}

// Without a close request or a quit, a pass leaves the game running.
TEST_F(FrameTest, APassWithoutACloseRequestKeepsTheGameGoing) {
    GameState = STATE_CONTROLS;
    tick_count = 1;
    main_loop_pass();
    EXPECT_EQ(GameState, STATE_CONTROLS);
    EXPECT_TRUE(sounds.empty());
}

// The timer thread adds ticks while the main loop takes them away: none is
// lost and none is run twice.
TEST_F(FrameTest, TicksAddedFromOtherThreadsDuringStepsAreEachRunOnce) {
    GameState = STATE_OPTIONS;  // update_menu only, no reset
    const int rounds = 4, per_thread = 100000;
    float angle_before = front_end.credits_angle;
    for (int round = 0; round < rounds; round++) {
        std::atomic<bool> go{false};
        std::atomic<int> finished{0};
        auto ticker = [&] {
            while (!go.load()) {
            }
            for (int i = 0; i < per_thread; i++) timer_tick();
            finished.fetch_add(1);
        };
        std::thread a(ticker), b(ticker);
        go = true;
        while (finished.load() < 2) run_logic_steps();  // consume while the ticks arrive
        a.join();
        b.join();
        run_logic_steps();
        EXPECT_EQ(tick_count.load(), 0);
    }
    EXPECT_EQ(menu_steps_since(angle_before), rounds * 2 * per_thread);
}

// The Online screen's request is taken in the step that made it: a code
// that is no invite code leaves the screen up, saying so; an invite code
// begins the session, said on standard error as the host shows codes.
struct RequestCase {
    const char* situation;
    const char* typed;       // the code field as asked with
    int state_after;         // GameState after the step
    bool refused;            // the screen says the text is no code
    const char* said;        // what standard error must start with ("" for nothing)
};

const RequestCase request_cases[] = {
    {"a word", "HELLO", STATE_ONLINE_MENU, true, ""},
    {"nine characters", "KQ7M2-XHD3", STATE_ONLINE_MENU, true, ""},
    {"a letter not in codes", "KQ7M2-XHD3O", STATE_ONLINE_MENU, true, ""},
    {"nothing", "", STATE_ONLINE_MENU, true, ""},
    {"a code with its dash", "KQ7M2-XHD3A", STATE_ONLINE, false, "rotorduel: joining by code KQ7M2-XHD3A\n"},
    {"a code with blanks and no dash", " KQ7M2 XHD3A ", STATE_ONLINE, false,
     "rotorduel: joining by code KQ7M2-XHD3A\n"},
};

TEST_F(FrameTest, TheOnlineScreensRequestIsTakenInItsStep) {
    for (const RequestCase& c : request_cases) {
        SCOPED_TRACE(c.situation);
        open_online_screen(front_end, true);
        front_end.online.typed = c.typed;
        front_end.online.request.wanted = true;
        front_end.online.request.code = c.typed;
        testing::internal::CaptureStderr();
        logic_step();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(GameState, c.state_after);
        EXPECT_FALSE(front_end.online.request.wanted) << "the request is taken once";
        EXPECT_EQ(front_end.online.refused, c.refused);
        EXPECT_EQ(said.substr(0, std::string(c.said).size()), c.said);
        if (!*c.said) {
            EXPECT_EQ(said, "");
        }
        end_online();
        front_end.online = OnlineScreen();
        GameState = STATE_MENU;
    }
}

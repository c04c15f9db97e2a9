#include "program_fixture.h"

static const int UNDRAWN = 0x123456;  // screen colour before a frame is drawn

// The three datafiles, loaded once for the whole test program as the game
// loads them, and a match prepared as start-up prepares one.
static void load_everything_once() {
    static bool loaded = false;
    if (loaded) return;
    load_menu_data();
    load_game_data();
    GameState = STATE_MENU;
    MatchEvents heard{};
    heard.game_state = GameState;
    new_match(match, GameState, heard);
    loaded = true;
}

void FrameTest::SetUp() {
    ASSERT_NO_FATAL_FAILURE(HeadlessScreenTest::SetUp());
    load_everything_once();
    blank_screen();
    frame_on_screen = true;

    tick_count = 0;
    close_requested = false;
    sounds.clear();
    sound_log = &sounds;
    on_menu(2);
    match.random = random_from_seed(7);
}

void FrameTest::TearDown() {
    sound_log = nullptr;
    tick_count = 0;
    close_requested = false;
    quit_signal = 0;
    GameState = STATE_MENU;
    HeadlessScreenTest::TearDown();
}

void FrameTest::on_menu(int selection) {
    GameState = STATE_MENU;
    reset_pending = false;
    reset_menu(match.random);
    front_end.menu_selection = selection;
    front_end.menu_keys_released = true;
}

void FrameTest::set_up_match() {
    MatchEvents heard{};
    heard.game_state = GameState;
    new_match(match, GameState, heard);
    play_sounds(heard.sounds);
}

void FrameTest::blank_screen() { clear_to_color(screen_bmp, UNDRAWN); }

std::vector<uint32_t> FrameTest::reference_frame(void (*draw)()) {
    std::vector<uint32_t> before = screen_pixels();
    blank_screen();
    draw();
    std::vector<uint32_t> drawn = screen_pixels();
    // Put back what the pass left, so the test can look at it again.
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) putpixel(screen_bmp, x, y, (int)before[y * SCREEN_WIDTH + x]);
    return drawn;
}

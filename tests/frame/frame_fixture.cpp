#include "frame_fixture.h"

static const int UNDRAWN = 0x123456;  // screen colour before a frame is drawn

// The three datafiles, loaded once for the whole test program as the game
// loads them, and a match prepared as start-up prepares one.
static void load_everything_once() {
    static bool loaded = false;
    if (loaded) return;
    init_allegro_headless();
    load_menu_data();
    load_game_data();
    GameState = STATE_MENU;
    new_match();
    loaded = true;
}

void FrameTest::SetUp() {
    saved_driver_ = gfx_driver;
    fake_driver_.w = 800;
    fake_driver_.h = 600;
    gfx_driver = &fake_driver_;
    load_everything_once();

    saved_screen_ = screen;
    screen_bmp = create_bitmap(800, 600);
    screen = screen_bmp;
    if (!buffer) buffer = create_bitmap(800, 600);
    clear_to_color(buffer, makecol(0, 0, 0));
    blank_screen();

    hold({});
    tick_count = 0;
    close_requested = false;
    sounds.clear();
    sound_log = &sounds;
    on_menu(2);
    srand(7);
}

void FrameTest::TearDown() {
    sound_log = nullptr;
    hold({});
    tick_count = 0;
    close_requested = false;
    GameState = STATE_MENU;
    screen = saved_screen_;
    destroy_bitmap(screen_bmp);
    gfx_driver = saved_driver_;
}

void FrameTest::hold(std::initializer_list<int> keys) {
    for (int k = 0; k < KEY_MAX; k++) key[k] = 0;
    for (int k : keys) key[k] = 1;
}

void FrameTest::on_menu(int selection) {
    GameState = STATE_MENU;
    reset_pending = false;
    reset_menu();
    menu_selection = selection;
    menu_keys_released = true;
}

void FrameTest::blank_screen() { clear_to_color(screen_bmp, UNDRAWN); }

std::vector<uint32_t> FrameTest::screen_pixels() {
    std::vector<uint32_t> pixels;
    pixels.reserve(800 * 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) pixels.push_back((uint32_t)getpixel(screen_bmp, x, y));
    return pixels;
}

std::vector<uint32_t> FrameTest::reference_frame(void (*draw)()) {
    std::vector<uint32_t> before = screen_pixels();
    blank_screen();
    draw();
    std::vector<uint32_t> drawn = screen_pixels();
    // Put back what the pass left, so the test can look at it again.
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) putpixel(screen_bmp, x, y, (int)before[y * 800 + x]);
    return drawn;
}

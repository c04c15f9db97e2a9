/*
 * Points Allegro's and the game's drawing globals at memory bitmaps for one test, then puts the
 * old pointers back. Bitmaps from solid() belong to the fixture, so tests must not destroy them.
 */
#include "headless_screen.h"

#include "app/program.h"
#include "scripted_pads.h"

void HeadlessScreenTest::SetUp() {
    init_allegro_headless();

    // SCREEN_W and SCREEN_H read their sizes from gfx_driver, so a driver with only w and h filled
    // in is enough for them.
    saved_driver_ = gfx_driver;
    fake_driver_ = GFX_DRIVER();
    fake_driver_.w = SCREEN_WIDTH;
    fake_driver_.h = SCREEN_HEIGHT;
    gfx_driver = &fake_driver_;
    ASSERT_EQ(SCREEN_W, 800);
    ASSERT_EQ(SCREEN_H, 600);

    saved_screen_ = screen;
    saved_buffer_ = buffer;
    screen_bmp = solid(SCREEN_WIDTH, SCREEN_HEIGHT, makecol(1, 2, 3));
    screen = screen_bmp;
    buffer = solid(SCREEN_WIDTH, SCREEN_HEIGHT, makecol(0, 0, 0));

    release_all_keys();
}

void HeadlessScreenTest::TearDown() {
    release_all_keys();
    remove_scripted_pads();
    // The globals go back before the bitmaps are destroyed, so neither is left pointing at freed
    // memory.
    screen = saved_screen_;
    buffer = saved_buffer_;
    gfx_driver = saved_driver_;
    for (BITMAP* b : owned_) destroy_bitmap(b);
    owned_.clear();
    screen_bmp = nullptr;
}

BITMAP* HeadlessScreenTest::solid(int w, int h, int colour) {
    BITMAP* b = create_bitmap(w, h);
    clear_to_color(b, colour);
    owned_.push_back(b);
    return b;
}

std::vector<uint32_t> HeadlessScreenTest::screen_pixels() const {
    std::vector<uint32_t> pixels;
    pixels.reserve(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < SCREEN_WIDTH; x++) pixels.push_back((uint32_t)getpixel(screen_bmp, x, y));
    return pixels;
}

// Draws one pixel over another through Allegro itself, so expected colours carry the blender's own
// rounding.
int HeadlessScreenTest::blend(int over, int under, int alpha) {
    BITMAP* src = create_bitmap(1, 1);
    BITMAP* dst = create_bitmap(1, 1);
    putpixel(src, 0, 0, over);
    putpixel(dst, 0, 0, under);
    set_trans_blender(128, 128, 128, alpha);
    draw_trans_sprite(dst, src, 0, 0);
    int c = getpixel(dst, 0, 0);
    destroy_bitmap(src);
    destroy_bitmap(dst);
    return c;
}

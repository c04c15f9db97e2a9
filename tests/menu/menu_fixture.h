// Test set-up for the front end: an 800x600 screen made of memory bitmaps,
// small solid-colour pictures in every menu Sprite (so a wrong picture in a
// wrong place shows as a wrong colour), the keyboard, and a scripted rand().
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "allegro_env.h"
#include "frame.h"
#include "menu/menu.h"

// Colours of the fixture pictures, each one used by nothing else.
struct FixtureColours {
    int background;
    int heli[2];
    int cloud[4];
    int item[6];
    int title;
    int panel;
    int highlight;
    int tail_rotor;
    int main_rotor;
    int credits_picture;
};

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A w x h memory bitmap filled with colour; destroyed after the test.
    BITMAP* solid(int w, int h, int colour);
    // Exactly these keys down, every other key up.
    void hold(std::initializer_list<int> keys);
    // Every cloud invisible and far off screen, so a test can place its own.
    void hide_clouds();
    // Draws one frame and returns what reached the screen, row by row.
    std::vector<uint32_t> frame();
    // The colour Allegro's translucent drawing gives for colour over under at alpha.
    int blend(int over, int under, int alpha);

    int pixel(int x, int y) { return getpixel(screen_bmp, x, y); }
    int count_pixels(const std::vector<uint32_t>& f, int colour);

    FixtureColours c{};
    BITMAP* screen_bmp = nullptr;  // stands in for the window
    DATAFILE fake_menu_data[MENU_OBJECT_COUNT + 1]{};  // what menu_data points at during a test

private:
    std::vector<BITMAP*> owned_;
    GFX_DRIVER fake_driver_{};     // gives SCREEN_W and SCREEN_H their 800 x 600
    GFX_DRIVER* saved_driver_ = nullptr;
    BITMAP* saved_screen_ = nullptr;
    BITMAP* saved_buffer_ = nullptr;
    DATAFILE* saved_menu_data_ = nullptr;
};

// rand() for the code under test: returns the scripted values first, in
// order, then falls back to a fixed pseudo-random sequence.
void script_rand(const std::vector<int>& values);
int scripted_values_left();
// Restarts the fallback sequence (the tests' own srand).
void seed_fallback_rand(unsigned seed);

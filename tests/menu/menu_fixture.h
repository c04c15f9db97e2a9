// Test set-up for the front end: an 800x600 screen made of memory bitmaps,
// small solid-colour pictures in every menu Sprite (so a wrong picture in a
// wrong place shows as a wrong colour), the keyboard, and a seeded generator
// for the clouds to draw from.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "allegro_env.h"
#include "app/program.h"
#include "headless_screen.h"
#include "menu/menu.h"
#include "dogfight/random.h"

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

class MenuFixture : public HeadlessScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every cloud invisible and far off screen, so a test can place its own.
    void hide_clouds();
    // Draws one frame and returns what reached the screen, row by row.
    std::vector<uint32_t> frame();

    int pixel(int x, int y) { return getpixel(screen_bmp, x, y); }
    int count_pixels(const std::vector<uint32_t>& f, int colour);

    FixtureColours c{};
    Random menu_random;  // what the clouds draw from when a test lays the menu out
    DATAFILE fake_menu_data[MENU_OBJECT_COUNT + 1]{};  // what menu_assets.menu_data points at during a test

private:
    MenuAssets saved_assets_;  // the menu pictures as the test found them, given back after it
};

// The game's window without a display: Allegro started headless at 32-bit
// colour, a stand-in screen driver so SCREEN_W and SCREEN_H read 800 x 600,
// and memory bitmaps in place of the screen and the back buffer; no pad is
// left installed after a test. The frame, menu and match tests build their
// own fixtures on this one.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "allegro_env.h"
#include "keys.h"
#include "scripted_pads.h"

class HeadlessScreenTest : public ::testing::Test {
protected:
    static constexpr int SCREEN_WIDTH = 800;   // the game's window
    static constexpr int SCREEN_HEIGHT = 600;

    // Fixtures built on this one call these first in their own SetUp and
    // last in their own TearDown.
    void SetUp() override;
    void TearDown() override;

    // Exactly these keys down, every other key up.
    static void hold(std::initializer_list<int> keys) { hold_keys(keys); }
    static void hold(const std::vector<int>& keys) { hold_keys(keys); }

    // A w x h memory bitmap filled with colour; destroyed after the test.
    BITMAP* solid(int w, int h, int colour);
    // Everything on the screen, row by row.
    std::vector<uint32_t> screen_pixels() const;
    // The colour Allegro's translucent drawing gives for colour over under at alpha.
    static int blend(int over, int under, int alpha);

    BITMAP* screen_bmp = nullptr;  // stands in for the window; starts as colour 1, 2, 3

private:
    std::vector<BITMAP*> owned_;   // made by solid()
    GFX_DRIVER fake_driver_{};     // gives SCREEN_W and SCREEN_H their 800 x 600
    GFX_DRIVER* saved_driver_ = nullptr;
    BITMAP* saved_screen_ = nullptr;
    BITMAP* saved_buffer_ = nullptr;
};

// The real game, loaded from the datafiles the build made, with memory
// bitmaps standing in for the window: each test sets the pending ticks and
// the state, runs a pass of the main loop, and looks at what it did.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "allegro_env.h"
#include "data/assets.h"
#include "dogfight/match.h"
#include "app/program.h"
#include "headless_screen.h"
#include "menu/menu.h"
#include "platform/sound.h"

// The program's match drawn, as reference_frame takes a drawing routine.
inline void draw_frame_match() { draw_match(match); }

class FrameTest : public HeadlessScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main menu as after start-up: laid out, highlight on the given item,
    // menu keys armed, no reset pending.
    static void on_menu(int selection);
    // Sets the program's match up afresh for the current GameState and plays
    // what that asks to be heard, as the program's loop does.
    static void set_up_match();
    // Fills the screen with a colour no frame contains, so a drawn frame shows.
    // It stands for the frame already up: SetUp leaves the game with a frame
    // on screen, so a pass draws only after a logic step.
    void blank_screen();
    // The frame the given draw routine makes of the current state, as it reaches the screen.
    std::vector<uint32_t> reference_frame(void (*draw)());

    std::vector<SoundEvent> sounds;  // every sample played or stopped during the test
};

// F11 and Alt+Enter switch between fullscreen and a window from any screen,
// once a press, and the choice is written for the next run; Enter pressed
// with Alt is the shortcut's alone, never the menu's or Player 1's gun.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "program_fixture.h"
#include "platform/present.h"
#include "scratch_dir.h"

namespace {

class DisplayKeysTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        if (old) old_config_ = old;
        had_config_ = old != nullptr;
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        release();
    }
    void TearDown() override {
        release();
        if (had_config_)
            setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        FrameTest::TearDown();
    }
    // One pass of the main loop with these keys down and one tick pending.
    void pass(std::initializer_list<int> keys) {
        hold(keys);
        tick_count = 1;
        main_loop_pass();
    }
    // Every key up for a pass, so that the next press is a new one.
    void release() {
        hold({});
        tick_count = 0;
        main_loop_pass();
    }
    std::string remembered() {
        std::ifstream in(config_.file("rotorduel/settings.conf"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    ScratchDir config_{"display-keys"};
    std::string old_config_;
    bool had_config_ = false;
};

TEST_F(DisplayKeysTest, F11TogglesOncePerPressAndIsRemembered) {
    on_menu(2);
    const bool before = display_settings().fullscreen;
    pass({KEY_F11});
    EXPECT_NE(display_settings().fullscreen, before);
    EXPECT_NE(remembered().find(before ? "fullscreen = no" : "fullscreen = yes"), std::string::npos) << remembered();
    // Held down, it does nothing more.
    pass({KEY_F11});
    pass({KEY_F11});
    EXPECT_NE(display_settings().fullscreen, before);
    release();
    pass({KEY_F11});
    EXPECT_EQ(display_settings().fullscreen, before);
    EXPECT_NE(remembered().find(before ? "fullscreen = yes" : "fullscreen = no"), std::string::npos) << remembered();
    EXPECT_EQ(GameState, STATE_MENU);
}

TEST_F(DisplayKeysTest, AltEnterTogglesWithoutChoosingAMenuItem) {
    for (int alt : {KEY_ALT, KEY_ALTGR}) {
        SCOPED_TRACE(alt == KEY_ALT ? "Alt" : "AltGr");
        on_menu(2);  // "1 Player" highlighted: Enter alone would start a match
        const bool before = display_settings().fullscreen;
        pass({alt, KEY_ENTER});
        EXPECT_NE(display_settings().fullscreen, before);
        EXPECT_EQ(GameState, STATE_MENU);
        EXPECT_EQ(key[KEY_ENTER], 0) << "the menu would see Enter";
        // Enter repeating while Alt stays down: hidden still, no second toggle.
        pass({alt, KEY_ENTER});
        pass({alt, KEY_ENTER});
        EXPECT_NE(display_settings().fullscreen, before);
        EXPECT_EQ(GameState, STATE_MENU);
        release();
        pass({alt, KEY_ENTER});  // a second press after letting go toggles back
        EXPECT_EQ(display_settings().fullscreen, before);
        EXPECT_EQ(GameState, STATE_MENU);
        release();
    }
    // Enter alone still chooses.
    pass({KEY_ENTER});
    EXPECT_EQ(GameState, STATE_ONE_PLAYER);
}

TEST_F(DisplayKeysTest, AltEnterInAMatchDoesNotFirePlayerOnesGun) {
    GameState = STATE_TWO_PLAYER;
    set_up_match();
    auto bullets_in_flight = [] {
        int n = 0;
        for (const Bullet& b : match.helicopters[0].bullets) n += b.active;
        return n;
    };
    const bool before = display_settings().fullscreen;
    for (int i = 0; i < 20; i++) pass({KEY_ALT, KEY_ENTER});
    EXPECT_EQ(bullets_in_flight(), 0);
    EXPECT_NE(display_settings().fullscreen, before);
    release();
    // Enter without Alt fires: the check above can see a shot.
    for (int i = 0; i < 20; i++) pass({KEY_ENTER});
    EXPECT_GT(bullets_in_flight(), 0);
    release();
    pass({KEY_F11});  // back as it was
    EXPECT_EQ(display_settings().fullscreen, before);
}

}  // namespace

// Frames drawn into pictures that keep their last frame, the backdrop put
// back only where that frame drew over it, are pixel for pixel the frames
// drawn over the whole backdrop: matches in every scene with flights, shots,
// damage, the pause, a notice and a fading label coming and going, and the
// front end going through its screens. Two back buffers stand for the two
// pictures shared with the X server: frames go into one for a while, as
// when the server reads each frame in time, then into each in turn, as
// when it falls behind. And a frame composed otherwise the second time than
// the first.
#include <functional>
#include <string>
#include <vector>

#include "platform/drawn_areas.h"
#include "platform/fast_draw.h"
#include "platform/present.h"
#include "program_fixture.h"

namespace {

using Frames = std::vector<std::vector<uint32_t>>;

class KeptPictures : public FrameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameTest::SetUp());
        pictures[0] = buffer;
        pictures[1] = solid(SCREEN_WIDTH, SCREEN_HEIGHT, makecol(0, 0, 0));
        start_match = match;
        start_front_end = front_end;
    }
    void TearDown() override {
        forget_kept_pictures();
        FrameTest::TearDown();
    }
    // The frames `draw` makes for steps 0 to count - 1 (it sets up its own
    // state at step 0), as they reach the screen; kept, or with every
    // picture forgotten before each frame.
    Frames frames(bool kept, int count, const std::function<void(int)>& draw) {
        // Both runs from the same state: a match and the front end carry
        // some of theirs into the next one set up.
        match = start_match;
        front_end = start_front_end;
        forget_kept_pictures();
        Frames out;
        for (int step = 0; step < count; step++) {
            buffer = pictures[step % 10 < 6 ? 0 : step % 2];
            if (!kept) forget_kept_pictures();
            draw(step);
            out.push_back(screen_pixels());
        }
        return out;
    }
    void expect_same_frames(int count, const std::function<void(int)>& draw) {
        const Frames whole = frames(false, count, draw);
        const Frames kept = frames(true, count, draw);
        for (int step = 0; step < count; step++) {
            size_t differing = 0;
            for (size_t i = 0; i < whole[step].size(); i++) differing += whole[step][i] != kept[step][i];
            EXPECT_EQ(differing, 0u) << "frame " << step;
        }
    }
    BITMAP* pictures[2] = {nullptr, nullptr};
    Match start_match;
    FrontEnd start_front_end;
};

}  // namespace

TEST_F(KeptPictures, MatchFramesAreThoseDrawnOverTheWholeBackdrop) {
    for (int scene = 0; scene < 3; scene++) {
        SCOPED_TRACE(scene);
        expect_same_frames(90, [scene](int step) {
            if (step == 0) {
                GameState = STATE_TWO_PLAYER;
                match.random = random_from_seed(11 + scene);
                set_up_match();
                match.scene = scene;
            }
            MatchInput input{};
            // Player 1 climbs and turns, Player 2 flies at it firing; a pause
            // from step 60 to 75.
            input.players[0].up = step < 50;
            input.players[0].left = step >= 15 && step < 60;
            input.players[1].right = step < 55;
            input.players[1].fire = step % 7 < 3;
            input.pause = step == 60 || step == 75;
            MatchEvents heard{};
            heard.game_state = GameState;
            update_match(match, input, heard);
            const char* notice = step >= 20 && step < 40 ? "Waiting for the other player..." : nullptr;
            MatchLabel label;
            if (step < 30) label = MatchLabel{"through your router, round trip 100 ms", 255 - step * 8};
            draw_match(match, notice, label);
        });
    }
}

TEST_F(KeptPictures, FrontEndFramesAreThoseDrawnOverTheWholeBackground) {
    expect_same_frames(98, [](int step) {
        if (step == 0) {
            match.random = random_from_seed(5);
            on_menu(0);
        }
        // The highlight walks the items, then each screen in turn, a
        // message screen with a large line, and the menu again.
        const int screens[] = {STATE_MENU, STATE_CONTROLS, STATE_CREDITS, STATE_OPTIONS, -1, STATE_MENU, STATE_QUIT};
        const int screen = screens[step / 14];
        front_end.menu_selection = step / 3 % 6;
        GameState = screen < 0 ? STATE_MENU : screen;
        update_menu();
        if (screen < 0)
            draw_message_screen({"Hosting a match", "Tell your opponent:", "KQ7M2-XHD3A"}, 2);
        else
            draw_menu();
    });
}

// A frame whose calls are not the same the second time it is composed leaves
// its picture holding something its noted calls do not say: the next frame
// into it is drawn whole, not only where the noted calls differ.
TEST_F(KeptPictures, APictureDrawnOtherwiseThanNotedIsDrawnWholeNextTime) {
    BITMAP* backdrop = game_assets.backdrop_sprites[0].bmp;
    BITMAP* heli = game_assets.heli_1_sprite.bmp;
    // The helicopter at first_x the first time the frame is composed, at
    // second_x the second time.
    auto frame = [&](int first_x, int second_x) {
        int pass = 0;
        draw_frame_twice([&] {
            begin_frame(backdrop, true, FIELD_H);
            draw_masked(buffer, heli, pass++ == 0 ? first_x : second_x, 200);
            present_frame();
        });
        return screen_pixels();
    };
    frame(100, 100);
    frame(100, 300);
    const std::vector<uint32_t> after = frame(100, 100);
    forget_kept_pictures();
    EXPECT_EQ(after, frame(100, 100));
}

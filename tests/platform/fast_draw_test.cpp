// The faster forms of drawing give exactly Allegro's pixels: whole frames of
// every scene and every front-end screen drawn both ways, the blend on its
// own against draw_trans_sprite at every alpha, over edges and masks, and the
// masked forms against draw_sprite, draw_sprite_h_flip and masked_blit.
#include <random>

#include "platform/fast_draw.h"
#include "program_fixture.h"

namespace {

// How many pixels two frames differ in.
size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    size_t n = a.size() == b.size() ? 0 : a.size() + b.size();
    for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
    return n;
}

// A frame test that draws each frame twice: with Allegro's own calls and
// with the fast forms.
class FastDrawing : public FrameTest {
protected:
    std::vector<uint32_t> frame_drawn(void (*draw)(), bool plain) {
        plain_drawing = plain;
        std::vector<uint32_t> frame = reference_frame(draw);
        plain_drawing = false;
        return frame;
    }
};

TEST_F(FastDrawing, MatchFramesOfEverySceneAreAllegrosPixels) {
    GameState = STATE_TWO_PLAYER;
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        match.scene = s;
        // A fight: one helicopter facing each way, one damaged, clouds in both layers.
        Helicopter& one = match.helicopters[0];
        Helicopter& two = match.helicopters[1];
        one.x = 500, one.y = 200, one.facing = 0, one.health = 25;
        two.x = 200, two.y = 260, two.facing = 1, two.health = 45;
        for (int i = 0; i < match.cloud_count; i++) match.clouds[i].layer = i % 2;
        std::vector<uint32_t> plain = frame_drawn(draw_frame_match, true);
        EXPECT_EQ(differing(frame_drawn(draw_frame_match, false), plain), 0u);
    }
}

TEST_F(FastDrawing, FrontEndScreensAreAllegrosPixels) {
    for (int state : {STATE_MENU, STATE_OPTIONS, STATE_CONTROLS, STATE_CREDITS, STATE_QUIT}) {
        SCOPED_TRACE(state);
        GameState = state;
        std::vector<uint32_t> plain = frame_drawn(draw_menu, true);
        EXPECT_EQ(differing(frame_drawn(draw_menu, false), plain), 0u);
    }
}

// Random pictures with mask-coloured holes, blended at every alpha onto
// random backgrounds at places that cut them on every side.
TEST(FastBlend, MatchesDrawTransSpriteAtEveryAlphaAndEdge) {
    init_allegro_headless();
    std::mt19937 rng(11);
    BITMAP* picture = create_bitmap(37, 23);
    BITMAP* ours = create_bitmap(120, 90);
    BITMAP* allegros = create_bitmap(120, 90);
    for (int y = 0; y < picture->h; y++)
        for (int x = 0; x < picture->w; x++) putpixel(picture, x, y, rng() % 5 == 0 ? MASK_COLOR_32 : rng() & 0xFFFFFF);
    const int places[][2] = {{10, 10}, {-20, -5}, {100, 80}, {-36, 40}, {119, -22}, {200, 10}};
    for (int alpha = 0; alpha < 256; alpha++) {
        for (const auto& at : places) {
            for (int y = 0; y < 90; y++)
                for (int x = 0; x < 120; x++) {
                    int colour = rng() & 0xFFFFFF;
                    putpixel(ours, x, y, colour);
                    putpixel(allegros, x, y, colour);
                }
            set_clip_rect(ours, 3, 2, 110, 85);
            set_clip_rect(allegros, 3, 2, 110, 85);
            draw_translucent(ours, picture, at[0], at[1], alpha, alpha % 2 ? 220 : 128);
            set_trans_blender(128, 128, 128, alpha);
            draw_trans_sprite(allegros, picture, at[0], at[1]);
            int wrong = 0;
            for (int y = 0; y < 90; y++)
                for (int x = 0; x < 120; x++) wrong += getpixel(ours, x, y) != getpixel(allegros, x, y);
            ASSERT_EQ(wrong, 0) << "alpha " << alpha << " at " << at[0] << "," << at[1];
        }
    }
    destroy_bitmap(picture);
    destroy_bitmap(ours);
    destroy_bitmap(allegros);
}

// A picture with mask-coloured holes (and one magenta pixel with its alpha
// byte set, which is not the mask colour) drawn at places that cut it on
// every side of a clipping rectangle, the fast way and Allegro's, over the
// same random background.
TEST(FastMasked, MatchesAllegrosMaskedCallsAtEveryEdge) {
    init_allegro_headless();
    std::mt19937 rng(5);
    BITMAP* picture = create_bitmap(41, 19);
    for (int y = 0; y < picture->h; y++)
        for (int x = 0; x < picture->w; x++) putpixel(picture, x, y, rng() % 4 == 0 ? MASK_COLOR_32 : rng() & 0xFFFFFF);
    reinterpret_cast<uint32_t*>(picture->line[3])[7] = 0xFFFF00FFu;
    BITMAP* ours = create_bitmap(100, 70);
    BITMAP* allegros = create_bitmap(100, 70);
    const int places[][2] = {{10, 10}, {-20, -5}, {80, 60}, {-40, 30}, {99, -18}, {150, 10}, {2, 1}};
    // masked_blit's source rectangles: inside, cut by the source's edges, and outside it.
    const int parts[][4] = {{0, 0, 41, 19}, {5, 3, 20, 10}, {-6, -4, 30, 30}, {30, 10, 40, 40}, {45, 0, 5, 5}};
    for (int form = 0; form < 3; form++) {
        for (const auto& at : places) {
            for (const auto& part : parts) {
                if (form < 2 && &part != &parts[0]) continue;  // the sprite forms draw the whole picture
                for (int y = 0; y < 70; y++)
                    for (int x = 0; x < 100; x++) {
                        const int colour = rng() & 0xFFFFFF;
                        putpixel(ours, x, y, colour);
                        putpixel(allegros, x, y, colour);
                    }
                set_clip_rect(ours, 4, 3, 90, 64);
                set_clip_rect(allegros, 4, 3, 90, 64);
                if (form == 0) {
                    draw_masked(ours, picture, at[0], at[1]);
                    draw_sprite(allegros, picture, at[0], at[1]);
                } else if (form == 1) {
                    draw_masked_mirrored(ours, picture, at[0], at[1]);
                    draw_sprite_h_flip(allegros, picture, at[0], at[1]);
                } else {
                    copy_masked(picture, ours, part[0], part[1], at[0], at[1], part[2], part[3]);
                    masked_blit(picture, allegros, part[0], part[1], at[0], at[1], part[2], part[3]);
                }
                int wrong = 0;
                for (int y = 0; y < 70; y++)
                    for (int x = 0; x < 100; x++) wrong += getpixel(ours, x, y) != getpixel(allegros, x, y);
                ASSERT_EQ(wrong, 0) << "form " << form << " at " << at[0] << "," << at[1] << " part " << part[0]
                                    << "," << part[1] << " " << part[2] << "x" << part[3];
            }
        }
    }
    destroy_bitmap(picture);
    destroy_bitmap(ours);
    destroy_bitmap(allegros);
}

TEST(FastBlend, OpaquePicturesAreThoseWithoutAMaskPixel) {
    init_allegro_headless();
    BITMAP* picture = create_bitmap(8, 8);
    clear_to_color(picture, makecol(10, 20, 30));
    EXPECT_TRUE(has_no_mask_pixel(picture));
    putpixel(picture, 7, 7, makecol(255, 0, 255));
    EXPECT_FALSE(has_no_mask_pixel(picture));
    destroy_bitmap(picture);
}

}  // namespace

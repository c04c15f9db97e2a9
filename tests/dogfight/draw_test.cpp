// The match picture, read back pixel by pixel: every fixture picture is a
// solid, distinct colour, so a wrong picture, frame or place shows as a wrong
// colour at a known spot of the frame that reaches the screen.
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <vector>

#include "allegro_env.h"
#include "dogfight/match.h"
#include "headless_screen.h"
#include "state.h"

namespace {

const int SHEET_W = 487;                    // six 80x44 frames, 1-pixel gaps and margins
const int SHEET_H = 45;
// Mask-coloured window in every body frame, off centre so that a mirrored
// frame moves it, and in another place on each helicopter's sheet.
const int HOLE_X0[2] = {26, 50}, HOLE_X1[2] = {46, 70};
const int HOLE_Y0 = 30, HOLE_Y1 = 40;
const int OVERLAY_GLASS_END = 60;           // overlay columns from here on are mask colour
const int GROUND_H[3] = {40, 50, 60};       // ground strip height by scene

enum RotorLook { ROTORS_HIDDEN, ROTORS_SOLID, ROTORS_TOP_HALF };

// A pixel's box on the screen: [x0, x1) x [y0, y1); empty when x1 <= x0.
struct Box {
    int x0, y0, x1, y1;
};

class MatchPicture : public HeadlessScreenTest {
protected:
    // Fixture colours, all distinct and none of them magenta.
    int mask, black, white;
    int backdrop_colour[3], ground_colour[3];
    int health_frame_colour, ammo_frame_colour, wrong_column_colour, sheet_gap_colour;
    int health_colour[2], ammo_colour[2];
    int bullet_colour, overlay_left_colour, overlay_right_colour;
    int tail_colour, main_colour, cloud_colour, rain_colour, snow_colour;

    DATAFILE fake_graphics[GFX_COUNT + 1];
    BITMAP* tail_rotor[3];
    BITMAP* main_rotor[3];

    Match match;  // the match drawn: a value of the test's own

    // Every picture the drawing reads, put back after each test.
    DATAFILE* saved_graphics;
    std::vector<Sprite> saved_sprites;

    // A bar fill whose first column has the bar's colour and the rest another,
    // so stretching any other column shows.
    BITMAP* bar_fill(int h, int colour) {
        BITMAP* b = solid(3, h, wrong_column_colour);
        vline(b, 0, 0, h - 1, colour);
        return b;
    }

    // Every Sprite of the match assets the drawing reads.
    static std::vector<Sprite*> asset_sprites() {
        GameAssets& g = game_assets;
        std::vector<Sprite*> all = {&g.ammo_bar_1_sprite,   &g.ammo_bar_2_sprite,   &g.ammo_frame_sprite,
                                    &g.health_bar_1_sprite, &g.health_bar_2_sprite, &g.health_frame_sprite,
                                    &g.heli_1_sprite,       &g.heli_2_sprite,       &g.bullet_sprite};
        for (Sprite& s : g.ground_sprites) all.push_back(&s);
        for (Sprite& s : g.backdrop_sprites) all.push_back(&s);
        for (Sprite& s : g.cloud_sprites) all.push_back(&s);
        for (Sprite& s : g.precipitation_sprites) all.push_back(&s);
        return all;
    }

    // Colour of one half (0 left, 1 right) of damage frame k on helicopter i's sheet.
    static int body_colour(int heli, int k, int half) {
        return makecol(20 + 120 * heli + 60 * half, 30 + 35 * k, 90);
    }

    // Pixel of helicopter i's frame k at frame column c, row r, as painted.
    int sheet_pixel(int heli, int k, int c, int r) const {
        if (c >= HOLE_X0[heli] && c < HOLE_X1[heli] && r >= HOLE_Y0 && r < HOLE_Y1) return mask;
        return body_colour(heli, k, c < 40 ? 0 : 1);
    }

    BITMAP* body_sheet(int heli) {
        BITMAP* b = solid(SHEET_W, SHEET_H, sheet_gap_colour);
        for (int k = 0; k < 6; k++)
            for (int r = 0; r < 44; r++)
                for (int c = 0; c < 80; c++) putpixel(b, k * 81 + 1 + c, 1 + r, sheet_pixel(heli, k, c, r));
        return b;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessScreenTest::SetUp());
        mask = makecol(255, 0, 255);
        black = makecol(0, 0, 0);
        white = makecol(255, 255, 255);
        for (int s = 0; s < 3; s++) {
            backdrop_colour[s] = makecol(30, 60 + 40 * s, 240);
            ground_colour[s] = makecol(120 + 30 * s, 80, 10);
        }
        health_frame_colour = makecol(70, 70, 70);
        ammo_frame_colour = makecol(50, 50, 120);
        wrong_column_colour = makecol(255, 255, 0);
        sheet_gap_colour = makecol(60, 0, 60);
        health_colour[0] = makecol(0, 200, 1);
        health_colour[1] = makecol(200, 0, 1);
        ammo_colour[0] = makecol(0, 150, 2);
        ammo_colour[1] = makecol(150, 0, 2);
        bullet_colour = makecol(255, 200, 3);
        overlay_left_colour = makecol(0, 0, 200);
        overlay_right_colour = makecol(0, 100, 200);
        tail_colour = makecol(250, 130, 4);
        main_colour = makecol(250, 60, 5);
        cloud_colour = makecol(230, 230, 230);
        rain_colour = makecol(150, 160, 170);
        snow_colour = makecol(255, 255, 250);

        saved_graphics = game_assets.graphics_data;
        for (Sprite* s : asset_sprites()) saved_sprites.push_back(*s);

        for (int s = 0; s < 3; s++) {
            make_sprite(game_assets.backdrop_sprites[s], solid(800, 600, backdrop_colour[s]));
            make_sprite(game_assets.ground_sprites[s], solid(800, GROUND_H[s], ground_colour[s]));
        }
        make_sprite(game_assets.health_frame_sprite, solid(252, 22, health_frame_colour));
        make_sprite(game_assets.health_bar_1_sprite, bar_fill(20, health_colour[0]));
        make_sprite(game_assets.health_bar_2_sprite, bar_fill(20, health_colour[1]));
        make_sprite(game_assets.ammo_frame_sprite, solid(252, 12, ammo_frame_colour));
        make_sprite(game_assets.ammo_bar_1_sprite, bar_fill(10, ammo_colour[0]));
        make_sprite(game_assets.ammo_bar_2_sprite, bar_fill(10, ammo_colour[1]));
        make_sprite(game_assets.heli_1_sprite, body_sheet(0));
        make_sprite(game_assets.heli_2_sprite, body_sheet(1));
        make_sprite(game_assets.bullet_sprite, solid(6, 3, bullet_colour));
        for (int i = 0; i < 4; i++) make_sprite(game_assets.cloud_sprites[i], solid(60, 30, cloud_colour));
        make_sprite(game_assets.precipitation_sprites[0], solid(3, 9, rain_colour));
        make_sprite(game_assets.precipitation_sprites[1], solid(5, 5, snow_colour));

        BITMAP* overlay = solid(80, 44, overlay_left_colour);
        rectfill(overlay, 40, 0, OVERLAY_GLASS_END - 1, 43, overlay_right_colour);
        rectfill(overlay, OVERLAY_GLASS_END, 0, 79, 43, mask);
        tail_rotor[ROTORS_HIDDEN] = solid(34, 34, mask);
        tail_rotor[ROTORS_SOLID] = solid(34, 34, tail_colour);
        tail_rotor[ROTORS_TOP_HALF] = solid(34, 34, mask);
        rectfill(tail_rotor[ROTORS_TOP_HALF], 0, 0, 33, 16, tail_colour);
        main_rotor[ROTORS_HIDDEN] = solid(68, 68, mask);
        main_rotor[ROTORS_SOLID] = solid(68, 68, main_colour);
        main_rotor[ROTORS_TOP_HALF] = solid(68, 68, mask);
        rectfill(main_rotor[ROTORS_TOP_HALF], 0, 0, 67, 30, main_colour);

        const GameAssets& g = game_assets;
        BITMAP* by_index[GFX_COUNT] = {
            g.ammo_bar_1_sprite.bmp,   g.ammo_bar_2_sprite.bmp,    g.ammo_frame_sprite.bmp,    g.heli_1_sprite.bmp,
            g.heli_2_sprite.bmp,       g.bullet_sprite.bmp,        g.ground_sprites[0].bmp,    g.backdrop_sprites[0].bmp,
            g.cloud_sprites[0].bmp,    g.cloud_sprites[1].bmp,     g.cloud_sprites[2].bmp,     g.cloud_sprites[3].bmp,
            g.health_bar_1_sprite.bmp, g.health_bar_2_sprite.bmp,  g.health_frame_sprite.bmp,  g.precipitation_sprites[0].bmp,
            g.ground_sprites[1].bmp,   g.backdrop_sprites[1].bmp,  tail_rotor[ROTORS_HIDDEN],  g.precipitation_sprites[1].bmp,
            g.ground_sprites[2].bmp,   g.backdrop_sprites[2].bmp,  main_rotor[ROTORS_HIDDEN],  overlay};
        for (int i = 0; i < GFX_COUNT; i++) {
            fake_graphics[i] = DATAFILE();
            fake_graphics[i].type = DAT_BITMAP;
            fake_graphics[i].dat = by_index[i];
        }
        fake_graphics[GFX_COUNT] = DATAFILE();
        fake_graphics[GFX_COUNT].type = DAT_END;
        game_assets.graphics_data = fake_graphics;

        match.scene = 0;
        match.cloud_count = 0;
        match.precipitation_count = 0;
        place(0, 600, 450, 50, 0);
        place(1, 100, 450, 50, 1);
    }

    void TearDown() override {
        game_assets.graphics_data = saved_graphics;
        std::vector<Sprite*> sprites = asset_sprites();
        for (size_t i = 0; i < sprites.size(); i++) *sprites[i] = saved_sprites[i];
        HeadlessScreenTest::TearDown();
    }

    // Puts helicopter i at a place with the given health and facing, full
    // magazine, no bullet in flight, rotors at angle 0.
    void place(int i, float x, float y, int health, int facing, bool wreck_landed = false) {
        Helicopter& h = match.helicopters[i];
        h = Helicopter();
        h.x = x;
        h.y = y;
        h.health = health;
        h.facing = facing;
        h.wreck_landed = wreck_landed;
        h.ammo_max = 20;
        h.ammo = 20;
        h.width = 80;
        h.height = 44;
        h.rotor_angle = 0;
        h.body = i == 0 ? game_assets.heli_1_sprite : game_assets.heli_2_sprite;
        for (Bullet& b : h.bullets) b.sprite = game_assets.bullet_sprite;
    }

    void use_rotors(RotorLook look) {
        fake_graphics[GFX_TAIL_ROTOR].dat = tail_rotor[look];
        fake_graphics[GFX_MAIN_ROTOR].dat = main_rotor[look];
    }

    SkyObject sky(float x, float y, float layer, const Sprite& sprite) {
        SkyObject o;
        o.x = x;
        o.y = y;
        o.layer = layer;
        o.sprite = sprite;
        return o;
    }

    int at(int x, int y) const { return getpixel(screen_bmp, x, y); }

    // How many pixels in a row, from x rightward, have the colour.
    int run_from(int x, int y, int colour) const {
        int n = 0;
        while (x + n < 800 && at(x + n, y) == colour) n++;
        return n;
    }

    int count_in(Box b, int colour) const {
        int n = 0;
        for (int y = b.y0; y < b.y1; y++)
            for (int x = b.x0; x < b.x1; x++)
                if (at(x, y) == colour) n++;
        return n;
    }

    // Smallest box holding every pixel of the colour inside the search area.
    Box bounds_in(Box area, int colour) const {
        Box b = {area.x1, area.y1, area.x0, area.y0};
        for (int y = area.y0; y < area.y1; y++)
            for (int x = area.x0; x < area.x1; x++)
                if (at(x, y) == colour) {
                    b.x0 = std::min(b.x0, x);
                    b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x + 1);
                    b.y1 = std::max(b.y1, y + 1);
                }
        return b;
    }

    // The frame colour expected inside helicopter i's 80x44 box at column c,
    // row r of the box as drawn (that is, counted from y + drop).
    int expected_body_pixel(int i, int k, int c, int r, bool alive, bool mirrored) const {
        int src_c = mirrored ? 79 - c : c;
        int p = sheet_pixel(i, k, src_c, r);
        if (p != mask) return p;
        if (!alive) return backdrop_colour[match.scene];
        if (src_c >= OVERLAY_GLASS_END) return backdrop_colour[match.scene];
        int overlay = src_c < 40 ? overlay_left_colour : overlay_right_colour;
        return blend(overlay, backdrop_colour[match.scene], mirrored ? 128 : 170);
    }
};

// ---- Backdrop, ground and the frame's way to the screen ----

TEST_F(MatchPicture, EachSceneShowsItsBackdropAndItsGroundAlongTheBottomEdge) {
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        match.scene = s;
        draw_match(match);
        int top = 600 - GROUND_H[s];
        EXPECT_EQ(at(400, 200), backdrop_colour[s]);
        EXPECT_EQ(at(400, top - 1), backdrop_colour[s]);
        EXPECT_EQ(at(400, top), ground_colour[s]);
        EXPECT_EQ(at(0, 599), ground_colour[s]);
        EXPECT_EQ(at(799, 599), ground_colour[s]);
    }
}

TEST_F(MatchPicture, BufferIsLeftBlackAfterTheFrameIsShown) {
    match.scene = 1;
    draw_match(match);
    EXPECT_EQ(at(400, 200), backdrop_colour[1]);
    int not_black = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            if (getpixel(buffer, x, y) != black) not_black++;
    EXPECT_EQ(not_black, 0);
}

// Whatever is written into the buffer between frames, the next frame starts
// from black where its backdrop lets the buffer show through, and is left
// black again; with a backdrop that hides the whole field, from the backdrop.
TEST_F(MatchPicture, EachFrameStartsFromBlackWhateverWasDrawnBetweenFrames) {
    struct Case {
        const char* backdrop;
        bool hole;  // a mask-coloured patch in it
    };
    for (const Case& c : {Case{"opaque", false}, Case{"with a hole", true}, Case{"opaque again", false}}) {
        SCOPED_TRACE(c.backdrop);
        BITMAP* backdrop = solid(800, 600, backdrop_colour[0]);
        if (c.hole) rectfill(backdrop, 100, 200, 119, 219, mask);
        make_sprite(game_assets.backdrop_sprites[0], backdrop);
        match.scene = 0;
        draw_match(match);
        rectfill(buffer, 0, 0, 799, 599, white);
        draw_match(match);
        EXPECT_EQ(at(110, 210), c.hole ? black : backdrop_colour[0]);
        EXPECT_EQ(at(99, 210), backdrop_colour[0]);
        EXPECT_EQ(at(400, 300), backdrop_colour[0]);
        int not_black = 0;
        for (int y = 0; y < 600; y++)
            for (int x = 0; x < 800; x++) not_black += getpixel(buffer, x, y) != black;
        EXPECT_EQ(not_black, 0);
    }
}

// ---- Health and ammunition display ----

struct BarCase {
    const char* situation;
    int health, ammo;
    int health_px, ammo_px;
};

const BarCase bar_cases[] = {
    {"full health and magazine", 50, 20, 250, 250},
    {"one hit taken, one shot fired", 49, 19, 245, 237},
    {"half of each", 25, 10, 125, 125},
    {"last hit point and last shot", 1, 1, 5, 12},
    {"destroyed with an empty magazine", 0, 0, 0, 0},
};

TEST_F(MatchPicture, BarsGrowRightwardFromTheirFramesByHealthAndAmmunition) {
    const int bar_x[2] = {545, 5};  // Player 1 on the right, Player 2 on the left
    for (int player = 0; player < 2; player++) {
        for (const BarCase& c : bar_cases) {
            SCOPED_TRACE(testing::Message() << "Player " << player + 1 << ": " << c.situation);
            // The other player keeps a different, known state: health 30, 7 shots.
            int other = 1 - player;
            place(player, player == 0 ? 600 : 100, 450, c.health, 0);
            match.helicopters[player].ammo = c.ammo;
            place(other, other == 0 ? 600 : 100, 450, 30, 0);
            match.helicopters[other].ammo = 7;
            draw_match(match);

            int x = bar_x[player];
            EXPECT_EQ(at(x - 1, 40), health_frame_colour);
            EXPECT_EQ(run_from(x, 36, health_colour[player]), c.health_px);
            EXPECT_EQ(run_from(x, 55, health_colour[player]), c.health_px);
            EXPECT_EQ(at(x + c.health_px, 40), health_frame_colour);
            EXPECT_EQ(at(x - 1, 65), ammo_frame_colour);
            EXPECT_EQ(run_from(x, 61, ammo_colour[player]), c.ammo_px);
            EXPECT_EQ(run_from(x, 70, ammo_colour[player]), c.ammo_px);
            EXPECT_EQ(at(x + c.ammo_px, 65), ammo_frame_colour);

            int ox = bar_x[other];
            EXPECT_EQ(run_from(ox, 40, health_colour[other]), 150);
            EXPECT_EQ(run_from(ox, 65, ammo_colour[other]), 87);  // 7 * 250 / 20, truncated
        }
    }
}

TEST_F(MatchPicture, BarFramesStandAtBothEdges) {
    draw_match(match);
    // Health frames from (4, 35), ammunition frames from (4, 60), mirrored at x 544.
    for (int left : {4, 544}) {
        SCOPED_TRACE(left);
        EXPECT_EQ(bounds_in({left - 3, 30, left + 256, 59}, health_frame_colour).x0, left);
        EXPECT_EQ(at(left, 35), health_frame_colour);
        EXPECT_EQ(at(left, 34), backdrop_colour[0]);
        EXPECT_EQ(at(left - 1, 35), backdrop_colour[0]);
        EXPECT_EQ(at(left, 60), ammo_frame_colour);
        EXPECT_EQ(at(left, 59), backdrop_colour[0]);
        EXPECT_EQ(at(left - 1, 60), backdrop_colour[0]);
    }
}

TEST_F(MatchPicture, LabelsAreWhiteOnBlackCellsAtTheirCorners) {
    draw_match(match);
    // Every label pixel lies in the text's cells, and the cells are opaque:
    // only white glyph pixels and black background, no sky showing through.
    struct Label {
        const char* text;
        int x;
        Box search;
    } labels[] = {{"Player 1", 544, {400, 0, 800, 34}}, {"Player 2", 6, {0, 0, 400, 34}}};
    for (const Label& l : labels) {
        SCOPED_TRACE(l.text);
        Box cells = {l.x, 6, l.x + text_length(font, l.text), 6 + text_height(font)};
        Box whites = bounds_in(l.search, white);
        EXPECT_GE(whites.x0, cells.x0);
        EXPECT_GE(whites.y0, cells.y0);
        EXPECT_LE(whites.x1, cells.x1);
        EXPECT_LE(whites.y1, cells.y1);
        int area = (cells.x1 - cells.x0) * (cells.y1 - cells.y0);
        int white_px = count_in(cells, white), black_px = count_in(cells, black);
        EXPECT_GT(white_px, 0);
        EXPECT_GT(black_px, 0);
        EXPECT_EQ(white_px + black_px, area);
        EXPECT_EQ(count_in(l.search, black), black_px);  // no black outside the cells

        // The glyphs themselves spell the label.
        BITMAP* expected = create_bitmap(800, 34);
        clear_to_color(expected, backdrop_colour[0]);
        textprintf_ex(expected, font, l.x, 6, white, black, "%s", l.text);
        int wrong = 0;
        for (int y = cells.y0; y < cells.y1; y++)
            for (int x = cells.x0; x < cells.x1; x++)
                if (getpixel(expected, x, y) != at(x, y)) wrong++;
        destroy_bitmap(expected);
        EXPECT_EQ(wrong, 0);
    }
}

// A paused match wears a label saying so and what resumes it, white in the
// game font on a black band across the sky under the displays; the rest of
// the picture is the same match's unpaused.
TEST_F(MatchPicture, APausedMatchWearsALabelSayingWhatResumesItAndNothingElseChanges) {
    for (int s = 0; s < 3; s++) {
        SCOPED_TRACE(s);
        match.scene = s;
        place(0, 360, 120, 50, 0);
        match.paused = false;
        draw_match(match);
        const std::vector<uint32_t> running = screen_pixels();
        match.paused = true;
        draw_match(match);
        const std::vector<uint32_t> paused = screen_pixels();

        const char* label = "Paused - P or Start on a pad resumes";
        const int w = text_length(font, label) + 24, h = text_height(font) + 10;
        const Box band = {400 - w / 2, 132, 400 - w / 2 + w, 132 + h};
        int changed_outside = 0;
        for (int y = 0; y < 600; y++)
            for (int x = 0; x < 800; x++) {
                const bool in_band = x >= band.x0 && x < band.x1 && y >= band.y0 && y < band.y1;
                if (!in_band && running[y * 800 + x] != paused[y * 800 + x]) changed_outside++;
            }
        EXPECT_EQ(changed_outside, 0) << "the pause changed the picture outside its label";

        // The band holds exactly the label's glyphs, white on black.
        BITMAP* expected = create_bitmap(800, 600);
        clear_to_color(expected, backdrop_colour[s]);
        rectfill(expected, band.x0, band.y0, band.x1 - 1, band.y1 - 1, black);
        textprintf_centre_ex(expected, font, 400, band.y0 + 5, white, -1, "%s", label);
        int wrong = 0;
        for (int y = band.y0; y < band.y1; y++)
            for (int x = band.x0; x < band.x1; x++)
                if (getpixel(expected, x, y) != at(x, y)) wrong++;
        destroy_bitmap(expected);
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(count_in(band, white), 0);
    }
    match.paused = false;
}

TEST_F(MatchPicture, HelicopterFlyingOverTheDisplayHidesIt) {
    place(0, 600, 30, 50, 0);  // over Player 1's health bar
    draw_match(match);
    // Frame column 10, row 15 is solid body paint.
    EXPECT_EQ(at(610, 45), body_colour(0, 0, 0));
}

// ---- Helicopters: damage frames, mirroring, overlay ----

struct DamageCase {
    const char* situation;
    int health;
    bool wreck_landed;
    int frame;
    int drop;
};

const DamageCase damage_cases[] = {
    {"undamaged", 50, false, 0, 0},
    {"lightly dented", 40, false, 0, 0},
    {"first damage frame at 39", 39, false, 1, 0},
    {"first damage frame at 30", 30, false, 1, 0},
    {"second damage frame at 29", 29, false, 2, 0},
    {"second damage frame at 20", 20, false, 2, 0},
    {"third damage frame at 19", 19, false, 3, 0},
    {"third damage frame at 10", 10, false, 3, 0},
    {"smoking at 9", 9, false, 4, 0},
    {"smoking at 1", 1, false, 4, 0},
    {"destroyed and falling", 0, false, 4, 3},
    {"wreck on the ground", 0, true, 5, 3},
};

TEST_F(MatchPicture, DamageFrameFollowsHealthAndFacingOneIsMirrored) {
    use_rotors(ROTORS_HIDDEN);
    const float xs[2] = {600.75, 100.25}, ys[2] = {400.5, 300.0};
    // Every pair of facings: two mirrored helicopters share the flip scratch.
    for (int facings = 0; facings < 4; facings++) {
        for (const DamageCase& c : damage_cases) {
            int facing[2] = {facings & 1, facings >> 1};
            SCOPED_TRACE(testing::Message() << c.situation << ", facings " << facing[0] << " and " << facing[1]);
            for (int i = 0; i < 2; i++) place(i, xs[i], ys[i], c.health, facing[i], c.wreck_landed);
            draw_match(match);
            for (int i = 0; i < 2; i++) {
                SCOPED_TRACE(i == 0 ? "Player 1" : "Player 2");
                int left = (int)xs[i], top = (int)ys[i] + c.drop;
                int wrong = 0;
                for (int r = 0; r < 44 && wrong < 5; r++)
                    for (int col = 0; col < 80 && wrong < 5; col++) {
                        int want = expected_body_pixel(i, c.frame, col, r, c.health > 0, facing[i] != 0);
                        int got = at(left + col, top + r);
                        if (got != want) {
                            ADD_FAILURE() << "at box column " << col << ", row " << r << std::hex << ": got 0x"
                                          << got << ", want 0x" << want;
                            wrong++;
                        }
                    }
                // Nothing of the helicopter just outside its box.
                EXPECT_EQ(at(left - 1, top + 20), backdrop_colour[0]);
                EXPECT_EQ(at(left + 80, top + 20), backdrop_colour[0]);
                EXPECT_EQ(at(left + 20, top + 44), backdrop_colour[0]);
                EXPECT_EQ(at(left + 20, top - 1), backdrop_colour[0]);
            }
        }
    }
}

TEST_F(MatchPicture, AnyFacingOtherThanZeroIsDrawnMirrored) {
    use_rotors(ROTORS_HIDDEN);
    place(0, 600, 400, 50, 7);
    draw_match(match);
    EXPECT_EQ(at(600 + 5, 400 + 20), body_colour(0, 0, 1));   // tail half now on the left
    EXPECT_EQ(at(600 + 75, 400 + 20), body_colour(0, 0, 0));
}

// ---- Rotors ----

struct RotorPlaceCase {
    const char* situation;
    float x, y;
    int facing;
    Box tail, main;  // where each solid rotor square lands
};

const RotorPlaceCase rotor_place_cases[] = {
    {"facing left", 600, 300, 0, {659, 294, 693, 328}, {592, 300, 660, 310}},
    {"facing right", 300, 200, 1, {287, 194, 321, 228}, {320, 200, 388, 210}},
    {"fractional position facing left", 500.5, 250.75, 0, {559, 244, 593, 278}, {492, 250, 560, 260}},
    // Near the left wall the tail square begins left of the screen: x - 13
    // is -7.5, truncated to -7, so its last column is 26.
    {"facing right at the left wall", 5.5, 200, 1, {0, 194, 27, 228}, {25, 200, 93, 210}},
};

TEST_F(MatchPicture, RotorsSitAtTheTailAndAboveTheBodyForEitherFacing) {
    use_rotors(ROTORS_SOLID);
    for (const RotorPlaceCase& c : rotor_place_cases) {
        SCOPED_TRACE(c.situation);
        place(0, c.x, c.y, 50, c.facing);
        place(1, 100, 480, 0, 0, true);  // a landed wreck: no rotors of its own
        draw_match(match);
        Box area = {0, 150, 800, 400};
        Box tail = bounds_in(area, tail_colour), main = bounds_in(area, main_colour);
        EXPECT_EQ(tail.x0, c.tail.x0);
        EXPECT_EQ(tail.y0, c.tail.y0);
        EXPECT_EQ(tail.x1, c.tail.x1);
        EXPECT_EQ(tail.y1, c.tail.y1);
        // The main rotor band is drawn after the tail square and overlaps its
        // rows y to y + 9; above and below them the square is whole.
        Box above = {c.tail.x0, c.tail.y0, c.tail.x1, c.main.y0};
        Box below = {c.tail.x0, c.main.y1, c.tail.x1, c.tail.y1};
        EXPECT_EQ(count_in(above, tail_colour), (c.tail.x1 - c.tail.x0) * 6);
        EXPECT_EQ(count_in(below, tail_colour), (c.tail.x1 - c.tail.x0) * 18);
        EXPECT_EQ(count_in(c.main, main_colour), (c.main.x1 - c.main.x0) * 10);
        EXPECT_EQ(main.x0, c.main.x0);
        EXPECT_EQ(main.y0, c.main.y0);
        EXPECT_EQ(main.x1, c.main.x1);
        EXPECT_EQ(main.y1, c.main.y1);
    }
}

struct RotorStateCase {
    const char* situation;
    int health;
    bool wreck_landed;
    bool rotors;
};

const RotorStateCase rotor_state_cases[] = {
    {"flying", 50, false, true},
    {"badly damaged", 3, false, true},
    {"destroyed and falling", 0, false, true},
    {"wreck on the ground", 0, true, false},
};

TEST_F(MatchPicture, OnlyALandedWreckLosesItsRotors) {
    use_rotors(ROTORS_SOLID);
    for (const RotorStateCase& c : rotor_state_cases) {
        SCOPED_TRACE(c.situation);
        for (int i = 0; i < 2; i++) place(i, i == 0 ? 600 : 100, 300, c.health, i, c.wreck_landed);
        draw_match(match);
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(i == 0 ? "Player 1" : "Player 2");
            Box area = {i == 0 ? 500 : 0, 250, i == 0 ? 800 : 300, 360};
            // The band covers one column of the tail square for 10 rows.
            EXPECT_EQ(count_in(area, tail_colour), c.rotors ? 34 * 34 - 10 : 0);
            EXPECT_EQ(count_in(area, main_colour), c.rotors ? 68 * 10 : 0);
        }
    }
}

struct RotorTurnCase {
    float rotor_angle;
    int band_half;  // rows of the main rotor band holding blade paint: 0 top, 1 bottom, -1 both
    Box tail_half;  // part of the tail square holding all its blade paint, relative to the square
};

TEST_F(MatchPicture, RotorsTurnWithTheAngleAndTheTailTurnsHalfAgainAsFar) {
    use_rotors(ROTORS_TOP_HALF);  // blade paint on the upper half of each disc only
    const Box top = {0, 0, 34, 17}, bottom = {0, 17, 34, 34}, left = {0, 0, 17, 34}, right = {17, 0, 34, 34};
    const RotorTurnCase cases[] = {
        {0, 0, top},       // as painted
        {128, 1, left},    // main half a turn; tail 192, three quarters clockwise
        {256, 0, bottom},  // main a whole turn; tail 384, one and a half turns
        {512, 0, top},     // both whole turns
        {42.9, -1, right}, // main 42, part way round; tail 64.35 truncated to 64, a quarter turn
    };
    // Player 1 facing left at (600, 300): tail square at (659, 294), band at (592, 300).
    const Box band_rows[2] = {{592, 300, 660, 305}, {592, 305, 660, 310}};
    // Column 659 of the tail square lies under the band; count without it.
    const Box tail_square = {660, 294, 693, 328};
    for (const RotorTurnCase& c : cases) {
        SCOPED_TRACE(c.rotor_angle);
        place(0, 600, 300, 50, 0);
        match.helicopters[0].rotor_angle = c.rotor_angle;
        place(1, 100, 480, 0, 0, true);
        draw_match(match);
        int upper = count_in(band_rows[0], main_colour), lower = count_in(band_rows[1], main_colour);
        EXPECT_EQ(upper > 0, c.band_half != 1);
        EXPECT_EQ(lower > 0, c.band_half != 0);
        Box half = {std::max(660, 659 + c.tail_half.x0), 294 + c.tail_half.y0, 659 + c.tail_half.x1,
                    294 + c.tail_half.y1};
        int half_area = (half.x1 - half.x0) * (half.y1 - half.y0);
        EXPECT_EQ(count_in(half, tail_colour), half_area);
        EXPECT_EQ(count_in(tail_square, tail_colour), half_area);
    }
}

// Angles keep growing through a long match; the picture at a large angle must
// equal the one at the same angle reduced by whole turns of both rotors
// (512 units: one turn is 256, and the tail turns 1.5 times as far).
TEST_F(MatchPicture, RotorsKeepTurningPastTheFixedPointRange) {
    use_rotors(ROTORS_TOP_HALF);
    struct SamePicture {
        float large, small;
    } cases[] = {
        {512 * 70 + 64, 64},      // main 35904 and tail 53856, both past 32767
        {512 * 156 + 128, 128},   // 80000: tail 120000
        {512 * 4000 + 200, 200},  // 2048200: tail 3072300
        {512 * 43 + 10, 10},      // 22026: only the tail, 33039, is past 32767
    };
    for (const SamePicture& c : cases) {
        SCOPED_TRACE(c.large);
        std::vector<int> pictures[2];
        for (int which = 0; which < 2; which++) {
            place(0, 600, 300, 50, 0);
            match.helicopters[0].rotor_angle = which == 0 ? c.large : c.small;
            place(1, 100, 300, 50, 1);
            match.helicopters[1].rotor_angle = which == 0 ? c.large : c.small;
            draw_match(match);
            for (int y = 290; y < 330; y++)
                for (int x = 80; x < 700; x++) pictures[which].push_back(at(x, y));
        }
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

// ---- Bullets ----

struct BulletCase {
    const char* situation;
    int owner;
    int over;      // helicopter whose body lies under the bullet, or -1 for open sky
    bool active;
    bool visible;
};

const BulletCase bullet_cases[] = {
    {"in flight in the open sky", 0, -1, true, true},
    {"spent slot in the open sky", 1, -1, false, false},
    {"Player 1's bullet under its own helicopter", 0, 0, true, false},
    {"Player 2's bullet over Player 1's helicopter", 1, 0, true, true},
    {"Player 1's bullet under Player 2's helicopter", 0, 1, true, false},
    {"Player 2's bullet under its own helicopter", 1, 1, true, false},
};

TEST_F(MatchPicture, BulletsInFlightAreDrawnBeneathTheirOwnHelicopterAndPlayer2sOnTop) {
    use_rotors(ROTORS_HIDDEN);
    for (const BulletCase& c : bullet_cases) {
        SCOPED_TRACE(c.situation);
        place(0, 600, 400, 50, 0);
        place(1, 100, 400, 50, 0);
        // Frame column 10, row 15 of either body is solid paint.
        float bx = c.over < 0 ? 400.9f : match.helicopters[c.over].x + 10;
        float by = c.over < 0 ? 200.6f : 415;
        Bullet& b = match.helicopters[c.owner].bullets[7];
        b.x = bx;
        b.y = by;
        b.active = c.active;
        draw_match(match);
        Box spot = {(int)bx, (int)by, (int)bx + 6, (int)by + 3};
        EXPECT_EQ(count_in(spot, bullet_colour), c.visible ? 18 : 0);
        EXPECT_EQ(count_in({0, 0, 800, 600}, bullet_colour), c.visible ? 18 : 0);
    }
}

// ---- Clouds and precipitation ----

struct CloudAlphaCase {
    int scene;
    float layer;
    int alpha;
};

const CloudAlphaCase cloud_alpha_cases[] = {
    {0, 1.0, 170}, {0, 0.0, 190}, {1, 1.0, 130}, {1, 0.0, 150}, {2, 1.0, 130}, {2, 0.0, 150},
};

TEST_F(MatchPicture, CloudsAreTranslucentByLayerAndScene) {
    for (const CloudAlphaCase& c : cloud_alpha_cases) {
        SCOPED_TRACE(testing::Message() << "scene " << c.scene << ", layer " << c.layer);
        match.scene = c.scene;
        match.cloud_count = 1;
        match.clouds[0] = sky(300.8, 150.3, c.layer, game_assets.cloud_sprites[0]);
        draw_match(match);
        int want = blend(cloud_colour, backdrop_colour[c.scene], c.alpha);
        for (int other : {130, 150, 170, 190}) {
            if (other != c.alpha) {
                ASSERT_NE(blend(cloud_colour, backdrop_colour[c.scene], other), want);
            }
        }
        EXPECT_EQ(count_in({300, 150, 360, 180}, want), 60 * 30);
        EXPECT_EQ(at(299, 160), backdrop_colour[c.scene]);
        EXPECT_EQ(at(360, 160), backdrop_colour[c.scene]);
    }
}

struct SkyCase {
    const char* situation;
    bool cloud;  // otherwise a raindrop or snowflake
    int scene;
    float layer;
    bool drawn;
};

const SkyCase sky_cases[] = {
    {"clear sky has no rain, back layer", false, 0, 1.0, false},
    {"clear sky has no rain, front layer", false, 0, 0.0, false},
    {"rain, back layer", false, 1, 1.0, true},
    {"rain, front layer", false, 1, 0.0, true},
    {"snow, back layer", false, 2, 1.0, true},
    {"snow, front layer", false, 2, 0.0, true},
    {"rain in no layer", false, 1, 0.5, false},
    {"snow in no layer", false, 2, 2.0, false},
    {"cloud in no layer", true, 1, 0.5, false},
    {"cloud in no layer, clear sky", true, 0, -1.0, false},
    {"cloud just short of the back layer", true, 2, 0.99999994f, false},
};

TEST_F(MatchPicture, SkyObjectsAppearOnlyInTheirSceneAndLayer) {
    for (const SkyCase& c : sky_cases) {
        SCOPED_TRACE(c.situation);
        match.scene = c.scene;
        match.cloud_count = 0;
        match.precipitation_count = 0;
        const Sprite& picture =
            c.cloud ? game_assets.cloud_sprites[1] : game_assets.precipitation_sprites[c.scene == 2 ? 1 : 0];
        SkyObject o = sky(250.5, 120.5, c.layer, picture);
        if (c.cloud) {
            match.cloud_count = 1;
            match.clouds[0] = o;
        } else {
            match.precipitation_count = 1;
            match.precipitation[0] = o;
        }
        draw_match(match);
        int untouched = count_in({250, 120, 250 + picture.w, 120 + picture.h}, backdrop_colour[c.scene]);
        EXPECT_EQ(untouched, c.drawn ? 0 : picture.w * picture.h);
        if (c.drawn && !c.cloud) {
            EXPECT_EQ(at(250, 120), c.scene == 2 ? snow_colour : rain_colour);
        }
    }
}

TEST_F(MatchPicture, OnlyTheSkyObjectsInUseAreDrawn) {
    match.scene = 1;
    match.cloud_count = 2;
    match.precipitation_count = 3;
    for (int i = 0; i < 4; i++) {
        match.clouds[i] = sky(100 + 100 * i, 100, 1.0, game_assets.cloud_sprites[0]);
        match.precipitation[i] = sky(100 + 100 * i, 200, 0.0, game_assets.precipitation_sprites[0]);
    }
    draw_match(match);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(at(110 + 100 * i, 110) != backdrop_colour[1], i < 2);
        EXPECT_EQ(at(101 + 100 * i, 201) == rain_colour, i < 3);
    }
}

struct DepthCase {
    const char* situation;
    bool cloud;
    float layer;
    bool covers_helicopter;
};

const DepthCase depth_cases[] = {
    {"back cloud", true, 1.0, false},
    {"front cloud", true, 0.0, true},
    {"back raindrop", false, 1.0, false},
    {"front raindrop", false, 0.0, true},
};

TEST_F(MatchPicture, FrontLayerCoversHelicoptersAndDisplayBackLayerDoesNot) {
    use_rotors(ROTORS_HIDDEN);
    for (const DepthCase& c : depth_cases) {
        SCOPED_TRACE(c.situation);
        match.scene = 1;
        match.cloud_count = 0;
        match.precipitation_count = 0;
        place(0, 600, 300, 50, 0);
        // Over Player 1's body (solid paint at frame column 5, row 10) and over Player 2's health bar.
        const Sprite& picture = c.cloud ? game_assets.cloud_sprites[0] : game_assets.precipitation_sprites[0];
        SkyObject on_body = sky(605, 310, c.layer, picture);
        SkyObject on_bar = sky(20, 40, c.layer, picture);
        if (c.cloud) {
            match.cloud_count = 2;
            match.clouds[0] = on_body;
            match.clouds[1] = on_bar;
        } else {
            match.precipitation_count = 2;
            match.precipitation[0] = on_body;
            match.precipitation[1] = on_bar;
        }
        draw_match(match);
        int body = body_colour(0, 0, 0), bar = health_colour[1];
        int alpha = c.layer == 0.0f ? 150 : 130;
        int over_body = c.cloud ? blend(cloud_colour, body, alpha) : rain_colour;
        int over_bar = c.cloud ? blend(cloud_colour, bar, alpha) : rain_colour;
        EXPECT_EQ(at(606, 311), c.covers_helicopter ? over_body : body);
        EXPECT_EQ(at(21, 41), c.covers_helicopter ? over_bar : bar);
    }
}

}  // namespace

// The two players' helicopters can be told apart by every eye: the mean
// colours of their pictures lie far apart in CIE L*a*b* for normal vision
// and as players with deuteranopia, protanopia or tritanopia see them
// (Machado 2009 matrices at full severity, applied in linear RGB and clamped
// there: colour_vision.h says why).
#include <gtest/gtest.h>

#include <vector>

#include "allegro_env.h"
#include "data/catalogue.h"
#include "colour_vision.h"

namespace {

// Smallest CIE76 difference between the two players' mean colours: about
// four times a just-noticeable difference, so the two read apart at a glance.
constexpr double MIN_PLAYER_DIFFERENCE = 20.0;

// How the pixels of a picture are averaged into one colour. Both ways are
// checked: the mean of the stored sRGB values, and the mean of the light
// they give (what the eye blends a small sprite into at a distance).
enum class Averaging { Values, Light };

// Mean colour, in sRGB, of the pixels of a rectangle of a bitmap that are
// not magenta (transparent).
Srgb mean_colour(BITMAP* b, int x0, int y0, int w, int h, Averaging averaging) {
    const int mask = makecol32(255, 0, 255);
    double sum[3] = {0, 0, 0};
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            const int c = getpixel(b, x, y);
            if (c == mask) continue;
            const double channels[3] = {double(getr32(c)), double(getg32(c)), double(getb32(c))};
            for (int i = 0; i < 3; i++)
                sum[i] += averaging == Averaging::Light ? srgb_to_linear(channels[i]) : channels[i];
            n++;
        }
    if (n == 0) return {};
    if (averaging == Averaging::Light)
        return {linear_to_srgb(sum[0] / n), linear_to_srgb(sum[1] / n), linear_to_srgb(sum[2] / n)};
    return {sum[0] / n, sum[1] / n, sum[2] / n};
}

// A rectangle of one picture.
struct Area {
    BITMAP* bitmap;
    int x, y, w, h;
};

// The same part of each player's picture.
struct PicturePair {
    const char* what;
    Area player_1, player_2;
};

// ---- The measure itself, on known colours ----

// L*a*b* of reference colours: white, black, the sRGB primaries and a mid grey.
TEST(ColourVision, LabOfReferenceColours) {
    struct LabCase {
        Srgb colour;
        Lab expected;
    } cases[] = {
        {{255, 255, 255}, {100.0, 0.0, 0.0}},     {{0, 0, 0}, {0.0, 0.0, 0.0}},
        {{255, 0, 0}, {53.24, 80.09, 67.20}},     {{0, 255, 0}, {87.73, -86.18, 83.18}},
        {{0, 0, 255}, {32.30, 79.19, -107.86}},   {{119, 119, 119}, {50.03, 0.0, 0.0}},
    };
    for (const LabCase& c : cases) {
        Lab lab = to_lab(c.colour);
        EXPECT_NEAR(lab.l, c.expected.l, 0.05) << c.colour.r << "," << c.colour.g << "," << c.colour.b;
        EXPECT_NEAR(lab.a, c.expected.a, 0.05) << c.colour.r << "," << c.colour.g << "," << c.colour.b;
        EXPECT_NEAR(lab.b, c.expected.b, 0.05) << c.colour.r << "," << c.colour.g << "," << c.colour.b;
    }
    EXPECT_NEAR(delta_e76({50, 10, -10}, {53, 14, -10}), 5.0, 1e-9);
}

// A dichromat sees greys as they are, and sees two colours on one of its
// confusion lines (they differ only in the response of the missing cone) as
// nearly one, while normal vision and the other kind of dichromacy still
// tell them apart: each matrix does its own vision's work.
TEST(ColourVision, SimulationsKeepGreysAndMergeTheirConfusedColours) {
    enum { NORMAL, DEUTERANOPIA, PROTANOPIA, TRITANOPIA };
    struct ConfusionCase {
        int vision;         // index in VISIONS
        Srgb a, b;          // a pair on one of its confusion lines
        int distinct_by[2]; // two other visions that still see them apart
    } cases[] = {
        {DEUTERANOPIA, {153, 108, 125}, {80, 137, 122}, {NORMAL, TRITANOPIA}},
        {PROTANOPIA, {153, 118, 123}, {80, 128, 124}, {NORMAL, TRITANOPIA}},
        {TRITANOPIA, {134, 143, 108}, {140, 130, 160}, {DEUTERANOPIA, PROTANOPIA}},
    };
    for (const Vision& vision : VISIONS)
        for (double grey : {0.0, 64.0, 128.0, 200.0, 255.0}) {
            Srgb seen = simulate({grey, grey, grey}, vision);
            EXPECT_NEAR(seen.r, grey, 0.5) << vision.name << " grey " << grey;
            EXPECT_NEAR(seen.g, grey, 0.5) << vision.name << " grey " << grey;
            EXPECT_NEAR(seen.b, grey, 0.5) << vision.name << " grey " << grey;
        }
    for (const ConfusionCase& c : cases) {
        EXPECT_LT(seen_difference(c.a, c.b, VISIONS[c.vision]), 8) << VISIONS[c.vision].name;
        for (int other : c.distinct_by)
            EXPECT_GT(seen_difference(c.a, c.b, VISIONS[other]), 25)
                << VISIONS[c.vision].name << "'s pair as " << VISIONS[other].name << " sees it";
    }
}

// A small picture in three bands of paint (sunlit top, main colour, dark
// underside) inside a magenta border, as a helicopter frame is painted.
BITMAP* painted_fixture(int light, int base, int dark) {
    BITMAP* b = create_bitmap_ex(32, 20, 12);
    clear_to_color(b, makecol32(255, 0, 255));
    rectfill(b, 2, 2, 17, 3, light);
    rectfill(b, 2, 4, 17, 7, base);
    rectfill(b, 2, 8, 17, 9, dark);
    return b;
}

// The mean leaves out the magenta border, and the measure fails the old look
// (green against red at nearly one lightness, the helicopters' former paint):
// far apart for normal vision, nearly one colour under deuteranopia.
TEST(ColourVision, OldGreenAgainstRedFailsForDeuteranopes) {
    init_allegro_headless();
    BITMAP* green = painted_fixture(makecol32(0x8F, 0xD3, 0x6A), makecol32(0x3E, 0x9A, 0x34), makecol32(0x1D, 0x4A, 0x1A));
    BITMAP* red = painted_fixture(makecol32(0xF0, 0x8A, 0x70), makecol32(0xC2, 0x34, 0x2A), makecol32(0x5E, 0x14, 0x10));
    BITMAP* plain = create_bitmap_ex(32, 6, 6);
    clear_to_color(plain, makecol32(255, 0, 255));
    rectfill(plain, 1, 1, 4, 4, makecol32(10, 200, 30));
    for (Averaging averaging : {Averaging::Values, Averaging::Light}) {
        Srgb only = mean_colour(plain, 0, 0, 6, 6, averaging);
        EXPECT_NEAR(only.r, 10, 1e-6);
        EXPECT_NEAR(only.g, 200, 1e-6);
        EXPECT_NEAR(only.b, 30, 1e-6);
        Srgb g = mean_colour(green, 0, 0, 20, 12, averaging), r = mean_colour(red, 0, 0, 20, 12, averaging);
        EXPECT_GE(seen_difference(g, r, VISIONS[0]), MIN_PLAYER_DIFFERENCE);
        EXPECT_LT(seen_difference(g, r, VISIONS[1]), MIN_PLAYER_DIFFERENCE / 2);
    }
    destroy_bitmap(plain);
    destroy_bitmap(green);
    destroy_bitmap(red);
}

// ---- The built pictures ----

class PlayerColours : public ::testing::Test {
protected:
    static DATAFILE* graphics;  // Graphics.dat as loaded at 32 bits
    static DATAFILE* menu;      // Menu Graphics.dat
    static void SetUpTestSuite() {
        init_allegro_headless();
        graphics = load_datafile(built_file(GRAPHICS_FILE.file).c_str());
        menu = load_datafile(built_file(MENU_FILE.file).c_str());
    }
    static void TearDownTestSuite() {
        for (DATAFILE** d : {&graphics, &menu}) {
            if (*d) unload_datafile(*d);
            *d = nullptr;
        }
    }
    void SetUp() override {
        ASSERT_NE(graphics, nullptr);
        ASSERT_NE(menu, nullptr);
    }
    static BITMAP* bitmap(DATAFILE* d, int index) { return static_cast<BITMAP*>(d[index].dat); }
    static Area whole(DATAFILE* d, int index) { return {bitmap(d, index), 0, 0, bitmap(d, index)->w, bitmap(d, index)->h}; }
    // Only a bar's first column is drawn, stretched to the bar's length.
    static Area bar_column(int index) { return {bitmap(graphics, index), 0, 0, 1, bitmap(graphics, index)->h}; }
    // Frame k of a body sheet: 0 is the undamaged helicopter, 4 the burning one.
    static Area body_frame(int index, int k) { return {bitmap(graphics, index), 1 + 81 * k, 1, 80, 44}; }

    // Every picture that carries the players' colours. The body frames are
    // those of a helicopter with at least 10 health; the burning frame 4 and
    // the wreck are blackened alike on purpose.
    static std::vector<PicturePair> player_pictures() {
        return {
            {"helicopter, frame 0 (undamaged)", body_frame(GFX_HELI_1, 0), body_frame(GFX_HELI_2, 0)},
            {"helicopter, frame 1 (dented)", body_frame(GFX_HELI_1, 1), body_frame(GFX_HELI_2, 1)},
            {"helicopter, frame 2 (smoking)", body_frame(GFX_HELI_1, 2), body_frame(GFX_HELI_2, 2)},
            {"helicopter, frame 3 (scorched)", body_frame(GFX_HELI_1, 3), body_frame(GFX_HELI_2, 3)},
            {"Controls-screen helicopter", whole(menu, MENU_HELI_1), whole(menu, MENU_HELI_2)},
            {"health bar fill", bar_column(GFX_HEALTH_BAR_1), bar_column(GFX_HEALTH_BAR_2)},
            {"ammunition bar fill", bar_column(GFX_AMMO_BAR_1), bar_column(GFX_AMMO_BAR_2)},
        };
    }
};
DATAFILE* PlayerColours::graphics = nullptr;
DATAFILE* PlayerColours::menu = nullptr;

Srgb mean_of(const Area& a, Averaging averaging) { return mean_colour(a.bitmap, a.x, a.y, a.w, a.h, averaging); }

// Player 1's pictures and Player 2's stand apart for every vision.
TEST_F(PlayerColours, PlayersStandApartForEveryVision) {
    for (const PicturePair& pair : player_pictures())
        for (Averaging averaging : {Averaging::Values, Averaging::Light})
            for (const Vision& vision : VISIONS) {
                const double difference =
                    seen_difference(mean_of(pair.player_1, averaging), mean_of(pair.player_2, averaging), vision);
                EXPECT_GE(difference, MIN_PLAYER_DIFFERENCE)
                    << pair.what << ", " << vision.name << (averaging == Averaging::Light ? ", mean of light" : "");
            }
}

// The Controls-screen helicopters and the health fills wear their player's
// paint: each lies nearer, for every vision, to its own player's helicopter
// than to the other's, and Player 1's is the lighter in each.
TEST_F(PlayerColours, OtherPicturesFollowTheHelicopterColours) {
    const Srgb heli_1 = mean_of(body_frame(GFX_HELI_1, 0), Averaging::Values);
    const Srgb heli_2 = mean_of(body_frame(GFX_HELI_2, 0), Averaging::Values);
    const PicturePair followers[] = {
        {"Controls-screen helicopter", whole(menu, MENU_HELI_1), whole(menu, MENU_HELI_2)},
        {"health bar fill", bar_column(GFX_HEALTH_BAR_1), bar_column(GFX_HEALTH_BAR_2)},
    };
    for (const PicturePair& pair : followers) {
        const Srgb own_1 = mean_of(pair.player_1, Averaging::Values);
        const Srgb own_2 = mean_of(pair.player_2, Averaging::Values);
        for (const Vision& vision : VISIONS) {
            EXPECT_LT(seen_difference(own_1, heli_1, vision), seen_difference(own_1, heli_2, vision))
                << pair.what << " of Player 1, " << vision.name;
            EXPECT_LT(seen_difference(own_2, heli_2, vision), seen_difference(own_2, heli_1, vision))
                << pair.what << " of Player 2, " << vision.name;
        }
    }
    for (const PicturePair& pair : player_pictures())
        EXPECT_GT(to_lab(mean_of(pair.player_1, Averaging::Values)).l, to_lab(mean_of(pair.player_2, Averaging::Values)).l)
            << pair.what;
}

}  // namespace

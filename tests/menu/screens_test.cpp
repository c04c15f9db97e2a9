// Drawing the front end, checked on the pixels where a mistake would show.
// Every fixture picture is a solid colour of its own, so a missing, misplaced
// or wrongly blended picture shows as a wrong colour.
#include <string>
#include <vector>

#include "menu_fixture.h"

namespace {

using Frame = std::vector<uint32_t>;

int at(const Frame& f, int x, int y) {
    return (int)f[y * 800 + x];
}

// Whether two frames agree on every pixel outside the rectangle [x0, x1) x [y0, y1).
bool same_outside(const Frame& a, const Frame& b, int x0, int y0, int x1, int y1) {
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            if (!(x >= x0 && x < x1 && y >= y0 && y < y1) && a[y * 800 + x] != b[y * 800 + x]) return false;
    return true;
}

const char* state_name(int state) {
    static const char* names[] = {"menu", "one player", "two players", "options", "controls", "credits", "quit"};
    return names[state];
}

// ---- The main menu ----

TEST_F(MenuFixture, HighlightSitsOnTheSelectedItemOverTheTranslucentItem) {
    for (int sel = 0; sel < 6; sel++) {
        front_end.menu_selection = sel;
        Frame f = frame();
        for (int i = 0; i < 6; i++) {
            int x = (int)front_end.menu_items[i].x, y = (int)front_end.menu_items[i].y;
            int item = blend(c.item[i], c.background, 180);
            // The highlight's border, opaque, only on the selected item.
            EXPECT_EQ(at(f, x + 1, y + 1), i == sel ? c.highlight : item) << "selection " << sel << " item " << i;
            EXPECT_EQ(at(f, x + 148, y + 58), i == sel ? c.highlight : item) << "selection " << sel << " item " << i;
            // Through the highlight's see-through middle, the item at alpha 180.
            EXPECT_EQ(at(f, x + 75, y + 30), item) << "selection " << sel << " item " << i;
            EXPECT_EQ(at(f, x - 1, y + 30), c.background) << "item " << i;
        }
    }
}

// The highlight follows a key press in the very next frame.
TEST_F(MenuFixture, HighlightFollowsTheKeysAtOnce) {
    hold({KEY_RIGHT});
    update_menu();
    hold({});
    ASSERT_EQ(front_end.menu_selection, 4);
    Frame f = frame();
    EXPECT_EQ(at(f, 491, 229), c.highlight);
    EXPECT_EQ(at(f, 326, 229), blend(c.item[2], c.background, 180));
}

// Background, then back-layer clouds at alpha 190, then the title at 180,
// centred by integer halves; positions truncate toward zero.
TEST_F(MenuFixture, CloudsAndTitleAreLayeredOverTheBackground) {
    make_sprite(menu_assets.menu_title_sprite, solid(201, 50, c.title));  // odd width: x = 400 - 100
    SkyObject& low = front_end.menu_clouds[0];
    low.sprite = menu_assets.menu_cloud_sprites[0];  // 100 x 40
    low.x = 10.7f;
    low.y = 500.9f;
    low.layer = 1;
    SkyObject& edge = front_end.menu_clouds[1];
    edge.sprite = menu_assets.menu_cloud_sprites[0];
    edge.x = -0.5f;  // drawn from column 0, not -1
    edge.y = 555;
    edge.layer = 1;
    SkyObject& under_title = front_end.menu_clouds[2];
    under_title.sprite = menu_assets.menu_cloud_sprites[1];  // 81 x 30
    under_title.x = 280;
    under_title.y = 0;
    under_title.layer = 1;

    for (int state : {STATE_MENU, STATE_OPTIONS, STATE_CONTROLS, STATE_CREDITS, STATE_QUIT}) {
        GameState = state;
        Frame f = frame();
        int cloud = blend(c.cloud[0], c.background, 190);
        EXPECT_EQ(at(f, 10, 500), cloud) << state_name(state);
        EXPECT_EQ(at(f, 109, 539), cloud) << state_name(state);
        EXPECT_EQ(at(f, 9, 500), c.background) << state_name(state);
        EXPECT_EQ(at(f, 110, 520), c.background) << state_name(state);
        EXPECT_EQ(at(f, 50, 540), c.background) << state_name(state);
        EXPECT_EQ(at(f, 99, 580), cloud) << state_name(state);
        EXPECT_EQ(at(f, 100, 580), c.background) << state_name(state);

        int title = blend(c.title, c.background, 180);
        EXPECT_EQ(at(f, 300, 15), blend(c.title, blend(c.cloud[1], c.background, 190), 180)) << state_name(state);
        EXPECT_EQ(at(f, 360, 29), blend(c.title, blend(c.cloud[1], c.background, 190), 180)) << state_name(state);
        EXPECT_EQ(at(f, 361, 29), title) << state_name(state);
        EXPECT_EQ(at(f, 500, 64), title) << state_name(state);
        EXPECT_EQ(at(f, 501, 64), c.background) << state_name(state);
        EXPECT_EQ(at(f, 400, 65), c.background) << state_name(state);
        EXPECT_EQ(at(f, 400, 14), c.background) << state_name(state);
        EXPECT_EQ(at(f, 299, 14), blend(c.cloud[1], c.background, 190)) << state_name(state);
    }
}

TEST_F(MenuFixture, FrameReachesTheScreenAndLeavesTheBufferBlack) {
    Frame f = frame();
    EXPECT_EQ(at(f, 0, 0), c.background);
    EXPECT_EQ(at(f, 799, 599), c.background);
    int stray = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) stray += getpixel(buffer, x, y) != makecol(0, 0, 0);
    EXPECT_EQ(stray, 0);
}

// A background with a hole shows black through it, whatever was drawn into
// the buffer after the frame before; one without shows only itself.
TEST_F(MenuFixture, EachFrameStartsFromBlackWhateverWasDrawnBetweenFrames) {
    for (bool hole : {false, true}) {
        SCOPED_TRACE(hole ? "a background with a hole" : "an opaque background");
        BITMAP* background = solid(800, 600, c.background);
        if (hole) rectfill(background, 20, 400, 39, 419, makecol(255, 0, 255));
        make_sprite(menu_assets.menu_background_sprite, background);
        frame();
        rectfill(buffer, 0, 0, 799, 599, makecol(255, 255, 255));
        Frame f = frame();
        EXPECT_EQ(at(f, 30, 410), hole ? makecol(0, 0, 0) : c.background);
        EXPECT_EQ(at(f, 19, 410), c.background);
        EXPECT_EQ(getpixel(buffer, 30, 410), makecol(0, 0, 0));
        EXPECT_EQ(getpixel(buffer, 799, 599), makecol(0, 0, 0));
    }
}

// ---- Which screen shows what ----

TEST_F(MenuFixture, ItemsAndHighlightShowOnlyOnTheMainMenu) {
    struct ScreenCase {
        int state;
        bool items;  // the six items and the highlight
        bool panel;  // the panel of the sub-screens
    };
    const ScreenCase cases[] = {
        {STATE_MENU, true, false},     {STATE_OPTIONS, false, true}, {STATE_CONTROLS, false, true},
        {STATE_CREDITS, false, true},  {STATE_QUIT, false, false},
    };
    for (const ScreenCase& s : cases) {
        GameState = s.state;
        for (int sel : {0, 5}) {
            front_end.menu_selection = sel;
            Frame f = frame();
            for (int i = 0; i < 6; i++) {
                int n = count_pixels(f, blend(c.item[i], c.background, 180));
                if (s.items)
                    EXPECT_GT(n, 1000) << state_name(s.state) << " item " << i;
                else
                    EXPECT_EQ(n, 0) << state_name(s.state) << " item " << i;
            }
            EXPECT_EQ(count_pixels(f, c.highlight) > 0, s.items) << state_name(s.state);
            // The panel, centred, from line 120, at alpha 180.
            int panel = blend(c.panel, c.background, 180);
            EXPECT_EQ(at(f, 150, 120), s.panel ? panel : c.background) << state_name(s.state);
            EXPECT_EQ(at(f, 649, 519), s.panel ? panel : c.background) << state_name(s.state);
            EXPECT_EQ(at(f, 149, 120), c.background) << state_name(s.state);
            EXPECT_EQ(at(f, 150, 119), c.background) << state_name(s.state);
            EXPECT_EQ(at(f, 650, 519), c.background) << state_name(s.state);
            EXPECT_EQ(at(f, 649, 520), c.background) << state_name(s.state);
            // The title on every screen.
            EXPECT_EQ(at(f, 300, 15), blend(c.title, c.background, 180)) << state_name(s.state);
        }
    }
}

// A front-layer cloud drifts but is never drawn, on any front-end screen.
TEST_F(MenuFixture, FrontLayerCloudIsNeverVisible) {
    SkyObject& cloud = front_end.menu_clouds[3];
    cloud.sprite = menu_assets.menu_cloud_sprites[0];
    for (int state : {STATE_MENU, STATE_OPTIONS, STATE_CONTROLS, STATE_CREDITS, STATE_QUIT}) {
        GameState = state;
        cloud.x = -5000;
        Frame without = frame();
        cloud.x = 140;  // over the background, a menu item and the panel
        cloud.y = 110;
        cloud.layer = 0;
        EXPECT_EQ(frame(), without) << state_name(state);
        cloud.layer = 1;
        EXPECT_NE(frame(), without) << state_name(state);
        cloud.layer = 0;
    }
}

// Leaving the game: the last frame has background, clouds and title, nothing else.
TEST_F(MenuFixture, LastFrameShowsOnlyBackgroundCloudsAndTitle) {
    front_end.menu_clouds[0].sprite = menu_assets.menu_cloud_sprites[2];
    front_end.menu_clouds[0].x = 200;
    front_end.menu_clouds[0].y = 250;
    front_end.menu_clouds[0].layer = 1;
    front_end.menu_clouds[1].sprite = menu_assets.menu_cloud_sprites[3];
    front_end.menu_clouds[1].x = 400;
    front_end.menu_clouds[1].y = 300;
    front_end.menu_clouds[1].layer = 0;
    front_end.menu_selection = 5;

    GameState = STATE_MENU;
    Frame menu = frame();
    GameState = STATE_QUIT;
    Frame last = frame();
    EXPECT_NE(last, menu);

    // The same as the main menu with every item (and so the highlight) out of sight.
    for (MenuItem& item : front_end.menu_items) item.x = -5000;
    GameState = STATE_MENU;
    EXPECT_EQ(last, frame());
    EXPECT_EQ(at(last, 210, 255), blend(c.cloud[2], c.background, 190));
    EXPECT_EQ(at(last, 410, 305), c.background);
}

// ---- The Controls screen ----

class ControlsScreen : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        GameState = STATE_CONTROLS;
    }
    // Solid rotor discs, so that at angle 0 each covers its whole bitmap.
    void solid_rotors() {
        fake_menu_data[MENU_TAIL_ROTOR].dat = solid(68, 68, c.tail_rotor);
        fake_menu_data[MENU_MAIN_ROTOR].dat = solid(136, 136, c.main_rotor);
    }
    Frame with_angles(float a0, float a1) {
        front_end.menu_helicopters[0].rotor_angle = a0;
        front_end.menu_helicopters[1].rotor_angle = a1;
        return frame();
    }
};

TEST_F(ControlsScreen, HelicoptersCarryTheirRotorsInPlace) {
    solid_rotors();
    Frame f = with_angles(0, 0);
    for (int i = 0; i < 2; i++) {
        int dy = 200 * i;  // player 2 stands 200 lines lower
        std::string who = i == 0 ? "player 1" : "player 2";
        // Body, 80 x 40 at (520, 190 + dy), under the main rotor's 20 rows.
        EXPECT_EQ(at(f, 520, 210 + dy), c.heli[i]) << who;
        EXPECT_EQ(at(f, 599, 229 + dy), c.heli[i]) << who;
        EXPECT_NE(at(f, 519, 215 + dy), c.heli[i]) << who;
        EXPECT_NE(at(f, 560, 230 + dy), c.heli[i]) << who;
        // Main rotor squashed into 136 x 20 at (504, 190 + dy).
        EXPECT_EQ(at(f, 504, 190 + dy), c.main_rotor) << who;
        EXPECT_EQ(at(f, 570, 200 + dy), c.main_rotor) << who;
        EXPECT_EQ(at(f, 639, 209 + dy), c.main_rotor) << who;
        EXPECT_NE(at(f, 503, 200 + dy), c.main_rotor) << who;
        EXPECT_NE(at(f, 570, 210 + dy), c.main_rotor) << who;
        EXPECT_NE(at(f, 570, 189 + dy), c.main_rotor) << who;
        // Tail rotor, 68 x 68 at (638, 178 + dy); the main rotor, drawn after it, covers its left edge.
        EXPECT_EQ(at(f, 638, 178 + dy), c.tail_rotor) << who;
        EXPECT_EQ(at(f, 705, 245 + dy), c.tail_rotor) << who;
        EXPECT_EQ(at(f, 638, 189 + dy), c.tail_rotor) << who;
        EXPECT_EQ(at(f, 638, 190 + dy), c.main_rotor) << who;
        EXPECT_EQ(at(f, 639, 209 + dy), c.main_rotor) << who;
        EXPECT_EQ(at(f, 640, 200 + dy), c.tail_rotor) << who;
        EXPECT_EQ(at(f, 638, 210 + dy), c.tail_rotor) << who;
        EXPECT_NE(at(f, 637, 230 + dy), c.tail_rotor) << who;
        EXPECT_NE(at(f, 706, 212 + dy), c.tail_rotor) << who;
        EXPECT_NE(at(f, 672, 177 + dy), c.tail_rotor) << who;
        EXPECT_NE(at(f, 672, 246 + dy), c.tail_rotor) << who;
    }
}

// A fractional position is drawn truncated toward zero, the rotor offsets
// being added before the truncation.
TEST_F(ControlsScreen, PositionsTruncateAfterTheOffsets) {
    solid_rotors();
    front_end.menu_helicopters[0].x = 520.9f;
    front_end.menu_helicopters[0].y = 190.9f;
    Frame f = with_angles(0, 0);
    EXPECT_EQ(at(f, 599, 229), c.heli[0]);
    EXPECT_NE(at(f, 600, 229), c.heli[0]);
    EXPECT_EQ(at(f, 504, 209), c.main_rotor);
    EXPECT_NE(at(f, 503, 200), c.main_rotor);
    EXPECT_NE(at(f, 570, 210), c.main_rotor);
    EXPECT_EQ(at(f, 638, 178), c.tail_rotor);
    EXPECT_EQ(at(f, 705, 245), c.tail_rotor);
    EXPECT_NE(at(f, 706, 212), c.tail_rotor);
    EXPECT_NE(at(f, 672, 246), c.tail_rotor);
}

// A full turn of the main rotor is a turn and a half of the tail rotor: only
// the tail rotor looks different after 256 units, nothing does after 512.
TEST_F(ControlsScreen, TailRotorTurnsOneAndAHalfTimesAsFast) {
    Frame start = with_angles(0, 0);
    Frame one_turn = with_angles(256, 0);
    Frame two_turns = with_angles(512, 0);
    EXPECT_EQ(two_turns, start);
    EXPECT_NE(one_turn, start);
    EXPECT_TRUE(same_outside(one_turn, start, 638, 178, 706, 246));
}

// The picture is the same for every angle with the same whole units modulo
// 256, however long the menu has been running; fractions are dropped.
TEST_F(ControlsScreen, RotorsKeepTurningAfterTheAnglesGrowLarge) {
    struct AngleCase {
        float a0, a1;  // rotor angles of players 1 and 2
    };
    const AngleCase same_as_64_and_134[] = {
        {40000, 40070},      // main 64 and 134; tail 60000 and 60105 (past 32767), i.e. 96 and 201
        {1e6f, 1e6f + 70},   // 3906 turns on
        {64.5f, 134},        // main 64.5 and tail 96.75 truncate to 64 and 96
        {64 + 256 * 2, 134 + 256 * 4},
    };
    Frame reference = with_angles(64, 134);
    EXPECT_NE(reference, with_angles(0, 70));
    EXPECT_NE(reference, with_angles(65, 134));
    EXPECT_NE(reference, with_angles(64.9f, 134));  // tail 97.35 is a unit further
    for (const AngleCase& a : same_as_64_and_134)
        EXPECT_EQ(with_angles(a.a0, a.a1), reference) << a.a0 << ", " << a.a1;
}

// ---- The Credits screen ----

class CreditsScreen : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        GameState = STATE_CREDITS;
    }
    Frame with_angle(float a) {
        front_end.credits_angle = a;
        return frame();
    }
};

TEST_F(CreditsScreen, PictureStandsAtItsPlaceUnturnedAtZero) {
    fake_menu_data[MENU_CREDITS_PICTURE].dat = solid(250, 220, c.credits_picture);
    Frame f = with_angle(0);
    EXPECT_EQ(at(f, 470, 190), c.credits_picture);
    EXPECT_EQ(at(f, 595, 300), c.credits_picture);
    EXPECT_EQ(at(f, 719, 409), c.credits_picture);
    EXPECT_NE(at(f, 469, 300), c.credits_picture);
    EXPECT_NE(at(f, 720, 300), c.credits_picture);
    EXPECT_NE(at(f, 595, 189), c.credits_picture);
    EXPECT_NE(at(f, 595, 410), c.credits_picture);
}

TEST_F(CreditsScreen, PictureKeepsTurningAfterTheAngleGrowsLarge) {
    Frame reference = with_angle(64);  // 96 units
    EXPECT_NE(reference, with_angle(0));
    EXPECT_NE(reference, with_angle(65));  // 97 units
    EXPECT_EQ(with_angle(64.5f), reference);  // 96.75 truncates to 96
    EXPECT_EQ(with_angle(51264), reference);  // 76896 = 300 turns + 96
    EXPECT_EQ(with_angle(512 * 1000 + 64), reference);
    EXPECT_EQ(with_angle(512), with_angle(0));  // 768 units: three whole turns
    EXPECT_NE(with_angle(256), with_angle(0));  // 384 units: half a turn over
}

// ---- Texts: each in its colour, on its rows, at its place ----

struct TextCase {
    const char* name;
    int state;
    int r, g, b;              // text colour
    std::vector<int> rows;    // top line of every text of that colour
    int left;                 // left edge of the leftmost text, or -1 when centred
};

class ScreenTexts : public MenuFixture, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ScreenTexts, LieOnTheirRowsInTheirColour) {
    const TextCase& t = GetParam();
    GameState = t.state;
    Frame f = frame();
    int colour = makecol(t.r, t.g, t.b);
    int th = text_height(font);
    std::vector<int> per_row(t.rows.size(), 0);
    int stray = 0, min_x = 800, max_x = -1;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            if (at(f, x, y) != colour) continue;
            bool placed = false;
            for (size_t k = 0; k < t.rows.size(); k++)
                if (y >= t.rows[k] && y < t.rows[k] + th) {
                    per_row[k]++;
                    placed = true;
                }
            stray += !placed;
            if (x < min_x) min_x = x;
            if (x > max_x) max_x = x;
        }
    EXPECT_EQ(stray, 0);
    for (size_t k = 0; k < t.rows.size(); k++) EXPECT_GT(per_row[k], 0) << "row at y " << t.rows[k];
    if (t.left >= 0) {
        EXPECT_GE(min_x, t.left);
        EXPECT_LE(min_x, t.left + 4);
    }
}

const TextCase text_cases[] = {
    {"options_line", STATE_OPTIONS, 0, 0, 0, {300}, -1},
    {"controls_player_1_heading", STATE_CONTROLS, 0, 180, 0, {150}, 85},
    {"controls_player_2_heading", STATE_CONTROLS, 180, 0, 0, {350}, 85},
    {"controls_key_rows", STATE_CONTROLS, 0, 0, 0, {180, 200, 220, 240, 260, 380, 400, 420, 440, 460}, 85},
    {"credit_rows_and_footer", STATE_CREDITS, 0, 0, 0, {210, 235, 260, 285, 310, 335, 360, 485}, -1},
    {"no_text_on_the_main_menu", STATE_MENU, 0, 0, 0, {}, -1},
    {"no_text_on_the_last_frame", STATE_QUIT, 0, 0, 0, {}, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenTexts, ::testing::ValuesIn(text_cases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The single-line texts centred on the screen's middle.
TEST_F(MenuFixture, CentredTextsAreCentredOnTheMiddle) {
    struct CentreCase {
        int state;
        int top;           // the line's top
        const char* text;  // for its width
    };
    const CentreCase cases[] = {
        {STATE_OPTIONS, 300, "Sorry, no options available..."},
        {STATE_CREDITS, 485, "2026 Rotor Duel Studio"},
    };
    int black = makecol(0, 0, 0);
    for (const CentreCase& cc : cases) {
        GameState = cc.state;
        Frame f = frame();
        int min_x = 800, max_x = -1;
        for (int y = cc.top; y < cc.top + text_height(font); y++)
            for (int x = 0; x < 800; x++)
                if (at(f, x, y) == black) {
                    if (x < min_x) min_x = x;
                    if (x > max_x) max_x = x;
                }
        int half = text_length(font, cc.text) / 2;
        EXPECT_GE(min_x, 400 - half) << cc.text;
        EXPECT_LE(min_x, 400 - half + 4) << cc.text;
        EXPECT_LT(max_x, 400 + half + 1) << cc.text;
        EXPECT_GE(max_x, 400 + half - 6) << cc.text;
    }
}

}  // namespace

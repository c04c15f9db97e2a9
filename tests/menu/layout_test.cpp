// Laying out the menu: the item grid, the Controls helicopters and the clouds.
#include <cmath>
#include <set>
#include <vector>

#include "menu_fixture.h"
#include "scripted_random.h"

namespace {

// The margins the menu scatters its clouds with: one cloud in three may sit
// as low as line 279, the rest stay above line 120.
constexpr int MENU_LOW_MARGIN = 320, MENU_HIGH_MARGIN = 480;

// Which fixture cloud picture a cloud shows, or -1 for none of them.
int picture_of(const SkyObject& cloud) {
    for (int k = 0; k < 4; k++)
        if (cloud.sprite.bmp == menu_assets.menu_cloud_sprites[k].bmp) return k;
    return -1;
}

TEST_F(MenuFixture, ItemsOf150By60FormACentredGrid) {
    reset_menu(menu_random);
    const float want_x[6] = {160, 160, 325, 325, 490, 490};
    const float want_y[6] = {228, 312, 228, 312, 228, 312};
    const MenuAssets& a = menu_assets;
    const Sprite* pictures[6] = {&a.options_item_sprite,     &a.controls_item_sprite, &a.one_player_item_sprite,
                                 &a.two_players_item_sprite, &a.credits_item_sprite,  &a.exit_item_sprite};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(front_end.menu_items[i].x, want_x[i]) << "item " << i;
        EXPECT_EQ(front_end.menu_items[i].y, want_y[i]) << "item " << i;
        EXPECT_EQ(front_end.menu_items[i].sprite.bmp, pictures[i]->bmp) << "item " << i;
        EXPECT_EQ(front_end.menu_items[i].sprite.w, 150) << "item " << i;
        EXPECT_EQ(front_end.menu_items[i].sprite.h, 60) << "item " << i;
    }
}

// Each item is placed from its own picture's size, in floating point.
TEST_F(MenuFixture, ItemsOfDifferentSizesArePlacedFromTheirOwnSize) {
    struct SizeCase {
        Sprite* sprite;
        int w, h;
        float want_x, want_y;
    };
    const SizeCase cases[6] = {
        {&menu_assets.options_item_sprite, 101, 61, (float)238.4, (float)226.8},      // 400 - 161.6, 300 - 73.2
        {&menu_assets.controls_item_sprite, 90, 45, 256, 309},                        // 400 - 144, 300 + 9
        {&menu_assets.one_player_item_sprite, 151, 60, 324.5, 228},                   // 400 - 75.5
        {&menu_assets.two_players_item_sprite, 120, 73, 340, (float)314.6},          // 300 + 14.6
        {&menu_assets.credits_item_sprite, 149, 50, (float)489.4, 240},               // 400 + 89.4
        {&menu_assets.exit_item_sprite, 161, 67, (float)496.6, (float)313.4},         // 400 + 96.6, 300 + 13.4
    };
    for (const SizeCase& s : cases) make_sprite(*s.sprite, solid(s.w, s.h, c.item[0]));
    reset_menu(menu_random);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(front_end.menu_items[i].x, cases[i].want_x) << "item " << i;
        EXPECT_EQ(front_end.menu_items[i].y, cases[i].want_y) << "item " << i;
        EXPECT_EQ(front_end.menu_items[i].sprite.w, cases[i].w) << "item " << i;
    }
}

TEST_F(MenuFixture, HelicoptersStandReadyWithRotorsOutOfStep) {
    front_end.menu_helicopters[0].rotor_angle = 33;
    front_end.menu_helicopters[1].rotor_angle = 44;
    reset_menu(menu_random);
    EXPECT_EQ(front_end.menu_helicopters[0].x, 520);
    EXPECT_EQ(front_end.menu_helicopters[0].y, 190);
    EXPECT_EQ(front_end.menu_helicopters[0].rotor_angle, 0);
    EXPECT_EQ(front_end.menu_helicopters[0].sprite.bmp, menu_assets.menu_heli_1_sprite.bmp);
    EXPECT_EQ(front_end.menu_helicopters[1].x, 520);
    EXPECT_EQ(front_end.menu_helicopters[1].y, 390);
    EXPECT_EQ(front_end.menu_helicopters[1].rotor_angle, 70);
    EXPECT_EQ(front_end.menu_helicopters[1].sprite.bmp, menu_assets.menu_heli_2_sprite.bmp);
}

// A second reset puts everything back but the clouds' drift; it leaves the
// Credits angle alone.
TEST_F(MenuFixture, ResetAgainRestoresLayoutAndSelection) {
    reset_menu(menu_random);
    for (MenuItem& item : front_end.menu_items) item.x += 17;
    front_end.menu_helicopters[1].y = 3;
    front_end.menu_selection = 5;
    front_end.credits_angle = 123.5;
    reset_menu(menu_random);
    EXPECT_EQ(front_end.menu_items[0].x, 160);
    EXPECT_EQ(front_end.menu_items[5].x, 490);
    EXPECT_EQ(front_end.menu_helicopters[1].y, 390);
    EXPECT_EQ(front_end.menu_selection, 2);
    EXPECT_EQ(front_end.credits_angle, (float)123.5);
    EXPECT_EQ(front_end.menu_cloud_count, 40);
}

// The rules every cloud obeys, over many scatterings.
TEST_F(MenuFixture, ScatteredCloudsKeepTheirRules) {
    std::set<int> numerators_seen;
    std::set<int> pictures_high, pictures_low;
    int low_clouds = 0, hidden = 0, total = 0;
    for (int round = 0; round < 200; round++) {
        Random random = random_from_seed(1000 + round);
        for (int i = 0; i < front_end.menu_cloud_count; i++) front_end.menu_clouds[i].vx = 0;
        reset_menu(random);
        for (int i = 0; i < front_end.menu_cloud_count; i++) {
            const SkyObject& cloud = front_end.menu_clouds[i];
            total++;
            ASSERT_EQ(cloud.y, std::floor(cloud.y));
            ASSERT_GE(cloud.y, 0);
            ASSERT_LE(cloud.y, 279);
            if (cloud.y <= 100) {
                ASSERT_EQ(cloud.layer, 1.0f) << "y " << cloud.y;
            }
            ASSERT_TRUE(cloud.layer == 0.0f || cloud.layer == 1.0f);
            hidden += cloud.layer == 0.0f;
            int k = picture_of(cloud);
            ASSERT_GE(k, 0);
            ASSERT_EQ(cloud.sprite.w, menu_assets.menu_cloud_sprites[k].w);
            ASSERT_EQ(cloud.sprite.h, menu_assets.menu_cloud_sprites[k].h);
            if (cloud.y >= 180) {
                ASSERT_LE(k, 1) << "y " << cloud.y;
                pictures_low.insert(k);
            } else {
                pictures_high.insert(k);
            }
            low_clouds += cloud.y >= 120;
            // x is a whole number from 0 - w/2 to 799 - w/2.
            int half = menu_assets.menu_cloud_sprites[k].w / 2;
            ASSERT_EQ(cloud.x, std::floor(cloud.x));
            ASSERT_GE(cloud.x, -half);
            ASSERT_LE(cloud.x, 799 - half);
            // vx is n/35 with 4 <= |n| <= 15.
            int n = (int)std::lround(cloud.vx * 35.0);
            ASSERT_EQ(cloud.vx, (float)(n / 35.0));
            ASSERT_GE(std::abs(n), 4);
            ASSERT_LE(std::abs(n), 15);
            numerators_seen.insert(n);
            ASSERT_EQ(cloud.vy, 0);
        }
    }
    EXPECT_EQ(numerators_seen.size(), 24u);  // every allowed speed turns up
    EXPECT_EQ(pictures_high.size(), 4u);
    EXPECT_EQ(pictures_low.size(), 2u);
    EXPECT_GT(low_clouds, total / 10);  // about one in six lies below line 120
    EXPECT_GT(hidden, 0);
}

// A cloud keeps a drift of magnitude 0.1 or more through a reset; a slower one gets a new one.
TEST_F(MenuFixture, ResetKeepsAnEarlierDrift) {
    struct KeepCase {
        float before;
        bool kept;
    };
    const KeepCase cases[] = {
        {0.3f, true}, {-0.2f, true}, {0.1f, true}, {-0.1f, true}, {(float)(15 / 35.0), true},
        {0.09f, false}, {-0.05f, false}, {0.0f, false},
    };
    for (const KeepCase& k : cases) {
        for (int i = 0; i < front_end.menu_cloud_count; i++) front_end.menu_clouds[i].vx = k.before;
        reset_menu(menu_random);
        for (int i = 0; i < front_end.menu_cloud_count; i++) {
            if (k.kept) {
                ASSERT_EQ(front_end.menu_clouds[i].vx, k.before) << "cloud " << i;
            } else {
                int n = (int)std::lround(front_end.menu_clouds[i].vx * 35.0);
                ASSERT_GE(std::abs(n), 4) << "before " << k.before << " cloud " << i;
                ASSERT_EQ(front_end.menu_clouds[i].vx, (float)(n / 35.0));
            }
        }
    }
}

// The exact order in which a cloud draws its random numbers: height band,
// height, layer (only below line 100), picture, across, then drift until it
// is fast enough. Pictures are 100, 81, 150 and 61 pixels wide.
TEST_F(MenuFixture, CloudsDrawTheirRandomNumbersInOrder) {
    struct CloudCase {
        float vx_before;
        std::vector<int> draws;
        float y, layer;
        int picture;
        float x, vx;
    };
    const CloudCase cases[] = {
        // High band; y 30 is always drawn, so no layer draw; two drifts too slow.
        {0, {2, 150, 7, 1234, 15, 46, 30}, 30, 1, 3, 434 - 30, (float)(15 / 35.0)},
        // Low band, y 160: layer drawn; still high enough for any picture.
        {0, {0, 1000, 3, 2, 799, 4}, 160, 1, 2, 799 - 75, (float)(-11 / 35.0)},
        // Low band, y 279: hidden layer, picture from the first two only.
        {0, {1, 559, 4, 3, 0, 11}, 279, 0, 1, -40, (float)(-4 / 35.0)},
        // y exactly 100 is still always drawn.
        {0, {5, 100, 1, 800, 19}, 100, 1, 1, -40, (float)(4 / 35.0)},
        // y 101 draws its layer.
        {0, {0, 101, 6, 5, 5, 12, 26}, 101, 0, 1, 5 - 40, (float)(11 / 35.0)},
        // y 180 picks from two pictures: 6 gives picture 0, not 2. It keeps its drift.
        {0.25f, {1, 180, 1, 6, 400}, 180, 1, 0, 350, 0.25f},
        // y 179 still picks from four: 6 gives picture 2.
        {0, {0, 179, 1, 6, 400, 22}, 179, 1, 2, 325, (float)(7 / 35.0)},
        // A cloud that already drifts draws nothing for its drift.
        {-0.3f, {3, 7, 2, 10}, 7, 1, 2, 10 - 75, -0.3f},
    };
    auto expect_cloud = [](const SkyObject& cloud, const CloudCase& want) {
        EXPECT_EQ(cloud.y, want.y);
        EXPECT_EQ(cloud.layer, want.layer);
        EXPECT_EQ(picture_of(cloud), want.picture);
        EXPECT_EQ(cloud.x, want.x);
        EXPECT_EQ(cloud.vx, want.vx);
        EXPECT_EQ(cloud.vy, 0);
    };
    const int n = sizeof(cases) / sizeof(cases[0]);

    // Each cloud on its own, scattered as the menu scatters its clouds: it
    // uses exactly its own draws, no more and no fewer.
    for (int i = 0; i < n; i++) {
        SCOPED_TRACE(testing::Message() << "cloud " << i);
        SkyObject cloud;
        cloud.vx = cases[i].vx_before;
        const Random scripted = scripted_random(cases[i].draws);
        Random random = scripted;
        scatter_cloud(cloud, menu_assets.menu_cloud_sprites, MENU_LOW_MARGIN, MENU_HIGH_MARGIN, random);
        EXPECT_EQ(draws_between(scripted, random), (int)cases[i].draws.size());
        expect_cloud(cloud, cases[i]);
    }

    // The menu's own layout, four clouds at a time (a generator can be told
    // only so many draws): the first four clouds take their draws in turn.
    for (int first = 0; first < n; first += 4) {
        std::vector<int> script;
        for (int i = first; i < first + 4 && i < n; i++) {
            front_end.menu_clouds[i - first].vx = cases[i].vx_before;
            script.insert(script.end(), cases[i].draws.begin(), cases[i].draws.end());
        }
        Random random = scripted_random(script);
        reset_menu(random);
        for (int i = first; i < first + 4 && i < n; i++) {
            SCOPED_TRACE(testing::Message() << "cloud " << i << " laid out as cloud " << i - first);
            expect_cloud(front_end.menu_clouds[i - first], cases[i]);
        }
    }
}

}  // namespace

// The match's pictures: Sprites as loaded from "Graphics.dat", and where the
// game looks for its data files.
#include <unistd.h>

#include <string>

#include "program_fixture.h"

// A Sprite keeps the bitmap it is given with that bitmap's own size.
TEST(MakeSprite, TakesTheSizeOfTheBitmap) {
    init_allegro_headless();
    const struct { int w, h; } sizes[] = {{1, 1}, {800, 600}, {487, 45}, {3, 12}, {250, 1}};
    for (auto size : sizes) {
        BITMAP* bmp = create_bitmap(size.w, size.h);
        Sprite s{-1, -1, nullptr};
        make_sprite(s, bmp);
        EXPECT_EQ(s.bmp, bmp);
        EXPECT_EQ(s.w, size.w);
        EXPECT_EQ(s.h, size.h);
        Sprite copy = s;  // copies share the datafile's bitmap
        EXPECT_EQ(copy.bmp, bmp);
        destroy_bitmap(bmp);
    }
}

// Every Sprite holds the Graphics.dat object the catalogue gives it, at that
// object's size.
TEST_F(FrameTest, EverySpriteHoldsItsCatalogueObject) {
    const struct {
        const char* name;
        const Sprite* sprite;
        int object;
    } catalogue[] = {
        {"ammo bar 1", &game_assets.ammo_bar_1_sprite, GFX_AMMO_BAR_1},
        {"ammo bar 2", &game_assets.ammo_bar_2_sprite, GFX_AMMO_BAR_2},
        {"ammo frame", &game_assets.ammo_frame_sprite, GFX_AMMO_FRAME},
        {"helicopter 1", &game_assets.heli_1_sprite, GFX_HELI_1},
        {"helicopter 2", &game_assets.heli_2_sprite, GFX_HELI_2},
        {"bullet", &game_assets.bullet_sprite, GFX_BULLET},
        {"health bar 1", &game_assets.health_bar_1_sprite, GFX_HEALTH_BAR_1},
        {"health bar 2", &game_assets.health_bar_2_sprite, GFX_HEALTH_BAR_2},
        {"health frame", &game_assets.health_frame_sprite, GFX_HEALTH_FRAME},
        {"ground 0", &game_assets.ground_sprites[0], GFX_GROUND_0},
        {"ground 1", &game_assets.ground_sprites[1], GFX_GROUND_1},
        {"ground 2", &game_assets.ground_sprites[2], GFX_GROUND_2},
        {"backdrop 0", &game_assets.backdrop_sprites[0], GFX_BACKDROP_0},
        {"backdrop 1", &game_assets.backdrop_sprites[1], GFX_BACKDROP_1},
        {"backdrop 2", &game_assets.backdrop_sprites[2], GFX_BACKDROP_2},
        {"cloud 0", &game_assets.cloud_sprites[0], GFX_CLOUD_0},
        {"cloud 1", &game_assets.cloud_sprites[1], GFX_CLOUD_1},
        {"cloud 2", &game_assets.cloud_sprites[2], GFX_CLOUD_2},
        {"cloud 3", &game_assets.cloud_sprites[3], GFX_CLOUD_3},
        {"raindrop", &game_assets.precipitation_sprites[0], GFX_RAINDROP},
        {"snowflake", &game_assets.precipitation_sprites[1], GFX_SNOWFLAKE},
    };
    ASSERT_NE(game_assets.graphics_data, nullptr);
    ASSERT_NE(game_assets.sfx_data, nullptr);
    for (const auto& entry : catalogue) {
        SCOPED_TRACE(entry.name);
        ASSERT_EQ(game_assets.graphics_data[entry.object].type, DAT_BITMAP);
        BITMAP* bmp = static_cast<BITMAP*>(game_assets.graphics_data[entry.object].dat);
        EXPECT_EQ(entry.sprite->bmp, bmp);
        EXPECT_EQ(entry.sprite->w, bmp->w);
        EXPECT_EQ(entry.sprite->h, bmp->h);
    }
    // The pictures arrive at the screen's colour depth, ready to draw.
    EXPECT_EQ(bitmap_color_depth(game_assets.heli_1_sprite.bmp), 32);
    for (int k = 0; k < SFX_COUNT; k++) EXPECT_EQ(game_assets.sfx_data[k].type, DAT_SAMPLE) << "object " << k;
}

// Data files are found beside the program, not in the current directory.
TEST(DataFilePath, IsBesideTheProgramWhateverTheCurrentDirectory) {
    init_allegro_headless();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const char* elsewhere[] = {"/", "/tmp"};
    for (const char* dir : elsewhere) {
        ASSERT_EQ(chdir(dir), 0);
        EXPECT_EQ(data_file_path("Graphics.dat"), std::string(ROTORDUEL_BUILD_DIR) + "/Graphics.dat");
        EXPECT_EQ(data_file_path("Menu Graphics.dat"), std::string(ROTORDUEL_BUILD_DIR) + "/Menu Graphics.dat");
    }
    ASSERT_EQ(chdir(cwd), 0);
}

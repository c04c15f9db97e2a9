// Loading the menu's datafile as the build makes it.
#include <cstdio>

#include "menu_fixture.h"

namespace {

// True when the file opens for reading, so one that is there but unreadable counts as missing and
// the test below is skipped.
bool file_exists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

TEST(MenuData, LoadFillsEverySpriteFromItsObjectAndInstallsTheFont) {
    init_allegro_headless();
    std::string path = built_file("Menu Graphics.dat");
    if (!file_exists(path)) GTEST_SKIP() << path << " has not been generated in this build";

    // Allegro's global font, kept because load_menu_data replaces it: it is compared with the new
    // font below and put back at the end.
    FONT* before = font;
    load_menu_data();
    // An assertion that ends the test on failure, since everything after it indexes menu_data.
    ASSERT_NE(menu_assets.menu_data, nullptr);

    struct SpriteCase {
        const Sprite* sprite;
        int object;
    };
    const MenuAssets& a = menu_assets;
    const SpriteCase cases[] = {
        {&a.menu_background_sprite, MENU_BACKGROUND}, {&a.menu_heli_1_sprite, MENU_HELI_1},
        {&a.menu_heli_2_sprite, MENU_HELI_2},         {&a.menu_cloud_sprites[0], MENU_CLOUD_0},
        {&a.menu_cloud_sprites[1], MENU_CLOUD_1},     {&a.menu_cloud_sprites[2], MENU_CLOUD_2},
        {&a.menu_cloud_sprites[3], MENU_CLOUD_3},     {&a.options_item_sprite, MENU_ITEM_OPTIONS},
        {&a.controls_item_sprite, MENU_ITEM_CONTROLS}, {&a.one_player_item_sprite, MENU_ITEM_ONE_PLAYER},
        {&a.two_players_item_sprite, MENU_ITEM_TWO_PLAYERS}, {&a.credits_item_sprite, MENU_ITEM_CREDITS},
        {&a.exit_item_sprite, MENU_ITEM_EXIT},        {&a.menu_title_sprite, MENU_TITLE},
        {&a.menu_panel_sprite, MENU_PANEL},           {&a.menu_highlight_sprite, MENU_HIGHLIGHT},
    };
    for (const SpriteCase& s : cases) {
        BITMAP* bmp = (BITMAP*)menu_assets.menu_data[s.object].dat;
        // Compared by address: a sprite must point at the datafile's own bitmap, not at a copy
        // with the same pixels.
        EXPECT_EQ(s.sprite->bmp, bmp) << "object " << s.object;
        EXPECT_EQ(s.sprite->w, bmp->w) << "object " << s.object;
        EXPECT_EQ(s.sprite->h, bmp->h) << "object " << s.object;
    }
    // The pictures turned on the screens fit their scratch bitmaps.
    EXPECT_LE(((BITMAP*)menu_assets.menu_data[MENU_CREDITS_PICTURE].dat)->w, 250);
    EXPECT_LE(((BITMAP*)menu_assets.menu_data[MENU_CREDITS_PICTURE].dat)->h, 220);
    EXPECT_LE(((BITMAP*)menu_assets.menu_data[MENU_TAIL_ROTOR].dat)->w, 68);
    EXPECT_LE(((BITMAP*)menu_assets.menu_data[MENU_MAIN_ROTOR].dat)->w, 136);

    // The menu font replaced Allegro's own and draws text.
    EXPECT_NE(font, before);
    EXPECT_GT(text_height(font), 0);
    EXPECT_GT(text_length(font, "Player 1 keys:"), 0);

    // The font goes back before the datafile is unloaded, so that later tests find Allegro's own
    // font in place.
    font = before;
    unload_checked_datafile(menu_assets.menu_data);
    menu_assets.menu_data = nullptr;
    Sprite empty{};
    // The sprites still point at bitmaps of the unloaded datafile, so each is emptied. The cast
    // only undoes the const of the table, as menu_assets itself can be written.
    for (const SpriteCase& s : cases) *const_cast<Sprite*>(s.sprite) = empty;
}

}  // namespace

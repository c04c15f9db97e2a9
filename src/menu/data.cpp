// The front end's data: loading "Menu Graphics.dat" into the menu's Sprites
// and its font, and unloading it at exit.
#include "menu/menu.h"

#include <string>

MenuAssets menu_assets;

// Loads "Menu Graphics.dat", fills the menu Sprites and makes "univ14" the font of every text.
void load_menu_data() {
    MenuAssets& a = menu_assets;
    a.menu_data = load_checked_datafile(MENU_FILE);
    DATAFILE* data = a.menu_data;

    // Each Sprite and the object it shows.
    const struct {
        Sprite& sprite;
        int object;
    } fills[] = {
        {a.menu_background_sprite, MENU_BACKGROUND},    {a.menu_heli_1_sprite, MENU_HELI_1},
        {a.menu_heli_2_sprite, MENU_HELI_2},            {a.menu_cloud_sprites[0], MENU_CLOUD_0},
        {a.menu_cloud_sprites[1], MENU_CLOUD_1},        {a.menu_cloud_sprites[2], MENU_CLOUD_2},
        {a.menu_cloud_sprites[3], MENU_CLOUD_3},        {a.options_item_sprite, MENU_ITEM_OPTIONS},
        {a.controls_item_sprite, MENU_ITEM_CONTROLS},   {a.one_player_item_sprite, MENU_ITEM_ONE_PLAYER},
        {a.two_players_item_sprite, MENU_ITEM_TWO_PLAYERS}, {a.credits_item_sprite, MENU_ITEM_CREDITS},
        {a.exit_item_sprite, MENU_ITEM_EXIT},           {a.menu_title_sprite, MENU_TITLE},
        {a.menu_panel_sprite, MENU_PANEL},              {a.menu_highlight_sprite, MENU_HIGHLIGHT},
    };
    for (const auto& fill : fills) make_sprite(fill.sprite, (BITMAP*)data[fill.object].dat);

    // The font comes from the datafile already loaded; the checker made sure
    // the object named "univ14" is a font Allegro reads and draws safely.
    DATAFILE* font_object = find_datafile_object(data, MENU_FONT_NAME);
    if (!font_object || font_object->type != DAT_FONT || !font_object->dat)
        fail("Cannot load the menu font", data_file_path("Menu Graphics.dat") + ": no font object \"univ14\"");
    a.library_font = font;
    font = static_cast<FONT*>(font_object->dat);
}

// Gives Allegro its own font back and unloads "Menu Graphics.dat".
void unload_menu_data() {
    if (menu_assets.library_font) font = menu_assets.library_font;
    unload_checked_datafile(menu_assets.menu_data);
    menu_assets.menu_data = nullptr;
}

// The front end's data: the menu datafile and its font, the six menu items,
// the Controls-screen helicopters and the drifting menu clouds.
#include "menu/menu.h"

#include <string>

DATAFILE* menu_data = nullptr;  // "Menu Graphics.dat", loaded at start-up, unloaded by the frame at exit

Sprite menu_background_sprite;  // full-screen background of every front-end screen
Sprite menu_heli_1_sprite;      // player 1's helicopter on the Controls screen
Sprite menu_heli_2_sprite;      // player 2's helicopter on the Controls screen
Sprite menu_cloud_sprites[4];   // the four menu cloud pictures
Sprite options_item_sprite;     // item 0: Options
Sprite controls_item_sprite;    // item 1: Controls
Sprite one_player_item_sprite;  // item 2: match against the computer pilot
Sprite two_players_item_sprite; // item 3: two-player match
Sprite credits_item_sprite;     // item 4: Credits
Sprite exit_item_sprite;        // item 5: Exit
Sprite menu_title_sprite;       // title at the top of every front-end screen
Sprite menu_panel_sprite;       // panel behind the text of the sub-screens
Sprite menu_highlight_sprite;   // drawn opaque over the selected item

MenuItem menu_items[6];              // grid of 3 columns x 2 rows; index = 2 * column + row
MenuHelicopter menu_helicopters[2];  // Controls screen: [0] player 1, [1] player 2
SkyObject menu_clouds[40];           // clouds drifting behind every front-end screen
int menu_cloud_count = 40;           // clouds in use; never changes
int menu_selection = 2;              // highlighted item, 0 to 5; starts on the one-player match
float credits_angle = 0;             // Credits picture spin, 256 units a turn; only grows

static FONT* library_font = nullptr;  // Allegro's own font, in use again once the menu data is unloaded

// Loads "Menu Graphics.dat", fills the menu Sprites and makes "univ14" the font of every text.
void load_menu_data() {
    menu_data = load_checked_datafile(MENU_FILE);

    make_sprite(menu_background_sprite, (BITMAP*)menu_data[MENU_BACKGROUND].dat);
    make_sprite(menu_heli_1_sprite, (BITMAP*)menu_data[MENU_HELI_1].dat);
    make_sprite(menu_heli_2_sprite, (BITMAP*)menu_data[MENU_HELI_2].dat);
    make_sprite(menu_cloud_sprites[0], (BITMAP*)menu_data[MENU_CLOUD_0].dat);
    make_sprite(menu_cloud_sprites[1], (BITMAP*)menu_data[MENU_CLOUD_1].dat);
    make_sprite(menu_cloud_sprites[2], (BITMAP*)menu_data[MENU_CLOUD_2].dat);
    make_sprite(menu_cloud_sprites[3], (BITMAP*)menu_data[MENU_CLOUD_3].dat);
    make_sprite(options_item_sprite, (BITMAP*)menu_data[MENU_ITEM_OPTIONS].dat);
    make_sprite(controls_item_sprite, (BITMAP*)menu_data[MENU_ITEM_CONTROLS].dat);
    make_sprite(one_player_item_sprite, (BITMAP*)menu_data[MENU_ITEM_ONE_PLAYER].dat);
    make_sprite(two_players_item_sprite, (BITMAP*)menu_data[MENU_ITEM_TWO_PLAYERS].dat);
    make_sprite(credits_item_sprite, (BITMAP*)menu_data[MENU_ITEM_CREDITS].dat);
    make_sprite(exit_item_sprite, (BITMAP*)menu_data[MENU_ITEM_EXIT].dat);
    make_sprite(menu_title_sprite, (BITMAP*)menu_data[MENU_TITLE].dat);
    make_sprite(menu_panel_sprite, (BITMAP*)menu_data[MENU_PANEL].dat);
    make_sprite(menu_highlight_sprite, (BITMAP*)menu_data[MENU_HIGHLIGHT].dat);

    // The font comes from the datafile already loaded; the checker made sure
    // the object named "univ14" is a font Allegro reads and draws safely.
    DATAFILE* font_object = find_datafile_object(menu_data, MENU_FONT_NAME);
    if (!font_object || font_object->type != DAT_FONT || !font_object->dat)
        fail("Cannot load the menu font", data_file_path("Menu Graphics.dat") + ": no font object \"univ14\"");
    library_font = font;
    font = static_cast<FONT*>(font_object->dat);
}

// Gives Allegro its own font back and unloads "Menu Graphics.dat".
void unload_menu_data() {
    if (library_font) font = library_font;
    unload_datafile(menu_data);
    menu_data = nullptr;
}

constexpr int LOW_CLOUD_MARGIN = 320;   // a low menu cloud stays this far above the bottom of the screen
constexpr int HIGH_CLOUD_MARGIN = 480;  // every other menu cloud stays this far above it
constexpr int SECOND_ROTOR_START = 70;  // player 2's rotor angle after a reset, so the two turn out of step

// Lays out the six items and the two Controls helicopters, scatters the
// clouds afresh and highlights the one-player match.
void reset_menu(Random& random) {
    const Sprite* pictures[MENU_ITEM_COUNT] = {
        &options_item_sprite,      // left, top
        &controls_item_sprite,     // left, bottom
        &one_player_item_sprite,   // centre, top
        &two_players_item_sprite,  // centre, bottom
        &credits_item_sprite,      // right, top
        &exit_item_sprite,         // right, bottom
    };
    for (int i = 0; i < MENU_ITEM_COUNT; i++) {
        MenuItem& item = menu_items[i];
        item.sprite = *pictures[i];
        int column = i / 2;
        int row = i % 2;
        int w = item.sprite.w;
        int h = item.sprite.h;
        if (column == 0)
            item.x = FIELD_W / 2 - 1.6 * w;
        else if (column == 1)
            item.x = FIELD_W / 2 - 0.5 * w;
        else
            item.x = FIELD_W / 2 + 0.6 * w;
        if (row == 0)
            item.y = FIELD_H / 2 - 1.2 * h;
        else
            item.y = FIELD_H / 2 + 0.2 * h;
    }

    menu_helicopters[0].x = 520;
    menu_helicopters[0].y = 190;
    menu_helicopters[0].rotor_angle = 0;
    menu_helicopters[0].sprite = menu_heli_1_sprite;
    menu_helicopters[1].x = 520;
    menu_helicopters[1].y = 390;
    menu_helicopters[1].rotor_angle = SECOND_ROTOR_START;
    menu_helicopters[1].sprite = menu_heli_2_sprite;

    // One cloud in three may sit as low as line 279, the rest stay above line 120.
    // High clouds are always drawn; lower ones are drawn or hidden at random.
    for (int i = 0; i < menu_cloud_count; i++)
        scatter_cloud(menu_clouds[i], menu_cloud_sprites, LOW_CLOUD_MARGIN, HIGH_CLOUD_MARGIN, random);

    menu_selection = 2;
}

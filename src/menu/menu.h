// The front end: the menu datafile, its layout, input, animation and screens.
#pragma once

#include <string>
#include <vector>

#include "data/assets.h"
#include "dogfight/sky.h"
#include "state.h"

constexpr int MENU_ITEM_COUNT = 6;     // selectable pictures of the main menu, 3 columns x 2 rows
constexpr int MENU_CLOUD_SLOTS = 40;  // clouds drifting behind the front-end screens

// One selectable picture of the main menu.
struct MenuItem {
    float x, y;     // top-left corner, pixels
    Sprite sprite;  // the item's picture

    MenuItem() : x(0), y(0) {}
};

// One of the two large helicopters of the Controls screen.
struct MenuHelicopter {
    float x, y;         // top-left corner of the body picture
    float rotor_angle;  // rotor spin, 256 units a turn; grows without bound
    Sprite sprite;      // the body picture

    MenuHelicopter() : x(0), y(0), rotor_angle(0) {}
};

extern DATAFILE* menu_data;  // "Menu Graphics.dat", unloaded at exit

extern Sprite menu_background_sprite, menu_heli_1_sprite, menu_heli_2_sprite;
extern Sprite menu_cloud_sprites[4];
extern Sprite options_item_sprite, controls_item_sprite, one_player_item_sprite;
extern Sprite two_players_item_sprite, credits_item_sprite, exit_item_sprite;
extern Sprite menu_title_sprite, menu_panel_sprite, menu_highlight_sprite;

extern MenuItem menu_items[MENU_ITEM_COUNT];     // grid: index = 2 * column + row
extern MenuHelicopter menu_helicopters[2];       // Controls screen: [0] player 1, [1] player 2
extern SkyObject menu_clouds[MENU_CLOUD_SLOTS];  // drifting clouds behind every front-end screen
extern int menu_cloud_count;                     // 40
extern int menu_selection;                       // highlighted item, 0 to 5
extern float credits_angle;                      // spin of the Credits picture, 256 units a turn
extern bool menu_keys_released;                  // all six menu keys up since the last handled one

void load_menu_data();
void unload_menu_data();  // at exit: the menu datafile and its font
// Lays the menu out afresh; its clouds draw from random.
void reset_menu(Random& random);
void update_menu();
void menu_input();
void draw_menu();

// A front-end screen that only says something: the background, the clouds,
// the title and the panel, with the lines centred on it (the first a heading).
void draw_message_screen(const std::vector<std::string>& lines);

// The front end: the menu datafile's pictures, the front end's state, and
// its loading, layout, logic step and screens.
#pragma once

#include <string>
#include <vector>

#include "data/assets.h"
#include "dogfight/sky.h"
#include "menu/online_screen.h"
#include "state.h"

constexpr int MENU_ITEM_COUNT = 6;    // selectable pictures of the main menu, 3 columns x 2 rows
constexpr int MENU_CLOUD_SLOTS = 40;  // clouds drifting behind the front-end screens
constexpr int MENU_START_ITEM = 2;    // highlighted at start-up and after every reset: the one-player match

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

// What "Menu Graphics.dat" holds for the front end: the datafile itself and a
// Sprite for every picture drawn through one. The Credits picture and the two
// rotors are drawn straight from menu_data.
struct MenuAssets {
    DATAFILE* menu_data = nullptr;  // "Menu Graphics.dat", loaded at start-up, unloaded at exit

    Sprite menu_background_sprite{};  // full-screen background of every front-end screen
    Sprite menu_heli_1_sprite{};      // player 1's helicopter on the Controls screen
    Sprite menu_heli_2_sprite{};      // player 2's helicopter on the Controls screen
    Sprite menu_cloud_sprites[4]{};   // the four menu cloud pictures
    Sprite options_item_sprite{};     // item 0: Options
    Sprite controls_item_sprite{};    // item 1: Controls
    Sprite one_player_item_sprite{};  // item 2: match against the computer pilot
    Sprite two_players_item_sprite{}; // item 3: two-player match
    Sprite credits_item_sprite{};     // item 4: Credits
    Sprite exit_item_sprite{};        // item 5: Exit
    Sprite menu_title_sprite{};       // title at the top of every front-end screen
    Sprite menu_panel_sprite{};       // panel behind the text of the sub-screens
    Sprite menu_highlight_sprite{};   // drawn opaque over the selected item

    FONT* library_font = nullptr;  // Allegro's own font, in use again once the menu data is unloaded
};

// Everything the front end is between steps: what its screens show and where
// the player is on them. reset_menu lays it out, update_menu moves it and
// draw_menu draws it. A match leaves it alone, so the player comes back to
// the menu as it was left.
struct FrontEnd {
    MenuItem menu_items[MENU_ITEM_COUNT];     // grid: index = 2 * column + row
    MenuHelicopter menu_helicopters[2];       // Controls screen: [0] player 1, [1] player 2
    SkyObject menu_clouds[MENU_CLOUD_SLOTS];  // drifting clouds behind every front-end screen
    int menu_cloud_count = MENU_CLOUD_SLOTS;  // clouds in use; never changes
    int menu_selection = MENU_START_ITEM;     // highlighted item, 0 to 5
    float credits_angle = 0;                  // spin of the Credits picture, 256 units a turn; only grows
    bool menu_keys_released = false;          // every menu key up since the last handled one; false at start-up
    OnlineScreen online;                      // the Online screen, opened from the menu with O
};

// The program's one front end and the pictures it is drawn from. They stay
// global because the program has one menu for its whole life, loaded once
// and kept through every match: the main loop lays it out, steps it and
// draws it, and the online session's message screens draw its background
// and sky; handing them through would thread them through the loop's and
// the session's routines as well.
extern MenuAssets menu_assets;  // filled once at start-up, emptied at exit
extern FrontEnd front_end;      // laid out at start-up, then moved by every front-end step

// Data (data.cpp): loads "Menu Graphics.dat" into menu_assets and makes its
// "univ14" the font of every text; at exit, gives Allegro its font back and
// unloads the datafile.
void load_menu_data();
void unload_menu_data();

// Layout (layout.cpp): lays the front end out afresh; its clouds draw from random.
void reset_menu(Random& random);

// The logic step (step.cpp): the menu keys (on the Online screen, its own,
// online_screen.cpp), then the clouds and the angles.
void update_menu();
void menu_input();

// Drawing (screens.cpp): one frame of the screen GameState names.
void draw_menu();

// A front-end screen that only says something: the background, the clouds,
// the title and the panel, with the lines centred on it (the first a heading).
// Line `large` (when in range) is drawn twice the size, for what the player
// must read out to someone else.
void draw_message_screen(const std::vector<std::string>& lines, int large = -1);

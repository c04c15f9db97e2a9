// The front end's state and its layout: the six menu items on their grid,
// the Controls-screen helicopters and the drifting menu clouds, laid out
// afresh with the one-player match highlighted.
#include "menu/menu.h"

FrontEnd front_end;

constexpr int LOW_CLOUD_MARGIN = 320;   // a low menu cloud stays this far above the bottom of the screen
constexpr int HIGH_CLOUD_MARGIN = 480;  // every other menu cloud stays this far above it
constexpr int SECOND_ROTOR_START = 70;  // player 2's rotor angle after a reset, so the two turn out of step

// Lays out the six items and the two Controls helicopters, scatters the
// clouds afresh and highlights the one-player match.
void reset_menu(Random& random) {
    FrontEnd& menu = front_end;
    const MenuAssets& a = menu_assets;
    const Sprite* pictures[MENU_ITEM_COUNT] = {
        &a.options_item_sprite,      // left, top
        &a.controls_item_sprite,     // left, bottom
        &a.one_player_item_sprite,   // centre, top
        &a.two_players_item_sprite,  // centre, bottom
        &a.credits_item_sprite,      // right, top
        &a.exit_item_sprite,         // right, bottom
    };
    for (int i = 0; i < MENU_ITEM_COUNT; i++) {
        MenuItem& item = menu.menu_items[i];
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

    MenuHelicopter* helis = menu.menu_helicopters;
    helis[0].x = 520;
    helis[0].y = 190;
    helis[0].rotor_angle = 0;
    helis[0].sprite = a.menu_heli_1_sprite;
    helis[1].x = 520;
    helis[1].y = 390;
    helis[1].rotor_angle = SECOND_ROTOR_START;
    helis[1].sprite = a.menu_heli_2_sprite;

    // One cloud in three may sit as low as line 279, the rest stay above line 120.
    // High clouds are always drawn; lower ones are drawn or hidden at random.
    for (int i = 0; i < menu.menu_cloud_count; i++)
        scatter_cloud(menu.menu_clouds[i], a.menu_cloud_sprites, LOW_CLOUD_MARGIN, HIGH_CLOUD_MARGIN, random);

    menu.menu_selection = MENU_START_ITEM;
}

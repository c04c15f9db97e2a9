#include "menu.h"

// STUB: to be written
DATAFILE* menu_data = nullptr;
Sprite menu_background_sprite, menu_heli_1_sprite, menu_heli_2_sprite;
Sprite menu_cloud_sprites[4];
Sprite options_item_sprite, controls_item_sprite, one_player_item_sprite;
Sprite two_players_item_sprite, credits_item_sprite, exit_item_sprite;
Sprite menu_title_sprite, menu_panel_sprite, menu_highlight_sprite;
MenuItem menu_items[6];
MenuHelicopter menu_helicopters[2];
SkyObject menu_clouds[40];
int menu_cloud_count = 40;
int menu_selection = 2;
float credits_angle = 0;

void load_menu_data() {}
void reset_menu() {}

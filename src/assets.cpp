#include "assets.h"

DATAFILE* graphics_data = nullptr;
DATAFILE* sfx_data = nullptr;
Sprite ammo_bar_1_sprite, ammo_bar_2_sprite, ammo_frame_sprite;
Sprite health_bar_1_sprite, health_bar_2_sprite, health_frame_sprite;
Sprite heli_1_sprite, heli_2_sprite;
Sprite bullet_sprite;
Sprite ground_sprites[3];
Sprite backdrop_sprites[3];
Sprite cloud_sprites[4];
Sprite precipitation_sprites[2];

void make_sprite(Sprite& sprite, BITMAP* bmp) {
    sprite.bmp = bmp;
    sprite.w = bmp->w;
    sprite.h = bmp->h;
}

void load_game_data() {}  // STUB: to be written

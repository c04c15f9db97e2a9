// The match's pictures and sounds: the Sprite globals and the loading of
// "Graphics.dat" and "Sfx.dat".
#include "assets.h"

#include "datafile_check.h"
#include "frame.h"

DATAFILE* graphics_data = nullptr;  // "Graphics.dat": 24 bitmaps, unloaded at exit
DATAFILE* sfx_data = nullptr;       // "Sfx.dat": 6 samples, unloaded at exit

Sprite ammo_bar_1_sprite;         // Player 1's ammunition bar fill
Sprite ammo_bar_2_sprite;         // Player 2's ammunition bar fill
Sprite ammo_frame_sprite;         // frame behind each ammunition bar
Sprite health_bar_1_sprite;       // Player 1's health bar fill
Sprite health_bar_2_sprite;       // Player 2's health bar fill
Sprite health_frame_sprite;       // frame behind each health bar
Sprite heli_1_sprite;             // Player 1's body sheet, six 80x44 frames
Sprite heli_2_sprite;             // Player 2's body sheet
Sprite bullet_sprite;             // the bullet; its size is the hit box
Sprite ground_sprites[3];         // ground strip by scene; its height is the scene's ground height, pixels
Sprite backdrop_sprites[3];       // sky by scene
Sprite cloud_sprites[4];          // cloud pictures; 2 and 3 only high in the sky
Sprite precipitation_sprites[2];  // raindrop (scene 1), snowflake (scene 2)

// Keeps a datafile bitmap with its size; the bitmap stays the datafile's.
void make_sprite(Sprite& sprite, BITMAP* bmp) {
    sprite.bmp = bmp;
    sprite.w = bmp->w;
    sprite.h = bmp->h;
}

// The picture of one object of "Graphics.dat".
static BITMAP* graphic(int index) { return static_cast<BITMAP*>(graphics_data[index].dat); }

// Loads the sounds, then the pictures (converted to the screen's depth as they
// load), then fills the Sprites in object order 0-5, 12-14, 6, 16, 20, 7, 17,
// 21, 8-11, 15, 19. The tail rotor, main rotor and overlay are drawn straight
// from the datafile.
void load_game_data() {
    sfx_data = load_checked_datafile("Sfx.dat", sfx_dat_rules());
    graphics_data = load_checked_datafile("Graphics.dat", graphics_dat_rules());

    make_sprite(ammo_bar_1_sprite, graphic(GFX_AMMO_BAR_1));
    make_sprite(ammo_bar_2_sprite, graphic(GFX_AMMO_BAR_2));
    make_sprite(ammo_frame_sprite, graphic(GFX_AMMO_FRAME));
    make_sprite(heli_1_sprite, graphic(GFX_HELI_1));
    make_sprite(heli_2_sprite, graphic(GFX_HELI_2));
    make_sprite(bullet_sprite, graphic(GFX_BULLET));
    make_sprite(health_bar_1_sprite, graphic(GFX_HEALTH_BAR_1));
    make_sprite(health_bar_2_sprite, graphic(GFX_HEALTH_BAR_2));
    make_sprite(health_frame_sprite, graphic(GFX_HEALTH_FRAME));
    make_sprite(ground_sprites[0], graphic(GFX_GROUND_0));
    make_sprite(ground_sprites[1], graphic(GFX_GROUND_1));
    make_sprite(ground_sprites[2], graphic(GFX_GROUND_2));
    make_sprite(backdrop_sprites[0], graphic(GFX_BACKDROP_0));
    make_sprite(backdrop_sprites[1], graphic(GFX_BACKDROP_1));
    make_sprite(backdrop_sprites[2], graphic(GFX_BACKDROP_2));
    make_sprite(cloud_sprites[0], graphic(GFX_CLOUD_0));
    make_sprite(cloud_sprites[1], graphic(GFX_CLOUD_1));
    make_sprite(cloud_sprites[2], graphic(GFX_CLOUD_2));
    make_sprite(cloud_sprites[3], graphic(GFX_CLOUD_3));
    make_sprite(precipitation_sprites[0], graphic(GFX_RAINDROP));
    make_sprite(precipitation_sprites[1], graphic(GFX_SNOWFLAKE));
}

// The match's pictures and sounds: the Sprite record and the catalogue of
// "Graphics.dat" and "Sfx.dat", whose objects are addressed by position.
#pragma once

#include <allegro.h>

// A datafile bitmap with its size. Copied by value into helicopters, bullets
// and sky objects; it never owns the bitmap, which belongs to its datafile.
struct Sprite {
    int w;        // width in pixels
    int h;        // height in pixels
    BITMAP* bmp;  // the datafile's bitmap, freed only when the datafile is unloaded
};

// Fills a Sprite from a bitmap: keeps the pointer and reads its size.
void make_sprite(Sprite& sprite, BITMAP* bmp);

// Objects of "Graphics.dat", in file order; every one is a bitmap.
enum GraphicsObject {
    GFX_AMMO_BAR_1 = 0,    // Player 1's ammunition bar fill (first column stretched)
    GFX_AMMO_BAR_2 = 1,    // Player 2's ammunition bar fill
    GFX_AMMO_FRAME = 2,    // frame behind each ammunition bar
    GFX_HELI_1 = 3,        // Player 1's body sheet: six 80x44 damage frames
    GFX_HELI_2 = 4,        // Player 2's body sheet
    GFX_BULLET = 5,        // the bullet; its size is the bullet's hit box
    GFX_GROUND_0 = 6,      // clear scene's ground strip
    GFX_BACKDROP_0 = 7,    // clear scene's 800x600 sky
    GFX_CLOUD_0 = 8,       // round cloud, any height
    GFX_CLOUD_1 = 9,       // round cloud, any height
    GFX_CLOUD_2 = 10,      // long flat cloud, high in the sky only
    GFX_CLOUD_3 = 11,      // long flat cloud, high in the sky only
    GFX_HEALTH_BAR_1 = 12, // Player 1's health bar fill
    GFX_HEALTH_BAR_2 = 13, // Player 2's health bar fill
    GFX_HEALTH_FRAME = 14, // frame behind each health bar
    GFX_RAINDROP = 15,     // raindrop of the rain scene
    GFX_GROUND_1 = 16,     // rain scene's ground strip
    GFX_BACKDROP_1 = 17,   // rain scene's sky
    GFX_TAIL_ROTOR = 18,   // 34x34 tail rotor disc
    GFX_SNOWFLAKE = 19,    // snowflake of the snow scene
    GFX_GROUND_2 = 20,     // snow scene's ground strip
    GFX_BACKDROP_2 = 21,   // snow scene's sky
    GFX_MAIN_ROTOR = 22,   // 68x68 main rotor disc
    GFX_HELI_OVERLAY = 23, // 80x44 canopy glass laid under a living helicopter's body
    GFX_COUNT = 24
};

// Objects of "Sfx.dat", in file order; every one is a sample.
enum SoundObject {
    SFX_CRASH = 0,   // a destroyed helicopter's first ground contact
    SFX_HIT = 1,     // bullet hit, collision, hard landing
    SFX_SHOT = 2,    // gun shot
    SFX_ENGINE = 3,  // engine loop for the whole match
    SFX_RAIN = 4,    // rain loop of the rain scene
    SFX_THUNDER = 5, // thunder clap of the rain scene
    SFX_COUNT = 6
};

extern DATAFILE* graphics_data;  // "Graphics.dat", loaded at start-up, unloaded at exit
extern DATAFILE* sfx_data;       // "Sfx.dat", loaded at start-up, unloaded at exit

extern Sprite ammo_bar_1_sprite, ammo_bar_2_sprite, ammo_frame_sprite;
extern Sprite health_bar_1_sprite, health_bar_2_sprite, health_frame_sprite;
extern Sprite heli_1_sprite, heli_2_sprite;  // body sheets of helicopters 1 and 2
extern Sprite bullet_sprite;
extern Sprite ground_sprites[3];         // by scene: clear, rain, snow
extern Sprite backdrop_sprites[3];       // by scene
extern Sprite cloud_sprites[4];
extern Sprite precipitation_sprites[2];  // raindrop (scene 1), snowflake (scene 2): index scene - 1

// Loads "Sfx.dat" and "Graphics.dat" from beside the executable and fills the
// Sprites. A missing or malformed file ends the program with a clear message.
void load_game_data();

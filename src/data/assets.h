// The game's datafiles: finding them beside the executable, checking and
// loading them, the failure exit, the Sprite record, and the match's pictures
// and sounds from "Graphics.dat" and "Sfx.dat" (objects by position, as the
// catalogue lists them).
#pragma once

#include <allegro.h>

#include <string>

#include "data/catalogue.h"

// A datafile bitmap with its size. Copied by value into helicopters, bullets
// and sky objects; it never owns the bitmap, which belongs to its datafile.
struct Sprite {
    int w;        // width in pixels
    int h;        // height in pixels
    BITMAP* bmp;  // the datafile's bitmap, freed only when the datafile is unloaded
    bool opaque = false;  // no pixel of the mask colour: drawing it is a plain copy
};

// Fills a Sprite from a bitmap: keeps the pointer and reads its size.
void make_sprite(Sprite& sprite, BITMAP* bmp);

// What "Graphics.dat" and "Sfx.dat" hold for the match: the two datafiles
// and a Sprite for every picture drawn through one (objects by position, as
// the catalogue lists them). The tail rotor, main rotor and overlay have no
// Sprite: the match drawing takes them from graphics_data.
struct GameAssets {
    DATAFILE* graphics_data = nullptr;  // "Graphics.dat": 24 bitmaps, unloaded at exit
    DATAFILE* sfx_data = nullptr;       // "Sfx.dat": 6 samples, unloaded at exit

    Sprite ammo_bar_1_sprite{}, ammo_bar_2_sprite{}, ammo_frame_sprite{};        // fills of bars 1 and 2, their frame
    Sprite health_bar_1_sprite{}, health_bar_2_sprite{}, health_frame_sprite{};  // fills of bars 1 and 2, their frame
    Sprite heli_1_sprite{}, heli_2_sprite{};  // body sheets of helicopters 1 and 2, six 80x44 frames each
    Sprite bullet_sprite{};                   // the bullet; its size is the hit box
    Sprite ground_sprites[3]{};         // ground strip by scene (clear, rain, snow); its height is the ground's
    Sprite backdrop_sprites[3]{};       // sky by scene
    Sprite cloud_sprites[4]{};          // cloud pictures; 2 and 3 only high in the sky
    Sprite precipitation_sprites[2]{};  // raindrop (scene 1), snowflake (scene 2): index scene - 1
};

// The game's one set of match assets. It stays global because it is loaded
// once for the program's life and read, never changed, by every match step
// (the ground line), every match setup and every match picture: handing it
// to each would thread it through every match routine and every caller.
extern GameAssets game_assets;

// Loads "Sfx.dat" and "Graphics.dat" from beside the executable into
// game_assets and fills its Sprites. A missing or malformed file ends the
// program with a clear message.
void load_game_data();

// At exit: unloads "Graphics.dat", then "Sfx.dat".
void unload_game_data();

// Full path of a data file beside the executable, whatever the current directory.
std::string data_file_path(const std::string& name);

// Reports a failure that stops the game: closes the window if one is open,
// shows "what" and "detail" through allegro_message (on the terminal when
// there is no display) and ends the program with exit status 1.
[[noreturn]] void fail(const char* what, const std::string& detail);

// Checks all three data files; the first one that is missing or unsuitable
// ends the game through fail() with its full path and what is wrong. Each
// file is read into memory and checked once: the loads below build the
// datafiles from those very bytes.
void check_data_files();

// Checks a data file beside the executable against its catalogue, unless
// check_data_files() already did, and loads it from the checked bytes; a
// file loaded before is read and checked again. A missing, unreadable or
// unsuitable file, or too little memory to load it, ends the game through fail().
DATAFILE* load_checked_datafile(const DatafileCatalogue& catalogue);

// Unloads a datafile load_checked_datafile loaded (null: nothing). Its
// pictures were known to draw the same every time until now
// (platform/drawn_areas.h).
void unload_checked_datafile(DATAFILE* data);

// The catalogue of the game's three datafiles: every object, by position,
// with the NAME the generator gives it, what it is in words, and what the
// game needs of it. The GFX_*, SFX_* and MENU_* indices, the checker's rules,
// its messages, the generator's write order and the data tests all come from
// these tables; adding or resizing a picture means changing its row here and
// its painter, nothing else.
#pragma once

#include <allegro.h>

// What one object of a datafile must be. Sizes are limits in pixels; 0 means
// "no limit of ours", though every bitmap must still be of a sane size.
struct ObjectRule {
    int type;       // DAT_BITMAP, DAT_SAMPLE or DAT_FONT (Allegro's type ids); 0 accepts any type
    int min_w = 0;  // bitmaps: smallest allowed width
    int min_h = 0;  // bitmaps: smallest allowed height
    int max_w = 0;  // bitmaps: largest allowed width
    int max_h = 0;  // bitmaps: largest allowed height
};

// One row of a catalogue.
struct CatalogueEntry {
    const char* name;  // the NAME property the generator writes
    const char* role;  // what the object is, as a message names it: "the tail rotor (34x34)"
    ObjectRule rule;   // its type and the sizes the game relies on
    const char* why;   // why its size is limited, for the message when it is not; "" if it needs no word
};

// A picture of any size; of at least min_w x min_h; of at most max_w x max_h.
constexpr ObjectRule picture(int min_w = 0, int min_h = 0, int max_w = 0, int max_h = 0) {
    return ObjectRule{DAT_BITMAP, min_w, min_h, max_w, max_h};
}
constexpr ObjectRule picture_within(int max_w, int max_h) { return picture(0, 0, max_w, max_h); }
constexpr ObjectRule sample() { return ObjectRule{DAT_SAMPLE}; }
constexpr ObjectRule any_object() { return ObjectRule{0}; }

// The match draws each helicopter from six 80x44 frames in a row with 1-pixel margins.
inline constexpr ObjectRule BODY_SHEET = picture(487, 45);
// Match setup spreads clouds over the screen height less six ground heights.
inline constexpr ObjectRule GROUND_STRIP = picture(1, 1, 0, 99);
inline constexpr const char* GROUND_LIMIT =
    "A ground strip must be less than 100 pixels high (a sixth of the 600-pixel screen).";

// "Graphics.dat": X(index name, NAME, role, rule, why)
#define GRAPHICS_OBJECTS(X)                                                                              \
    X(GFX_AMMO_BAR_1, "AMMO_BAR_1", "Player 1's ammunition bar", picture(), "")                         \
    X(GFX_AMMO_BAR_2, "AMMO_BAR_2", "Player 2's ammunition bar", picture(), "")                         \
    X(GFX_AMMO_FRAME, "AMMO_FRAME", "the ammunition bar frame", picture(), "")                          \
    X(GFX_HELI_1, "HELI_1", "Player 1's helicopter (six 80x44 frames in a row)", BODY_SHEET, "")         \
    X(GFX_HELI_2, "HELI_2", "Player 2's helicopter (six 80x44 frames in a row)", BODY_SHEET, "")         \
    X(GFX_BULLET, "BULLET", "the bullet", picture(), "")                                                 \
    X(GFX_GROUND_0, "GROUND_0", "the ground strip of the clear scene", GROUND_STRIP, GROUND_LIMIT)                  \
    X(GFX_BACKDROP_0, "BACKDROP_0", "the sky of the clear scene", picture(), "")                        \
    X(GFX_CLOUD_0, "CLOUD_0", "cloud 0", picture(), "")                                                  \
    X(GFX_CLOUD_1, "CLOUD_1", "cloud 1", picture(), "")                                                  \
    X(GFX_CLOUD_2, "CLOUD_2", "cloud 2", picture(), "")                                                  \
    X(GFX_CLOUD_3, "CLOUD_3", "cloud 3", picture(), "")                                                  \
    X(GFX_HEALTH_BAR_1, "HEALTH_BAR_1", "Player 1's health bar", picture(), "")                         \
    X(GFX_HEALTH_BAR_2, "HEALTH_BAR_2", "Player 2's health bar", picture(), "")                         \
    X(GFX_HEALTH_FRAME, "HEALTH_FRAME", "the health bar frame", picture(), "")                          \
    X(GFX_RAINDROP, "RAINDROP", "the raindrop", picture(), "")                                           \
    X(GFX_GROUND_1, "GROUND_1", "the ground strip of the rain scene", GROUND_STRIP, GROUND_LIMIT)                   \
    X(GFX_BACKDROP_1, "BACKDROP_1", "the sky of the rain scene", picture(), "")                         \
    X(GFX_TAIL_ROTOR, "TAIL_ROTOR", "the tail rotor (34x34)", picture(34, 34, 34, 34), "")               \
    X(GFX_SNOWFLAKE, "SNOWFLAKE", "the snowflake", picture(), "")                                        \
    X(GFX_GROUND_2, "GROUND_2", "the ground strip of the snow scene", GROUND_STRIP, GROUND_LIMIT)                   \
    X(GFX_BACKDROP_2, "BACKDROP_2", "the sky of the snow scene", picture(), "")                         \
    X(GFX_MAIN_ROTOR, "MAIN_ROTOR", "the main rotor (68x68)", picture(68, 68, 68, 68), "")               \
    X(GFX_HELI_OVERLAY, "HELI_OVERLAY", "the helicopter overlay (80x44)", picture(80, 44, 80, 44), "")

// "Sfx.dat": every object a sample.
#define SOUND_OBJECTS(X)                                         \
    X(SFX_CRASH, "crash", "the crash sound", sample(), "")       \
    X(SFX_HIT, "hit", "the hit sound", sample(), "")             \
    X(SFX_SHOT, "shot", "the shot sound", sample(), "")          \
    X(SFX_ENGINE, "engine", "the engine sound", sample(), "")    \
    X(SFX_RAIN, "rain", "the rain sound", sample(), "")          \
    X(SFX_THUNDER, "thunder", "the thunder sound", sample(), "")

// "Menu Graphics.dat": objects 0 to 20 by position; the font follows, found by its name.
#define MENU_OBJECTS(X)                                                                                     \
    X(MENU_BACKGROUND, "MENU_BACKGROUND", "the menu background", picture(), "")                            \
    X(MENU_HELI_1, "MENU_HELI_1", "Player 1's Controls-screen helicopter", picture(), "")                  \
    X(MENU_HELI_2, "MENU_HELI_2", "Player 2's Controls-screen helicopter", picture(), "")                  \
    X(MENU_CLOUD_0, "MENU_CLOUD_0", "menu cloud 0", picture(), "")                                         \
    X(MENU_CLOUD_1, "MENU_CLOUD_1", "menu cloud 1", picture(), "")                                         \
    X(MENU_CLOUD_2, "MENU_CLOUD_2", "menu cloud 2", picture(), "")                                         \
    X(MENU_CLOUD_3, "MENU_CLOUD_3", "menu cloud 3", picture(), "")                                         \
    X(MENU_ITEM_CREDITS, "MENU_ITEM_CREDITS", "the Credits item", picture(), "")                           \
    X(MENU_CREDITS_PICTURE, "MENU_CREDITS_PICTURE", "the Credits picture (at most 250x220)",               \
      picture_within(250, 220), "")                                                                         \
    X(MENU_ITEM_CONTROLS, "MENU_ITEM_CONTROLS", "the Controls item", picture(), "")                        \
    X(MENU_TITLE, "MENU_TITLE", "the title", picture(), "")                                                \
    X(MENU_ITEM_ONE_PLAYER, "MENU_ITEM_ONE_PLAYER", "the one-player item", picture(), "")                  \
    X(MENU_ITEM_OPTIONS, "MENU_ITEM_OPTIONS", "the Options item", picture(), "")                           \
    X(MENU_PANEL, "MENU_PANEL", "the panel", picture(), "")                                                \
    X(MENU_ITEM_EXIT, "MENU_ITEM_EXIT", "the Exit item", picture(), "")                                    \
    X(MENU_HIGHLIGHT, "MENU_HIGHLIGHT", "the highlight", picture(), "")                                    \
    X(MENU_TAIL_ROTOR, "MENU_TAIL_ROTOR", "the menu tail rotor (at most 68x68)", picture_within(68, 68), "") \
    X(MENU_RESERVED_17, "MENU_RESERVED_17", "a spare object", any_object(), "")                            \
    X(MENU_MAIN_ROTOR, "MENU_MAIN_ROTOR", "the menu main rotor (at most 136x136)",                         \
      picture_within(136, 136), "")                                                                         \
    X(MENU_ITEM_TWO_PLAYERS, "MENU_ITEM_TWO_PLAYERS", "the two-player item", picture(), "")                \
    X(MENU_RESERVED_20, "MENU_RESERVED_20", "a spare object", any_object(), "")

#define CATALOGUE_INDEX(index, name, role, rule, why) index,
#define CATALOGUE_ROW(index, name, role, rule, why) {name, role, rule, why},

enum GraphicsObject { GRAPHICS_OBJECTS(CATALOGUE_INDEX) GFX_COUNT };
enum SoundObject { SOUND_OBJECTS(CATALOGUE_INDEX) SFX_COUNT };
enum MenuObject { MENU_OBJECTS(CATALOGUE_INDEX) MENU_OBJECT_COUNT };

inline constexpr CatalogueEntry GRAPHICS_CATALOGUE[GFX_COUNT] = {GRAPHICS_OBJECTS(CATALOGUE_ROW)};
inline constexpr CatalogueEntry SOUND_CATALOGUE[SFX_COUNT] = {SOUND_OBJECTS(CATALOGUE_ROW)};
inline constexpr CatalogueEntry MENU_CATALOGUE[MENU_OBJECT_COUNT] = {MENU_OBJECTS(CATALOGUE_ROW)};

// The menu font, found in "Menu Graphics.dat" by its NAME.
inline constexpr const char* MENU_FONT_NAME = "univ14";

// One datafile of the game: its file name and its catalogue.
struct DatafileCatalogue {
    const char* file;                // name of the file beside the executable
    const CatalogueEntry* objects;   // its objects by position
    int count;                       // how many
    const char* named_object;        // a further object found by its NAME, or nullptr
    int named_type;                  // that object's type
};

inline constexpr DatafileCatalogue GRAPHICS_FILE = {"Graphics.dat", GRAPHICS_CATALOGUE, GFX_COUNT, nullptr, 0};
inline constexpr DatafileCatalogue SOUND_FILE = {"Sfx.dat", SOUND_CATALOGUE, SFX_COUNT, nullptr, 0};
inline constexpr DatafileCatalogue MENU_FILE = {"Menu Graphics.dat", MENU_CATALOGUE, MENU_OBJECT_COUNT, MENU_FONT_NAME,
                                                DAT_FONT};

// A bounds-checked reader of Allegro datafiles. Allegro's own loader trusts
// the file it reads; the game checks each datafile with this first, so that a
// missing, truncated, wrong or hostile file ends in a clear message instead of
// a crash. A file passes only when everything Allegro's loader would trust in
// it holds: sizes, colour depths, sprite runs, font ranges, property names,
// and counts small enough that loading it takes moments and little memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What one object of a datafile must be. Sizes are limits in pixels; 0 means
// "no limit of ours", though every bitmap must still be of a sane size.
struct ObjectRule {
    int type;       // DAT_BITMAP, DAT_SAMPLE or DAT_FONT (Allegro's type ids); 0 accepts any type
    int min_w = 0;  // bitmaps: smallest allowed width
    int min_h = 0;  // bitmaps: smallest allowed height
    int max_w = 0;  // bitmaps: largest allowed width
    int max_h = 0;  // bitmaps: largest allowed height
};

// What a whole datafile must hold: objects by position, and optionally one
// further object found by its NAME property (the menu font).
struct DatafileRules {
    std::vector<ObjectRule> objects;  // object i must satisfy objects[i]
    std::string named_object;         // name of a further required object, or empty
    int named_type = 0;               // its type
};

// Limits on what one datafile may hold. The game's own files are far below
// each of them; a file above one is refused before Allegro reads it.
const std::size_t MAX_DATAFILE_BYTES = 16u << 20;  // bytes of one file once unpacked
const int MAX_DATAFILE_PIECES = 100000;             // objects, properties and glyphs in one file
const int MAX_BITMAP_SIDE = 4096;                   // width or height of a bitmap, pixels
const int MAX_GLYPH_SIDE = 256;                     // width or height of a font glyph, pixels
const int MAX_FONT_RANGES = 256;                    // character ranges in one font
const int MAX_PROPERTIES = 64;                      // properties in front of one object

// The checker's verdict on one datafile.
struct DatafileVerdict {
    std::string fault;            // "" when the file is good, otherwise what is wrong, in words for the player
    std::size_t load_bytes = 0;   // about the most memory Allegro needs while loading it
    int named_index = -1;         // position of the rules' named object, when it was asked for and found
};

// Checks the bytes of a datafile as stored on disk (after Allegro's packfile
// layer has undone any compression). The fault is empty when the file is good.
DatafileVerdict inspect_datafile_bytes(const unsigned char* data, std::size_t size, const DatafileRules& rules);

// Reads the file at path through Allegro's packfile layer, keeping at most
// MAX_DATAFILE_BYTES of it, and checks it.
DatafileVerdict inspect_datafile(const std::string& path, const DatafileRules& rules);

// The same two checks, giving only the fault: "" for a good file.
std::string check_datafile_bytes(const unsigned char* data, std::size_t size, const DatafileRules& rules);
std::string check_datafile(const std::string& path, const DatafileRules& rules);

// What the game needs of each of its three datafiles: object types in order,
// the picture sizes the drawing code relies on, and the menu font.
DatafileRules graphics_dat_rules();
DatafileRules sfx_dat_rules();
DatafileRules menu_dat_rules();

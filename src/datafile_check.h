// A bounds-checked reader of Allegro datafiles. Allegro's own loader trusts
// the file it reads; the game checks each datafile with this first, so that a
// missing, truncated or wrong file ends in a clear message instead of a crash.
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

// Checks the bytes of a datafile as stored on disk (after Allegro's packfile
// layer has undone any compression). Returns an empty string when the file is
// good, otherwise what is wrong, in words for the player.
std::string check_datafile_bytes(const unsigned char* data, std::size_t size, const DatafileRules& rules);

// Reads the file at path through Allegro's packfile layer and checks it.
// Returns an empty string when it is good, otherwise what is wrong
// ("missing", "unreadable", "too few objects", ...).
std::string check_datafile(const std::string& path, const DatafileRules& rules);

// What the game needs of each of its three datafiles: object types in order,
// the picture sizes the drawing code relies on, and the menu font.
DatafileRules graphics_dat_rules();
DatafileRules sfx_dat_rules();
DatafileRules menu_dat_rules();

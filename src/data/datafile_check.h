// A bounds-checked reader of Allegro datafiles. Allegro's own loader trusts
// the file it reads; the game checks each datafile with this first, so that a
// missing, truncated, wrong or hostile file ends in a clear message instead of
// a crash. A file passes only when everything Allegro's loader would trust in
// it holds: sizes, colour depths, sprite runs, font ranges, property names,
// and counts small enough that loading it takes moments and little memory.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "data/catalogue.h"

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

// What kind of fault the checker found.
enum class FaultKind {
    none,             // the file is good
    missing,          // no such file
    unreadable,       // there, but it cannot be read (a folder, no permission, a read error)
    not_a_datafile,   // no datafile's magic number, or empty
    too_large,        // unpacks to more than MAX_DATAFILE_BYTES
    broken,           // truncated or damaged: Allegro's loader cannot be trusted with it
    too_few_objects,  // fewer objects than the game uses
    unusable,         // an object of the wrong type or size for the game
    missing_named,    // the object the game finds by name is not there
};

// The checker's verdict on one datafile: good, or where and what the fault is.
struct DatafileVerdict {
    FaultKind kind = FaultKind::none;
    std::string file;            // the path checked; empty when bytes were checked
    int object = -1;             // the object the fault is in, when it is in one object the game uses by position
    std::string detail;          // what is wrong, following "The datafile ...": "is missing", "is unusable: ..."
    std::size_t load_bytes = 0;  // about the most memory Allegro needs while loading the good file
    int named_index = -1;        // position of the rules' named object, in a good file that has one

    bool good() const { return kind == FaultKind::none; }
    // The fault in words for the player ("The datafile \"...\" is missing."), or "" for a good file.
    std::string message() const;
};

// The unpacked bytes of a datafile as the checker read them: the file
// copied into memory, or a packed one unpacked through Allegro's packfile
// layer.
struct DatafileBytes {
    const unsigned char* data = nullptr;  // first byte after the packfile magic: the datafile's own magic
    std::size_t size = 0;                 // bytes from there on
    std::vector<unsigned char> unpacked;  // where they are kept
};

// Checks the bytes of a datafile as stored on disk (after Allegro's packfile
// layer has undone any compression). The fault is empty when the file is good.
DatafileVerdict inspect_datafile_bytes(const unsigned char* data, std::size_t size, const DatafileRules& rules);

// Checks the file at path, read into memory whole (a packed one unpacked
// through Allegro's packfile layer), keeping at most MAX_DATAFILE_BYTES of
// it. With keep, a good file's bytes are handed over for loading.
DatafileVerdict inspect_datafile(const std::string& path, const DatafileRules& rules,
                                 std::unique_ptr<DatafileBytes>* keep = nullptr);

// The same two checks, giving only the fault's message: "" for a good file.
std::string check_datafile_bytes(const unsigned char* data, std::size_t size, const DatafileRules& rules);
std::string check_datafile(const std::string& path, const DatafileRules& rules);

// What the game needs of a datafile, from its catalogue: object types in
// order, the picture sizes the drawing code relies on, and the named font.
DatafileRules rules_for(const DatafileCatalogue& catalogue);

// The same for each of the game's three datafiles.
DatafileRules graphics_dat_rules();
DatafileRules sfx_dat_rules();
DatafileRules menu_dat_rules();

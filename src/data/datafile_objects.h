// The datafile checker's checks of one object, each on that object's own
// bytes: bitmaps and sprites, samples, fonts, MIDI tunes, and the properties
// in front of an object. The walk over a whole file that calls them is in
// datafile_check.cpp. Each check returns "" or the fault, phrased to follow
// "The datafile ...", and adds what Allegro will allocate to a LoadTally.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "bytes.h"
#include "data/datafile_check.h"

namespace datafile_checks {

// Formats like printf into a std::string.
template <typename... Args>
std::string words(const char* format, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Where an object lies, put into words only when something is wrong there.
struct Place {
    int index; // position in its datafile
    int depth; // 0 for the file itself, more for nested datafiles
    std::string text() const {
        return depth == 0 ? words("object %d", index) : words("object %d of a nested datafile", index);
    }
};
inline std::string operator+(const char* a, const Place& p) { return a + p.text(); }

// What the checks learnt about one object.
struct ObjectInfo {
    int type = 0;          // Allegro type id
    std::string_view name; // NAME property (pointing into the file's bytes), or empty
    bool has_name = false; // a NAME property was seen
    bool has_size = false; // bitmaps: w and h are known
    int w = 0, h = 0;      // bitmaps: size in pixels
};

// The pieces Allegro will allocate for what was checked so far, and the
// memory they take.
struct LoadTally {
    int pieces = 0;           // objects, properties and glyphs seen so far
    uint64_t load_bytes = 0;  // memory Allegro needs for what was seen so far

    // One more piece; false once the file holds more than a sane datafile.
    bool another_piece(uint64_t bytes) {
        load_bytes += bytes + 64;  // the piece and its allocation's overhead
        return ++pieces <= MAX_DATAFILE_PIECES;
    }
};

// The properties in front of an object, which c moves past; a NAME goes
// into info.
std::string properties_fault(ByteReader& c, const Place& at, ObjectInfo& info, LoadTally& tally);

// The contents of one object of each type, all of body and nothing more.
// Bitmaps and compiled sprites, and RLE sprites, give info their size.
std::string bitmap_fault(ByteReader body, const Place& at, ObjectInfo& info, LoadTally& tally);
std::string rle_sprite_fault(ByteReader body, const Place& at, ObjectInfo& info, LoadTally& tally);
std::string sample_fault(ByteReader body, const Place& at, LoadTally& tally);
std::string font_fault(ByteReader body, const Place& at, LoadTally& tally);
std::string midi_fault(ByteReader body, const Place& at, LoadTally& tally);

} // namespace datafile_checks

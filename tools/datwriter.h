// Writes Allegro 4 datafiles: a list of named objects, through Allegro's
// packfile layer, stored unpacked so they load fast.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "art.h"
#include "sounds.h"

// One object of a datafile, its contents already laid out in Allegro's format.
struct DatObject {
    int type = 0;               // Allegro type id (DAT_BITMAP, DAT_SAMPLE, DAT_FONT)
    std::string name;           // the NAME property
    std::vector<uint8_t> data;  // the object's contents as the loader reads them
};

// Appends a 16-bit or 32-bit number in big-endian order, as datafiles store them.
void put_be16(std::vector<uint8_t>& out, int value);
void put_be32(std::vector<uint8_t>& out, uint32_t value);

// A 32-bit bitmap object: depth, width, height, then red, green, blue per pixel.
DatObject bitmap_object(const Picture& picture);

// A 16-bit mono sample object: depth, frequency, length, then the samples
// as unsigned little-endian words.
DatObject sample_object(const Sound& sound);

// The whole datafile as it reads after decompression: magic, count, objects.
std::vector<uint8_t> datafile_body(const std::vector<DatObject>& objects);

// Writes the datafile to path unpacked (Allegro reads it without unpacking).
// Allegro must be installed. Returns false when the file cannot be written.
bool write_datafile(const std::string& path, const std::vector<DatObject>& objects);

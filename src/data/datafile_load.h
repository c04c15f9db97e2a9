// Loading a datafile from bytes already in memory: the bytes the checker
// passed, so that what is loaded is exactly what was checked and the file is
// read from disk once.
#pragma once

#include <allegro.h>

#include <cstddef>

// Builds the datafile held in data (the unpacked bytes, starting with the
// datafile's magic number, as the checker reads them) as Allegro's
// load_datafile would build it from the file: the same objects, properties
// and pixels, freed the same way by unload_datafile(). 32-bit bitmaps, the
// bulk of the game's data, are filled a row at a time; every other object is
// read by Allegro's own reader for its type. Only for bytes the checker has
// passed. Returns null when memory runs out.
DATAFILE* load_datafile_from_bytes(const unsigned char* data, std::size_t size);

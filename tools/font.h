// The menu and match font, rendered from a TrueType face into an Allegro
// mono font (each glyph one bit a pixel, coloured when text is drawn).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datwriter.h"

// One glyph: a cell of the font's common height, one bit a pixel, rows
// padded to whole bytes, most significant bit leftmost.
struct MonoGlyph {
    int w = 0;                 // advance width in pixels
    int h = 0;                 // cell height in pixels (the same for every glyph)
    std::vector<uint8_t> bits; // ((w + 7) / 8) * h bytes
};

// A font covering the characters first..last without gaps.
struct MonoFont {
    int first = 32;                 // first character code
    int last = 126;                 // last character code (inclusive)
    std::vector<MonoGlyph> glyphs;  // last - first + 1 glyphs
};

// Renders the characters first..last of the TrueType file at the given pixel
// size with monochrome hinting. Returns an empty font when the face cannot be read.
MonoFont render_mono_font(const std::string& ttf_path, int pixel_size, int first = 32, int last = 126);

// The font object "univ14": DejaVu Sans Bold on a 14-pixel line; empty data
// when the face cannot be read.
DatObject menu_font_object();

// Lays out a mono font as a datafile font object (one range).
DatObject font_object(const MonoFont& font, const std::string& name);

// Where a frame drew over its backdrop, in tiles of the field: the parts of
// the picture the frame went into that its next frame there must put the
// backdrop back on. Everything drawn onto the back buffer after the backdrop
// is marked, by the drawing loops of platform/fast_draw.h and beside each of
// Allegro's own calls onto the buffer.
#pragma once

#include <allegro.h>

#include <cstdint>

constexpr int TILE_W = 32;  // pixels: a tile's row is two 64-byte cache lines
constexpr int TILE_H = 8;
constexpr int TILE_COLUMNS = (800 + TILE_W - 1) / TILE_W;
constexpr int TILE_ROWS = (600 + TILE_H - 1) / TILE_H;

// The tiles drawn over in one picture since its backdrop was put back.
struct DrawnTiles {
    uint8_t drawn[TILE_ROWS][TILE_COLUMNS] = {};
};

// Marks the area x, y, w x h (clipped to the field) as drawn over, when target
// is the bitmap whose frame is being marked; anything else is left alone.
void mark_drawn(const BITMAP* target, int x, int y, int w, int h);

// Marks a line of text drawn at x, y by textprintf_ex, or centred on x by
// textprintf_centre_ex, with a margin for glyphs that reach past their cells.
void mark_text(const BITMAP* target, const FONT* font, int x, int y, const char* text, bool centred);

// From now on marks drawing onto target in tiles (emptied first); until
// stop_marking.
void start_marking(const BITMAP* target, DrawnTiles* tiles);
void stop_marking();

// Copies the backdrop (an opaque 800x600 or larger picture drawn at 0, 0)
// onto target over every marked tile, above row bottom.
void put_backdrop_back(BITMAP* target, BITMAP* backdrop, int bottom, const DrawnTiles& tiles);

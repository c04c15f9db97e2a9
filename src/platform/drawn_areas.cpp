// The tiles a frame drew over, and the backdrop put back on them.
#include "platform/drawn_areas.h"

#include <algorithm>
#include <cstring>

#include "state.h"

namespace {

// The picture whose drawing is marked now, and its tiles. One frame is
// drawn at a time, into one back buffer, so one pair serves.
const BITMAP* marked_target = nullptr;
DrawnTiles* marked_tiles = nullptr;

}  // namespace

void mark_drawn(const BITMAP* target, int x, int y, int w, int h) {
    if (target != marked_target || !marked_tiles) return;
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, FIELD_W), bottom = std::min(y + h, FIELD_H);
    if (right <= left || bottom <= top) return;
    for (int row = top / TILE_H; row <= (bottom - 1) / TILE_H; row++)
        std::memset(&marked_tiles->drawn[row][left / TILE_W], 1, static_cast<size_t>((right - 1) / TILE_W - left / TILE_W + 1));
}

void mark_text(const BITMAP* target, const FONT* font, int x, int y, const char* text, bool centred) {
    if (target != marked_target) return;
    constexpr int MARGIN = 2;
    const int w = text_length(font, text), h = text_height(font);
    mark_drawn(target, (centred ? x - w / 2 : x) - MARGIN, y - MARGIN, w + 2 * MARGIN, h + 2 * MARGIN);
}

void start_marking(const BITMAP* target, DrawnTiles* tiles) {
    *tiles = DrawnTiles();
    marked_target = target;
    marked_tiles = tiles;
}

void stop_marking() {
    marked_target = nullptr;
    marked_tiles = nullptr;
}

void put_backdrop_back(BITMAP* target, BITMAP* backdrop, int bottom, const DrawnTiles& tiles) {
    const int rows_above = std::min(bottom, FIELD_H);
    for (int row = 0; row < TILE_ROWS; row++) {
        const int top = row * TILE_H, end = std::min(top + TILE_H, rows_above);
        // Each run of marked tiles in the row of tiles, one copy a pixel row.
        for (int column = 0; column < TILE_COLUMNS && top < end;) {
            if (!tiles.drawn[row][column]) {
                column++;
                continue;
            }
            int last = column;
            while (last + 1 < TILE_COLUMNS && tiles.drawn[row][last + 1]) last++;
            const int x = column * TILE_W, w = std::min((last + 1) * TILE_W, FIELD_W) - x;
            for (int y = top; y < end; y++)
                std::memcpy(target->line[y] + x * 4, backdrop->line[y] + x * 4, static_cast<size_t>(w) * 4);
            column = last + 1;
        }
    }
}

// What a frame draws onto the back buffer, call by call, and the tiles of the
// field where that differs from the frame the picture it goes into holds.
//
// Each frame is composed twice (draw_frame_twice). The first time, every
// drawing call onto the back buffer is only written down. begin_frame then
// compares those calls with the calls of the frame the picture still holds,
// tile by tile: where the same calls draw the same unchanging pictures in the
// same order, the tile already shows what the new frame would, and is left
// as it is. The other tiles get the backdrop back, and the second time each
// call draws on those tiles only. A cloud that has not moved a whole pixel,
// the title, the frames of the bars: none is drawn again. Where only small
// calls moved over a tile (the raindrops falling past a cloud), just their
// pixels, then and now, are drawn again.
#pragma once

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

constexpr int TILE_W = 32;  // pixels: a tile's row is two 64-byte cache lines
constexpr int TILE_H = 8;
constexpr int TILE_COLUMNS = (800 + TILE_W - 1) / TILE_W;
constexpr int TILE_ROWS = (600 + TILE_H - 1) / TILE_H;

// A set of tiles of the field.
struct DrawnTiles {
    uint8_t drawn[TILE_ROWS][TILE_COLUMNS] = {};
};

// A part of the field, to the pixel: columns left to right - 1, rows top to
// bottom - 1.
struct PixelArea {
    int left = 0, top = 0, right = 0, bottom = 0;
};
bool operator==(const PixelArea& one, const PixelArea& other);

// Parts of tiles that are otherwise left as they are, to be drawn again to
// the pixel: where the only calls that differ are small ones (a raindrop, a
// snowflake, a bullet), drawing the whole tile again would cost many times
// their pixels. Each part lies inside one tile, apart from every other part;
// those of tile t are areas[first[t]] to areas[first[t + 1] - 1].
struct SmallAreas {
    std::vector<PixelArea> areas;
    std::vector<uint32_t> first;
};
constexpr int SMALL_CALL_PIXELS = 64;  // a call whose area is no larger is small

// One drawing call onto the back buffer, with everything that decides its
// pixels.
struct DrawCall {
    enum Kind : uint8_t { PICTURE, MASKED, MIRRORED, COPY_MASKED, TRANSLUCENT, TEXT, RECT, STRETCHED };
    Kind kind = PICTURE;
    const void* source = nullptr;  // the picture or font it draws from
    int x = 0, y = 0, w = 0, h = 0;  // the area it may draw over
    int a = 0, b = 0, c = 0;         // the rest: where in its source, its alpha, its colours
    std::string text;
    // Drawn again, it gives the same pixels, and drawn a part at a time, the
    // pixels of those parts of the whole: its source never changes, and its
    // drawing is clipped pixel by pixel (Allegro's stretches round theirs).
    bool alike = false;
};
bool operator==(const DrawCall& one, const DrawCall& other);

// A frame's calls, and for each tile the calls that cover it, in their
// order: call numbers listed tile after tile, those of tile t from
// first[t] to first[t + 1].
struct FrameCalls {
    std::vector<DrawCall> calls;
    std::vector<uint32_t> first;
    std::vector<uint32_t> by_tile;
};
// Lists the calls of each tile anew from calls.
void sort_by_tile(FrameCalls& frame);

// A drawing function handed down without being copied: it refers to the
// function given, which must outlive it (a lambda given as an argument lives
// until the call it is given to returns).
class DrawFunction {
public:
    template <class F>
    DrawFunction(F&& draw) : function_(static_cast<const void*>(&draw)), call_([](const void* f) {
        (*static_cast<std::remove_reference_t<F>*>(const_cast<void*>(f)))();
    }) {}
    void operator()() const { call_(function_); }

private:
    const void* function_;
    void (*call_)(const void*);
};

// Draws `call` onto target by draw(), which makes the call itself: at once,
// unless target is the back buffer of a frame being composed. The first time
// the frame is composed the call is only written down; the second time it
// draws only where the picture must be drawn again, draw() called once for
// each part with target's clipping rectangle set to it.
void draw_onto(BITMAP* target, DrawCall call, DrawFunction draw);

// Composes a frame twice by compose(), which begins the frame and presents
// it, as above. Called within a compose(), it composes at once.
void draw_frame_twice(const std::function<void()>& compose);

// Pictures that draw the same every time: those of the datafiles, from when
// they are loaded until they are let go. Any other picture may change between
// frames, so the tiles a call from it draws over are always drawn again.
void picture_never_changes(const BITMAP* picture);
void picture_may_change(const BITMAP* picture);
// How many times a picture was let go so far: calls written down before the
// last time may name a picture whose memory now holds another.
unsigned pictures_let_go();

// For begin_frame and present_frame. Which time the frame is being composed:
// not in two passes at all, the first time or the second.
enum class FramePass { ONCE, NOTING, DRAWING };
FramePass frame_pass();

// From now on the calls onto target are written down, until stop_drawing.
void start_noting(const BITMAP* target);
// The calls written down in the first pass, sorted by tile; taking them
// swaps them with `into`.
void take_noted_calls(FrameCalls& into);
// From now on the calls onto target draw on the tiles of `to_draw` only, or
// everywhere when it is null, each checked against `noted` (the noted calls,
// or null when there are none); until stop_drawing, which says whether the
// calls came as they were noted (when they did not, the picture holds
// something else than they say).
// The calls also draw on `small` (when given), each clipped to the parts
// it reaches.
void start_drawing(const BITMAP* target, const DrawnTiles* to_draw, const FrameCalls* noted,
                   const SmallAreas* small = nullptr);
bool stop_drawing();

// The tiles where the calls `now` draw differently from the calls `before`,
// or draw from a picture that may have changed; and of those, the ones
// `before` drew over at all (the others still show the bare backdrop).
// Given `small`, a tile where only small calls differ is left out and the
// parts its small calls cover, then and now, go into `small` instead (unless
// they would cover half the tile).
void tiles_drawn_differently(const FrameCalls& before, const FrameCalls& now, DrawnTiles& out,
                             DrawnTiles& drawn_over, SmallAreas* small = nullptr);

// Copies onto target, over each of `areas` above row bottom, the same pixels
// of another picture of the field's size or larger, whose row y starts at
// source_row(y).
template <class SourceRow>
void copy_areas(BITMAP* target, SourceRow source_row, int bottom, const std::vector<PixelArea>& areas) {
    for (const PixelArea& a : areas)
        for (int y = a.top; y < std::min(a.bottom, bottom); y++)
            std::memcpy(target->line[y] + a.left * 4, source_row(y) + a.left * 4,
                        static_cast<size_t>(a.right - a.left) * 4);
}

// Copies onto target, over every tile of `tiles` above row bottom, the
// same pixels of another picture of the field's size or larger, whose row y
// starts at source_row(y): a run of tiles at a time, one copy a pixel row.
template <class SourceRow>
void copy_tiles(BITMAP* target, SourceRow source_row, int bottom, const DrawnTiles& tiles) {
    const int rows_above = std::min(bottom, TILE_ROWS * TILE_H);
    for (int row = 0; row < TILE_ROWS; row++) {
        const int top = row * TILE_H, end = std::min(top + TILE_H, rows_above);
        for (int column = 0; column < TILE_COLUMNS && top < end;) {
            if (!tiles.drawn[row][column]) {
                column++;
                continue;
            }
            int last = column;
            while (last + 1 < TILE_COLUMNS && tiles.drawn[row][last + 1]) last++;
            const int x = column * TILE_W, w = std::min((last + 1) * TILE_W, TILE_COLUMNS * TILE_W) - x;
            for (int y = top; y < end; y++)
                std::memcpy(target->line[y] + x * 4, source_row(y) + x * 4, static_cast<size_t>(w) * 4);
            column = last + 1;
        }
    }
}

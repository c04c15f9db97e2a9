// The tiles a frame draws again: where its calls differ from those of the
// frame its picture holds, tile by tile, or draw from a picture that may
// have changed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/drawn_areas.h"

namespace {

using Tiles = std::set<std::pair<int, int>>;  // (row, column) of tiles

// Two pictures to draw from; only their addresses are looked at.
const int cloud = 0, bird = 0;

// Passing alike as false marks a picture that may have changed since the last frame, so that two
// otherwise equal calls still count as different.
DrawCall call(DrawCall::Kind kind, const void* source, int x, int y, int w, int h, bool alike = true) {
    DrawCall c;
    c.kind = kind;
    c.source = source;
    c.x = x, c.y = y, c.w = w, c.h = h;
    c.alike = alike;
    return c;
}
// Each text has the same source and size, so two texts at one place differ by their words alone.
// At x = 320 the 40 pixels end at 360, which touches tile columns 10 and 11.
DrawCall text(const char* words, int x, int y) {
    DrawCall c = call(DrawCall::TEXT, &cloud, x, y, 40, 8);
    c.text = words;
    return c;
}

// Sorting comes after the calls are filled in, since the comparison goes by the tile lists it
// makes; a frame that was never sorted counts as different everywhere.
FrameCalls sorted(const std::vector<DrawCall>& calls) {
    FrameCalls frame;
    frame.calls = calls;
    sort_by_tile(frame);
    return frame;
}

Tiles tiles_of(const DrawnTiles& tiles) {
    Tiles out;
    for (int row = 0; row < TILE_ROWS; row++)
        for (int column = 0; column < TILE_COLUMNS; column++)
            if (tiles.drawn[row][column]) out.insert({row, column});
    return out;
}

// The tiles drawn again, and of those the tiles drawn over before.
std::pair<Tiles, Tiles> drawn_again(const std::vector<DrawCall>& before, const std::vector<DrawCall>& now) {
    // Neither result is cleared here: the comparison itself has to set or clear each tile.
    DrawnTiles again, drawn_over;
    tiles_drawn_differently(sorted(before), sorted(now), again, drawn_over);
    return {tiles_of(again), tiles_of(drawn_over)};
}

// The tiles under an area of whole tiles: columns left..right - 1, rows top..bottom - 1.
Tiles block(int left, int top, int right, int bottom) {
    // The arguments come column first, but the pairs are stored row first. For example, block(0,
    // 0, 3, 2) gives columns 0 to 2 in rows 0 and 1, six tiles.
    Tiles out;
    for (int row = top; row < bottom; row++)
        for (int column = left; column < right; column++) out.insert({row, column});
    return out;
}
Tiles both(Tiles one, const Tiles& other) {
    one.insert(other.begin(), other.end());
    return one;
}

// Tiles are 32 by 8 pixels, so 64 by 16 pixels at the origin fill exactly two columns and two
// rows. Moved one pixel right, the same call ends at 65 and reaches into column 2.
const DrawCall cloud_at_0 = call(DrawCall::TRANSLUCENT, &cloud, 0, 0, 64, 16);    // tiles 0-1 x 0-1
const DrawCall cloud_at_1 = call(DrawCall::TRANSLUCENT, &cloud, 1, 0, 64, 16);    // one pixel on: 0-2 x 0-1
const DrawCall bird_over = call(DrawCall::MASKED, &bird, 32, 8, 32, 8);          // tile 1 x 1

}  // namespace

// The second result is the part of the first that the earlier frame's calls had touched. When the
// cloud moves by a pixel, columns 0 to 2 are drawn again, but column 2 was bare before, so
// drawn_over stops at column 1.
TEST(TilesDrawnAgain, AreWhereTheCallsDifferTileByTile) {
    const Tiles all = block(0, 0, TILE_COLUMNS, TILE_ROWS);
    // A call at (790, 595) starts in the last column and row, as 790 / 32 = 24 and 595 / 8 = 74.
    // Its 40 pixels run on past the field and must be cut there, not counted as further tiles.
    const Tiles corner = block(TILE_COLUMNS - 1, TILE_ROWS - 1, TILE_COLUMNS, TILE_ROWS);
    // Nothing but the alpha differs from cloud_at_0, so this case fails if the comparison leaves
    // alpha out.
    DrawCall other_alpha = cloud_at_0;
    other_alpha.a = 128;
    // Order counts as well as content: swapping the cloud and the bird changes just tile (1, 1),
    // where they overlap, because the other tiles still see the same single call.
    const struct {
        const char* what;
        std::vector<DrawCall> before, now;
        Tiles again, drawn_over;  // drawn again; of those, drawn over before
    } cases[] = {
        {"the same calls", {cloud_at_0, bird_over}, {cloud_at_0, bird_over}, {}, {}},
        {"no calls either time", {}, {}, {}, {}},
        {"a call moved by a pixel: where it was and where it is", {cloud_at_0}, {cloud_at_1}, block(0, 0, 3, 2),
         block(0, 0, 2, 2)},
        {"a call added over another", {cloud_at_0}, {cloud_at_0, bird_over}, block(1, 1, 2, 2), block(1, 1, 2, 2)},
        {"a call added on the bare backdrop", {}, {bird_over}, block(1, 1, 2, 2), {}},
        {"a call gone", {cloud_at_0, bird_over}, {cloud_at_0}, block(1, 1, 2, 2), block(1, 1, 2, 2)},
        {"two calls drawn the other way round: where they overlap", {cloud_at_0, bird_over}, {bird_over, cloud_at_0},
         block(1, 1, 2, 2), block(1, 1, 2, 2)},
        {"the same place from another picture", {cloud_at_0}, {call(DrawCall::TRANSLUCENT, &bird, 0, 0, 64, 16)},
         block(0, 0, 2, 2), block(0, 0, 2, 2)},
        {"another alpha", {cloud_at_0}, {other_alpha}, block(0, 0, 2, 2), block(0, 0, 2, 2)},
        {"a text with other words", {text("Player 1", 320, 0)}, {text("Player 2", 320, 0)}, block(10, 0, 12, 1),
         block(10, 0, 12, 1)},
        {"a picture that may have changed, drawn the same", {call(DrawCall::MASKED, &bird, 96, 16, 8, 8, false)},
         {call(DrawCall::MASKED, &bird, 96, 16, 8, 8, false)}, block(3, 2, 4, 3), block(3, 2, 4, 3)},
        {"a call reaching past the field's corner", {call(DrawCall::MASKED, &bird, 790, 595, 40, 40)}, {}, corner,
         corner},
        {"a call wholly off the field", {call(DrawCall::MASKED, &bird, -50, 10, 40, 8)}, {}, {}, {}},
        {"a backdrop-sized call moved: every tile", {call(DrawCall::PICTURE, &cloud, 0, 0, 800, 600)},
         {call(DrawCall::PICTURE, &cloud, 0, 1, 800, 600)}, all, all},
        {"the calls of a frame beside a call that moved", {cloud_at_0, call(DrawCall::MASKED, &bird, 400, 296, 8, 8)},
         {cloud_at_0, call(DrawCall::MASKED, &bird, 432, 296, 8, 8)},
         both(block(12, 37, 13, 38), block(13, 37, 14, 38)), block(12, 37, 13, 38)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [again, drawn_over] = drawn_again(c.before, c.now);
        EXPECT_EQ(again, c.again);
        EXPECT_EQ(drawn_over, c.drawn_over);
    }
}

// Tiles left from an earlier comparison do not stay: each is set or cleared;
// and calls never sorted by tile say nothing of any tile.
TEST(TilesDrawnAgain, EveryTileIsSetAnew) {
    // The first comparison marks each tile, as the new picture covers the whole field. The second
    // reuses the same two objects on equal frames, so a function that only ever set tiles would
    // leave them all marked.
    DrawnTiles again, drawn_over;
    const DrawCall everywhere = call(DrawCall::PICTURE, &cloud, 0, 0, 800, 600);
    tiles_drawn_differently(sorted({cloud_at_0}), sorted({everywhere}), again, drawn_over);
    tiles_drawn_differently(sorted({everywhere}), sorted({everywhere}), again, drawn_over);
    EXPECT_EQ(tiles_of(again), Tiles());
    EXPECT_EQ(tiles_of(drawn_over), Tiles());
}

// A default FrameCalls differs from a sorted frame without calls: the latter is known to be empty
// and gives no tiles against another such frame. Here even the tiles the cloud does not touch must
// be drawn again.
TEST(TilesDrawnAgain, AreEveryTileWhenTheCallsWereNeverSorted) {
    DrawnTiles again, drawn_over;
    tiles_drawn_differently(FrameCalls(), sorted({cloud_at_0}), again, drawn_over);
    EXPECT_EQ(tiles_of(again), block(0, 0, TILE_COLUMNS, TILE_ROWS));
    EXPECT_EQ(tiles_of(drawn_over), block(0, 0, TILE_COLUMNS, TILE_ROWS));
}

// It stands outside the unnamed namespace so that GoogleTest can find it through PixelArea's type.
// Right and bottom are exclusive, as the brackets show.
void PrintTo(const PixelArea& a, std::ostream* out) {
    *out << "[" << a.left << ", " << a.right << ") x [" << a.top << ", " << a.bottom << ")";
}

namespace {

// The tiles drawn again and the small areas drawn again to the pixel.
std::pair<Tiles, std::vector<PixelArea>> drawn_again_with_small(const std::vector<DrawCall>& before,
                                                                const std::vector<DrawCall>& now) {
    // The drawn_over result is required by the call but not looked at here.
    DrawnTiles again, drawn_over;
    SmallAreas small;
    const FrameCalls then = sorted(before), this_time = sorted(now);
    // Handing over small changes the first result too: a tile where only small calls differ is
    // left out of again and gets pixel areas instead.
    tiles_drawn_differently(then, this_time, again, drawn_over, &small);
    // The areas of tile t run from first[t] up to first[t + 1], so one more entry than there are
    // tiles is needed to close the last range.
    EXPECT_EQ(small.first.size(), static_cast<size_t>(TILE_ROWS * TILE_COLUMNS + 1));
    for (size_t t = 0; t + 1 < small.first.size(); t++)
        for (uint32_t k = small.first[t]; k < small.first[t + 1]; k++) {
            // Each area lies inside its own tile.
            const PixelArea& a = small.areas[k];
            // Tiles are numbered row by row, so t = TILE_COLUMNS + 1 is row 1, column 1, whose top
            // left pixel is (32, 8).
            const int left = static_cast<int>(t % TILE_COLUMNS) * TILE_W, top = static_cast<int>(t / TILE_COLUMNS) * TILE_H;
            EXPECT_TRUE(a.left >= left && a.right <= left + TILE_W && a.top >= top && a.bottom <= top + TILE_H)
                << "area " << k << " outside tile " << t;
        }
    return {tiles_of(again), small.areas};
}

// Ten pixels are more than a tile's height of 8, so a drop on the field crosses at least two rows
// and its area is split. At y = 2 it covers 2 to 8 in row 0 and 8 to 12 in row 1.
DrawCall drop(int x, int y) { return call(DrawCall::MASKED, &bird, x, y, 2, 10); }

}  // namespace

// A tile is drawn whole when a large call in it differs, when a picture in it may have changed, or
// when the small areas reach half of it. One 8 by 8 call is 64 of 256 pixels and stays an area;
// two make 128 and take the tile. Areas that overlap are joined: drops at x = 10 and 11 become 10
// to 13. Those that merely touch, 10 to 12 and 12 to 14, stay apart.
TEST(TilesDrawnAgain, WhereOnlySmallCallsDifferAreTheirAreasToThePixel) {
    const DrawCall wide_cloud = call(DrawCall::TRANSLUCENT, &cloud, 0, 0, 64, 16);  // tiles 0-1 x 0-1
    // This is far below half a tile, so it is the false at the end, not its size, that makes the
    // whole tile be drawn.
    const DrawCall scratch_drop = call(DrawCall::MASKED, &bird, 10, 2, 2, 2, false);
    const struct {
        const char* what;
        std::vector<DrawCall> before, now;
        Tiles again;
        std::vector<PixelArea> areas;  // tile by tile
    } cases[] = {
        {"a drop moved in front of a cloud: where it was and where it is, in each tile it crosses",
         {wide_cloud, drop(10, 2)}, {wide_cloud, drop(20, 4)}, {},
         {{10, 2, 12, 8}, {20, 4, 22, 8}, {10, 8, 12, 12}, {20, 8, 22, 14}}},
        {"a drop moved behind a cloud", {drop(10, 2), wide_cloud}, {drop(20, 4), wide_cloud}, {},
         {{10, 2, 12, 8}, {20, 4, 22, 8}, {10, 8, 12, 12}, {20, 8, 22, 14}}},
        {"a drop moved by a pixel: one area around both", {wide_cloud, drop(10, 2)}, {wide_cloud, drop(11, 3)}, {},
         {{10, 2, 13, 8}, {10, 8, 13, 13}}},
        {"a drop come onto the bare backdrop", {}, {drop(40, 0)}, {}, {{40, 0, 42, 8}, {40, 8, 42, 10}}},
        {"a drop gone", {drop(40, 0)}, {}, {}, {{40, 0, 42, 8}, {40, 8, 42, 10}}},
        {"a drop moved where the cloud moved too: the cloud's tiles", {wide_cloud, drop(10, 2)},
         {cloud_at_1, drop(20, 4)}, block(0, 0, 3, 2), {}},
        {"a drop moved beside a picture that may have changed: that tile, and areas below it",
         {call(DrawCall::MASKED, &cloud, 0, 0, 32, 8, false), drop(10, 0)},
         {call(DrawCall::MASKED, &cloud, 0, 0, 32, 8, false), drop(12, 0)}, block(0, 0, 1, 1),
         {{10, 8, 12, 10}, {12, 8, 14, 10}}},
        {"a small call from a picture that may have changed: its tile", {}, {scratch_drop}, block(0, 0, 1, 1), {}},
        {"small calls covering half a tile or more: the tile", {},
         {call(DrawCall::MASKED, &bird, 0, 0, 8, 8), call(DrawCall::MASKED, &bird, 8, 0, 8, 8)}, block(0, 0, 1, 1),
         {}},
        {"a small call less than half a tile", {}, {call(DrawCall::MASKED, &bird, 0, 0, 8, 8)}, {}, {{0, 0, 8, 8}}},
        {"the same small calls: nothing", {wide_cloud, drop(10, 2)}, {wide_cloud, drop(10, 2)}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The areas are compared as a list, so their order is checked too: by tile number first,
        // then as they come within the tile.
        const auto [again, areas] = drawn_again_with_small(c.before, c.now);
        EXPECT_EQ(again, c.again);
        EXPECT_EQ(areas, c.areas);
    }
}

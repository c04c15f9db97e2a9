// The drawing calls of a frame, written down and compared tile by tile, and
// the backdrop put back where they differ.
#include "platform/drawn_areas.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <unordered_set>

#include "state.h"

namespace {

constexpr int TILE_COUNT = TILE_ROWS * TILE_COLUMNS;

// A frame composed in two passes, and where its calls are in it. One frame
// is drawn at a time, into one back buffer, so one serves.
struct Frame {
    FramePass pass = FramePass::ONCE;
    const BITMAP* target = nullptr;    // the back buffer, while its calls are noted or drawn
    FrameCalls noting;                 // the first pass: the calls so far
    const FrameCalls* noted = nullptr;    // the second pass: the calls noted
    const DrawnTiles* to_draw = nullptr;  // the second pass: where to draw; null, everywhere
    const SmallAreas* small = nullptr;    // the second pass: and in these parts of other tiles
    size_t next = 0;                   // the second pass: the noted call due next
    bool as_noted = true;              // the second pass: every call so far came as noted
};
Frame frame;

std::unordered_set<const BITMAP*> unchanging;
unsigned let_go = 0;

// The tiles a call's area covers (none when it lies off the field).
struct TileSpan {
    int left, top, right, bottom;  // columns and rows of tiles, right and bottom past the last
    bool empty() const { return right <= left || bottom <= top; }
};
TileSpan tiles_under(const DrawCall& call) {
    const int left = std::max(call.x, 0), top = std::max(call.y, 0);
    const int right = std::min(call.x + call.w, FIELD_W), bottom = std::min(call.y + call.h, FIELD_H);
    if (right <= left || bottom <= top) return {0, 0, 0, 0};
    return {left / TILE_W, top / TILE_H, (right - 1) / TILE_W + 1, (bottom - 1) / TILE_H + 1};
}

// Whether every tile of span is in tiles.
bool all_drawn(const DrawnTiles& tiles, const TileSpan& s) {
    for (int row = s.top; row < s.bottom; row++)
        for (int column = s.left; column < s.right; column++)
            if (!tiles.drawn[row][column]) return false;
    return true;
}

// The target's clipping rectangle as it was, given back when the drawing in
// parts is done.
struct KeptClip {
    BITMAP* target;
    int clip, cl, ct, cr, cb;
    explicit KeptClip(BITMAP* t) : target(t), clip(t->clip), cl(t->cl), ct(t->ct), cr(t->cr), cb(t->cb) {}
    ~KeptClip() {
        set_clip_rect(target, cl, ct, cr - 1, cb - 1);
        target->clip = clip;
    }
    // Calls draw() with the clipping rectangle narrowed to columns x0 to
    // x1 - 1 and rows y0 to y1 - 1 of the call's area and of the rectangle
    // as it was; nothing when they have no pixel in common.
    void draw_within(const DrawCall& call, int x0, int y0, int x1, int y1, DrawFunction draw) const {
        x0 = std::max({x0, call.x, cl}), y0 = std::max({y0, call.y, ct});
        x1 = std::min({x1, call.x + call.w, cr}), y1 = std::min({y1, call.y + call.h, cb});
        if (x1 <= x0 || y1 <= y0) return;
        set_clip_rect(target, x0, y0, x1 - 1, y1 - 1);
        draw();
    }
};

// Calls draw() for each part of the call's area on tiles to draw, with
// target's clipping rectangle narrowed to the part: the runs of such tiles in
// each row of tiles, rows with the same runs taken together.
void draw_in_parts(BITMAP* target, const DrawCall& call, const TileSpan& s, const DrawnTiles& tiles,
                   DrawFunction draw) {
    const KeptClip kept(target);
    auto same_runs = [&](int one, int other) {
        return std::memcmp(&tiles.drawn[one][s.left], &tiles.drawn[other][s.left], s.right - s.left) == 0;
    };
    for (int row = s.top; row < s.bottom;) {
        int last = row;
        while (last + 1 < s.bottom && same_runs(row, last + 1)) last++;
        for (int column = s.left; column < s.right;) {
            if (!tiles.drawn[row][column]) {
                column++;
                continue;
            }
            int end = column + 1;
            while (end < s.right && tiles.drawn[row][end]) end++;
            kept.draw_within(call, column * TILE_W, row * TILE_H, end * TILE_W, (last + 1) * TILE_H, draw);
            column = end;
        }
        row = last + 1;
    }
}

// Calls draw() for each of the small areas of tiles left alone in the call's
// span that the call reaches, with target's clipping rectangle narrowed to
// the part it reaches.
void draw_in_small_areas(BITMAP* target, const DrawCall& call, const TileSpan& s, const DrawnTiles& tiles,
                         const SmallAreas& small, DrawFunction draw) {
    const KeptClip kept(target);
    for (int row = s.top; row < s.bottom; row++)
        for (int column = s.left; column < s.right; column++) {
            if (tiles.drawn[row][column]) continue;
            const int t = row * TILE_COLUMNS + column;
            for (uint32_t k = small.first[t]; k < small.first[t + 1]; k++) {
                const PixelArea& a = small.areas[k];
                kept.draw_within(call, a.left, a.top, a.right, a.bottom, draw);
            }
        }
}

bool is_small(const DrawCall& call) {
    return call.alike && static_cast<long>(call.w) * call.h <= SMALL_CALL_PIXELS;
}

// Whether a tile's calls, small ones left out, are the same calls in the
// same order both times, all of them alike.
bool same_but_small(const FrameCalls& before, const uint32_t* listed_before, uint32_t was, const FrameCalls& now,
                    const uint32_t* listed, uint32_t n) {
    uint32_t i = 0, j = 0;
    for (;;) {
        while (i < was && is_small(before.calls[listed_before[i]])) i++;
        while (j < n && is_small(now.calls[listed[j]])) j++;
        if (i == was || j == n) return i == was && j == n;
        const DrawCall& call = now.calls[listed[j]];
        if (!call.alike || !(call == before.calls[listed_before[i]])) return false;
        i++, j++;
    }
}

bool overlap(const PixelArea& one, const PixelArea& other) {
    return one.left < other.right && other.left < one.right && one.top < other.bottom && other.top < one.bottom;
}

// Adds to `small` the parts of tile t that its small calls cover, then and
// now, overlapping parts taken together; false, adding nothing, when they
// would cover half the tile or more.
bool add_small_areas(SmallAreas& small, int t, const FrameCalls& before, const uint32_t* listed_before,
                     uint32_t was, const FrameCalls& now, const uint32_t* listed, uint32_t n) {
    const int tile_left = t % TILE_COLUMNS * TILE_W, tile_top = t / TILE_COLUMNS * TILE_H;
    const int tile_right = std::min(tile_left + TILE_W, FIELD_W), tile_bottom = std::min(tile_top + TILE_H, FIELD_H);
    const size_t start = small.areas.size();
    auto add = [&](const DrawCall& call) {
        if (!is_small(call)) return;
        const PixelArea a{std::max(call.x, tile_left), std::max(call.y, tile_top), std::min(call.x + call.w, tile_right),
                          std::min(call.y + call.h, tile_bottom)};
        if (a.right > a.left && a.bottom > a.top) small.areas.push_back(a);
    };
    for (uint32_t k = 0; k < was; k++) add(before.calls[listed_before[k]]);
    for (uint32_t k = 0; k < n; k++) add(now.calls[listed[k]]);
    // Parts that overlap become the one area around both, until none do.
    for (size_t one = start; one < small.areas.size();) {
        size_t other = one + 1;
        while (other < small.areas.size() && !overlap(small.areas[one], small.areas[other])) other++;
        if (other == small.areas.size()) {
            one++;
            continue;
        }
        PixelArea& a = small.areas[one];
        const PixelArea& b = small.areas[other];
        a = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
        small.areas.erase(small.areas.begin() + static_cast<long>(other));
        one = start;
    }
    long pixels = 0;
    for (size_t k = start; k < small.areas.size(); k++) {
        const PixelArea& a = small.areas[k];
        pixels += static_cast<long>(a.right - a.left) * (a.bottom - a.top);
    }
    if (2 * pixels < static_cast<long>(tile_right - tile_left) * (tile_bottom - tile_top)) return true;
    small.areas.resize(start);
    return false;
}

}  // namespace

bool operator==(const PixelArea& one, const PixelArea& other) {
    return std::tie(one.left, one.top, one.right, one.bottom) == std::tie(other.left, other.top, other.right, other.bottom);
}

void sort_by_tile(FrameCalls& sorted) {
    std::vector<uint32_t>& first = sorted.first;
    first.assign(TILE_COUNT + 1, 0);
    for (const DrawCall& call : sorted.calls) {
        const TileSpan s = tiles_under(call);
        for (int row = s.top; row < s.bottom; row++)
            for (int column = s.left; column < s.right; column++) first[row * TILE_COLUMNS + column + 1]++;
    }
    for (int t = 0; t < TILE_COUNT; t++) first[t + 1] += first[t];
    sorted.by_tile.resize(first[TILE_COUNT]);
    // Each tile's list filled from its start, first[t] moved on as it fills,
    // then moved back.
    for (uint32_t i = 0; i < sorted.calls.size(); i++) {
        const TileSpan s = tiles_under(sorted.calls[i]);
        for (int row = s.top; row < s.bottom; row++)
            for (int column = s.left; column < s.right; column++) sorted.by_tile[first[row * TILE_COLUMNS + column]++] = i;
    }
    for (int t = TILE_COUNT; t > 0; t--) first[t] = first[t - 1];
    first[0] = 0;
}

bool operator==(const DrawCall& one, const DrawCall& other) {
    auto fields = [](const DrawCall& c) { return std::tie(c.kind, c.source, c.x, c.y, c.w, c.h, c.a, c.b, c.c, c.text, c.alike); };
    return fields(one) == fields(other);
}

void draw_onto(BITMAP* target, DrawCall call, DrawFunction draw) {
    if (target != frame.target || frame.pass == FramePass::ONCE) return draw();
    call.alike = call.kind != DrawCall::STRETCHED &&
                 (call.kind == DrawCall::TEXT || call.kind == DrawCall::RECT ||
                  unchanging.count(static_cast<const BITMAP*>(call.source)) > 0);
    if (frame.pass == FramePass::NOTING) {
        frame.noting.calls.push_back(std::move(call));
        return;
    }
    const bool due = frame.noted && frame.next < frame.noted->calls.size() && frame.noted->calls[frame.next] == call;
    frame.next++;
    if (!due) frame.as_noted = false;
    // A call not noted was not compared with the picture's: it draws whole.
    if (!frame.to_draw || !due || !call.alike) return draw();
    const TileSpan s = tiles_under(call);
    if (s.empty() || all_drawn(*frame.to_draw, s)) return draw();
    draw_in_parts(target, call, s, *frame.to_draw, draw);
    if (frame.small) draw_in_small_areas(target, call, s, *frame.to_draw, *frame.small, draw);
}

void draw_frame_twice(const std::function<void()>& compose) {
    if (frame.pass != FramePass::ONCE) return compose();
    frame.noting.calls.clear();
    frame.pass = FramePass::NOTING;
    compose();
    frame.pass = FramePass::DRAWING;
    compose();
    frame.pass = FramePass::ONCE;
    frame.target = nullptr;
}

void picture_never_changes(const BITMAP* picture) { unchanging.insert(picture); }
void picture_may_change(const BITMAP* picture) {
    unchanging.erase(picture);
    let_go++;
}

unsigned pictures_let_go() { return let_go; }

FramePass frame_pass() { return frame.pass; }

void start_noting(const BITMAP* target) {
    frame.target = target;
    frame.noting.calls.clear();
}

void take_noted_calls(FrameCalls& into) {
    sort_by_tile(frame.noting);
    std::swap(frame.noting, into);
    frame.noting.calls.clear();
}

void start_drawing(const BITMAP* target, const DrawnTiles* to_draw, const FrameCalls* noted,
                   const SmallAreas* small) {
    frame.target = target;
    frame.to_draw = to_draw;
    frame.small = to_draw ? small : nullptr;
    frame.noted = noted;
    frame.next = 0;
    frame.as_noted = true;
}

bool stop_drawing() {
    const bool as_noted = frame.as_noted && frame.noted && frame.next == frame.noted->calls.size();
    frame.target = nullptr;
    frame.to_draw = nullptr;
    frame.small = nullptr;
    frame.noted = nullptr;
    return as_noted;
}

void tiles_drawn_differently(const FrameCalls& before, const FrameCalls& now, DrawnTiles& out,
                             DrawnTiles& drawn_over, SmallAreas* small) {
    const bool sorted = before.first.size() == TILE_COUNT + 1 && now.first.size() == TILE_COUNT + 1;
    if (small) {
        small->areas.clear();
        small->first.assign(TILE_COUNT + 1, 0);
    }
    if (!sorted) {
        std::memset(out.drawn, 1, sizeof out.drawn);
        std::memset(drawn_over.drawn, 1, sizeof drawn_over.drawn);
        return;
    }
    // Most calls come where they came last time, in the same place in the
    // list: each call is compared once with the call in its place, and a
    // tile listing the same places both times needs only those answers.
    static std::vector<uint8_t> same_in_place;
    same_in_place.resize(now.calls.size());
    for (size_t i = 0; i < now.calls.size(); i++)
        same_in_place[i] = now.calls[i].alike && i < before.calls.size() && now.calls[i] == before.calls[i];
    for (int t = 0; t < TILE_COUNT; t++) {
        const uint32_t n = now.first[t + 1] - now.first[t], was = before.first[t + 1] - before.first[t];
        const uint32_t* listed = now.by_tile.data() + now.first[t];
        const uint32_t* listed_before = before.by_tile.data() + before.first[t];
        bool differs = n != was;
        if (n == 0 || differs) {
        } else if (std::memcmp(listed, listed_before, n * sizeof *listed) == 0) {
            for (uint32_t k = 0; k < n && !differs; k++) differs = !same_in_place[listed[k]];
        } else {
            for (uint32_t k = 0; k < n && !differs; k++) {
                const DrawCall& call = now.calls[listed[k]];
                differs = !call.alike || !(call == before.calls[listed_before[k]]);
            }
        }
        if (differs && small && same_but_small(before, listed_before, was, now, listed, n))
            differs = !add_small_areas(*small, t, before, listed_before, was, now, listed, n);
        out.drawn[t / TILE_COLUMNS][t % TILE_COLUMNS] = differs;
        drawn_over.drawn[t / TILE_COLUMNS][t % TILE_COLUMNS] = differs && was > 0;
        if (small) small->first[t + 1] = static_cast<uint32_t>(small->areas.size());
    }
}

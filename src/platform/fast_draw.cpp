// The opaque copy and the vectorised translucent blend, and the reference
// Allegro calls they are checked against.
#include "platform/fast_draw.h"

#include <algorithm>
#include <cstdint>

#include "platform/drawn_areas.h"

bool plain_drawing = false;

// A call onto a picture, as written down.
static DrawCall call_of(DrawCall::Kind kind, const void* source, int x, int y, int w, int h, int a = 0, int b = 0,
                        int c = 0) {
    DrawCall call;
    call.kind = kind;
    call.source = source;
    call.x = x, call.y = y, call.w = w, call.h = h;
    call.a = a, call.b = b, call.c = c;
    return call;
}

bool has_no_mask_pixel(BITMAP* picture) {
    if (bitmap_color_depth(picture) != 32) return false;
    for (int y = 0; y < picture->h; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(picture->line[y]);
        for (int x = 0; x < picture->w; x++)
            if (row[x] == MASK_COLOR_32) return false;
    }
    return true;
}

void draw_picture(BITMAP* target, BITMAP* picture, bool opaque, int x, int y) {
    if (!opaque || plain_drawing) return draw_masked(target, picture, x, y);
    draw_onto(target, call_of(DrawCall::PICTURE, picture, x, y, picture->w, picture->h),
              [&] { blit(picture, target, 0, 0, x, y, picture->w, picture->h); });
}

void draw_picture_above(BITMAP* target, BITMAP* picture, bool opaque, int x, int y, int bottom) {
    if (!opaque || plain_drawing) return draw_picture(target, picture, opaque, x, y);
    const int h = std::min(picture->h, bottom - y);
    draw_onto(target, call_of(DrawCall::PICTURE, picture, x, y, picture->w, h),
              [&] { blit(picture, target, 0, 0, x, y, picture->w, h); });
}

// One row of Allegro's 24/32-bit trans blender: for each source pixel that is
// not the mask colour, red and blue move from the destination toward the
// source by n/256 of the way in one 32-bit sum, green in another. Unsigned
// 32-bit arithmetic keeps every bit the blender keeps (its sums wrap the same
// way below bit 24), and the plain form lets the compiler vectorise it, once
// each for processors with AVX-512 and with AVX2 and once for any other,
// chosen when the game starts (as are the loops below).
__attribute__((target_clones("avx512f", "avx2", "default"))) static void blend_row(uint32_t* dest, const uint32_t* src,
                                                                                    int count, uint32_t n) {
    for (int i = 0; i < count; i++) {
        uint32_t s = src[i];
        uint32_t d = dest[i];
        uint32_t rb = (((s & 0xFF00FFu) - (d & 0xFF00FFu)) * n / 256 + d) & 0xFF00FFu;
        uint32_t g = (((s & 0xFF00u) - (d & 0xFF00u)) * n / 256 + (d & 0xFF00u)) & 0xFF00u;
        dest[i] = s == MASK_COLOR_32 ? d : (rb | g);
    }
}

// One row of a masked copy: each source pixel but the mask colour takes the
// place of the one under it (a masked pixel is written back unchanged, which
// lets the compiler vectorise the loop); the mirrored form reads its source
// leftward from src_last.
__attribute__((target_clones("avx512f", "avx2", "default"))) static void mask_row(uint32_t* dest, const uint32_t* src, int count) {
    for (int i = 0; i < count; i++) {
        const uint32_t s = src[i];
        dest[i] = s == MASK_COLOR_32 ? dest[i] : s;
    }
}
__attribute__((target_clones("avx512f", "avx2", "default"))) static void mask_row_mirrored(uint32_t* dest,
                                                                                            const uint32_t* src_last,
                                                                                            int count) {
    for (int i = 0; i < count; i++) {
        const uint32_t s = *(src_last - i);
        dest[i] = s == MASK_COLOR_32 ? dest[i] : s;
    }
}

// Whether the loops here may stand in for Allegro's call: 32-bit pictures
// onto a clipped 32-bit memory bitmap, unless drawing plainly.
static bool fast_form_fits(BITMAP* target, BITMAP* picture) {
    return !plain_drawing && is_memory_bitmap(target) && target->clip && bitmap_color_depth(target) == 32 &&
           bitmap_color_depth(picture) == 32;
}

// The part of a w x h picture at x, y inside the target's clipping
// rectangle, as Allegro's sprite calls clip it; empty when right <= left or
// bottom <= top.
struct Area {
    int left, top, right, bottom;
};
static Area clipped(const BITMAP* target, int x, int y, int w, int h) {
    return {std::max(x, target->cl), std::max(y, target->ct), std::min(x + w, target->cr), std::min(y + h, target->cb)};
}

static uint32_t* row_of(BITMAP* bitmap, int y) { return reinterpret_cast<uint32_t*>(bitmap->line[y]); }

void draw_masked(BITMAP* target, BITMAP* picture, int x, int y) {
    draw_onto(target, call_of(DrawCall::MASKED, picture, x, y, picture->w, picture->h), [&] {
        if (!fast_form_fits(target, picture)) return draw_sprite(target, picture, x, y);
        const Area a = clipped(target, x, y, picture->w, picture->h);
        for (int row = a.top; row < a.bottom; row++)
            mask_row(row_of(target, row) + a.left, row_of(picture, row - y) + (a.left - x), a.right - a.left);
    });
}

void draw_masked_mirrored(BITMAP* target, BITMAP* picture, int x, int y) {
    draw_onto(target, call_of(DrawCall::MIRRORED, picture, x, y, picture->w, picture->h), [&] {
        if (!fast_form_fits(target, picture)) return draw_sprite_h_flip(target, picture, x, y);
        const Area a = clipped(target, x, y, picture->w, picture->h);
        // Column x + i of the target shows column w - 1 - i of the picture.
        for (int row = a.top; row < a.bottom; row++)
            mask_row_mirrored(row_of(target, row) + a.left,
                              row_of(picture, row - y) + (picture->w - 1 - (a.left - x)), a.right - a.left);
    });
}

// copy_masked's drawing.
static void copy_masked_now(BITMAP* source, BITMAP* target, int sx, int sy, int dx, int dy, int w, int h) {
    if (!fast_form_fits(target, source)) return masked_blit(source, target, sx, sy, dx, dy, w, h);
    // Allegro's blit clipping: the source rectangle to the source, then to the target's clipping rectangle.
    if (sx >= source->w || sy >= source->h || dx >= target->cr || dy >= target->cb) return;
    if (sx < 0) w += sx, dx -= sx, sx = 0;
    if (sy < 0) h += sy, dy -= sy, sy = 0;
    w = std::min(w, source->w - sx);
    h = std::min(h, source->h - sy);
    const Area a = clipped(target, dx, dy, w, h);
    for (int row = a.top; row < a.bottom; row++)
        mask_row(row_of(target, row) + a.left, row_of(source, sy + row - dy) + sx + (a.left - dx), a.right - a.left);
}

void copy_masked(BITMAP* source, BITMAP* target, int sx, int sy, int dx, int dy, int w, int h) {
    draw_onto(target, call_of(DrawCall::COPY_MASKED, source, dx, dy, w, h, sx, sy),
              [&] { copy_masked_now(source, target, sx, sy, dx, dy, w, h); });
}

void draw_translucent(BITMAP* target, BITMAP* picture, int x, int y, int alpha, int blue) {
    set_trans_blender(128, 128, blue, alpha);
    draw_onto(target, call_of(DrawCall::TRANSLUCENT, picture, x, y, picture->w, picture->h, alpha, blue), [&] {
        if (!fast_form_fits(target, picture)) return draw_trans_sprite(target, picture, x, y);
        const Area a = clipped(target, x, y, picture->w, picture->h);
        uint32_t n = alpha ? static_cast<uint32_t>(alpha) + 1 : 0;
        for (int row = a.top; row < a.bottom; row++)
            blend_row(row_of(target, row) + a.left, row_of(picture, row - y) + (a.left - x), a.right - a.left, n);
    });
}

void draw_text(BITMAP* target, FONT* font, int x, int y, int colour, int background, const char* text, bool centred) {
    // Glyphs may reach a little past their cells.
    constexpr int MARGIN = 2;
    const int w = text_length(font, text), h = text_height(font);
    DrawCall call = call_of(DrawCall::TEXT, font, (centred ? x - w / 2 : x) - MARGIN, y - MARGIN, w + 2 * MARGIN,
                            h + 2 * MARGIN, colour, background, centred);
    call.text = text;
    draw_onto(target, std::move(call), [&] {
        if (centred)
            textprintf_centre_ex(target, font, x, y, colour, background, "%s", text);
        else
            textprintf_ex(target, font, x, y, colour, background, "%s", text);
    });
}

void fill_area(BITMAP* target, int x, int y, int w, int h, int colour) {
    draw_onto(target, call_of(DrawCall::RECT, nullptr, x, y, w, h, colour),
              [&] { rectfill(target, x, y, x + w - 1, y + h - 1, colour); });
}

void draw_stretched(BITMAP* source, BITMAP* target, int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                    bool masked) {
    draw_onto(target, call_of(DrawCall::STRETCHED, source, dx, dy, dw, dh, sx, sy, masked), [&] {
        if (masked)
            masked_stretch_blit(source, target, sx, sy, sw, sh, dx, dy, dw, dh);
        else
            stretch_blit(source, target, sx, sy, sw, sh, dx, dy, dw, dh);
    });
}

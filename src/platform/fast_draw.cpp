// The opaque copy and the vectorised translucent blend, and the reference
// Allegro calls they are checked against.
#include "platform/fast_draw.h"

#include <algorithm>
#include <cstdint>

bool plain_drawing = false;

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
    if (opaque && !plain_drawing)
        blit(picture, target, 0, 0, x, y, picture->w, picture->h);
    else
        draw_sprite(target, picture, x, y);
}

// One row of Allegro's 24/32-bit trans blender: for each source pixel that is
// not the mask colour, red and blue move from the destination toward the
// source by n/256 of the way in one 32-bit sum, green in another. Unsigned
// 32-bit arithmetic keeps every bit the blender keeps (its sums wrap the same
// way below bit 24), and the plain form lets the compiler vectorise it, once
// for processors with AVX2 and once for any other, chosen when the game starts.
__attribute__((target_clones("avx2", "default"))) static void blend_row(uint32_t* dest, const uint32_t* src, int count, uint32_t n) {
    for (int i = 0; i < count; i++) {
        uint32_t s = src[i];
        uint32_t d = dest[i];
        uint32_t rb = (((s & 0xFF00FFu) - (d & 0xFF00FFu)) * n / 256 + d) & 0xFF00FFu;
        uint32_t g = (((s & 0xFF00u) - (d & 0xFF00u)) * n / 256 + (d & 0xFF00u)) & 0xFF00u;
        dest[i] = s == MASK_COLOR_32 ? d : (rb | g);
    }
}

void draw_translucent(BITMAP* target, BITMAP* picture, int x, int y, int alpha, int blue) {
    set_trans_blender(128, 128, blue, alpha);
    if (plain_drawing || !is_memory_bitmap(target) || bitmap_color_depth(target) != 32 ||
        bitmap_color_depth(picture) != 32) {
        draw_trans_sprite(target, picture, x, y);
        return;
    }
    // The part of the picture inside the target's clipping rectangle, as
    // draw_trans_sprite clips it.
    int left = x, top = y, right = x + picture->w, bottom = y + picture->h;
    if (target->clip) {
        left = std::max(left, target->cl);
        top = std::max(top, target->ct);
        right = std::min(right, target->cr);
        bottom = std::min(bottom, target->cb);
    }
    if (left >= right || top >= bottom) return;
    uint32_t n = alpha ? static_cast<uint32_t>(alpha) + 1 : 0;
    for (int row = top; row < bottom; row++) {
        uint32_t* dest = reinterpret_cast<uint32_t*>(target->line[row]) + left;
        const uint32_t* src = reinterpret_cast<const uint32_t*>(picture->line[row - y]) + (left - x);
        blend_row(dest, src, right - left, n);
    }
}

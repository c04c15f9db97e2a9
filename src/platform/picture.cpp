// The picture's place in an area, the window's size for a scale, the pixel
// formats of X visuals, and the frame scaled and converted by pixman (with a
// loop of its own for ten-bit colour). No window is touched here.
#include "platform/picture.h"

#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "state.h"

PictureLayout layout_in_area(int area_w, int area_h) {
    PictureLayout layout;
    layout.area_w = area_w;
    layout.area_h = area_h;
    const int times = std::min(area_w / FIELD_W, area_h / FIELD_H);
    if (times >= 2) {
        layout.w = FIELD_W * times;
        layout.h = FIELD_H * times;
    } else {
        layout.h = std::max(1, std::min(area_h, area_w * FIELD_H / FIELD_W));
        layout.w = std::max(1, layout.h * FIELD_W / FIELD_H);
        layout.smooth = layout.w != FIELD_W || layout.h != FIELD_H;
    }
    layout.x = (area_w - layout.w) / 2;
    layout.y = (area_h - layout.h) / 2;
    return layout;
}

void window_size_for(int room_w, int room_h, int scale, int& w, int& h) {
    const int times = std::min({scale, room_w / FIELD_W, room_h / FIELD_H});
    if (times >= 1) {
        w = FIELD_W * times;
        h = FIELD_H * times;
        return;
    }
    // A height that is a multiple of 3 makes a width of exactly 4:3.
    h = std::min(room_h, room_w * FIELD_H / FIELD_W);
    h = std::max(3, h - h % 3);
    w = h * FIELD_W / FIELD_H;
}

PixelFormat format_of_visual(bool true_colour, int depth, int bits_per_pixel, unsigned long red_mask,
                             unsigned long green_mask, unsigned long blue_mask) {
    if (!true_colour) return depth == 8 && bits_per_pixel == 8 ? PixelFormat::RGB332 : PixelFormat::UNKNOWN;
    struct Known {
        int depth, bits_per_pixel;
        unsigned long red, green, blue;
        PixelFormat format;
    };
    static const Known known[] = {
        {24, 32, 0xff0000, 0xff00, 0xff, PixelFormat::XRGB8888},
        {24, 32, 0xff, 0xff00, 0xff0000, PixelFormat::XBGR8888},
        {16, 16, 0xf800, 0x7e0, 0x1f, PixelFormat::RGB565},
        {16, 16, 0x1f, 0x7e0, 0xf800, PixelFormat::BGR565},
        {15, 16, 0x7c00, 0x3e0, 0x1f, PixelFormat::XRGB1555},
        {15, 16, 0x1f, 0x3e0, 0x7c00, PixelFormat::XBGR1555},
        {30, 32, 0x3ff00000, 0xffc00, 0x3ff, PixelFormat::XRGB2101010},
        {30, 32, 0x3ff, 0xffc00, 0x3ff00000, PixelFormat::XBGR2101010},
    };
    for (const Known& k : known)
        if (k.depth == depth && k.bits_per_pixel == bits_per_pixel && k.red == red_mask && k.green == green_mask &&
            k.blue == blue_mask)
            return k.format;
    return PixelFormat::UNKNOWN;
}

static pixman_format_code_t pixman_format(PixelFormat format) {
    switch (format) {
    case PixelFormat::XBGR8888: return PIXMAN_x8b8g8r8;
    case PixelFormat::RGB565: return PIXMAN_r5g6b5;
    case PixelFormat::BGR565: return PIXMAN_b5g6r5;
    case PixelFormat::XRGB1555: return PIXMAN_x1r5g5b5;
    case PixelFormat::XBGR1555: return PIXMAN_x1b5g5r5;
    case PixelFormat::XRGB2101010: return PIXMAN_x2r10g10b10;
    case PixelFormat::XBGR2101010: return PIXMAN_x2b10g10r10;
    case PixelFormat::RGB332: return PIXMAN_r3g3b2;
    default: return PIXMAN_x8r8g8b8;
    }
}

int pixel_format_bytes(PixelFormat format) { return PIXMAN_FORMAT_BPP(pixman_format(format)) / 8; }

// Eight bits a channel to ten, each channel's top two bits repeated below
// it, as pixman would; pixman takes 10-bit formats through its slow
// floating-point path (about 170 times a full-screen copy), this loop about
// four.
static void widen_to_ten_bits(const uint32_t* from, int from_stride, int w, int h, bool blue_high, void* image,
                              int image_stride) {
    for (int y = 0; y < h; y++) {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(from) + y * from_stride);
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image) + y * image_stride);
        for (int x = 0; x < w; x++) {
            const uint32_t p = in[x];
            const uint32_t r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
            const uint32_t r10 = r << 2 | r >> 6, g10 = g << 2 | g >> 6, b10 = b << 2 | b >> 6;
            out[x] = blue_high ? b10 << 20 | g10 << 10 | r10 : r10 << 20 | g10 << 10 | b10;
        }
    }
}

// pixman's copy of the frame, scaled to layout's width and to rows rows, into
// target (of target_format, rows row_stride bytes apart).
static void scale_frame(const uint32_t* frame, int frame_stride, const PictureLayout& layout, int rows,
                        pixman_format_code_t target_format, uint8_t* target_bits, int row_stride) {
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, FIELD_W, FIELD_H,
                                                      const_cast<uint32_t*>(frame), frame_stride);
    pixman_image_t* target = pixman_image_create_bits(target_format, layout.w, rows,
                                                      reinterpret_cast<uint32_t*>(target_bits), row_stride);
    if (layout.w != FIELD_W || layout.h != FIELD_H) {
        // Each target pixel's centre, taken back to the frame; the frame's edge
        // pixels go on outward, so the smoothed edge does not fade to black.
        pixman_transform_t shrink;
        pixman_transform_init_scale(&shrink, pixman_double_to_fixed(double(FIELD_W) / layout.w),
                                    pixman_double_to_fixed(double(FIELD_H) / rows));
        pixman_image_set_transform(source, &shrink);
        pixman_image_set_filter(source, layout.smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, layout.w, rows);
    pixman_image_unref(target);
    pixman_image_unref(source);
}

// Each of the frame's rows, scaled into the first of its block's `times` rows
// (stride bytes apart), copied to the block's other rows.
static void repeat_block_rows(uint8_t* bits, int stride, int times, size_t row_bytes) {
    for (int y = 0; y < FIELD_H; y++) {
        const uint8_t* first = bits + static_cast<size_t>(y) * times * stride;
        for (int copy = 1; copy < times; copy++)
            std::memcpy(bits + (static_cast<size_t>(y) * times + copy) * stride, first, row_bytes);
    }
}

void compose_picture(const uint32_t* frame, int frame_stride, const PictureLayout& layout, PixelFormat format,
                     void* image, int image_stride) {
    const bool ten_bits = format == PixelFormat::XRGB2101010 || format == PixelFormat::XBGR2101010;
    const bool blue_high = format == PixelFormat::XBGR2101010;
    const bool scaled = layout.w != FIELD_W || layout.h != FIELD_H;
    if (ten_bits && !scaled) {
        widen_to_ten_bits(frame, frame_stride, layout.w, layout.h, blue_high, image, image_stride);
        return;
    }
    // Ten bits: scaled at eight first, into a picture kept for the next frame
    // so that a ten-bit window allocates none per frame. Kept here, not by the
    // caller: the game composes on its main loop only, one window at a time.
    static std::vector<uint32_t> eight_bits;
    if (ten_bits) eight_bits.resize(static_cast<size_t>(layout.w) * layout.h);
    uint8_t* target_bits = ten_bits ? reinterpret_cast<uint8_t*>(eight_bits.data()) : static_cast<uint8_t*>(image);
    const int target_stride = ten_bits ? layout.w * 4 : image_stride;
    // At a whole multiple, pixman widens each frame row once, into the first
    // of its block's rows, and the block's other rows are copies of it.
    const int times = layout.w / FIELD_W;
    const bool blocks = scaled && !layout.smooth && times >= 2 && layout.w == FIELD_W * times &&
                        layout.h == FIELD_H * times;
    scale_frame(frame, frame_stride, layout, blocks ? FIELD_H : layout.h,
                ten_bits ? PIXMAN_x8r8g8b8 : pixman_format(format), target_bits, target_stride * (blocks ? times : 1));
    if (blocks)
        repeat_block_rows(target_bits, target_stride, times,
                          static_cast<size_t>(layout.w) * (ten_bits ? 4 : pixel_format_bytes(format)));
    if (ten_bits) widen_to_ten_bits(eight_bits.data(), layout.w * 4, layout.w, layout.h, blue_high, image, image_stride);
}

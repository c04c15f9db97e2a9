// The picture's arithmetic, apart from any window: where the 800x600 picture
// goes in an area and how large a window is for a scale; the pixel formats
// an X visual can take and the bytes a pixel of each needs; and the frame
// scaled and converted into one of them.
#pragma once

#include <cstdint>

// Where the 800x600 picture goes in an area of area_w x area_h pixels.
struct PictureLayout {
    int area_w = 0, area_h = 0;  // the window, or the whole screen in fullscreen
    int x = 0, y = 0;            // the picture's top left in the area
    int w = 0, h = 0;            // the picture's size
    bool smooth = false;         // smoothed (bilinear) rather than each pixel a block
};

// The picture in an area: the largest whole multiple of 800x600 of at least
// two that fits, each pixel a square block; otherwise (the area is smaller
// than 1600x1200 one way) as large as fits keeping 4:3, smoothed, unless that
// is exactly 800x600. Centred; the rest of the area is black.
PictureLayout layout_in_area(int area_w, int area_h);

// The size of the window for a scale, with room_w x room_h free on the
// desktop: the field at the largest whole multiple up to scale that fits;
// when not even the field's own size fits, as large as fits keeping 4:3.
void window_size_for(int room_w, int room_h, int scale, int& w, int& h);

// The pixel formats the picture can be written in, as X visuals hold them.
enum class PixelFormat {
    UNKNOWN,
    XRGB8888,     // 24 bits in 32: red at bit 16
    XBGR8888,     // 24 bits in 32: blue at bit 16
    RGB565,       // 16 bits
    BGR565,
    XRGB1555,     // 15 bits in 16
    XBGR1555,
    XRGB2101010,  // 30 bits in 32
    XBGR2101010,
    RGB332,       // 8 bits: a colour map the game fills with that colour cube
};

// The format of a visual: TrueColor of the depths and masks above, or any
// 8-bit PseudoColor, whose colour map the game then fills. UNKNOWN otherwise.
PixelFormat format_of_visual(bool true_colour, int depth, int bits_per_pixel, unsigned long red_mask,
                             unsigned long green_mask, unsigned long blue_mask);

// Bytes one pixel of the format takes in an image.
int pixel_format_bytes(PixelFormat format);

// The 800x600 32-bit frame (red above blue, XRGB8888, rows frame_stride
// bytes apart) scaled and converted to fit layout's picture, written as a
// layout.w x layout.h image of the format with rows image_stride bytes apart.
void compose_picture(const uint32_t* frame, int frame_stride, const PictureLayout& layout, PixelFormat format,
                     void* image, int image_stride);

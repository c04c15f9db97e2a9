// The last step of every frame: the 800x600 back buffer to the window.
//
// In a window at its own size on a 24-bit display this is one blit to
// Allegro's screen, as it always was. Larger, fullscreen, smaller than the
// field, or on a display of another depth, the picture is scaled and turned
// into the window's own pixel format by pixman and put on the window over a
// connection of the game's own: Allegro's X driver only knows one size and
// converts 15-, 16-, 30- and 8-bit displays wrongly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/settings.h"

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

// Bytes one pixel takes in an image of the format.
int bytes_per_pixel(PixelFormat format);

// The 800x600 32-bit frame (red above blue, XRGB8888, rows frame_stride
// bytes apart) scaled and converted to fit layout's picture, written as a
// layout.w x layout.h image of the format with rows image_stride bytes apart.
void compose_picture(const uint32_t* frame, int frame_stride, const PictureLayout& layout, PixelFormat format,
                     void* image, int image_stride);

// Starts showing frames as settings ask, once Allegro's window is open: may
// resize the window, make it fullscreen, or take over the copy to the window.
// The settings are read again from the game's config file first unless
// given. Without an X window (tests) frames go to screen as always.
void start_presenting(const DisplaySettings& settings);

// The back buffer's frame to the window.
void present_frame();

// Fullscreen to a window or back, keeping the window's size for its return;
// the choice is written to the config file.
void toggle_fullscreen();

// The settings in force.
DisplaySettings display_settings();

// Reads what the X server said about the window since the last pass (its new
// size, parts to paint again); true when a new frame should be drawn because
// the picture's size or place changed.
bool handle_window_events();

// Lets go of the game's own connection and images; frames go to screen again.
void stop_presenting();

// The picture's arithmetic, without a display: where the picture goes in an
// area, how large a window is, which pixel format a visual takes and its
// bytes a pixel, and the scaled, converted picture itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/picture.h"
#include "state.h"

namespace {

// Checks by value, with no window open, how the picture is laid out, how a window is sized, how a
// visual maps to a pixel format and how a frame is scaled and converted. Tables give areas, rooms
// and visuals with the exact results wanted, and loops check rules over many more sizes. The
// window sizes are fed back into the layout, so the two calculations must agree. The composing
// tests build a frame of 0xRRGGBB pixels, have it written into a plain buffer in a window's
// format, and read the channels back out. No test leaves state for another.
struct LayoutCase {
    const char* area;
    int area_w, area_h;
    int x, y, w, h;
    bool smooth;
};

// The smaller of the two whole multiples counts, and odd space is halved downwards: 2399x1800
// holds the field twice across and three times down, so it is shown twice, at x = (2399 - 1600) /
// 2 = 399. Smoothing is expected just where the fitted size is no whole multiple; 1024x600 fits at
// exactly 800x600 and stays sharp. The one-pixel area keeps a picture of 1x1, not one of no
// height.
const LayoutCase layout_cases[] = {
    {"the field's own size", 800, 600, 0, 0, 800, 600, false},
    {"exactly twice", 1600, 1200, 0, 0, 1600, 1200, false},
    {"1920x1080: no whole multiple above 1, fit the height", 1920, 1080, 240, 0, 1440, 1080, true},
    {"2560x1440: twice, centred", 2560, 1440, 480, 120, 1600, 1200, false},
    {"3840x2160 (4K): three times", 3840, 2160, 720, 180, 2400, 1800, false},
    {"1024x768: fitted", 1024, 768, 0, 0, 1024, 768, true},
    {"640x480: smaller, fitted", 640, 480, 0, 0, 640, 480, true},
    {"1024x600: fitted to the height", 1024, 600, 112, 0, 800, 600, false},
    {"a tall area: fitted to the width", 800, 1000, 0, 200, 800, 600, false},
    {"a narrow tall area", 400, 900, 0, 300, 400, 300, true},
    {"2399x1800 is one short of three times", 2399, 1800, 399, 300, 1600, 1200, false},
    {"a one-pixel area", 1, 1, 0, 0, 1, 1, true},
};

// The fixture holds nothing; it lets one test body run for each row of the table, so a failing row
// is reported by itself.
class LayoutInArea : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutInArea, PlacesThePicture) {
    const LayoutCase& c = GetParam();
    const PictureLayout l = layout_in_area(c.area_w, c.area_h);
    EXPECT_EQ(l.area_w, c.area_w);
    EXPECT_EQ(l.area_h, c.area_h);
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y, c.y);
    EXPECT_EQ(l.w, c.w);
    EXPECT_EQ(l.h, c.h);
    EXPECT_EQ(l.smooth, c.smooth);
    // Whatever the area, the picture lies inside it.
    EXPECT_GE(l.x, 0);
    EXPECT_GE(l.y, 0);
    EXPECT_LE(l.x + l.w, c.area_w);
    EXPECT_LE(l.y + l.h, c.area_h);
}

// Tests are named by area, as 1920x1080, in place of an index. GoogleTest wants these names unique
// and made of letters, digits and underscores, so a second row with the same area needs another
// way of naming.
INSTANTIATE_TEST_SUITE_P(Areas, LayoutInArea, ::testing::ValuesIn(layout_cases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             std::string name = std::to_string(info.param.area_w) + "x" + std::to_string(info.param.area_h);
                             return name;
                         });

// Sweeps areas in steps that fall on few round sizes, to catch rounding that the table's chosen
// rows would miss.
TEST(LayoutInArea, KeepsFourToThreeWheneverItSmooths) {
    for (int w = 200; w <= 2600; w += 37)
        for (int h = 150; h <= 1500; h += 41) {
            const PictureLayout l = layout_in_area(w, h);
            // Unsmoothed pictures are whole multiples of the field, which may leave wide bars, so
            // the rule of filling the area below does not apply to them.
            if (!l.smooth) continue;
            // Compares w * 3 with h * 4 to stay in whole numbers. The margin of 4 is what one
            // pixel of height is worth here, so it allows for rounding one side to a pixel.
            EXPECT_LE(std::abs(l.w * 3 - l.h * 4), 4) << w << "x" << h;
            // As large as fits: one more row would not.
            EXPECT_TRUE(l.h == h || l.w + 2 > w) << w << "x" << h;
        }
}

// The room is the space a window may take and scale is the multiple asked for; w and h are the
// size wanted back, which may be of a smaller multiple.
struct WindowCase {
    const char* situation;
    int room_w, room_h, scale;
    int w, h;
};

// A scale that does not fit drops to the largest that does, and below 1 the window shrinks to 4:3
// exactly, in units of 4 by 3. A room of 1000x500 has 166 whole units in its height, which gives
// 664x498.
const WindowCase window_cases[] = {
    {"scale 1 where it fits", 1024, 768, 1, 800, 600},
    {"scale 2 where it fits", 2558, 1419, 2, 1600, 1200},
    {"scale 2 on 1920x1080 falls back to 1", 1918, 1059, 2, 800, 600},
    {"scale 3 on 2560x1440 gives 2", 2558, 1419, 3, 1600, 1200},
    {"scale 8 on 4K gives 3", 3840, 2130, 8, 2400, 1800},
    {"640x480: shrunk to fit, 4:3", 640, 480, 1, 640, 480},
    {"1024x600 less a title bar: shrunk to the height", 1024, 570, 1, 760, 570},
    {"an odd height: rounded down to keep 4:3", 1000, 500, 1, 664, 498},
    {"a narrow room: fitted to the width", 500, 900, 2, 500, 375},
};

class WindowSizeFor : public ::testing::TestWithParam<WindowCase> {};

// Besides the table's numbers this ties the two calculations together: a window size that was not
// exactly 4:3 would make layout_in_area leave bars.
TEST_P(WindowSizeFor, FitsTheRoom) {
    const WindowCase& c = GetParam();
    int w = 0, h = 0;
    window_size_for(c.room_w, c.room_h, c.scale, w, h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_LE(w, c.room_w);
    EXPECT_LE(h, c.room_h);
    // The picture fills such a window exactly: no bars inside a window.
    const PictureLayout l = layout_in_area(w, h);
    EXPECT_EQ(l.w, w);
    EXPECT_EQ(l.h, h);
}

// No name generator here: the room 2558x1419 stands in two rows with different scales, so names
// made from the size alone would clash.
INSTANTIATE_TEST_SUITE_P(Rooms, WindowSizeFor, ::testing::ValuesIn(window_cases));

// Depth counts the bits that carry colour, bits_per_pixel those a pixel takes up: 15 and 16 for
// the 1555 formats. The three masks tell which bits hold each channel.
struct VisualCase {
    bool true_colour;
    int depth, bits_per_pixel;
    unsigned long red, green, blue;
    PixelFormat format;
    int bytes;
};

// Swapping the red and blue masks must swap the format, as 0xf800 and 0x1f do between RGB565 and
// BGR565. Depth and masks must also agree: 15-bit masks at depth 16 are wanted as UNKNOWN.
const VisualCase visual_cases[] = {
    {true, 24, 32, 0xff0000, 0xff00, 0xff, PixelFormat::XRGB8888, 4},
    {true, 24, 32, 0xff, 0xff00, 0xff0000, PixelFormat::XBGR8888, 4},
    {true, 16, 16, 0xf800, 0x7e0, 0x1f, PixelFormat::RGB565, 2},
    {true, 16, 16, 0x1f, 0x7e0, 0xf800, PixelFormat::BGR565, 2},
    {true, 15, 16, 0x7c00, 0x3e0, 0x1f, PixelFormat::XRGB1555, 2},
    {true, 15, 16, 0x1f, 0x3e0, 0x7c00, PixelFormat::XBGR1555, 2},
    {true, 30, 32, 0x3ff00000, 0xffc00, 0x3ff, PixelFormat::XRGB2101010, 4},
    {true, 30, 32, 0x3ff, 0xffc00, 0x3ff00000, PixelFormat::XBGR2101010, 4},
    {false, 8, 8, 0, 0, 0, PixelFormat::RGB332, 1},
    // Left to Allegro: packed 24-bit pixels, odd masks, 4-bit colour.
    {true, 24, 24, 0xff0000, 0xff00, 0xff, PixelFormat::UNKNOWN, 0},
    {true, 16, 16, 0x7c00, 0x3e0, 0x1f, PixelFormat::UNKNOWN, 0},
    {false, 4, 8, 0, 0, 0, PixelFormat::UNKNOWN, 0},
};

TEST(FormatOfVisual, NamesEveryVisualTheGameCanWrite) {
    for (const VisualCase& c : visual_cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + ", " + std::to_string(c.bits_per_pixel) + " bits a pixel");
        EXPECT_EQ(format_of_visual(c.true_colour, c.depth, c.bits_per_pixel, c.red, c.green, c.blue), c.format);
        // The byte count in the UNKNOWN rows is a filler and is not compared.
        if (c.format != PixelFormat::UNKNOWN) {
            EXPECT_EQ(pixel_format_bytes(c.format), c.bytes);
        }
    }
}

// A frame of the field's size whose every pixel differs from its neighbours.
std::vector<uint32_t> patterned_frame() {
    std::vector<uint32_t> frame(FIELD_W * FIELD_H);
    // Each channel steps by its own odd factor, so swapped channels or a shifted row show up.
    // Pixel (1, 0) is 0x070d00 and pixel (0, 1) is 0x03000b; the top byte stays 0.
    for (int y = 0; y < FIELD_H; y++)
        for (int x = 0; x < FIELD_W; x++)
            frame[y * FIELD_W + x] = static_cast<uint32_t>((x * 7 + y * 3) & 0xff) << 16 |
                                     static_cast<uint32_t>((x * 13) & 0xff) << 8 | static_cast<uint32_t>((y * 11) & 0xff);
    return frame;
}

// Area and picture get the same size, so there are no bars and the buffer needs just w by h
// pixels.
PictureLayout picture_of(int w, int h, bool smooth) {
    PictureLayout l;
    l.area_w = l.w = w;
    l.area_h = l.h = h;
    l.smooth = smooth;
    return l;
}

TEST(ComposePicture, AtItsOwnSizeCopiesEveryPixel) {
    const std::vector<uint32_t> frame = patterned_frame();
    // The fill makes a pixel that was never written stand out, where a zeroed buffer could pass
    // for black.
    std::vector<uint32_t> image(FIELD_W * FIELD_H, 0xdeadbeef);
    compose_picture(frame.data(), FIELD_W * 4, picture_of(FIELD_W, FIELD_H, false),
                    PixelFormat::XRGB8888, image.data(), FIELD_W * 4);
    // The top byte of XRGB8888 carries no colour, so it is masked off before comparing.
    for (size_t i = 0; i < frame.size(); i++) ASSERT_EQ(image[i] & 0xffffff, frame[i]) << "pixel " << i;
}

TEST(ComposePicture, WholeMultiplesMakeEachPixelASquareBlock) {
    const std::vector<uint32_t> frame = patterned_frame();
    for (int times : {2, 3}) {
        SCOPED_TRACE(std::to_string(times) + " times");
        const int w = FIELD_W * times, h = FIELD_H * times;
        std::vector<uint32_t> image(static_cast<size_t>(w) * h);
        compose_picture(frame.data(), FIELD_W * 4, picture_of(w, h, false),
                        PixelFormat::XRGB8888, image.data(), w * 4);
        // Dividing by the multiple leads back to the source pixel: at three times, (5, 7) must
        // equal the frame's (1, 2).
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                ASSERT_EQ(image[static_cast<size_t>(y) * w + x] & 0xffffff, frame[(y / times) * FIELD_W + x / times])
                    << "at " << x << "," << y;
    }
}

TEST(ComposePicture, ScalesForTenBitDisplaysToo) {
    // Ten-bit pictures are scaled at eight bits and then widened.
    const std::vector<uint32_t> frame = patterned_frame();
    const int w = FIELD_W * 2, h = FIELD_H * 2;
    std::vector<uint32_t> image(static_cast<size_t>(w) * h);
    for (PixelFormat format : {PixelFormat::XRGB2101010, PixelFormat::XBGR2101010}) {
        // In XBGR2101010 blue sits in bits 20 to 29 and red in bits 0 to 9, so the outer two
        // channels trade places in the checks below.
        const bool blue_high = format == PixelFormat::XBGR2101010;
        compose_picture(frame.data(), FIELD_W * 4, picture_of(w, h, false), format,
                        image.data(), w * 4);
        // Steps of 5 and 3 save time and still land on both the odd and the even pixels of the 2
        // by 2 blocks.
        for (int y = 0; y < h; y += 5)
            for (int x = 0; x < w; x += 3) {
                const uint32_t want = frame[(y / 2) * FIELD_W + x / 2];
                const uint32_t got = image[static_cast<size_t>(y) * w + x];
                // Takes the upper eight of each channel's ten bits, which must be the source
                // channel unchanged.
                const uint32_t high = got >> 22 & 0xff, middle = got >> 12 & 0xff, low = got >> 2 & 0xff;
                ASSERT_EQ(blue_high ? low : high, want >> 16 & 0xff) << x << "," << y;
                ASSERT_EQ(middle, want >> 8 & 0xff) << x << "," << y;
                ASSERT_EQ(blue_high ? high : low, want & 0xff) << x << "," << y;
                // Widening repeats a channel's top two bits at its bottom, so 0xff becomes 0x3ff,
                // full brightness, and not 0x3fc. For 0xb7 the ten bits are 0x2de.
                ASSERT_EQ(got >> 20 & 3, got >> 28 & 3) << "the top bits repeated below, at " << x << "," << y;
            }
    }
}

TEST(ComposePicture, SmoothedPictureBlendsNeighboursAndKeepsFlatColours) {
    // Left half black, right half white: the fitted picture is black and
    // white away from the seam, greys across it, and never darker at its
    // edges than the frame's own edge pixels.
    std::vector<uint32_t> frame(FIELD_W * FIELD_H);
    for (int y = 0; y < FIELD_H; y++)
        for (int x = 0; x < FIELD_W; x++) frame[y * FIELD_W + x] = x < FIELD_W / 2 ? 0 : 0xffffff;
    // This layout is 1440x1080, the field scaled by 1.8 and smoothed. The buffer holds the picture
    // alone, so its first column is the picture's own and the bar of 240 pixels does not enter.
    const PictureLayout l = layout_in_area(1920, 1080);
    std::vector<uint32_t> image(static_cast<size_t>(l.w) * l.h);
    compose_picture(frame.data(), FIELD_W * 4, l, PixelFormat::XRGB8888, image.data(), l.w * 4);
    auto at = [&](int x, int y) { return image[static_cast<size_t>(y) * l.w + x] & 0xffffff; };
    EXPECT_EQ(at(10, 500), 0u);
    // The last column and row have no neighbour beyond them, so blending there must still give
    // pure white.
    EXPECT_EQ(at(l.w - 1, 0), 0xffffffu);
    EXPECT_EQ(at(l.w - 1, l.h - 1), 0xffffffu);
    int greys = 0;
    // The seam at the frame's column 400 falls on 720, half of 1440. How many columns turn grey
    // depends on the filter, so one in these seven is enough.
    for (int x = l.w / 2 - 3; x <= l.w / 2 + 3; x++)
        if (at(x, 300) != 0 && at(x, 300) != 0xffffff) greys++;
    EXPECT_GE(greys, 1);
}

// One 8-bit channel as a format of `bits` bits holds it: the top bits.
unsigned held(unsigned channel, int bits) { return channel >> (8 - bits); }

TEST(ComposePicture, ConvertsToEachWindowFormatKeepingTheTopBitsOfEachChannel) {
    // Every red, green and blue level, each pixel a different mix.
    std::vector<uint32_t> frame(FIELD_W * FIELD_H);
    // Red runs through its 256 levels along the pixels, green moves on after each such run, and
    // blue jumps by 37, which being odd also reaches all 256. Pixel 300 has red 44, green 1 and
    // blue 92.
    for (size_t i = 0; i < frame.size(); i++)
        frame[i] = static_cast<uint32_t>(i % 256) << 16 | static_cast<uint32_t>((i / 256) % 256) << 8 |
                   static_cast<uint32_t>((i * 37) % 256);
    // Where each channel sits in a pixel value: its lowest bit and its width in bits.
    struct Target {
        PixelFormat format;
        int red_shift, red_bits, green_shift, green_bits, blue_shift, blue_bits;
    };
    const Target targets[] = {
        {PixelFormat::RGB565, 11, 5, 5, 6, 0, 5},        {PixelFormat::BGR565, 0, 5, 5, 6, 11, 5},
        {PixelFormat::XRGB1555, 10, 5, 5, 5, 0, 5},      {PixelFormat::XBGR1555, 0, 5, 5, 5, 10, 5},
        {PixelFormat::XRGB2101010, 20, 10, 10, 10, 0, 10}, {PixelFormat::XBGR2101010, 0, 10, 10, 10, 20, 10},
        {PixelFormat::XBGR8888, 0, 8, 8, 8, 16, 8},     {PixelFormat::RGB332, 5, 3, 2, 3, 0, 2},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE("format " + std::to_string(static_cast<int>(t.format)));
        const int bytes = pixel_format_bytes(t.format);
        // Rows are rounded up to whole groups of four bytes: 801 one-byte pixels would take 804.
        // The same stride must be used to find a row again below.
        const int stride = (FIELD_W * bytes + 3) / 4 * 4;
        std::vector<uint8_t> image(static_cast<size_t>(stride) * FIELD_H);
        compose_picture(frame.data(), FIELD_W * 4, picture_of(FIELD_W, FIELD_H, false),
                        t.format, image.data(), stride);
        for (int y = 0; y < FIELD_H; y += 7)
            for (int x = 0; x < FIELD_W; x++) {
                // Starts at zero because narrower formats fill just one or two of its bytes; the
                // copy puts them at the low end on a little-endian machine.
                uint32_t value = 0;
                std::memcpy(&value, &image[static_cast<size_t>(y) * stride + x * bytes], bytes);
                const uint32_t want = frame[y * FIELD_W + x];
                const unsigned r = want >> 16 & 0xff, g = want >> 8 & 0xff, b = want & 0xff;
                const unsigned got_r = value >> t.red_shift & ((1u << t.red_bits) - 1);
                const unsigned got_g = value >> t.green_shift & ((1u << t.green_bits) - 1);
                const unsigned got_b = value >> t.blue_shift & ((1u << t.blue_bits) - 1);
                // Red's width speaks for all three channels, since the ten-bit targets have ten
                // bits in each.
                if (t.red_bits > 8) {
                    // Ten bits: the eight bits, then their own top two again.
                    ASSERT_EQ(got_r >> 2, r) << x << "," << y;
                    ASSERT_EQ(got_g >> 2, g) << x << "," << y;
                    ASSERT_EQ(got_b >> 2, b) << x << "," << y;
                } else {
                    // Narrow channels are cut, not rounded: 0xb7 in five bits is 0x16.
                    ASSERT_EQ(got_r, held(r, t.red_bits)) << x << "," << y;
                    ASSERT_EQ(got_g, held(g, t.green_bits)) << x << "," << y;
                    ASSERT_EQ(got_b, held(b, t.blue_bits)) << x << "," << y;
                }
            }
    }
}

}  // namespace

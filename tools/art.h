// The painter of every picture in the game's datafiles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A painted picture: row-major pixels 0x00RRGGBB, magenta 0xFF00FF where it
// is transparent.
struct Picture {
    std::string name;             // the datafile object's NAME property
    int w = 0, h = 0;             // size in pixels
    std::vector<uint32_t> pixels; // w * h pixels
};

constexpr uint32_t MAGENTA = 0xFF00FF;

// The 24 pictures of "Graphics.dat", in file order.
std::vector<Picture> paint_game_pictures();

// Objects 0 to 20 of "Menu Graphics.dat", in file order (17 and 20 are small placeholders).
std::vector<Picture> paint_menu_pictures();

// The desktop icon, size x size pixels (64 unless asked), magenta where transparent.
Picture paint_icon(int size = 64);

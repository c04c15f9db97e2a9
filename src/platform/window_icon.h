// The game window's icon as desktops show it: the window manager's window
// carries it in its _NET_WM_ICON property, 32-bit ARGB, set in one request.
#pragma once

#include <cstddef>

// The icon start-up gives the window: _NET_WM_ICON's CARDINALs, the width,
// the height, then the pixels row by row from the top left, each 0xAARRGGBB.
// The array must outlive the window. It also keeps Allegro from giving the
// window an icon of its own (its logo, turned into a pixmap one colour at a
// time). Until it is called, no icon is set.
void use_window_icon(const unsigned long* cardinals, std::size_t count);

// Sets the icon given to use_window_icon on Allegro's window, which
// allegro_init has made; before the window is mapped, so that the window
// manager finds it there. Nothing when no icon was given or the count does
// not match its width and height.
void give_window_its_icon();

// Sets the window's _NET_WM_ICON through Allegro's own X connection.
#include "platform/window_icon.h"

#include <allegro.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <xalleg.h>

// Allegro's X11 port turns this XPM into the window's WM_HINTS icon pixmap
// each time it sets the window's hints, allocating its colours one by one
// over the connection; null, it leaves the icon out of WM_HINTS.
extern "C" void* allegro_icon;

static const unsigned long* icon_cardinals = nullptr;
static std::size_t icon_count = 0;

void use_window_icon(const unsigned long* cardinals, std::size_t count) {
    icon_cardinals = cardinals;
    icon_count = count;
    allegro_icon = nullptr;
}

void give_window_its_icon() {
    if (!icon_cardinals || icon_count < 2 || icon_count != 2 + icon_cardinals[0] * icon_cardinals[1]) return;
    XLOCK();
    if (_xwin.display && _xwin.wm_window != None) {
        Atom net_wm_icon = XInternAtom(_xwin.display, "_NET_WM_ICON", False);
        // Format 32 properties are passed as longs, one CARDINAL in each.
        XChangeProperty(_xwin.display, _xwin.wm_window, net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(icon_cardinals), static_cast<int>(icon_count));
    }
    XUNLOCK();
}

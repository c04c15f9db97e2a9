/* Compares a window's icon, as desktops get it (the ARGB icons of its
 * _NET_WM_ICON property), with a PNG: the window must have an icon of the
 * PNG's size with the same pixels, transparency included, and no other
 * icon in its WM_HINTS; and with CLASS, the window's class (WM_CLASS) as
 * "name.Class".
 * Usage: window_icon WINDOW_ID PNG [CLASS]   prints what it found; status 0 when all match */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A channel times alpha, rounded as cairo does when it stores a pixel of
 * a PNG (premultiplied): exact for the opaque and the fully clear. */
static unsigned premultiplied(unsigned channel, unsigned alpha) {
    unsigned t = channel * alpha + 0x80;
    return ((t >> 8) + t) >> 8;
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s WINDOW_ID PNG [CLASS]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    Window window = (Window)strtoul(argv[1], NULL, 0);

    cairo_surface_t* png = cairo_image_surface_create_from_png(argv[2]);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        printf("cannot read %s\n", argv[2]);
        return 1;
    }
    int pw = cairo_image_surface_get_width(png), ph = cairo_image_surface_get_height(png);

    /* The property holds icons one after another: width, height, then
     * width x height pixels, 0xAARRGGBB, each CARDINAL in a long. */
    Atom net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False), type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* property = NULL;
    if (XGetWindowProperty(display, window, net_wm_icon, 0, 1L << 24, False, XA_CARDINAL, &type, &format, &count,
                           &after, &property) != Success || type != XA_CARDINAL || format != 32 || count < 2) {
        printf("the window has no _NET_WM_ICON; %s is %dx%d\n", argv[2], pw, ph);
        return 1;
    }
    const unsigned long* cardinals = (const unsigned long*)property;
    const unsigned long* icon = NULL;
    printf("window icons in _NET_WM_ICON:");
    for (unsigned long at = 0; at + 2 <= count;) {
        unsigned long w = cardinals[at] & 0xFFFFFFFFul, h = cardinals[at + 1] & 0xFFFFFFFFul;
        if (w * h > count - at - 2) {
            printf(" (a %lux%lu icon cut short)", w, h);
            break;
        }
        printf(" %lux%lu", w, h);
        if (w == (unsigned long)pw && h == (unsigned long)ph && !icon) icon = cardinals + at + 2;
        at += 2 + w * h;
    }
    printf("; %s is %dx%d\n", argv[2], pw, ph);
    if (!icon) return 1;

    const unsigned char* data = cairo_image_surface_get_data(png);
    int stride = cairo_image_surface_get_stride(png);
    long differ = 0, transparent = 0;
    for (int row = 0; row < ph; row++) {
        for (int col = 0; col < pw; col++) {
            unsigned expected = *(const unsigned*)(data + (size_t)row * stride + (size_t)col * 4);
            unsigned found = (unsigned)(icon[(size_t)row * pw + col] & 0xFFFFFFFFul);
            unsigned alpha = found >> 24;
            unsigned stored = alpha << 24 | premultiplied((found >> 16) & 255, alpha) << 16 |
                              premultiplied((found >> 8) & 255, alpha) << 8 | premultiplied(found & 255, alpha);
            transparent += (expected >> 24) == 0;
            differ += stored != expected;
        }
    }
    printf("%ld of %d pixels differ (%ld transparent in the PNG)\n", differ, pw * ph, transparent);
    int class_ok = 1;
    if (argc == 4) {
        XClassHint hint;
        char found[512] = "none";
        if (XGetClassHint(display, window, &hint)) {
            snprintf(found, sizeof found, "%s.%s", hint.res_name, hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        class_ok = strcmp(found, argv[3]) == 0;
        printf("window class %s, expected %s\n", found, argv[3]);
    }
    /* The game gives no icon pixmap in its WM_HINTS: one there would be
     * Allegro's logo, shown by window managers that read only those. */
    XWMHints* hints = XGetWMHints(display, window);
    int no_pixmap = !hints || !(hints->flags & IconPixmapHint);
    printf("%s icon pixmap in WM_HINTS\n", no_pixmap ? "no" : "an");
    if (hints) XFree(hints);
    XFree(property);
    return differ == 0 && class_ok && no_pixmap ? 0 : 1;
}

/* Compares a window's icon, as the window manager gets it (the icon pixmap
 * and mask of its WM_HINTS), with a PNG: same size, transparent where the
 * PNG is, the same colour everywhere else; and with CLASS, the window's
 * class (WM_CLASS) as "name.Class".
 * Usage: window_icon WINDOW_ID PNG [CLASS]   prints what it found; status 0 when all match */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* One colour channel of an X pixel, scaled to 0..255 by its mask. */
static unsigned channel(unsigned long pixel, unsigned long mask) {
    unsigned shift = 0;
    while (mask && !(mask & 1)) { mask >>= 1; shift++; }
    return mask ? (unsigned)(((pixel >> shift) & mask) * 255 / mask) : 0;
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
    XWMHints* hints = XGetWMHints(display, window);
    if (!hints || !(hints->flags & IconPixmapHint)) {
        printf("the window has no icon pixmap in its WM_HINTS\n");
        return 1;
    }
    Window root;
    int x, y;
    unsigned w, h, border, depth;
    XGetGeometry(display, hints->icon_pixmap, &root, &x, &y, &w, &h, &border, &depth);
    XImage* icon = XGetImage(display, hints->icon_pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
    XImage* mask = (hints->flags & IconMaskHint) ? XGetImage(display, hints->icon_mask, 0, 0, w, h, 1, XYPixmap) : NULL;
    Visual* visual = DefaultVisual(display, DefaultScreen(display));

    cairo_surface_t* png = cairo_image_surface_create_from_png(argv[2]);
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        printf("cannot read %s\n", argv[2]);
        return 1;
    }
    int pw = cairo_image_surface_get_width(png), ph = cairo_image_surface_get_height(png);
    printf("window icon %ux%u, depth %u, %s mask; %s is %dx%d\n", w, h, depth, mask ? "with a" : "without a",
           argv[2], pw, ph);
    if (!icon || (int)w != pw || (int)h != ph) return 1;

    const unsigned char* data = cairo_image_surface_get_data(png);
    int stride = cairo_image_surface_get_stride(png);
    long differ = 0, transparent = 0;
    for (int row = 0; row < ph; row++) {
        for (int col = 0; col < pw; col++) {
            unsigned argb = *(const unsigned*)(data + (size_t)row * stride + (size_t)col * 4);
            int png_clear = (argb >> 24) == 0;
            int icon_clear = mask && XGetPixel(mask, col, row) == 0;
            transparent += png_clear;
            if (png_clear != icon_clear) {
                differ++;
            } else if (!png_clear) {
                unsigned long p = XGetPixel(icon, col, row);
                unsigned r = channel(p, visual->red_mask), g = channel(p, visual->green_mask),
                         b = channel(p, visual->blue_mask);
                if (r != ((argb >> 16) & 255) || g != ((argb >> 8) & 255) || b != (argb & 255)) differ++;
            }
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
    return differ == 0 && class_ok ? 0 : 1;
}

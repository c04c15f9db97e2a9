/* Waits for the first picture a program puts in its window, and prints when
 * it arrived: microseconds since the epoch, the clock of bash's
 * EPOCHREALTIME. It prints "ready" once it is watching, so that the program
 * is started only then. The window is the first top-level window mapped
 * after that; the picture is the first drawing in it (the X server's DAMAGE
 * reports every drawing on the screen) after which the window's middle row
 * or column holds a pixel that is not black: a new window is cleared to
 * black when it is mapped, and the first frame of either program measured
 * is not black there. Nothing is asked of the program itself.
 * Usage: first_frame [TIMEOUT_SECONDS]   status 0 when a picture arrived, 1 when none did in time */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

/* The window may go while it is looked at (the program ended): that is no
 * picture, not a failure. */
static int x_error(Display* display, XErrorEvent* error) {
    (void)display;
    (void)error;
    return 0;
}

/* True when the window's middle row or middle column shows anything but
 * black: two small reads, so that looking costs the X server little. */
static int shows_a_picture(Display* display, Window window) {
    static int width = 0, height = 0;
    if (!width) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return 0;
        width = attributes.width;
        height = attributes.height;
    }
    XImage* lines[2] = {XGetImage(display, window, 0, height / 2, (unsigned)width, 1, AllPlanes, ZPixmap),
                        XGetImage(display, window, width / 2, 0, 1, (unsigned)height, AllPlanes, ZPixmap)};
    int found = 0;
    for (int i = 0; i < 2; i++) {
        XImage* image = lines[i];
        if (!image) continue;
        unsigned long colour = image->red_mask | image->green_mask | image->blue_mask;
        for (int y = 0; y < image->height; y++)
            for (int x = 0; x < image->width; x++) found |= (XGetPixel(image, x, y) & colour) != 0;
        XDestroyImage(image);
    }
    return found;
}

int main(int argc, char** argv) {
    int timeout_ms = (argc > 1 ? atoi(argv[1]) : 10) * 1000;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "first_frame: cannot open the display\n");
        return 1;
    }
    int damage_event, damage_error;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        fprintf(stderr, "first_frame: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(x_error);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
    XSync(display, False);
    printf("ready\n");
    fflush(stdout);

    Window window = None;
    long long deadline = now_us() + (long long)timeout_ms * 1000;
    for (;;) {
        if (!XPending(display)) {
            long long left = (deadline - now_us()) / 1000;
            if (left <= 0) break;
            struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, (int)left);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        long long arrived = now_us();
        if (event.type == MapNotify && window == None && !event.xmap.override_redirect) {
            window = event.xmap.window;
        } else if (event.type == damage_event + XDamageNotify) {
            /* Whatever is drawn from here on is reported afresh; what was
             * drawn before the subtraction is in the window when it is read. */
            XDamageSubtract(display, damage, None, None);
            if (window != None && shows_a_picture(display, window)) {
                printf("%lld\n", arrived);
                return 0;
            }
        }
    }
    fprintf(stderr, "first_frame: no picture in %d s\n", timeout_ms / 1000);
    return 1;
}

// The frame scaled into the window by the X server through RENDER, from a
// shared-memory pixmap.
#include "platform/server_scaled.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "state.h"

namespace {

// Whether the server offers a filter of this name for the window.
bool has_filter(Display* display, Drawable drawable, const char* name) {
    XFilters* filters = XRenderQueryFilters(display, drawable);
    if (!filters) return false;
    bool found = false;
    for (int i = 0; i < filters->nfilter && !found; i++) found = std::strcmp(filters->filter[i], name) == 0;
    XFree(filters);
    return found;
}

// The X server's errors while the pictures are made, caught instead of ending
// the game. File scope: Xlib's error handler takes no argument to carry a record.
int server_refused = 0;
int note_refusal(Display*, XErrorEvent*) {
    server_refused = 1;
    return 0;
}

}  // namespace

bool server_can_scale(Display* display, Visual* visual, int depth, bool shared_memory) {
    const char* wanted = std::getenv("ROTORDUEL_PRESENT");
    if (wanted && std::strcmp(wanted, "client") == 0) return false;
    if (!shared_memory || depth != 24 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
        visual->blue_mask != 0xff)
        return false;
    int event_base, error_base, major = 0, minor = 0;
    if (!XRenderQueryExtension(display, &event_base, &error_base) || !XRenderQueryVersion(display, &major, &minor))
        return false;
    if (major == 0 && minor < 10) return false;  // pad repeat came with 0.10; transforms and filters before
    int shm_major, shm_minor;
    Bool pixmaps = False;
    if (!XShmQueryVersion(display, &shm_major, &shm_minor, &pixmaps) || !pixmaps ||
        XShmPixmapFormat(display) != ZPixmap)
        return false;
    const Window root = DefaultRootWindow(display);
    return has_filter(display, root, FilterNearest) && has_filter(display, root, FilterBilinear) &&
           XRenderFindVisualFormat(display, visual) && XRenderFindStandardFormat(display, PictStandardRGB24);
}

bool ServerScaled::lay_out(Display* display, Window window, Visual* visual, const PictureLayout& layout,
                           const SharedFrames& frames) {
    server_refused = 0;
    XErrorHandler previous = XSetErrorHandler(note_refusal);
    if (!pixmap_[0]) {
        XRenderPictureAttributes pad{};
        pad.repeat = RepeatPad;  // the frame's edge pixels go on outward, so a smoothed edge does not fade
        for (int i = 0; i < 2; i++) {
            XShmSegmentInfo segment = frames.segment(i);
            pixmap_[i] = XShmCreatePixmap(display, window, segment.shmaddr, &segment, FIELD_W, FIELD_H, 24);
            source_[i] = XRenderCreatePicture(display, pixmap_[i], XRenderFindStandardFormat(display, PictStandardRGB24),
                                              CPRepeat, &pad);
        }
        target_ = XRenderCreatePicture(display, window, XRenderFindVisualFormat(display, visual), 0, nullptr);
        marker_ = XCreatePixmap(display, window, 1, 1, 24);
        marker_gc_ = XCreateGC(display, marker_, 0, nullptr);
    }
    // Each window pixel's centre, taken back to the frame: the same
    // transform and filter as the game's own scaling.
    XTransform shrink = {{{XDoubleToFixed(double(FIELD_W) / layout.w), 0, 0},
                          {0, XDoubleToFixed(double(FIELD_H) / layout.h), 0},
                          {0, 0, XDoubleToFixed(1.0)}}};
    for (unsigned long source : source_) {
        XRenderSetPictureTransform(display, source, &shrink);
        XRenderSetPictureFilter(display, source, layout.smooth ? FilterBilinear : FilterNearest, nullptr, 0);
    }
    layout_ = layout;
    XSync(display, False);
    const bool refused = server_refused;
    if (refused) release(display);  // still under the handler: what was refused is not there to free
    XSetErrorHandler(previous);
    return !refused;
}

void ServerScaled::show(Display* display, const SharedFrames& frames, int which) {
    XRenderComposite(display, PictOpSrc, source_[which], None, target_, 0, 0, 0, 0, layout_.x, layout_.y,
                     static_cast<unsigned>(layout_.w), static_cast<unsigned>(layout_.h));
    // The server works in order: once this is done, so is the composite.
    XShmPutImage(display, marker_, marker_gc_, frames.image(which), 0, 0, 0, 0, 1, 1, True);
}

void ServerScaled::release(Display* display) {
    if (target_) XRenderFreePicture(display, target_);
    if (marker_gc_) XFreeGC(display, marker_gc_);
    if (marker_) XFreePixmap(display, marker_);
    for (int i = 0; i < 2; i++) {
        if (source_[i]) XRenderFreePicture(display, source_[i]);
        if (pixmap_[i]) XFreePixmap(display, pixmap_[i]);
    }
    *this = ServerScaled();
}

void note_present_path(const PictureLayout& layout, bool by_server) {
    if (!std::getenv("ROTORDUEL_PRESENT")) return;
    const bool scaled = layout.w != FIELD_W || layout.h != FIELD_H;
    std::fprintf(stderr, "rotorduel: picture %dx%d+%d+%d, %s%s\n", layout.w, layout.h, layout.x, layout.y,
                 !scaled ? "not scaled" : by_server ? "scaled by the X server" : "scaled by the game",
                 scaled ? (layout.smooth ? ", smoothed" : ", in blocks") : "");
    std::fflush(stderr);
}

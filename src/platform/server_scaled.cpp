// The frame scaled into the window by the X server through RENDER, from a
// shared-memory pixmap.
#include "platform/server_scaled.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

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

// The X server's errors while the pictures are made, caught instead of ending the game.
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

bool ServerScaled::lay_out(Display* display, Window window, Visual* visual, const PictureLayout& layout) {
    server_refused = 0;
    XErrorHandler previous = XSetErrorHandler(note_refusal);
    if (!pixmap_) {
        XShmSegmentInfo* info = new XShmSegmentInfo{};
        stride_ = FIELD_W * 4;
        info->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(stride_) * FIELD_H, IPC_CREAT | 0600);
        void* memory = info->shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(info->shmid, nullptr, 0);
        if (memory != reinterpret_cast<void*>(-1)) {
            info->shmaddr = static_cast<char*>(memory);
            info->readOnly = False;
            if (XShmAttach(display, info)) {
                XSync(display, False);
                memory_ = memory;
                segment_ = info->shmseg;
                pixmap_ = XShmCreatePixmap(display, window, info->shmaddr, info, FIELD_W, FIELD_H, 24);
            } else {
                shmdt(memory);
            }
        }
        if (info->shmid >= 0) shmctl(info->shmid, IPC_RMID, nullptr);  // gone once both sides let go
        delete info;
        if (pixmap_) {
            XRenderPictureAttributes pad{};
            pad.repeat = RepeatPad;  // the frame's edge pixels go on outward, so a smoothed edge does not fade
            source_ = XRenderCreatePicture(display, pixmap_, XRenderFindStandardFormat(display, PictStandardRGB24),
                                           CPRepeat, &pad);
            target_ = XRenderCreatePicture(display, window, XRenderFindVisualFormat(display, visual), 0, nullptr);
        }
    }
    if (source_) {
        // Each window pixel's centre, taken back to the frame: the same
        // transform and filter as the game's own scaling.
        XTransform shrink = {{{XDoubleToFixed(double(FIELD_W) / layout.w), 0, 0},
                              {0, XDoubleToFixed(double(FIELD_H) / layout.h), 0},
                              {0, 0, XDoubleToFixed(1.0)}}};
        XRenderSetPictureTransform(display, source_, &shrink);
        XRenderSetPictureFilter(display, source_, layout.smooth ? FilterBilinear : FilterNearest, nullptr, 0);
        layout_ = layout;
    }
    XSync(display, False);
    const bool refused = server_refused || !source_;
    if (refused) release(display);  // still under the handler: what was refused is not there to free
    XSetErrorHandler(previous);
    return !refused;
}

void ServerScaled::show(Display* display, const uint32_t* frame, int frame_stride) {
    for (int y = 0; y < FIELD_H; y++)
        std::memcpy(static_cast<uint8_t*>(memory_) + static_cast<size_t>(y) * stride_,
                    reinterpret_cast<const uint8_t*>(frame) + static_cast<size_t>(y) * frame_stride, FIELD_W * 4);
    repaint(display);
}

void ServerScaled::repaint(Display* display) {
    XRenderComposite(display, PictOpSrc, source_, None, target_, 0, 0, 0, 0, layout_.x, layout_.y,
                     static_cast<unsigned>(layout_.w), static_cast<unsigned>(layout_.h));
}

void SharedMemoryFence::sent(Display* display) {
    request_ = NextRequest(display) - 1;
    XFlush(display);
}

void SharedMemoryFence::before_writing(Display* display) {
    if (request_ && LastKnownRequestProcessed(display) < request_) XSync(display, False);
    request_ = 0;
}

void ServerScaled::release(Display* display) {
    if (target_) XRenderFreePicture(display, target_);
    if (source_) XRenderFreePicture(display, source_);
    if (pixmap_) XFreePixmap(display, pixmap_);
    if (segment_) {
        XShmSegmentInfo info{};
        info.shmseg = segment_;
        info.shmaddr = static_cast<char*>(memory_);
        XShmDetach(display, &info);
        XSync(display, False);
    }
    if (memory_) shmdt(memory_);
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

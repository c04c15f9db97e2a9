// The copy of each frame to the window, scaled and in the window's own format
// when Allegro's plain copy cannot show it right.
#include "platform/present.h"

#include <allegro.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <pixman.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xalleg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/quiet_background.h"
#include "platform/server_scaled.h"
#include "platform/settings.h"
#include "state.h"

PictureLayout layout_in_area(int area_w, int area_h) {
    PictureLayout layout;
    layout.area_w = area_w;
    layout.area_h = area_h;
    const int times = std::min(area_w / FIELD_W, area_h / FIELD_H);
    if (times >= 2) {
        layout.w = FIELD_W * times;
        layout.h = FIELD_H * times;
    } else {
        layout.h = std::max(1, std::min(area_h, area_w * FIELD_H / FIELD_W));
        layout.w = std::max(1, layout.h * FIELD_W / FIELD_H);
        layout.smooth = layout.w != FIELD_W || layout.h != FIELD_H;
    }
    layout.x = (area_w - layout.w) / 2;
    layout.y = (area_h - layout.h) / 2;
    return layout;
}

void window_size_for(int room_w, int room_h, int scale, int& w, int& h) {
    const int times = std::min({scale, room_w / FIELD_W, room_h / FIELD_H});
    if (times >= 1) {
        w = FIELD_W * times;
        h = FIELD_H * times;
        return;
    }
    // A height that is a multiple of 3 makes a width of exactly 4:3.
    h = std::min(room_h, room_w * FIELD_H / FIELD_W);
    h = std::max(3, h - h % 3);
    w = h * FIELD_W / FIELD_H;
}

PixelFormat format_of_visual(bool true_colour, int depth, int bits_per_pixel, unsigned long red_mask,
                             unsigned long green_mask, unsigned long blue_mask) {
    if (!true_colour) return depth == 8 && bits_per_pixel == 8 ? PixelFormat::RGB332 : PixelFormat::UNKNOWN;
    struct Known {
        int depth, bits_per_pixel;
        unsigned long red, green, blue;
        PixelFormat format;
    };
    static const Known known[] = {
        {24, 32, 0xff0000, 0xff00, 0xff, PixelFormat::XRGB8888},
        {24, 32, 0xff, 0xff00, 0xff0000, PixelFormat::XBGR8888},
        {16, 16, 0xf800, 0x7e0, 0x1f, PixelFormat::RGB565},
        {16, 16, 0x1f, 0x7e0, 0xf800, PixelFormat::BGR565},
        {15, 16, 0x7c00, 0x3e0, 0x1f, PixelFormat::XRGB1555},
        {15, 16, 0x1f, 0x3e0, 0x7c00, PixelFormat::XBGR1555},
        {30, 32, 0x3ff00000, 0xffc00, 0x3ff, PixelFormat::XRGB2101010},
        {30, 32, 0x3ff, 0xffc00, 0x3ff00000, PixelFormat::XBGR2101010},
    };
    for (const Known& k : known)
        if (k.depth == depth && k.bits_per_pixel == bits_per_pixel && k.red == red_mask && k.green == green_mask &&
            k.blue == blue_mask)
            return k.format;
    return PixelFormat::UNKNOWN;
}

static pixman_format_code_t pixman_format(PixelFormat format) {
    switch (format) {
    case PixelFormat::XBGR8888: return PIXMAN_x8b8g8r8;
    case PixelFormat::RGB565: return PIXMAN_r5g6b5;
    case PixelFormat::BGR565: return PIXMAN_b5g6r5;
    case PixelFormat::XRGB1555: return PIXMAN_x1r5g5b5;
    case PixelFormat::XBGR1555: return PIXMAN_x1b5g5r5;
    case PixelFormat::XRGB2101010: return PIXMAN_x2r10g10b10;
    case PixelFormat::XBGR2101010: return PIXMAN_x2b10g10r10;
    case PixelFormat::RGB332: return PIXMAN_r3g3b2;
    default: return PIXMAN_x8r8g8b8;
    }
}

int bytes_per_pixel(PixelFormat format) { return PIXMAN_FORMAT_BPP(pixman_format(format)) / 8; }

// Eight bits a channel to ten, each channel's top two bits repeated below
// it, as pixman would; pixman takes 10-bit formats through its slow
// floating-point path (about 170 times a full-screen copy), this loop about
// four.
static void widen_to_ten_bits(const uint32_t* from, int from_stride, int w, int h, bool blue_high, void* image,
                              int image_stride) {
    for (int y = 0; y < h; y++) {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(from) + y * from_stride);
        uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(image) + y * image_stride);
        for (int x = 0; x < w; x++) {
            const uint32_t p = in[x];
            const uint32_t r = p >> 16 & 0xff, g = p >> 8 & 0xff, b = p & 0xff;
            const uint32_t r10 = r << 2 | r >> 6, g10 = g << 2 | g >> 6, b10 = b << 2 | b >> 6;
            out[x] = blue_high ? b10 << 20 | g10 << 10 | r10 : r10 << 20 | g10 << 10 | b10;
        }
    }
}

void compose_picture(const uint32_t* frame, int frame_stride, const PictureLayout& layout, PixelFormat format,
                     void* image, int image_stride) {
    const bool ten_bits = format == PixelFormat::XRGB2101010 || format == PixelFormat::XBGR2101010;
    const bool scaled = layout.w != FIELD_W || layout.h != FIELD_H;
    if (ten_bits && !scaled) {
        widen_to_ten_bits(frame, frame_stride, layout.w, layout.h, format == PixelFormat::XBGR2101010, image,
                          image_stride);
        return;
    }
    // Ten bits: scaled at eight first, into a picture kept for the next frame.
    static std::vector<uint32_t> eight_bits;
    if (ten_bits) eight_bits.resize(static_cast<size_t>(layout.w) * layout.h);
    uint8_t* target_bits = ten_bits ? reinterpret_cast<uint8_t*>(eight_bits.data()) : static_cast<uint8_t*>(image);
    const int target_stride = ten_bits ? layout.w * 4 : image_stride;
    // At a whole multiple, pixman widens each frame row once, into the first
    // of its block's rows, and the block's other rows are copies of it.
    const int times = layout.w / FIELD_W;
    const bool blocks = scaled && !layout.smooth && times >= 2 && layout.w == FIELD_W * times &&
                        layout.h == FIELD_H * times;
    const int rows = blocks ? FIELD_H : layout.h;
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_x8r8g8b8, FIELD_W, FIELD_H,
                                                      const_cast<uint32_t*>(frame), frame_stride);
    pixman_image_t* target =
        pixman_image_create_bits(ten_bits ? PIXMAN_x8r8g8b8 : pixman_format(format), layout.w, rows,
                                 reinterpret_cast<uint32_t*>(target_bits), target_stride * (blocks ? times : 1));
    if (scaled) {
        // Each target pixel's centre, taken back to the frame; the frame's edge
        // pixels go on outward, so the smoothed edge does not fade to black.
        pixman_transform_t shrink;
        pixman_transform_init_scale(&shrink, pixman_double_to_fixed(double(FIELD_W) / layout.w),
                                    pixman_double_to_fixed(double(FIELD_H) / rows));
        pixman_image_set_transform(source, &shrink);
        pixman_image_set_filter(source, layout.smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
    }
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, 0, 0, 0, 0, 0, layout.w, rows);
    pixman_image_unref(target);
    pixman_image_unref(source);
    if (blocks) {
        const size_t row_bytes = static_cast<size_t>(layout.w) * (ten_bits ? 4 : bytes_per_pixel(format));
        for (int y = 0; y < FIELD_H; y++) {
            const uint8_t* first = target_bits + static_cast<size_t>(y) * times * target_stride;
            for (int copy = 1; copy < times; copy++)
                std::memcpy(target_bits + (static_cast<size_t>(y) * times + copy) * target_stride, first, row_bytes);
        }
    }
    if (ten_bits)
        widen_to_ten_bits(eight_bits.data(), layout.w * 4, layout.w, layout.h, format == PixelFormat::XBGR2101010,
                          image, image_stride);
}

// ---- The window ----

namespace {

// The game's side of the window once it shows frames itself. Everything X is
// done on Allegro's own connection, under its lock, so that its input thread
// and the game never talk over each other.
struct Presenter {
    bool active = false;             // frames go through here, not Allegro's screen
    PixelFormat format = PixelFormat::UNKNOWN;
    GC gc = nullptr;
    XImage* image = nullptr;         // the composed picture, layout.w x layout.h
    XShmSegmentInfo shared{};        // its memory, shared with the X server when the display is local
    bool uses_shm = false;
    PictureLayout layout;            // where the picture goes in the window
    bool picture_ready = false;      // image holds a composed frame
    int window_w = FIELD_W;          // the window's size out of fullscreen
    int window_h = FIELD_H;
    // After the game asks for a new size, the window manager answers in its
    // own time; until then the window's size is looked at every frame.
    std::chrono::steady_clock::time_point watch_until{};
    std::chrono::steady_clock::time_point next_look{};
    bool frame_wanted = false;       // the picture's size or place changed: a new frame is due
    bool server_may_scale = false;   // the X server can scale the frame for this window
    ServerScaled server;             // the frame scaled by the X server, when it is
    SharedMemoryFence fence;         // the image's memory, until the server has read it
    SharedFrames frames;             // the pictures the game draws straight into, where the window shares memory
};

Presenter presenter;
DisplaySettings settings;
std::atomic<bool> window_exposed{false};  // part of the window was uncovered; its picture is put back
void (*allegro_redrawer)(int, int, int, int) = nullptr;

constexpr std::chrono::milliseconds WATCH_SIZE_FOR{3000};  // how long the window manager may take to answer
constexpr std::chrono::milliseconds LOOK_EVERY{16};        // once a frame, while watching

// Allegro's input thread, on an Expose: the main loop puts the picture back.
void note_exposed(int, int, int, int) { window_exposed.store(true); }

// A property of the root or of a window as 32-bit items; empty when missing.
std::vector<long> window_property(Window window, const char* name, Atom type) {
    std::vector<long> items;
    Atom actual_type;
    int actual_format;
    unsigned long count, left;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(_xwin.display, window, XInternAtom(_xwin.display, name, False), 0, 1024, False, type,
                           &actual_type, &actual_format, &count, &left, &data) == Success &&
        data && actual_format == 32) {
        const long* values = reinterpret_cast<const long*>(data);
        items.assign(values, values + count);
    }
    if (data) XFree(data);
    return items;
}

// The room a window has on the desktop: the work area the window manager
// leaves free (or the whole screen), less the window's own frame.
void free_room(int& room_x, int& room_y, int& room_w, int& room_h) {
    room_x = room_y = 0;
    room_w = DisplayWidth(_xwin.display, _xwin.screen);
    room_h = DisplayHeight(_xwin.display, _xwin.screen);
    const Window root = RootWindow(_xwin.display, _xwin.screen);
    std::vector<long> area = window_property(root, "_NET_WORKAREA", XA_CARDINAL);
    if (area.size() >= 4 && area[2] > 0 && area[3] > 0) {
        room_x = static_cast<int>(area[0]);
        room_y = static_cast<int>(area[1]);
        room_w = static_cast<int>(area[2]);
        room_h = static_cast<int>(area[3]);
    }
    std::vector<long> frame = window_property(_xwin.wm_window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (frame.size() == 4) {
        room_w -= static_cast<int>(frame[0] + frame[1]);
        room_h -= static_cast<int>(frame[2] + frame[3]);
    }
}

// Whether the window manager says it can make windows fullscreen.
bool manager_does_fullscreen() {
    const Atom fullscreen = XInternAtom(_xwin.display, "_NET_WM_STATE_FULLSCREEN", False);
    for (long atom : window_property(RootWindow(_xwin.display, _xwin.screen), "_NET_SUPPORTED", XA_ATOM))
        if (static_cast<Atom>(atom) == fullscreen) return true;
    return false;
}

// Fixes the window's size for the window manager, or frees it for fullscreen.
void set_size_hints(int w, int h, bool fixed) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    hints->flags = PBaseSize;
    hints->base_width = w;
    hints->base_height = h;
    if (fixed) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = w;
        hints->min_height = hints->max_height = h;
    }
    XSetWMNormalHints(_xwin.display, _xwin.wm_window, hints);
    XFree(hints);
}

// Asks the window manager to add or take away the fullscreen state.
void ask_fullscreen(bool on) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = _xwin.wm_window;
    event.xclient.message_type = XInternAtom(_xwin.display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD or _REMOVE
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(_xwin.display, "_NET_WM_STATE_FULLSCREEN", False));
    event.xclient.data.l[3] = 1;  // from a normal application
    XSendEvent(_xwin.display, RootWindow(_xwin.display, _xwin.screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void free_image() {
    if (!presenter.image) return;
    if (presenter.uses_shm) {
        XShmDetach(_xwin.display, &presenter.shared);
        XSync(_xwin.display, False);
        shmdt(presenter.shared.shmaddr);
        presenter.image->data = nullptr;
    }
    XDestroyImage(presenter.image);
    presenter.image = nullptr;
    presenter.picture_ready = false;
}

// An image of the picture's size in the window's format, in memory shared
// with the X server when Allegro found that it can share (a local display).
bool make_image(int w, int h) {
    free_image();
    Visual* visual = _xwin.visual;
    const int depth = _xwin.window_depth;
    presenter.uses_shm = false;
    if (_xwin.use_shm) {
        XImage* image = XShmCreateImage(_xwin.display, visual, depth, ZPixmap, nullptr, &presenter.shared, w, h);
        if (image) {
            presenter.shared.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
            void* memory = presenter.shared.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(presenter.shared.shmid, nullptr, 0);
            if (memory != reinterpret_cast<void*>(-1)) {
                presenter.shared.shmaddr = image->data = static_cast<char*>(memory);
                presenter.shared.readOnly = False;
                if (XShmAttach(_xwin.display, &presenter.shared)) {
                    XSync(_xwin.display, False);
                    shmctl(presenter.shared.shmid, IPC_RMID, nullptr);  // gone once both sides let go
                    presenter.image = image;
                    presenter.uses_shm = true;
                    return true;
                }
                shmdt(memory);
            }
            if (presenter.shared.shmid >= 0) shmctl(presenter.shared.shmid, IPC_RMID, nullptr);
            image->data = nullptr;
            XDestroyImage(image);
        }
    }
    XImage* image = XCreateImage(_xwin.display, visual, depth, ZPixmap, 0, nullptr, w, h, 32, 0);
    if (!image) return false;
    image->data = static_cast<char*>(std::malloc(static_cast<size_t>(image->bytes_per_line) * h));
    if (!image->data) {
        XDestroyImage(image);
        return false;
    }
    presenter.image = image;
    return true;
}

// Fills an 8-bit window's colour map with the 3-3-2 colour cube the picture is written in.
void fill_colour_cube() {
    if (_xwin.colormap == None) return;
    XColor colours[256];
    for (int i = 0; i < 256; i++) {
        colours[i].pixel = static_cast<unsigned long>(i);
        colours[i].red = static_cast<unsigned short>(((i >> 5) & 7) * 65535 / 7);
        colours[i].green = static_cast<unsigned short>(((i >> 2) & 7) * 65535 / 7);
        colours[i].blue = static_cast<unsigned short>((i & 3) * 65535 / 3);
        colours[i].flags = DoRed | DoGreen | DoBlue;
    }
    XStoreColors(_xwin.display, _xwin.colormap, colours, 256);
}

// Whether the X server scales the frame into the layout, as it does where
// it can for anything larger than the frame; otherwise the game's own image does.
bool scaled_by_server(const PictureLayout& layout) {
    const bool scaled = layout.w != FIELD_W || layout.h != FIELD_H;
    const bool by_server = presenter.server_may_scale && scaled &&
                           presenter.server.lay_out(_xwin.display, _xwin.window, _xwin.visual, layout, presenter.frames);
    if (!by_server && presenter.server.active()) presenter.server.release(_xwin.display);
    note_present_path(layout, by_server);
    return by_server;
}

// Lays the picture out in a window now area_w x area_h, which Allegro's
// drawing window is made to fill; a new frame is then due.
void lay_out(int area_w, int area_h) {
    XResizeWindow(_xwin.display, _xwin.window, static_cast<unsigned>(area_w), static_cast<unsigned>(area_h));
    const PictureLayout layout = layout_in_area(area_w, area_h);
    // The frame is drawn straight into the memory the server reads where it
    // is shown as drawn or scaled by the server; otherwise the game's image
    // takes it scaled or converted.
    const bool by_server = scaled_by_server(layout);
    if (presenter.frames.made() && (by_server || (layout.w == FIELD_W && layout.h == FIELD_H))) {
        free_image();
        presenter.frames.draw_into(_xwin.display, buffer);
    } else {
        SharedFrames::give_back(buffer);
        if (!presenter.image || layout.w != presenter.layout.w || layout.h != presenter.layout.h)
            make_image(layout.w, layout.h);
    }
    presenter.layout = layout;
    presenter.picture_ready = false;
    XClearWindow(_xwin.display, _xwin.window);
    presenter.frame_wanted = true;
}

// The game takes the copy to the window over from Allegro.
void take_over(PixelFormat format) {
    // Allegro lays 32-bit colours out as the display does where it can (blue
    // above red on some); its translucent blend then rounds red and blue
    // differently. Drawn red above blue everywhere, the game's every frame is
    // the same on any display. (Before the datafiles load, which start-up
    // does next.)
    _rgb_r_shift_32 = 16;
    _rgb_g_shift_32 = 8;
    _rgb_b_shift_32 = 0;
    _rgb_a_shift_32 = 24;
    presenter.active = true;
    presenter.format = format;
    presenter.gc = XCreateGC(_xwin.display, _xwin.window, 0, nullptr);
    if (format == PixelFormat::XRGB8888 && _xwin.use_shm)
        presenter.frames.make(_xwin.display, _xwin.visual, _xwin.window_depth);
    presenter.server_may_scale = presenter.frames.made() &&
                                 server_can_scale(_xwin.display, _xwin.visual, _xwin.window_depth, _xwin.use_shm);
    if (format == PixelFormat::RGB332) fill_colour_cube();
    allegro_redrawer = _xwin_window_redrawer;
    _xwin_window_redrawer = note_exposed;
}

// Puts a window that has just grown or shrunk back in the middle of the
// room the desktop leaves, so none of it hangs off the screen.
void centre_window(int room_x, int room_y, int room_w, int room_h) {
    const int x = room_x + std::max(0, (room_w - presenter.window_w) / 2);
    const int y = room_y + std::max(0, (room_h - presenter.window_h) / 2);
    XMoveWindow(_xwin.display, _xwin.wm_window, x, y);
}

// The window's size as the settings ask: fullscreen, or the scale that fits.
void apply_settings() {
    if (settings.fullscreen) {
        set_size_hints(presenter.window_w, presenter.window_h, false);
        if (manager_does_fullscreen()) {
            ask_fullscreen(true);
        } else {
            // No window manager to ask: the window covers the screen itself.
            XMoveResizeWindow(_xwin.display, _xwin.wm_window, 0, 0, DisplayWidth(_xwin.display, _xwin.screen),
                              DisplayHeight(_xwin.display, _xwin.screen));
        }
    } else {
        set_size_hints(presenter.window_w, presenter.window_h, true);
        if (manager_does_fullscreen()) ask_fullscreen(false);
        XResizeWindow(_xwin.display, _xwin.wm_window, static_cast<unsigned>(presenter.window_w),
                      static_cast<unsigned>(presenter.window_h));
        lay_out(presenter.window_w, presenter.window_h);
    }
    presenter.watch_until = std::chrono::steady_clock::now() + WATCH_SIZE_FOR;
    XFlush(_xwin.display);
}

// Shows shared frame `which` (if any was drawn), scaled by the server or put as it is.
void put_shared(int which) {
    if (which < 0) return;
    const PictureLayout& l = presenter.layout;
    if (presenter.server.active())
        presenter.server.show(_xwin.display, presenter.frames, which);
    else
        XShmPutImage(_xwin.display, _xwin.window, presenter.gc, presenter.frames.image(which), 0, 0, l.x, l.y,
                     static_cast<unsigned>(l.w), static_cast<unsigned>(l.h), True);
    presenter.frames.sent(_xwin.display, which);
}

// Puts the composed picture in its place in the window.
void put_picture() {
    if (presenter.frames.drawn_into(buffer)) return put_shared(presenter.frames.last_shown());
    const PictureLayout& l = presenter.layout;
    if (presenter.uses_shm) {
        XShmPutImage(_xwin.display, _xwin.window, presenter.gc, presenter.image, 0, 0, l.x, l.y,
                     static_cast<unsigned>(l.w), static_cast<unsigned>(l.h), True);
        presenter.fence.sent(_xwin.display);
    } else {
        XPutImage(_xwin.display, _xwin.window, presenter.gc, presenter.image, 0, 0, l.x, l.y,
                  static_cast<unsigned>(l.w), static_cast<unsigned>(l.h));
        XFlush(_xwin.display);
    }
}

// The pixel format of Allegro's window, as the game would write it.
PixelFormat window_format() {
    const Visual* visual = _xwin.visual;
    return format_of_visual(visual->c_class == TrueColor, _xwin.window_depth,
                            _xwin.ximage ? _xwin.ximage->bits_per_pixel : 0, visual->red_mask, visual->green_mask,
                            visual->blue_mask);
}

bool has_x_window() { return _xwin.display && _xwin.wm_window != None && _xwin.window != None && _xwin.visual; }

}  // namespace

void start_presenting(const DisplaySettings& wanted) {
    settings = wanted;
    if (!has_x_window()) return;
    XLOCK();
    const PixelFormat format = window_format();
    int room_x = 0, room_y = 0;
    int room_w = DisplayWidth(_xwin.display, _xwin.screen), room_h = DisplayHeight(_xwin.display, _xwin.screen);
    // Panels and a title bar take less than this; with that much to spare the
    // window fits without asking the window manager (two trips to the server
    // at start-up).
    constexpr int MARGIN = 200;
    if (room_w < FIELD_W * settings.scale + MARGIN || room_h < FIELD_H * settings.scale + MARGIN)
        free_room(room_x, room_y, room_w, room_h);
    window_size_for(room_w, room_h, settings.scale, presenter.window_w, presenter.window_h);
    // Where the image can be shared with the server, the game's own copy is
    // the frame's one copy; Allegro's takes one into its screen and another
    // into its image. Without sharing both cost the same.
    const bool plain_copy_shows_it = format == PixelFormat::XRGB8888 && !settings.fullscreen &&
                                     presenter.window_w == FIELD_W && presenter.window_h == FIELD_H &&
                                     !_xwin.use_shm;
    if (!plain_copy_shows_it && format != PixelFormat::UNKNOWN) {
        take_over(format);
        if (presenter.window_w != FIELD_W || presenter.window_h != FIELD_H)
            centre_window(room_x, room_y, room_w, room_h);
        apply_settings();
    }
    XUNLOCK();
}

void present_frame() {
    if (!presenter.active) {
        // The screen is never acquired, so it is not released either.
        blit(buffer, screen, 0, 0, 0, 0, FIELD_W, FIELD_H);
        after_frame_sent();
        return;
    }
    if (presenter.frames.drawn_into(buffer)) {
        XLOCK();
        put_shared(presenter.frames.current());
        presenter.frames.turn(_xwin.display, buffer);
        XUNLOCK();
        presenter.picture_ready = true;
        after_frame_sent();
        return;
    }
    if (!presenter.image) return;
    const uint32_t* frame = reinterpret_cast<const uint32_t*>(buffer->line[0]);
    const int frame_stride = static_cast<int>(buffer->line[1] - buffer->line[0]);
    XLOCK();
    presenter.fence.before_writing(_xwin.display);
    XUNLOCK();
    compose_picture(frame, frame_stride, presenter.layout, presenter.format, presenter.image->data,
                    presenter.image->bytes_per_line);
    XLOCK();
    put_picture();
    XUNLOCK();
    presenter.picture_ready = true;
    after_frame_sent();
}

void toggle_fullscreen() {
    settings.fullscreen = !settings.fullscreen;
    remember_settings(settings);
    if (!has_x_window()) return;
    XLOCK();
    if (!presenter.active && window_format() != PixelFormat::UNKNOWN) take_over(window_format());
    if (presenter.active) apply_settings();
    XUNLOCK();
}

DisplaySettings display_settings() { return settings; }

bool handle_window_events() {
    if (!presenter.active) return false;
    const bool exposed = window_exposed.exchange(false);
    const auto now = std::chrono::steady_clock::now();
    const bool look = now < presenter.watch_until && now >= presenter.next_look;
    if (exposed || look) {
        presenter.next_look = now + LOOK_EVERY;
        XLOCK();
        XWindowAttributes outer;
        if (XGetWindowAttributes(_xwin.display, _xwin.wm_window, &outer) &&
            (outer.width != presenter.layout.area_w || outer.height != presenter.layout.area_h))
            lay_out(outer.width, outer.height);
        else if (exposed && presenter.picture_ready)
            put_picture();
        XUNLOCK();
    }
    const bool wanted = presenter.frame_wanted;
    presenter.frame_wanted = false;
    return wanted;
}

void stop_presenting() {
    if (!presenter.active) return;
    XLOCK();
    _xwin_window_redrawer = allegro_redrawer;
    free_image();
    presenter.server.release(_xwin.display);
    presenter.frames.release(_xwin.display, buffer);
    XFreeGC(_xwin.display, presenter.gc);
    XUNLOCK();
    presenter = Presenter();
}

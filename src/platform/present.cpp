// The X11 side of the copy of each frame to the window, for when Allegro's
// plain copy cannot show it right: the window's size and place, fullscreen,
// the image (shared with the X server where it can be), the frames drawn
// straight into shared memory and scaled by the X server where it can
// (platform/shared_frames.h, platform/server_scaled.h), the window's events,
// and Allegro's redraw hook taken over. The picture's own arithmetic is in
// platform/picture.cpp.
#include "platform/present.h"

#include <allegro.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <xalleg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/drawn_areas.h"
#include "platform/fast_draw.h"
#include "platform/picture.h"
#include "platform/quiet_background.h"
#include "platform/server_scaled.h"
#include "platform/settings.h"
#include "state.h"

namespace {

// The game's own copy of frames to the window, from the moment it takes the
// copy over from Allegro until stop_presenting lets go of it. Everything X is
// done on Allegro's own connection, under its lock, so that its input thread
// and the game never talk over each other.
struct WindowCopy {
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
    bool draws_into_frames = false;  // frames are drawn into them, not into the buffer's own memory
};

// Everything the presenter keeps between calls.
struct Presenter {
    DisplaySettings settings;  // the settings in force
    WindowCopy copy;
    // Part of the window was uncovered, set on Allegro's input thread; the
    // main loop puts the picture back.
    std::atomic<bool> window_exposed{false};
    void (*allegro_redrawer)(int, int, int, int) = nullptr;  // Allegro's own, given back at the end
};

// The one presenter, kept by this file rather than handed in: there is one
// window, whose own state Allegro keeps globally (_xwin); Allegro's redraw
// hook, called on its input thread, takes no argument to carry a record; and
// the frame's last step (present_frame) is called from the menu's and the
// match's drawing, which know nothing of the window.
Presenter presenter;

// Between frames the back buffer reads black, as every frame leaves it, yet
// nothing is written for it: its rows point at 800x600 of black memory that
// the game never writes, pages the kernel gives as zeros. Every frame begins
// by covering the whole field with an opaque picture, so the black would be
// drawn only to be drawn over; begin_frame gives the buffer its picture back
// and clears it only for a frame that does not cover the field.
constexpr size_t BLACK_FIELD_BYTES = size_t{FIELD_W} * FIELD_H * 4;

unsigned char* black_field() {
    static unsigned char* const field = [] {
        void* memory = mmap(nullptr, BLACK_FIELD_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return memory == MAP_FAILED ? nullptr : static_cast<unsigned char*>(memory);
    }();
    return field;
}

void point_rows(BITMAP* bitmap, unsigned char* rows) {
    for (int y = 0; y < FIELD_H; y++) bitmap->line[y] = rows + y * FIELD_W * 4;
}

bool shows_black_field(const BITMAP* bitmap) { return black_field() && bitmap->line[0] == black_field(); }

// The frame is shown: the buffer reads black until the next one begins.
void leave_buffer_black() {
    const bool field_fits = bitmap_color_depth(buffer) == 32 && buffer->w == FIELD_W && buffer->h == FIELD_H &&
                            !is_sub_bitmap(buffer) && makecol(0, 0, 0) == 0;
    if (field_fits && black_field())
        point_rows(buffer, black_field());
    else
        clear_to_color(buffer, makecol(0, 0, 0));
}

// What a picture the frames are drawn into holds from its last frame: its
// backdrop, and the calls drawn over it. The next frame into it draws again
// only the tiles where its own calls differ. Two shared pictures and the
// buffer's own memory may each hold a frame, so three are kept, by their
// memory.
struct KeptPicture {
    const unsigned char* memory = nullptr;
    BITMAP* backdrop = nullptr;  // null: nothing known of what it holds
    int bottom = 0;              // the backdrop is there above this row
    FrameCalls calls;
    unsigned calls_from = 0;     // pictures_let_go() when they were written down
};
KeptPicture kept_pictures[3];
FrameCalls frame_calls;  // the calls of the frame begun, as noted
DrawnTiles to_draw;      // the tiles the frame begun draws again
DrawnTiles drawn_over;   // those of them its picture's last frame drew over
SmallAreas small_areas;  // the parts of other tiles it draws again, to the pixel
const unsigned char* last_frame_memory = nullptr;  // the picture the last frame went into

// The picture the last frame went into, when it is another than `memory`
// and holds that frame as its calls say; else null.
const KeptPicture* last_frame_elsewhere(const unsigned char* memory) {
    if (!last_frame_memory || last_frame_memory == memory) return nullptr;
    for (const KeptPicture& k : kept_pictures)
        if (k.memory == last_frame_memory) return k.backdrop ? &k : nullptr;
    return nullptr;
}

// Where the last frame went into another picture and drew what this frame
// draws, over tiles this picture must put the backdrop back on, the tiles
// are copied from there: one copy, where drawing them again means putting
// the backdrop back and drawing every call over it. Those tiles are then
// neither put back nor drawn. (A tile that shows the bare backdrop here is
// cheaper drawn on: its calls alone.)
void copy_tiles_of_last_frame(const KeptPicture& last) {
    static DrawnTiles differ, unused, copied;
    tiles_drawn_differently(last.calls, frame_calls, differ, unused);
    for (int row = 0; row < TILE_ROWS; row++)
        for (int column = 0; column < TILE_COLUMNS; column++) {
            uint8_t& tile = copied.drawn[row][column];
            tile = drawn_over.drawn[row][column] && !differ.drawn[row][column];
            if (tile) to_draw.drawn[row][column] = drawn_over.drawn[row][column] = 0;
        }
    const int stride = static_cast<int>(buffer->line[1] - buffer->line[0]);
    copy_tiles(buffer, [&](int y) { return last.memory + y * stride; }, FIELD_H, copied);
}

KeptPicture& kept_picture(const unsigned char* memory) {
    for (KeptPicture& k : kept_pictures)
        if (k.memory == memory) return k;
    // A picture not met before takes the place of the one met longest ago.
    for (int i = 2; i > 0; i--) kept_pictures[i] = kept_pictures[i - 1];
    kept_pictures[0] = KeptPicture();
    kept_pictures[0].memory = memory;
    return kept_pictures[0];
}

constexpr std::chrono::milliseconds WATCH_SIZE_FOR{3000};  // how long the window manager may take to answer
constexpr std::chrono::milliseconds LOOK_EVERY{16};        // once a frame, while watching

// Allegro's input thread, on an Expose: the main loop puts the picture back.
void note_exposed(int, int, int, int) { presenter.window_exposed.store(true); }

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

// Lets go of the image and of the memory it shares with the X server.
void free_image(WindowCopy& copy) {
    if (!copy.image) return;
    if (copy.uses_shm) {
        XShmDetach(_xwin.display, &copy.shared);
        XSync(_xwin.display, False);
        shmdt(copy.shared.shmaddr);
        copy.image->data = nullptr;
    }
    XDestroyImage(copy.image);
    copy.image = nullptr;
    copy.picture_ready = false;
}

// An image of the picture's size in the window's format, in memory shared
// with the X server when Allegro found that it can share (a local display).
bool make_image(WindowCopy& copy, int w, int h) {
    free_image(copy);
    Visual* visual = _xwin.visual;
    const int depth = _xwin.window_depth;
    copy.uses_shm = false;
    if (_xwin.use_shm) {
        XImage* image = XShmCreateImage(_xwin.display, visual, depth, ZPixmap, nullptr, &copy.shared, w, h);
        if (image) {
            copy.shared.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
            void* memory = copy.shared.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(copy.shared.shmid, nullptr, 0);
            if (memory != reinterpret_cast<void*>(-1)) {
                copy.shared.shmaddr = image->data = static_cast<char*>(memory);
                copy.shared.readOnly = False;
                if (XShmAttach(_xwin.display, &copy.shared)) {
                    XSync(_xwin.display, False);
                    shmctl(copy.shared.shmid, IPC_RMID, nullptr);  // gone once both sides let go
                    copy.image = image;
                    copy.uses_shm = true;
                    return true;
                }
                shmdt(memory);
            }
            if (copy.shared.shmid >= 0) shmctl(copy.shared.shmid, IPC_RMID, nullptr);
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
    copy.image = image;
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
bool scaled_by_server(WindowCopy& copy, const PictureLayout& layout) {
    const bool scaled = layout.w != FIELD_W || layout.h != FIELD_H;
    const bool by_server = copy.server_may_scale && scaled &&
                           copy.server.lay_out(_xwin.display, _xwin.window, _xwin.visual, layout, copy.frames);
    if (!by_server && copy.server.active()) copy.server.release(_xwin.display);
    note_present_path(layout, by_server);
    return by_server;
}

// Lays the picture out in a window now area_w x area_h, which Allegro's
// drawing window is made to fill; a new frame is then due.
void lay_out(WindowCopy& copy, int area_w, int area_h) {
    XResizeWindow(_xwin.display, _xwin.window, static_cast<unsigned>(area_w), static_cast<unsigned>(area_h));
    const PictureLayout layout = layout_in_area(area_w, area_h);
    // The frame is drawn straight into the memory the server reads where it
    // is shown as drawn or scaled by the server; otherwise the game's image
    // takes it scaled or converted.
    const bool by_server = scaled_by_server(copy, layout);
    copy.draws_into_frames = copy.frames.made() && (by_server || (layout.w == FIELD_W && layout.h == FIELD_H));
    forget_kept_pictures();
    if (copy.draws_into_frames) {
        free_image(copy);
    } else {
        if (!copy.image || layout.w != copy.layout.w || layout.h != copy.layout.h)
            make_image(copy, layout.w, layout.h);
    }
    copy.layout = layout;
    copy.picture_ready = false;
    XClearWindow(_xwin.display, _xwin.window);
    copy.frame_wanted = true;
}

// The game takes the copy to the window over from Allegro.
void take_over(Presenter& p, PixelFormat format) {
    // Allegro lays 32-bit colours out as the display does where it can (blue
    // above red on some); its translucent blend then rounds red and blue
    // differently. Drawn red above blue everywhere, the game's every frame is
    // the same on any display. (Before the datafiles load, which start-up
    // does next.)
    _rgb_r_shift_32 = 16;
    _rgb_g_shift_32 = 8;
    _rgb_b_shift_32 = 0;
    _rgb_a_shift_32 = 24;
    p.copy.active = true;
    p.copy.format = format;
    p.copy.gc = XCreateGC(_xwin.display, _xwin.window, 0, nullptr);
    if (format == PixelFormat::XRGB8888 && _xwin.use_shm)
        p.copy.frames.make(_xwin.display, _xwin.visual, _xwin.window_depth);
    p.copy.server_may_scale = p.copy.frames.made() &&
                              server_can_scale(_xwin.display, _xwin.visual, _xwin.window_depth, _xwin.use_shm);
    if (format == PixelFormat::RGB332) fill_colour_cube();
    p.allegro_redrawer = _xwin_window_redrawer;
    _xwin_window_redrawer = note_exposed;
}

// Puts a window that has just grown or shrunk back in the middle of the
// room the desktop leaves, so none of it hangs off the screen.
void centre_window(const WindowCopy& copy, int room_x, int room_y, int room_w, int room_h) {
    const int x = room_x + std::max(0, (room_w - copy.window_w) / 2);
    const int y = room_y + std::max(0, (room_h - copy.window_h) / 2);
    XMoveWindow(_xwin.display, _xwin.wm_window, x, y);
}

// The window's size as the settings ask: fullscreen, or the scale that fits.
void apply_settings(const DisplaySettings& settings, WindowCopy& copy) {
    if (settings.fullscreen) {
        set_size_hints(copy.window_w, copy.window_h, false);
        if (manager_does_fullscreen()) {
            ask_fullscreen(true);
        } else {
            // No window manager to ask: the window covers the screen itself.
            XMoveResizeWindow(_xwin.display, _xwin.wm_window, 0, 0, DisplayWidth(_xwin.display, _xwin.screen),
                              DisplayHeight(_xwin.display, _xwin.screen));
        }
    } else {
        set_size_hints(copy.window_w, copy.window_h, true);
        if (manager_does_fullscreen()) ask_fullscreen(false);
        XResizeWindow(_xwin.display, _xwin.wm_window, static_cast<unsigned>(copy.window_w),
                      static_cast<unsigned>(copy.window_h));
        lay_out(copy, copy.window_w, copy.window_h);
    }
    copy.watch_until = std::chrono::steady_clock::now() + WATCH_SIZE_FOR;
    XFlush(_xwin.display);
}

// Shows shared frame `which` (if any was drawn), scaled by the server or put as it is.
void put_shared(WindowCopy& copy, int which) {
    if (which < 0) return;
    const PictureLayout& l = copy.layout;
    if (copy.server.active())
        copy.server.show(_xwin.display, copy.frames, which);
    else
        XShmPutImage(_xwin.display, _xwin.window, copy.gc, copy.frames.image(which), 0, 0, l.x, l.y,
                     static_cast<unsigned>(l.w), static_cast<unsigned>(l.h), True);
    copy.frames.sent(_xwin.display, which);
}

// Puts the composed picture in its place in the window.
void put_picture(WindowCopy& copy) {
    if (copy.draws_into_frames) return put_shared(copy, copy.frames.last_shown());
    const PictureLayout& l = copy.layout;
    if (copy.uses_shm) {
        XShmPutImage(_xwin.display, _xwin.window, copy.gc, copy.image, 0, 0, l.x, l.y,
                     static_cast<unsigned>(l.w), static_cast<unsigned>(l.h), True);
        copy.fence.sent(_xwin.display);
    } else {
        XPutImage(_xwin.display, _xwin.window, copy.gc, copy.image, 0, 0, l.x, l.y,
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
    presenter.settings = wanted;
    if (!has_x_window()) return;
    const DisplaySettings& settings = presenter.settings;
    WindowCopy& copy = presenter.copy;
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
    window_size_for(room_w, room_h, settings.scale, copy.window_w, copy.window_h);
    // Where the image can be shared with the server, the game's own copy is
    // the frame's one copy; Allegro's takes one into its screen and another
    // into its image. Without sharing both cost the same.
    const bool plain_copy_shows_it = format == PixelFormat::XRGB8888 && !settings.fullscreen &&
                                     copy.window_w == FIELD_W && copy.window_h == FIELD_H && !_xwin.use_shm;
    if (!plain_copy_shows_it && format != PixelFormat::UNKNOWN) {
        take_over(presenter, format);
        if (copy.window_w != FIELD_W || copy.window_h != FIELD_H) centre_window(copy, room_x, room_y, room_w, room_h);
        apply_settings(settings, copy);
    }
    XUNLOCK();
}

// Pictures made or given up, or the window's picture laid out anew: what
// any memory holds is known no more.
void forget_kept_pictures() {
    for (KeptPicture& k : kept_pictures) k = KeptPicture();
    last_frame_memory = nullptr;
}

void begin_frame(BITMAP* backdrop, bool opaque, int bottom) {
    if (frame_pass() == FramePass::NOTING) return start_noting(buffer);
    WindowCopy& copy = presenter.copy;
    const bool was_black = shows_black_field(buffer);
    if (copy.active && copy.draws_into_frames) {
        XLOCK();
        copy.frames.draw_into(_xwin.display, buffer);
        XUNLOCK();
    } else if (buffer->line[0] != buffer->dat) {
        point_rows(buffer, static_cast<unsigned char*>(buffer->dat));
    }
    // Whatever was written into the black field while it stood for the
    // buffer goes: its pages read as zeros again.
    if (was_black) madvise(black_field(), BLACK_FIELD_BYTES, MADV_DONTNEED);

    KeptPicture& kept = kept_picture(buffer->line[0]);
    const bool covered = opaque && backdrop->w >= FIELD_W && backdrop->h >= FIELD_H;
    const bool noted = frame_pass() == FramePass::DRAWING;
    if (noted) take_noted_calls(frame_calls);
    // The picture holds this backdrop and the calls its last frame drew (a
    // buffer shown black is a 32-bit one, as the backdrop is).
    const bool known = noted && covered && was_black && kept.backdrop == backdrop &&
                       kept.bottom == bottom && kept.calls_from == pictures_let_go() &&
                       bitmap_color_depth(backdrop) == 32 && !plain_drawing;
    if (!covered) {
        clear_to_color(buffer, makecol(0, 0, 0));
        draw_picture_above(buffer, backdrop, opaque, 0, 0, bottom);
    } else if (known) {
        tiles_drawn_differently(kept.calls, frame_calls, to_draw, drawn_over, &small_areas);
        const KeptPicture* last = last_frame_elsewhere(kept.memory);
        if (last && last->backdrop == backdrop && last->bottom == bottom && last->calls_from == pictures_let_go())
            copy_tiles_of_last_frame(*last);
        copy_tiles(buffer, [&](int y) { return backdrop->line[y]; }, bottom, drawn_over);
        copy_areas(buffer, [&](int y) { return backdrop->line[y]; }, bottom, small_areas.areas);
    } else {
        draw_picture_above(buffer, backdrop, opaque, 0, 0, bottom);
    }
    kept.backdrop = noted && covered ? backdrop : nullptr;
    kept.bottom = bottom;
    kept.calls_from = pictures_let_go();
    if (noted) std::swap(kept.calls, frame_calls);
    last_frame_memory = kept.memory;
    start_drawing(buffer, known ? &to_draw : nullptr, noted ? &kept.calls : nullptr, &small_areas);
}

// The frame is drawn. When its calls did not come as they were noted, what
// its picture holds is not what they say, and it is drawn whole next time.
static void end_drawing() {
    if (!stop_drawing()) kept_picture(buffer->line[0]) = KeptPicture();
}

void present_frame() {
    if (frame_pass() == FramePass::NOTING) return (void)stop_drawing();
    end_drawing();
    WindowCopy& copy = presenter.copy;
    if (!copy.active) {
        // The screen is never acquired, so it is not released either.
        blit(buffer, screen, 0, 0, 0, 0, FIELD_W, FIELD_H);
        leave_buffer_black();
        after_frame_sent();
        return;
    }
    if (copy.draws_into_frames) {
        XLOCK();
        put_shared(copy, copy.frames.current());
        XUNLOCK();
        copy.picture_ready = true;
        leave_buffer_black();
        after_frame_sent();
        return;
    }
    if (!copy.image) {
        leave_buffer_black();
        return;
    }
    const uint32_t* frame = reinterpret_cast<const uint32_t*>(buffer->line[0]);
    const int frame_stride = static_cast<int>(buffer->line[1] - buffer->line[0]);
    XLOCK();
    copy.fence.before_writing(_xwin.display);
    XUNLOCK();
    compose_picture(frame, frame_stride, copy.layout, copy.format, copy.image->data, copy.image->bytes_per_line);
    XLOCK();
    put_picture(copy);
    XUNLOCK();
    copy.picture_ready = true;
    leave_buffer_black();
    after_frame_sent();
}

void toggle_fullscreen() {
    presenter.settings.fullscreen = !presenter.settings.fullscreen;
    remember_settings(presenter.settings);
    if (!has_x_window()) return;
    XLOCK();
    if (!presenter.copy.active && window_format() != PixelFormat::UNKNOWN) take_over(presenter, window_format());
    if (presenter.copy.active) apply_settings(presenter.settings, presenter.copy);
    XUNLOCK();
}

DisplaySettings display_settings() { return presenter.settings; }

bool handle_window_events() {
    WindowCopy& copy = presenter.copy;
    if (!copy.active) return false;
    const bool exposed = presenter.window_exposed.exchange(false);
    const auto now = std::chrono::steady_clock::now();
    const bool look = now < copy.watch_until && now >= copy.next_look;
    if (exposed || look) {
        copy.next_look = now + LOOK_EVERY;
        XLOCK();
        XWindowAttributes outer;
        if (XGetWindowAttributes(_xwin.display, _xwin.wm_window, &outer) &&
            (outer.width != copy.layout.area_w || outer.height != copy.layout.area_h))
            lay_out(copy, outer.width, outer.height);
        else if (exposed && copy.picture_ready)
            put_picture(copy);
        XUNLOCK();
    }
    const bool wanted = copy.frame_wanted;
    copy.frame_wanted = false;
    return wanted;
}

bool window_needs_passes() {
    return presenter.window_exposed.load() ||
           (presenter.copy.active && std::chrono::steady_clock::now() < presenter.copy.watch_until);
}

void stop_presenting() {
    WindowCopy& copy = presenter.copy;
    if (!copy.active) return;
    XLOCK();
    _xwin_window_redrawer = presenter.allegro_redrawer;
    free_image(copy);
    copy.server.release(_xwin.display);
    copy.frames.release(_xwin.display, buffer);
    forget_kept_pictures();
    XFreeGC(_xwin.display, copy.gc);
    XUNLOCK();
    copy = WindowCopy();
}

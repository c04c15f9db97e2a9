// The picture scaled by the X server: the 800x600 frame goes once into a
// pixmap in memory shared with the server (MIT-SHM), and RENDER composites
// it into the window with a scale transform, each pixel a block at whole
// multiples (nearest) and smoothed otherwise (bilinear), as pixman does in
// the game's own process when the server cannot. On a desktop whose X
// server draws with the GPU, the scaling is the GPU's.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/present.h"

// Whether the server can scale for a window of this visual: RENDER 0.10 or
// later (transforms, filters, pad repeat) with the nearest and bilinear
// filters, shared-memory pixmaps, and a 24-bit visual, red above blue. The
// environment's ROTORDUEL_PRESENT=client turns it off (the tests' way to the
// game's own scaling on any server).
bool server_can_scale(Display* display, Visual* visual, int depth, bool shared_memory);

// The X server reads a shared image or pixmap some time after the request
// that asks it to, and the next frame must not be written into it before.
// Rather than wait for the server after every frame, the fence keeps the
// request's number and, before the next write, waits only when no reply
// since shows the server got that far (Allegro's background functions sync
// with the server several times a frame's time, so one nearly always has).
class SharedMemoryFence {
public:
    // The request that reads the memory was the last one made: sends it.
    void sent(Display* display);
    // Returns once the server is done with the memory.
    void before_writing(Display* display);

private:
    unsigned long request_ = 0;  // 0: nothing outstanding
};

// The frame, the pixmap and the two pictures of one window.
class ServerScaled {
public:
    // Ready to show frames in the layout (the pixmap made on the first call);
    // false when the server turned something down, and nothing is kept.
    bool lay_out(Display* display, Window window, Visual* visual, const PictureLayout& layout);
    // The frame (800x600, red above blue) into the shared pixmap, then shown;
    // the caller fences the pixmap's memory.
    void show(Display* display, const uint32_t* frame, int frame_stride);
    // The last frame shown again (part of the window was uncovered), not waited for.
    void repaint(Display* display);
    void release(Display* display);
    bool active() const { return source_ != 0; }

private:
    void* memory_ = nullptr;       // the pixmap's pixels, shared with the server
    int stride_ = 0;
    unsigned long segment_ = 0;    // XShmSeg
    unsigned long pixmap_ = 0;     // Pixmap
    unsigned long source_ = 0;     // Picture of the pixmap, scaled
    unsigned long target_ = 0;     // Picture of the window
    PictureLayout layout_;
};

// With ROTORDUEL_PRESENT set (to anything), says on the standard error where
// the picture goes and who scales it: for the tests.
void note_present_path(const PictureLayout& layout, bool by_server);

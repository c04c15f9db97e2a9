// The picture scaled by the X server: the 800x600 frame, drawn straight into
// memory shared with the server (MIT-SHM), is a pixmap RENDER composites
// it into the window with a scale transform, each pixel a block at whole
// multiples (nearest) and smoothed otherwise (bilinear), as pixman does in
// the game's own process when the server cannot. On a desktop whose X
// server draws with the GPU, the scaling is the GPU's.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "platform/picture.h"
#include "platform/shared_frames.h"

// Whether the server can scale for a window of this visual: RENDER 0.10 or
// later (transforms, filters, pad repeat) with the nearest and bilinear
// filters, shared-memory pixmaps, and a 24-bit visual, red above blue. The
// environment's ROTORDUEL_PRESENT=client turns it off (the tests' way to the
// game's own scaling on any server).
bool server_can_scale(Display* display, Visual* visual, int depth, bool shared_memory);

// The two pixmaps over the shared frames, and the pictures of them and of
// the window.
class ServerScaled {
public:
    // Ready to show frames in the layout (the pixmaps made on the first
    // call); false when the server turned something down, and nothing is kept.
    bool lay_out(Display* display, Window window, Visual* visual, const PictureLayout& layout,
                 const SharedFrames& frames);
    // Frame `which` of the shared frames scaled into the window, and then a
    // put of one of its pixels that reports its completion (which the
    // frames' fence waits for), not waited for.
    void show(Display* display, const SharedFrames& frames, int which);
    void release(Display* display);
    bool active() const { return source_[0] != 0; }

private:
    unsigned long pixmap_[2] = {0, 0};  // Pixmap over each shared frame
    unsigned long source_[2] = {0, 0};  // Picture of each, scaled
    unsigned long target_ = 0;          // Picture of the window
    unsigned long marker_ = 0;          // a 1x1 pixmap the completion reports are put into
    GC marker_gc_ = nullptr;
    PictureLayout layout_;
};

// With ROTORDUEL_PRESENT set (to anything), says on the standard error where
// the picture goes and who scales it: for the tests.
void note_present_path(const PictureLayout& layout, bool by_server);

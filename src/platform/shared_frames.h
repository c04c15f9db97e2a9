// Two 800x600 pictures in memory shared with the X server, which the game
// draws its frames straight into. The next frame goes into the one just
// shown once the server has read it, and into the other while the server
// still may be reading. The frame then goes to the window with no copy in
// the game's process: put as it is, or scaled by the server from a pixmap
// over the same memory.
#pragma once

#include <allegro.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

// The X server reads a shared image or pixmap some time after the request
// that asks it to, and the next frame must not be written into it before.
// Rather than wait for the server after every frame, the fence keeps the
// number of the request that reads it, a shared-memory put that reports its
// completion, and before the next write waits only when that report (or
// any later answer) has not come yet, a frame's time later.
class SharedMemoryFence {
public:
    // The request that reads the memory, a put that reports its completion,
    // was the last one made: sends it.
    void sent(Display* display);
    // Whether the server is done with the memory, by what it has answered
    // so far: no wait.
    bool done(Display* display);
    // Returns once the server is done with the memory.
    void before_writing(Display* display);

private:
    unsigned long request_ = 0;  // 0: nothing outstanding
};

// The pictures, their images and what the server may still be reading.
class SharedFrames {
public:
    // Two shared images of the window's visual (24 bits in 32, red above
    // blue, as the game draws); false when the server cannot share them.
    bool make(Display* display, Visual* visual, int depth);
    bool made() const { return images_[0] != nullptr; }
    // Points the bitmap's rows at the picture to draw next, once the server
    // is done reading it: the one shown last if the server has read it
    // already, else the other. The picture still holds the frame it showed.
    void draw_into(Display* display, BITMAP* bitmap);
    // The picture the frame is drawn into.
    int current() const { return current_; }
    XImage* image(int which) const { return images_[which]; }
    const XShmSegmentInfo& segment(int which) const { return segments_[which]; }
    // The request that reads picture `which` was the last one made: sends it.
    void sent(Display* display, int which);
    // The picture shown last, for putting back on an uncovered window.
    int last_shown() const { return last_shown_; }
    // Gives the bitmap its rows back first, if they are ours.
    void release(Display* display, BITMAP* bitmap);

private:
    void point_at(BITMAP* bitmap, int which) const;
    // The bitmap's rows back to its own memory, cleared.
    static void give_back(BITMAP* bitmap);

    XImage* images_[2] = {nullptr, nullptr};
    XShmSegmentInfo segments_[2] = {};
    SharedMemoryFence reading_[2];  // the last request reading each picture
    int current_ = 0;
    int last_shown_ = -1;
};

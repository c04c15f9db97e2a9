// The pictures shared with the X server: a frame goes into the picture shown
// last once the server has read it, into the other while the server has not,
// and never into one the server may still be reading. The server is held
// back by a grab on a connection of the test's own, so that "not read yet"
// is certain rather than a matter of timing.
// GoogleTest first: Xlib's None is a macro that would stand in its way.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "allegro_env.h"
#include "platform/shared_frames.h"
#include "state.h"

namespace {

class SharedPictures : public ::testing::Test {
protected:
    void SetUp() override {
        init_allegro_headless();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "the tests run under an X server (xvfb-run)";
        ASSERT_TRUE(XShmQueryExtension(display)) << "the X server shares memory";
        const int screen = DefaultScreen(display);
        target = XCreatePixmap(display, RootWindow(display, screen), FIELD_W, FIELD_H,
                               static_cast<unsigned>(DefaultDepth(display, screen)));
        gc = XCreateGC(display, target, 0, nullptr);
        bitmap = create_bitmap(FIELD_W, FIELD_H);
        ASSERT_TRUE(frames.make(display, DefaultVisual(display, screen), DefaultDepth(display, screen)));
    }
    void TearDown() override {
        if (!display) return;
        frames.release(display, bitmap);
        if (bitmap) destroy_bitmap(bitmap);
        XFreeGC(display, gc);
        XFreePixmap(display, target);
        XCloseDisplay(display);
    }
    // Picture `which` shown: put with a report of its completion, as the
    // window's are.
    void show(int which) {
        XShmPutImage(display, target, gc, frames.image(which), 0, 0, 0, 0, FIELD_W, FIELD_H, True);
        frames.sent(display, which);
    }
    // The picture the bitmap now draws into.
    int drawn_into() const {
        for (int which = 0; which < 2; which++)
            if (bitmap->line[0] == reinterpret_cast<unsigned char*>(frames.image(which)->data)) return which;
        return -1;
    }

    Display* display = nullptr;
    Pixmap target = 0;
    GC gc = nullptr;
    BITMAP* bitmap = nullptr;
    SharedFrames frames;
};

}  // namespace

TEST_F(SharedPictures, TheNextFrameGoesIntoThePictureShownLastOnceTheServerHasReadIt) {
    frames.draw_into(display, bitmap);
    ASSERT_EQ(drawn_into(), 0);
    for (int frame = 0; frame < 3; frame++) {
        show(frames.current());
        XSync(display, False);  // the server has done the put, and said so
        frames.draw_into(display, bitmap);
        EXPECT_EQ(drawn_into(), 0) << "frame " << frame;
        EXPECT_EQ(frames.current(), 0);
    }
}

TEST_F(SharedPictures, TheNextFrameGoesIntoTheOtherPictureWhileTheServerHasNotReadTheLast) {
    Display* holder = XOpenDisplay(nullptr);
    ASSERT_NE(holder, nullptr);
    frames.draw_into(display, bitmap);
    show(0);
    XSync(display, False);
    // The server now answers no one else: the next put waits, unread.
    XGrabServer(holder);
    XSync(holder, False);
    show(0);
    frames.draw_into(display, bitmap);  // at once: the other picture was never shown
    EXPECT_EQ(drawn_into(), 1);
    EXPECT_EQ(frames.current(), 1);
    XUngrabServer(holder);
    XSync(holder, False);
    XCloseDisplay(holder);
    // Once the server has caught up, frames go into the picture shown last again.
    show(frames.current());
    XSync(display, False);
    const int last = frames.current();
    frames.draw_into(display, bitmap);
    EXPECT_EQ(drawn_into(), last);
}

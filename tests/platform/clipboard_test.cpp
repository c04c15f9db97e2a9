// Reading the X clipboard against selection owners of the test's own, on
// the test's X display: CLIPBOARD first, then PRIMARY; UTF-8, or STRING
// from an owner that gives nothing else; and nothing, without waiting for
// ever, from an owner that does not answer or hands the text over in pieces.
// One test for the whole table: the selections are the display's, shared by
// every process on it.
// GoogleTest first: Xlib's None is a macro that would stand in its way.
#include <gtest/gtest.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "platform/clipboard.h"

namespace {

// How an owner answers a request for its text.
enum class Serving {
    nobody,       // the selection has no owner
    both,         // as UTF8_STRING or as STRING
    string_only,  // as STRING; UTF8_STRING refused
    silent,       // never
    in_pieces,    // as an INCR transfer, the way a large text comes
};

// A selection held by a window of the test's own on a connection of its
// own, answered on a thread of its own until the owner is destroyed.
class Owner {
public:
    Owner(const char* selection, const std::string& text, Serving how) : text_(text), how_(how) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        selection_ = XInternAtom(display_, selection, False);
        XSetSelectionOwner(display_, selection_, window_, CurrentTime);
        held_ = XGetSelectionOwner(display_, selection_) == window_;  // a round trip: held from here on
        thread_ = std::thread([this] { serve(); });
    }
    ~Owner() {
        if (!display_) return;
        stop_ = true;
        thread_.join();
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    bool held() const { return held_; }

private:
    void serve() {
        while (!stop_) {
            pollfd watch = {ConnectionNumber(display_), POLLIN, 0};
            if (XPending(display_) == 0) poll(&watch, 1, 20);
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == SelectionRequest) answer(event.xselectionrequest);
            }
        }
    }
    void answer(const XSelectionRequestEvent& request) {
        if (how_ == Serving::silent) return;
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        XSelectionEvent reply = {};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = None;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
        if (how_ == Serving::in_pieces) {
            const long size = static_cast<long>(text_.size());
            XChangeProperty(display_, request.requestor, request.property, XInternAtom(display_, "INCR", False), 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
            reply.property = request.property;
        } else if ((request.target == utf8 && how_ == Serving::both) || request.target == XA_STRING) {
            XChangeProperty(display_, request.requestor, request.property, request.target, 8, PropModeReplace, bytes,
                            static_cast<int>(text_.size()));
            reply.property = request.property;
        }
        XSendEvent(display_, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(display_);
    }

    Display* display_ = nullptr;
    Window window_ = None;
    Atom selection_ = None;
    bool held_ = false;
    std::string text_;
    Serving how_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Both selections without an owner.
void clear_selections(Display* display) {
    for (const char* name : {"CLIPBOARD", "PRIMARY"})
        XSetSelectionOwner(display, XInternAtom(display, name, False), None, CurrentTime);
    XSync(display, False);
}

constexpr int ANSWER_WAIT_MS = 5000;  // the owners' answers are waited for this long each

struct ClipboardCase {
    const char* situation;
    Serving clipboard;
    std::string clipboard_text;
    Serving primary;
    std::string primary_text;
    std::string pasted;
};

const ClipboardCase clipboard_cases[] = {
    {"CLIPBOARD's text as it is", Serving::both, "  kq7m2-xhd3a\n", Serving::nobody, "", "  kq7m2-xhd3a\n"},
    {"UTF-8 byte for byte", Serving::both, "K7PXM-3QHAZ \xe2\x9c\x93", Serving::nobody, "", "K7PXM-3QHAZ \xe2\x9c\x93"},
    {"an owner that gives only STRING", Serving::string_only, "ABCDE-FGHJK", Serving::nobody, "", "ABCDE-FGHJK"},
    {"CLIPBOARD before PRIMARY", Serving::both, "copied", Serving::both, "selected", "copied"},
    {"PRIMARY when CLIPBOARD has no owner", Serving::nobody, "", Serving::both, "selected", "selected"},
    {"PRIMARY when CLIPBOARD's owner does not answer", Serving::silent, "copied", Serving::string_only, "selected",
     "selected"},
    {"nothing when neither answers", Serving::silent, "copied", Serving::silent, "selected", ""},
    {"nothing for a text handed over in pieces", Serving::in_pieces, "copied", Serving::nobody, "", ""},
    {"nothing without an owner", Serving::nobody, "", Serving::nobody, "", ""},
    {"a long text cut", Serving::both, std::string(3 * LONGEST_PASTE, 'A'), Serving::nobody, "",
     std::string(LONGEST_PASTE, 'A')},
};

TEST(Clipboard, CopiedTextIsReadFromWhicheverSelectionAnswers) {
    // Held open for the whole table: an X server started without -noreset
    // resets when its last client leaves, and refuses the connections made
    // meanwhile, so the owners and the reader would otherwise find no server
    // whenever this test is the display's only client.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "the tests run under an X server (xvfb-run)";
    for (const ClipboardCase& c : clipboard_cases) {
        SCOPED_TRACE(c.situation);
        clear_selections(display);
        std::unique_ptr<Owner> clipboard, primary;
        if (c.clipboard != Serving::nobody) clipboard = std::make_unique<Owner>("CLIPBOARD", c.clipboard_text, c.clipboard);
        if (c.primary != Serving::nobody) primary = std::make_unique<Owner>("PRIMARY", c.primary_text, c.primary);
        ASSERT_TRUE(!clipboard || clipboard->held());
        ASSERT_TRUE(!primary || primary->held());
        // An owner that answers does so well within the wait, however busy the machine.
        EXPECT_EQ(clipboard_text_on(nullptr, ANSWER_WAIT_MS), c.pasted);
    }
    clear_selections(display);
    XCloseDisplay(display);
}

TEST(Clipboard, NoDisplayPastesNothing) { EXPECT_EQ(clipboard_text_on(":65000"), ""); }

}  // namespace

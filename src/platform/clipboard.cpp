// Reading the X clipboard: a connection and an unmapped window of its own
// for each paste, the selection converted into a property of that window,
// and a wait for the owner's SelectionNotify bounded by poll() on the
// connection, so that an owner that never answers cannot hold the game.
#include "platform/clipboard.h"

#include <allegro.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <xalleg.h>

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// What the owner of a selection gave back.
enum class Answer {
    text,     // the text, in the property
    refused,  // no owner, a conversion it does not make, or a text too large for one piece
    silent,   // no answer before the deadline
};

// Waits until an event is queued on the connection or the deadline passes;
// true when one is queued.
bool event_by(Display* display, Clock::time_point deadline) {
    while (XPending(display) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd watch = {ConnectionNumber(display), POLLIN, 0};
        if (poll(&watch, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
    }
    return true;
}

// The property the owner wrote the text in, read and deleted; refused for
// an INCR transfer (a text too large to come in one piece) or one that is
// not of 8-bit characters.
Answer take_property(Display* display, Window window, Atom property, std::string& text) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, LONGEST_PASTE / 4, True, AnyPropertyType,
                                          &type, &format, &count, &after, &data);
    Answer answer = Answer::refused;
    if (status == Success && data && format == 8 && type != XInternAtom(display, "INCR", False)) {
        text.assign(reinterpret_cast<const char*>(data), count);
        answer = Answer::text;
    }
    if (data) XFree(data);
    return answer;
}

// Asks the owner of the selection for its text as target, into property on
// window, and waits for the answer until deadline. Other events on the
// connection (there are none but this window's) are passed over.
Answer ask(Display* display, Window window, Atom selection, Atom target, Clock::time_point deadline,
           std::string& text) {
    const Atom property = XInternAtom(display, "ROTORDUEL_PASTE", False);
    XConvertSelection(display, selection, target, property, window, CurrentTime);
    XFlush(display);
    while (event_by(display, deadline)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionNotify || event.xselection.selection != selection) continue;
        if (event.xselection.property == None) return Answer::refused;
        return take_property(display, window, property, text);
    }
    return Answer::silent;
}

// The text of one selection: UTF-8 first, then the older STRING from an
// owner that refuses it; "" when it has no owner.
std::string selection_text(Display* display, Window window, const char* name, int wait_ms) {
    const Atom selection = XInternAtom(display, name, False);
    if (XGetSelectionOwner(display, selection) == None) return "";
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wait_ms);
    std::string text;
    const Answer utf8 = ask(display, window, selection, XInternAtom(display, "UTF8_STRING", False), deadline, text);
    if (utf8 == Answer::refused) ask(display, window, selection, XA_STRING, deadline, text);
    return text;
}

}  // namespace

std::string clipboard_text_on(const char* display_name, int wait_ms) {
    Display* display = XOpenDisplay(display_name);
    if (!display) return "";
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);  // never mapped
    std::string text = selection_text(display, window, "CLIPBOARD", wait_ms);
    if (text.empty()) text = selection_text(display, window, "PRIMARY", wait_ms);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return text;
}

std::string clipboard_text() {
    if (!_xwin.display) return "";
    XLOCK();
    const std::string name = DisplayString(_xwin.display);
    XUNLOCK();
    return clipboard_text_on(name.c_str());
}

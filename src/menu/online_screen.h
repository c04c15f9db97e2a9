// The Online screen of the front end: host a match, or type (or paste) the
// invite code of one to join. Online play lies above the menu, so the
// screen does not start a session itself: it leaves an OnlineRequest in its
// record, and the program's loop takes it in the same step.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/clipboard.h"

constexpr size_t LONGEST_TYPED_CODE = 14;  // the code field's room: ten characters, a dash and some blanks
constexpr int ONLINE_HOST = 0;             // the screen's first choice: host a match
constexpr int ONLINE_JOIN = 1;             // its second: join one

// The part of the Online screen that shows.
enum class OnlinePart {
    choices,  // host or join
    code,     // the invite code being typed
};

// A session the Online screen asks for, left for the program's loop.
struct OnlineRequest {
    bool wanted = false;  // asked for and not yet taken
    bool host = false;    // host a match; otherwise join with code
    std::string code;     // joining: the code field as typed
};

// The Online screen between steps.
struct OnlineScreen {
    OnlinePart part = OnlinePart::choices;
    int choice = ONLINE_JOIN;    // the highlighted choice, for Enter and the pads
    std::string typed;           // the code field: upper case, at most LONGEST_TYPED_CODE
    bool refused = false;        // the text given last was not an invite code; said until it is changed
    bool pads_released = false;  // every pad button the screen reads was up since one last acted
    OnlineRequest request;
    std::string (*paste)() = clipboard_text;  // what Ctrl+V and Shift+Insert read
};

struct FrontEnd;

// Shows the Online screen (GameState STATE_ONLINE_MENU): its choices, or
// straight the code field when typing is set. Keys typed before are dropped.
void open_online_screen(FrontEnd& menu, bool typing);

// The screen's step: every key typed since the last (as Allegro's readkey
// gives them), then the pads. Called by menu_input on the Online screen.
void online_screen_input(FrontEnd& menu);

// One key as readkey gives it: the scancode in the high byte, the
// character in the low one.
void online_screen_key(FrontEnd& menu, int typed_key);

// The loop found the code asked with not an invite code: the screen says
// so and stays on the code field.
void refuse_online_code(OnlineScreen& screen);

// The screen's lines, the first its heading.
std::vector<std::string> online_screen_lines(const OnlineScreen& screen);

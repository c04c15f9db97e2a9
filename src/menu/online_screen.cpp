// The Online screen: its two choices (host, or join by invite code), the
// code field with typing, Backspace and pasting, its keys read one press at
// a time from Allegro's key buffer (so that typing keeps every letter and
// Backspace repeats), the pads' stand-ins, and the lines it shows.
#include "menu/online_screen.h"

#include <cctype>

#include "menu/menu.h"
#include "platform/pads.h"
#include "state.h"

namespace {

// Back to the main menu. The key that leaves is still down: the menu's
// latch stays shut until every menu key is up, so it acts there too only
// when pressed again.
void back_to_menu(FrontEnd& menu) {
    GameState = STATE_MENU;
    menu.menu_keys_released = false;
}

void open_code_field(OnlineScreen& screen) {
    screen.part = OnlinePart::code;
    screen.typed.clear();
    screen.refused = false;
}

void ask_to_host(OnlineScreen& screen) {
    screen.request = OnlineRequest();
    screen.request.wanted = true;
    screen.request.host = true;
}

void ask_to_join(OnlineScreen& screen) {
    screen.request = OnlineRequest();
    screen.request.wanted = true;
    screen.request.code = screen.typed;
}

// Takes one character into the code field, upper case, while there is
// room: letters, digits, dashes and blanks, all an invite code may be typed
// with. Anything else is passed over.
void take_character(OnlineScreen& screen, char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || !(std::isalnum(u) || c == '-' || c == ' ')) return;
    if (screen.typed.size() >= LONGEST_TYPED_CODE) return;
    screen.typed += static_cast<char>(std::toupper(u));
    screen.refused = false;
}

// The clipboard's text into the code field, as if typed, without the
// blanks and line ends around it.
void paste_into(OnlineScreen& screen) {
    const std::string text = screen.paste ? screen.paste() : std::string();
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return;
    const size_t last = text.find_last_not_of(" \t\r\n");
    for (size_t i = first; i <= last; i++) take_character(screen, text[i]);
}

bool control_held() { return key[KEY_LCONTROL] || key[KEY_RCONTROL]; }
bool shift_held() { return key[KEY_LSHIFT] || key[KEY_RSHIFT]; }

// Enter, but not with Alt: Alt+Enter switches to fullscreen and back.
bool is_enter(int scancode) {
    return (scancode == KEY_ENTER || scancode == KEY_ENTER_PAD) && !key[KEY_ALT] && !key[KEY_ALTGR];
}

// A key on the choices: H hosts, J opens the code field, Up and Down move
// the highlight, Enter takes the highlighted choice, Esc leaves.
void choices_key(FrontEnd& menu, int scancode, char c) {
    OnlineScreen& screen = menu.online;
    if (scancode == KEY_ESC)
        back_to_menu(menu);
    else if (scancode == KEY_UP)
        screen.choice = ONLINE_HOST;
    else if (scancode == KEY_DOWN)
        screen.choice = ONLINE_JOIN;
    else if (c == 'h' || c == 'H' || (is_enter(scancode) && screen.choice == ONLINE_HOST))
        ask_to_host(screen);
    else if (c == 'j' || c == 'J' || is_enter(scancode))
        open_code_field(screen);
}

// A key on the code field: typing, Backspace, Ctrl+V or Shift+Insert to
// paste, Enter to join with the code, Esc back to the choices.
void code_key(OnlineScreen& screen, int scancode, char c) {
    const bool paste = c == 'V' - '@' || (scancode == KEY_V && control_held()) ||
                       (scancode == KEY_INSERT && shift_held());
    if (scancode == KEY_ESC) {
        screen.part = OnlinePart::choices;
    } else if (is_enter(scancode)) {
        ask_to_join(screen);
    } else if (scancode == KEY_BACKSPACE) {
        if (!screen.typed.empty()) screen.typed.pop_back();
        screen.refused = false;
    } else if (paste) {
        paste_into(screen);
    } else if (!control_held()) {
        take_character(screen, c);
    }
}

// The pads, one action a press: up and down move the highlight, the first
// button takes the choice or joins with the code, the second (or Back) goes
// back a step.
void pads_input(FrontEnd& menu) {
    OnlineScreen& screen = menu.online;
    const bool up = any_pad(&Pad::up), down = any_pad(&Pad::down), choose = any_pad(&Pad::choose);
    const bool cancel = any_pad(&Pad::cancel) || any_pad(&Pad::back);
    if (!(up || down || choose || cancel)) screen.pads_released = true;
    if (!screen.pads_released || !(up || down || choose || cancel)) return;
    screen.pads_released = false;
    const bool on_choices = screen.part == OnlinePart::choices;
    if (cancel && on_choices)
        back_to_menu(menu);
    else if (cancel)
        screen.part = OnlinePart::choices;
    else if (choose)
        online_screen_key(menu, KEY_ENTER << 8 | '\r');
    else if (on_choices)
        screen.choice = up ? ONLINE_HOST : ONLINE_JOIN;
}

}  // namespace

void open_online_screen(FrontEnd& menu, bool typing) {
    OnlineScreen& screen = menu.online;
    GameState = STATE_ONLINE_MENU;
    screen.part = OnlinePart::choices;
    screen.choice = ONLINE_JOIN;
    screen.request = OnlineRequest();
    screen.pads_released = false;
    if (typing) open_code_field(screen);
    clear_keybuf();
}

void online_screen_key(FrontEnd& menu, int typed_key) {
    const int scancode = typed_key >> 8;
    const char c = static_cast<char>(typed_key & 0xff);
    if (menu.online.part == OnlinePart::choices)
        choices_key(menu, scancode, c);
    else
        code_key(menu.online, scancode, c);
}

void online_screen_input(FrontEnd& menu) {
    // Every key typed, until one leaves the screen or asks for a session.
    while (GameState == STATE_ONLINE_MENU && !menu.online.request.wanted && keypressed())
        online_screen_key(menu, readkey());
    if (GameState == STATE_ONLINE_MENU && !menu.online.request.wanted) pads_input(menu);
}

void refuse_online_code(OnlineScreen& screen) {
    screen.part = OnlinePart::code;
    screen.refused = true;
}

std::vector<std::string> online_screen_lines(const OnlineScreen& screen) {
    if (screen.part == OnlinePart::code) {
        return {"Join a match",
                "Type the invite code the host gave you, then press Enter.",
                "Code: " + screen.typed + "_",
                screen.refused ? "That is not an invite code: it has ten letters and digits, like K7PXM-3QHAZ." : "",
                "Ctrl+V pastes a copied code; Esc goes back."};
    }
    // The highlighted choice between arrows.
    const char* const choices[2] = {"H  Host a match: get an invite code to give", "J  Join a match: type the invite code"};
    std::vector<std::string> lines = {"Online"};
    for (int i = 0; i < 2; i++) lines.push_back(i == screen.choice ? std::string("> ") + choices[i] + " <" : choices[i]);
    lines.push_back("Esc goes back to the menu.");
    return lines;
}

// The Online screen: O on the main menu opens it; its choices, the code
// field's typing, Backspace and pasting, the pads, the request it leaves for
// the program's loop, the way back to the menu without a key leaking into
// it, its lines and its frame.
#include <cctype>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "platform/pads.h"

namespace {

const int ENTER = typed_key(KEY_ENTER, '\r');
const int ESC = typed_key(KEY_ESC, 27);
const int BACKSPACE = typed_key(KEY_BACKSPACE, 8);
const int UP = typed_key(KEY_UP, 0);
const int DOWN = typed_key(KEY_DOWN, 0);
const int CTRL_V = typed_key(KEY_V, 'V' - '@');  // as Allegro gives V with Ctrl held
const int V = typed_key(KEY_V, 'v');
const int INSERT = typed_key(KEY_INSERT, 0);
const int H = typed_key(KEY_H, 'h');
const int J = typed_key(KEY_J, 'j');

std::vector<int> then(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// What the clipboard holds for a case.
std::string clipboard;
std::string read_clipboard() { return clipboard; }

// One logic step: the keys typed just before it and the keys held during it.
struct Step {
    std::vector<int> typed;
    std::vector<int> held;
};

struct ScreenCase {
    const char* situation;
    int state;             // STATE_MENU (item 5 highlighted, keys armed) or STATE_ONLINE_MENU
    OnlinePart part;       // on the Online screen: the part showing
    const char* typed;     // the code field before
    const char* pasted;    // what the clipboard holds
    std::vector<Step> steps;
    int want_state;
    OnlinePart want_part;
    const char* want_typed;
    bool want_request;     // a session asked for
    bool want_host;        // hosting, if so; else joining with want_code
    const char* want_code;
    int want_unread;       // typed keys left for later
};

const OnlinePart CHOICES = OnlinePart::choices;
const OnlinePart CODE = OnlinePart::code;
const int MENU = STATE_MENU;
const int ONLINE = STATE_ONLINE_MENU;

const ScreenCase screen_cases[] = {
    // Opening it.
    {"O on the main menu opens the choices", MENU, CHOICES, "", "", {{{}, {KEY_O}}}, ONLINE, CHOICES, "", false, false, "", 0},
    {"keys typed on the menu before O are dropped", MENU, CHOICES, "", "", {{typed_text("hj"), {KEY_O}}, {{}, {}}},
     ONLINE, CHOICES, "", false, false, "", 0},
    {"O with Enter opens only the Online screen", MENU, CHOICES, "", "", {{{}, {KEY_O, KEY_ENTER}}}, ONLINE, CHOICES, "",
     false, false, "", 0},
    {"O on the Options screen does nothing", STATE_OPTIONS, CHOICES, "", "", {{{}, {KEY_O}}}, STATE_OPTIONS, CHOICES, "",
     false, false, "", 0},
    {"O held on the Options screen keeps no key from acting (Esc with Exit highlighted)", STATE_OPTIONS, CHOICES, "", "",
     {{{}, {KEY_O, KEY_ESC}}}, STATE_QUIT, CHOICES, "", false, false, "", 0},
    {"O held on the way back keeps the menu still", MENU, CHOICES, "", "",
     {{{}, {KEY_O}}, {{ESC}, {KEY_O, KEY_ESC}}, {{}, {KEY_O}}, {{}, {KEY_O}}}, MENU, CHOICES, "", false, false, "", 0},
    {"O pressed again opens it again", MENU, CHOICES, "", "",
     {{{}, {KEY_O}}, {{ESC}, {KEY_O, KEY_ESC}}, {{}, {}}, {{}, {KEY_O}}}, ONLINE, CHOICES, "", false, false, "", 0},

    // The choices.
    {"H hosts", ONLINE, CHOICES, "", "", {{{H}, {}}}, ONLINE, CHOICES, "", true, true, "", 0},
    {"H in capitals hosts", ONLINE, CHOICES, "", "", {{typed_text("H"), {}}}, ONLINE, CHOICES, "", true, true, "", 0},
    {"J opens the code field", ONLINE, CHOICES, "", "", {{{J}, {}}}, ONLINE, CODE, "", false, false, "", 0},
    {"Enter takes Join, highlighted at first", ONLINE, CHOICES, "", "", {{{ENTER}, {}}}, ONLINE, CODE, "", false, false,
     "", 0},
    {"Up then Enter hosts", ONLINE, CHOICES, "", "", {{{UP, ENTER}, {}}}, ONLINE, CHOICES, "", true, true, "", 0},
    {"Up, Down, Enter joins", ONLINE, CHOICES, "", "", {{{UP, DOWN, ENTER}, {}}}, ONLINE, CODE, "", false, false, "", 0},
    {"Alt+Enter is left to the fullscreen switch", ONLINE, CHOICES, "", "", {{{ENTER}, {KEY_ALT}}}, ONLINE, CHOICES, "",
     false, false, "", 0},
    {"other keys do nothing", ONLINE, CHOICES, "", "", {{then(typed_text("xq1 -"), {BACKSPACE, CTRL_V}), {}}}, ONLINE,
     CHOICES, "", false, false, "", 0},
    {"keys after H are left for later", ONLINE, CHOICES, "", "", {{{H, J, ESC}, {}}}, ONLINE, CHOICES, "", true, true,
     "", 2},
    {"Esc goes back to the menu", ONLINE, CHOICES, "", "", {{{ESC, J}, {KEY_ESC}}}, MENU, CHOICES, "", false, false, "",
     1},

    // The code field.
    {"letters come out in capitals", ONLINE, CODE, "", "", {{typed_text("kq7m2-xhd3a"), {}}}, ONLINE, CODE,
     "KQ7M2-XHD3A", false, false, "", 0},
    {"Enter asks to join with the field as typed", ONLINE, CODE, "", "", {{then(typed_text("kq7m2 xhd3a"), {ENTER}), {}}},
     ONLINE, CODE, "KQ7M2 XHD3A", true, false, "KQ7M2 XHD3A", 0},
    {"Enter on an empty field asks too", ONLINE, CODE, "", "", {{{ENTER}, {}}}, ONLINE, CODE, "", true, false, "", 0},
    {"the field keeps fourteen characters", ONLINE, CODE, "", "", {{typed_text("ABCDEFGHJKMNPQRS"), {}}}, ONLINE, CODE,
     "ABCDEFGHJKMNPQ", false, false, "", 0},
    {"other characters are passed over", ONLINE, CODE, "", "", {{typed_text("a.b@c/d!e\xe9"), {}}}, ONLINE, CODE,
     "ABCDE", false, false, "", 0},
    {"H and J are letters here", ONLINE, CODE, "", "", {{{H, J}, {}}}, ONLINE, CODE, "HJ", false, false, "", 0},
    {"Backspace takes the last back", ONLINE, CODE, "", "", {{then(typed_text("abc"), {BACKSPACE}), {}}}, ONLINE, CODE,
     "AB", false, false, "", 0},
    {"Backspace on an empty field", ONLINE, CODE, "", "", {{{BACKSPACE}, {}}}, ONLINE, CODE, "", false, false, "", 0},
    {"Esc goes back to the choices", ONLINE, CODE, "ABC", "", {{{ESC}, {KEY_ESC}}}, ONLINE, CHOICES, "ABC", false, false,
     "", 0},
    {"Esc twice goes back to the menu", ONLINE, CODE, "ABC", "", {{{ESC, ESC}, {KEY_ESC}}}, MENU, CHOICES, "ABC", false,
     false, "", 0},
    {"J after Esc opens an empty field", ONLINE, CODE, "ABC", "", {{{ESC, J}, {}}}, ONLINE, CODE, "", false, false, "", 0},

    // Pasting.
    {"Ctrl+V pastes the clipboard", ONLINE, CODE, "", "  kq7m2-xhd3a\n", {{{CTRL_V}, {KEY_LCONTROL}}}, ONLINE, CODE,
     "KQ7M2-XHD3A", false, false, "", 0},
    {"V with Ctrl held pastes", ONLINE, CODE, "", "kq7m2xhd3a", {{{V}, {KEY_RCONTROL}}}, ONLINE, CODE, "KQ7M2XHD3A", false,
     false, "", 0},
    {"Shift+Insert pastes", ONLINE, CODE, "", "kq7m2xhd3a", {{{INSERT}, {KEY_LSHIFT}}}, ONLINE, CODE, "KQ7M2XHD3A", false,
     false, "", 0},
    {"Insert alone does not", ONLINE, CODE, "", "kq7m2xhd3a", {{{INSERT}, {}}}, ONLINE, CODE, "", false, false, "", 0},
    {"V alone is typed", ONLINE, CODE, "", "kq7m2xhd3a", {{{V}, {}}}, ONLINE, CODE, "V", false, false, "", 0},
    {"a paste goes after what is typed, as far as there is room", ONLINE, CODE, "ABCDE-", "FGHJKMNPQRST",
     {{{CTRL_V}, {KEY_LCONTROL}}}, ONLINE, CODE, "ABCDE-FGHJKMNP", false, false, "", 0},
    {"a paste keeps only what a code is typed with", ONLINE, CODE, "", "code: kq7m2\txhd3a", {{{CTRL_V}, {}}}, ONLINE,
     CODE, "CODE KQ7M2XHD3", false, false, "", 0},
    {"an empty clipboard pastes nothing", ONLINE, CODE, "AB", "", {{{CTRL_V}, {}}}, ONLINE, CODE, "AB", false, false, "",
     0},
    {"a pasted code and Enter ask to join", ONLINE, CODE, "", "kq7m2-xhd3a", {{{CTRL_V, ENTER}, {}}}, ONLINE, CODE,
     "KQ7M2-XHD3A", true, false, "KQ7M2-XHD3A", 0},
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.situation; }

class OnlineScreenTest : public MenuFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MenuFixture::SetUp());
        front_end.online = OnlineScreen();
        front_end.online.paste = read_clipboard;
        forget_typed_keys();
    }
    void TearDown() override {
        front_end.online = OnlineScreen();
        forget_typed_keys();
        pad_count = 0;
        pads[0] = Pad();
        MenuFixture::TearDown();
    }
    // The Online screen as a case starts it: open, then set as asked.
    static void open_at(OnlinePart part, const std::string& typed) {
        open_online_screen(front_end, part == OnlinePart::code);
        front_end.online.typed = typed;
        front_end.menu_keys_released = false;
    }
};

class OnlineScreenKeys : public OnlineScreenTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(OnlineScreenKeys, EndWhereThePlayerExpects) {
    const ScreenCase& c = GetParam();
    GameState = c.state;
    front_end.menu_selection = 5;  // Exit: an Esc that reached the menu would end the game
    front_end.menu_keys_released = true;
    if (c.state == STATE_ONLINE_MENU) open_at(c.part, c.typed);
    clipboard = c.pasted;
    for (const Step& step : c.steps) {
        type_keys(step.typed);
        hold(step.held);
        update_menu();
    }
    const OnlineScreen& screen = front_end.online;
    EXPECT_EQ(GameState, c.want_state);
    if (c.want_state == STATE_ONLINE_MENU) {
        EXPECT_EQ(screen.part, c.want_part);
    }
    EXPECT_EQ(screen.typed, c.want_typed);
    EXPECT_EQ(screen.request.wanted, c.want_request);
    EXPECT_EQ(screen.request.host, c.want_host);
    EXPECT_EQ(screen.request.code, c.want_code);
    EXPECT_EQ(typed_keys_waiting(), c.want_unread);
    EXPECT_EQ(front_end.menu_selection, 5);
    // Coming from or going back to the menu, its keys stay shut until every
    // one is up (the cases end with a key held, or on the Online screen).
    if (c.want_state != STATE_OPTIONS) {
        EXPECT_FALSE(front_end.menu_keys_released);
    }
}

// A case's situation as a test name.
template <typename Case>
std::string name_of(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.situation; *p; p++) name += std::isalnum((unsigned char)*p) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, OnlineScreenKeys, ::testing::ValuesIn(screen_cases), name_of<ScreenCase>);

// The Esc that leaves the Online screen is still down on the menu, where the
// highlight is on Exit: it must neither quit nor move, until it is pressed again.
TEST_F(OnlineScreenTest, TheEscThatLeavesDoesNotActOnTheMenu) {
    front_end.menu_selection = 5;
    hold({KEY_O});
    update_menu();
    ASSERT_EQ(GameState, STATE_ONLINE_MENU);
    type_keys({ESC});
    hold({KEY_ESC});
    update_menu();
    ASSERT_EQ(GameState, STATE_MENU);
    for (int i = 0; i < 5; i++) update_menu();  // Esc held on
    EXPECT_EQ(GameState, STATE_MENU);
    hold({});
    update_menu();
    EXPECT_EQ(GameState, STATE_MENU);
    EXPECT_TRUE(front_end.menu_keys_released);
    hold({KEY_ESC});
    update_menu();
    EXPECT_EQ(GameState, STATE_QUIT) << "pressed again, Esc on Exit quits";
}

// The pads: one action a press, the first button for Enter and the second
// (or Back) for Esc, up and down for the highlight.
struct PadCase {
    const char* situation;
    OnlinePart part;
    std::vector<bool Pad::*> steps;  // the one flag held in each step; nullptr: none
    int want_state;
    OnlinePart want_part;
    bool want_request;
    bool want_host;
};

const PadCase pad_cases[] = {
    {"a pad held as the screen opens acts once let go", CHOICES, {&Pad::choose, &Pad::choose}, ONLINE, CHOICES, false, false},
    {"the first button takes Join", CHOICES, {nullptr, &Pad::choose}, ONLINE, CODE, false, false},
    {"held, it acts once", CHOICES, {nullptr, &Pad::choose, &Pad::choose, &Pad::choose}, ONLINE, CODE, false, false},
    {"up, then the first button, hosts", CHOICES, {nullptr, &Pad::up, nullptr, &Pad::choose}, ONLINE, CHOICES, true, true},
    {"up held into the first button does not host", CHOICES, {nullptr, &Pad::up, &Pad::choose}, ONLINE, CHOICES, false,
     false},
    {"up and down back, then the first button", CHOICES, {nullptr, &Pad::up, nullptr, &Pad::down, nullptr, &Pad::choose},
     ONLINE, CODE, false, false},
    {"the second button goes back to the menu", CHOICES, {nullptr, &Pad::cancel}, MENU, CHOICES, false, false},
    {"Back goes back to the menu", CHOICES, {nullptr, &Pad::back}, MENU, CHOICES, false, false},
    {"the second button leaves the code field", CODE, {nullptr, &Pad::cancel}, ONLINE, CHOICES, false, false},
    {"the first button on the code field asks to join", CODE, {nullptr, &Pad::choose}, ONLINE, CODE, true, false},
};

void PrintTo(const PadCase& c, std::ostream* os) { *os << c.situation; }

class OnlineScreenPads : public OnlineScreenTest, public ::testing::WithParamInterface<PadCase> {};

TEST_P(OnlineScreenPads, ActOncePerPress) {
    const PadCase& c = GetParam();
    open_at(c.part, "");
    pad_count = 1;
    hold({});
    for (bool Pad::*flag : c.steps) {
        pads[0] = Pad();
        if (flag) pads[0].*flag = true;
        update_menu();
    }
    EXPECT_EQ(GameState, c.want_state);
    if (c.want_state == STATE_ONLINE_MENU) {
        EXPECT_EQ(front_end.online.part, c.want_part);
    }
    EXPECT_EQ(front_end.online.request.wanted, c.want_request);
    EXPECT_EQ(front_end.online.request.host, c.want_host);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnlineScreenPads, ::testing::ValuesIn(pad_cases), name_of<PadCase>);

// The lines: the highlighted choice between arrows; the field with its
// cursor; the refusal said until the text changes.
TEST_F(OnlineScreenTest, TheLinesShowTheChoiceTheFieldAndARefusal) {
    open_at(OnlinePart::choices, "");
    std::vector<std::string> lines = online_screen_lines(front_end.online);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Online");
    EXPECT_EQ(lines[1], "H  Host a match: get an invite code to give");
    EXPECT_EQ(lines[2], "> J  Join a match: type the invite code <");
    EXPECT_EQ(lines[3], "Esc goes back to the menu.");
    type_keys({UP});
    update_menu();
    lines = online_screen_lines(front_end.online);
    EXPECT_EQ(lines[1], "> H  Host a match: get an invite code to give <");
    EXPECT_EQ(lines[2], "J  Join a match: type the invite code");

    type_keys(then({J}, typed_text("kq7")));
    update_menu();
    lines = online_screen_lines(front_end.online);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Join a match");
    EXPECT_EQ(lines[2], "Code: KQ7_");
    EXPECT_EQ(lines[3], "");

    // Told by the loop that the text is no code, the screen says so in one sentence...
    front_end.online.part = OnlinePart::choices;
    refuse_online_code(front_end.online);
    EXPECT_EQ(front_end.online.part, OnlinePart::code);
    const std::string refusal = online_screen_lines(front_end.online)[3];
    EXPECT_NE(refusal.find("not an invite code"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.back(), '.');
    // ...until the text is changed, by typing or by Backspace.
    for (const int change : {typed_key(KEY_M, 'm'), BACKSPACE}) {
        refuse_online_code(front_end.online);
        type_keys({change});
        update_menu();
        EXPECT_EQ(online_screen_lines(front_end.online)[3], "");
    }
    // A key that changes nothing leaves it said.
    refuse_online_code(front_end.online);
    type_keys({typed_key(KEY_STOP, '.')});
    update_menu();
    EXPECT_EQ(online_screen_lines(front_end.online)[3], refusal);
}

// The Online screen's frame is the message screen of its lines: no menu
// item and no highlight; the main menu's frame is as it was.
TEST_F(OnlineScreenTest, ItsFrameIsTheMessageScreenOfItsLines) {
    const std::vector<uint32_t> menu_frame = frame();
    open_at(OnlinePart::code, "KQ7M2");
    const std::vector<uint32_t> shown = frame();
    clear_to_color(screen_bmp, makecol(1, 2, 3));
    draw_message_screen(online_screen_lines(front_end.online));
    EXPECT_TRUE(shown == screen_pixels());
    for (int i = 0; i < MENU_ITEM_COUNT; i++) {
        const int item = blend(c.item[i], c.background, 180);
        EXPECT_GT(count_pixels(menu_frame, item), 0);
        EXPECT_EQ(count_pixels(shown, item), 0);
    }
    EXPECT_GT(count_pixels(menu_frame, c.highlight), 0);
    EXPECT_EQ(count_pixels(shown, c.highlight), 0);
    front_end.online.typed = "KQ7M2X";
    EXPECT_FALSE(frame() == shown) << "the field's text is drawn";
    GameState = STATE_MENU;
    EXPECT_TRUE(frame() == menu_frame);
}

}  // namespace

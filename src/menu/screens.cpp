// The front end's drawing: the main menu, the Options, Controls and Credits
// screens and the screens that only show a message (the Online screen is
// one), all over the shared background, clouds and title.
#include "menu/menu.h"

#include <algorithm>

#include "dogfight/sky.h"
#include "dogfight/turning.h"
#include "platform/drawn_areas.h"
#include "platform/fast_draw.h"
#include "platform/present.h"
#include "state.h"

// The bitmaps the turned pictures are drawn in, made on the first frame and
// kept for the whole run, so that drawing a frame allocates nothing.
struct MenuScratch {
    RotorScratch rotors;     // 68x68 tail rotor pair, 136x136 main rotor pair
    BITMAP* credits_copy;    // 250x220: the Credits picture before it is turned
    BITMAP* credits_turned;  // 250x220: the turned Credits picture
    BITMAP* large_line;      // 390x(font height): a message screen's large line before it is stretched
};

// The front end's drawing scratch. It stays at file scope because it belongs
// to the drawing alone and lives as long as the program, whatever screen shows.
static MenuScratch scratch = {};

// One line of the Controls screen.
struct ControlsLine {
    int y;             // top of the line, pixels
    int colour;        // 0 black, 1 green (player 1 heading), 2 red (player 2 heading)
    const char* text;  // printed as it stands
};

static const ControlsLine controls_lines[] = {
    {150, 1, "Player 1 keys:"},
    {180, 0, "Right...........Right arrow key"},
    {200, 0, "Left.............Left arrow key"},
    {220, 0, "Up................Up arrow key"},
    {240, 0, "Down.........Down arrow key"},
    {260, 0, "Shoot.........Enter key"},
    {350, 2, "Player 2 keys:"},
    {380, 0, "Right...........D key"},
    {400, 0, "Left.............A key"},
    {420, 0, "Up................W key"},
    {440, 0, "Down.........S key"},
    {460, 0, "Shoot.........Ctrl key"},
};

// One row of the Credits screen: a dotted job title on the left, who did it on the right.
struct CreditsRow {
    int y;              // top of the row, pixels
    const char* left;   // drawn at x 100
    const char* right;  // drawn at x 367
};

static const CreditsRow credits_rows[] = {
    {210, "Programming......................................", "Me"},
    {235, "Graphics...............................................", "Me"},
    {260, "Original Concept.............................", "Me"},
    {285, "Beta Testing......................................", "Them"},
    {310, "Alpha Testing.....................................", "Him"},
    {335, "Product Support..............................", "You"},
    {360, "Catering................................................", "Us"},
};

static const char* const credits_footer = "2026 Rotor Duel Studio";  // year and studio, under the credits

// Alpha of the title, the items and the panel.
constexpr int FRAME_ALPHA = 180;

// The panel behind the text of the three sub-screens, at the frame's alpha.
static void draw_panel() {
    const Sprite& panel = menu_assets.menu_panel_sprite;
    draw_translucent(buffer, panel.bmp, FIELD_W / 2 - panel.w / 2, 120, FRAME_ALPHA);
}

// The six items at the frame's alpha, then the highlight opaque over the selected one.
static void draw_main_menu(const FrontEnd& menu) {
    for (const MenuItem& item : menu.menu_items)
        draw_translucent(buffer, item.sprite.bmp, (int)item.x, (int)item.y, FRAME_ALPHA);
    const MenuItem& selected = menu.menu_items[menu.menu_selection];
    draw_masked(buffer, menu_assets.menu_highlight_sprite.bmp, (int)selected.x, (int)selected.y);
}

// The key list of both players and their two helicopters with spinning rotors.
static void draw_controls_screen(const FrontEnd& menu) {
    draw_panel();
    int colours[3] = {makecol(0, 0, 0), makecol(0, 180, 0), makecol(180, 0, 0)};
    for (const ControlsLine& line : controls_lines) {
        draw_text(buffer, font, 85, line.y, colours[line.colour], -1, line.text);
    }

    for (const MenuHelicopter& heli : menu.menu_helicopters)
        draw_masked(buffer, heli.sprite.bmp, (int)heli.x, (int)heli.y);

    // The tail rotor at the tail; the main rotor squashed flat into 20 rows over the cabin.
    BITMAP* tail_rotor = (BITMAP*)menu_assets.menu_data[MENU_TAIL_ROTOR].dat;
    BITMAP* main_rotor = (BITMAP*)menu_assets.menu_data[MENU_MAIN_ROTOR].dat;
    for (const MenuHelicopter& heli : menu.menu_helicopters) {
        draw_spun_rotors(scratch.rotors, tail_rotor, main_rotor, heli.rotor_angle, 20, (int)(heli.x + 118.0),
                         (int)(heli.y - 12.0), (int)(heli.x - 16.0), (int)heli.y);
    }
}

// The credit rows, the footer and the slowly spinning Credits picture.
static void draw_credits_screen(const FrontEnd& menu) {
    draw_panel();
    int black = makecol(0, 0, 0);
    for (const CreditsRow& row : credits_rows) {
        draw_text(buffer, font, 100, row.y, black, -1, row.left);
        draw_text(buffer, font, 367, row.y, black, -1, row.right);
    }
    draw_text(buffer, font, FIELD_W / 2, 485, black, -1, credits_footer, true);

    draw_turned((BITMAP*)menu_assets.menu_data[MENU_CREDITS_PICTURE].dat, scratch.credits_copy, scratch.credits_turned,
                menu.credits_angle * 1.5, 470, 190);
}

// What every front-end screen shows first: the background, the back layer of
// clouds (the only one that shows on these screens) and the title, at the
// alpha the items and the panel share.
static void draw_backdrop(const FrontEnd& menu) {
    const MenuAssets& a = menu_assets;
    begin_frame(a.menu_background_sprite.bmp, a.menu_background_sprite.opaque, FIELD_H);
    draw_cloud_layer(menu.menu_clouds, menu.menu_cloud_count, 1.0, 190);
    draw_translucent(buffer, a.menu_title_sprite.bmp, FIELD_W / 2 - a.menu_title_sprite.w / 2, 15, FRAME_ALPHA);
}

static void compose_menu();

// Draws one front-end frame for the current GameState into the back buffer,
// shows it and leaves the buffer black for the next frame.
void draw_menu() { draw_frame_twice(compose_menu); }

static void compose_menu() {
    if (!scratch.rotors.tail_copy) {
        make_rotor_scratch(scratch.rotors, 68, 136);
        scratch.credits_copy = create_bitmap(250, 220);
        scratch.credits_turned = create_bitmap(250, 220);
    }
    const FrontEnd& menu = front_end;
    if (GameState == STATE_ONLINE_MENU) {
        draw_message_screen(online_screen_lines(menu.online));
        return;
    }
    draw_backdrop(menu);

    switch (GameState) {
    case STATE_MENU:
        draw_main_menu(menu);
        break;
    case STATE_OPTIONS:
        draw_panel();
        draw_text(buffer, font, FIELD_W / 2, 300, makecol(0, 0, 0), -1, "Sorry, no options available...", true);
        break;
    case STATE_CONTROLS:
        draw_controls_screen(menu);
        break;
    case STATE_CREDITS:
        draw_credits_screen(menu);
        break;
    default:
        break;  // the last frame before the game ends: background, clouds and title only
    }

    present_frame();
}

// A line of text at twice its size, centred at y: drawn once at its own
// size into scratch, then stretched onto the buffer.
static void draw_large_line(const std::string& text, int y) {
    const int w = std::min(text_length(font, text.c_str()), 390), h = text_height(font);
    if (!scratch.large_line) scratch.large_line = create_bitmap(390, h);
    if (!scratch.large_line) return;
    clear_to_color(scratch.large_line, bitmap_mask_color(scratch.large_line));
    textprintf_ex(scratch.large_line, font, 0, 0, makecol(0, 0, 0), -1, "%s", text.c_str());
    draw_stretched(scratch.large_line, buffer, 0, 0, w, h, FIELD_W / 2 - w, y, 2 * w, 2 * h, true);
}

static void compose_message_screen(const std::vector<std::string>& lines, int large);

void draw_message_screen(const std::vector<std::string>& lines, int large) {
    draw_frame_twice([&] { compose_message_screen(lines, large); });
}

static void compose_message_screen(const std::vector<std::string>& lines, int large) {
    draw_backdrop(front_end);
    draw_panel();
    // The lines centred in the panel, the first as a heading a little apart.
    const int line_height = text_height(font) + 10;
    const int extra = large >= 0 && large < static_cast<int>(lines.size()) ? text_height(font) + 6 : 0;
    int y = 300 - (static_cast<int>(lines.size()) * line_height + extra) / 2;
    for (size_t i = 0; i < lines.size(); i++) {
        if (static_cast<int>(i) == large) {
            draw_large_line(lines[i], y);
            y += extra;
        } else {
            draw_text(buffer, font, FIELD_W / 2, y, makecol(0, 0, 0), -1, lines[i].c_str(), true);
        }
        y += line_height + (i == 0 ? 12 : 0);
    }
    present_frame();
}

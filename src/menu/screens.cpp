// The front end's drawing: the main menu and the Options, Controls and
// Credits screens over the shared background, clouds and title.
#include "menu.h"

#include <cmath>

#include "../frame.h"

static BITMAP* menu_tail_rotor_copy = nullptr;      // 68x68: the tail rotor before it is turned
static BITMAP* menu_tail_rotor_turned = nullptr;    // 68x68: the turned tail rotor
static BITMAP* menu_main_rotor_turned = nullptr;    // 136x136: the turned main rotor
static BITMAP* menu_main_rotor_squashed = nullptr;  // 136x136: the turned main rotor squashed into its top 20 rows
static BITMAP* credits_copy = nullptr;              // 250x220: the Credits picture before it is turned
static BITMAP* credits_turned = nullptr;            // 250x220: the turned Credits picture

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

// An angle in 256ths of a turn as Allegro fixed point, truncated to whole
// units. The angles grow without bound; a whole turn more or less is the same
// picture, so the angle is taken modulo 256 first and never overflows the
// fixed-point format.
static fixed spin_angle(double units) {
    return itofix((int)std::fmod(units, 256.0));
}

// The panel behind the text of the three sub-screens, at the frame's alpha.
static void draw_panel() {
    draw_trans_sprite(buffer, menu_panel_sprite.bmp, SCREEN_W / 2 - menu_panel_sprite.w / 2, 120);
}

// The six items at the frame's alpha, then the highlight opaque over the selected one.
static void draw_main_menu() {
    for (int i = 0; i < 6; i++)
        draw_trans_sprite(buffer, menu_items[i].sprite.bmp, (int)menu_items[i].x, (int)menu_items[i].y);
    const MenuItem& selected = menu_items[menu_selection];
    draw_sprite(buffer, menu_highlight_sprite.bmp, (int)selected.x, (int)selected.y);
}

// The key list of both players and their two helicopters with spinning rotors.
static void draw_controls_screen() {
    draw_panel();
    int colours[3] = {makecol(0, 0, 0), makecol(0, 180, 0), makecol(180, 0, 0)};
    for (const ControlsLine& line : controls_lines)
        textprintf_ex(buffer, font, 85, line.y, colours[line.colour], -1, "%s", line.text);

    for (int i = 0; i < 2; i++)
        draw_sprite(buffer, menu_helicopters[i].sprite.bmp, (int)menu_helicopters[i].x, (int)menu_helicopters[i].y);

    int magenta = makecol(255, 0, 255);
    BITMAP* tail_rotor = (BITMAP*)menu_data[MENU_TAIL_ROTOR].dat;
    BITMAP* main_rotor = (BITMAP*)menu_data[MENU_MAIN_ROTOR].dat;
    for (int i = 0; i < 2; i++) {
        const MenuHelicopter& heli = menu_helicopters[i];
        double a = heli.rotor_angle;

        // Tail rotor, at the tail, turning one and a half times as fast as the main rotor.
        clear_to_color(menu_tail_rotor_copy, magenta);
        clear_to_color(menu_tail_rotor_turned, magenta);
        draw_sprite(menu_tail_rotor_copy, tail_rotor, 0, 0);
        rotate_sprite(menu_tail_rotor_turned, menu_tail_rotor_copy, 0, 0, spin_angle(a * 1.5));
        draw_sprite(buffer, menu_tail_rotor_turned, (int)(heli.x + 118.0), (int)(heli.y - 12.0));

        // Main rotor, turned and then squashed flat into 20 rows over the cabin.
        clear_to_color(menu_main_rotor_turned, magenta);
        clear_to_color(menu_main_rotor_squashed, magenta);
        rotate_sprite(menu_main_rotor_turned, main_rotor, 0, 0, spin_angle(a));
        stretch_blit(menu_main_rotor_turned, menu_main_rotor_squashed, 0, 0, 136, 136, 0, 0, 136, 20);
        draw_sprite(buffer, menu_main_rotor_squashed, (int)(heli.x - 16.0), (int)heli.y);
    }
}

// The credit rows, the footer and the slowly spinning Credits picture.
static void draw_credits_screen() {
    draw_panel();
    int black = makecol(0, 0, 0);
    for (const CreditsRow& row : credits_rows) {
        textprintf_ex(buffer, font, 100, row.y, black, -1, "%s", row.left);
        textprintf_ex(buffer, font, 367, row.y, black, -1, "%s", row.right);
    }
    textprintf_centre_ex(buffer, font, SCREEN_W / 2, 485, black, -1, "%s", credits_footer);

    int magenta = makecol(255, 0, 255);
    clear_to_color(credits_copy, magenta);
    clear_to_color(credits_turned, magenta);
    draw_sprite(credits_copy, (BITMAP*)menu_data[MENU_CREDITS_PICTURE].dat, 0, 0);
    rotate_sprite(credits_turned, credits_copy, 0, 0, spin_angle(credits_angle * 1.5));
    draw_sprite(buffer, credits_turned, 470, 190);
}

// Draws one front-end frame for the current GameState into the back buffer,
// shows it and clears the buffer for the next frame.
void draw_menu() {
    if (!menu_tail_rotor_copy) {
        menu_tail_rotor_copy = create_bitmap(68, 68);
        menu_tail_rotor_turned = create_bitmap(68, 68);
        menu_main_rotor_turned = create_bitmap(136, 136);
        menu_main_rotor_squashed = create_bitmap(136, 136);
        credits_copy = create_bitmap(250, 220);
        credits_turned = create_bitmap(250, 220);
    }

    draw_sprite(buffer, menu_background_sprite.bmp, 0, 0);

    // Only the back layer of clouds shows on the menu screens.
    for (int i = 0; i < menu_cloud_count; i++) {
        const SkyObject& cloud = menu_clouds[i];
        if (cloud.layer == 1.0) {
            set_trans_blender(128, 128, 128, 190);
            draw_trans_sprite(buffer, cloud.sprite.bmp, (int)cloud.x, (int)cloud.y);
        }
    }

    // The title; its alpha of 180 also serves every translucent picture after it.
    set_trans_blender(128, 128, 128, 180);
    draw_trans_sprite(buffer, menu_title_sprite.bmp, SCREEN_W / 2 - menu_title_sprite.w / 2, 15);

    switch (GameState) {
    case STATE_MENU:
        draw_main_menu();
        break;
    case STATE_OPTIONS:
        draw_panel();
        textprintf_centre_ex(buffer, font, SCREEN_W / 2, 300, makecol(0, 0, 0), -1, "%s",
                             "Sorry, no options available...");
        break;
    case STATE_CONTROLS:
        draw_controls_screen();
        break;
    case STATE_CREDITS:
        draw_credits_screen();
        break;
    default:
        break;  // the last frame before the game ends: background, clouds and title only
    }

    // The screen is never acquired, so it is not released either.
    blit(buffer, screen, 0, 0, 0, 0, 800, 600);
    clear_to_color(buffer, makecol(0, 0, 0));
}

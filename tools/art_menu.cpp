// The pictures of "Menu Graphics.dat" and the desktop icon.
#include "art_common.h"

#include <cmath>

namespace {

constexpr int ITEM_W = 150;    // menu item width, pixels
constexpr int ITEM_H = 60;     // menu item height, pixels
constexpr int PANEL_W = 680;   // sub-screen panel width, pixels
constexpr int PANEL_H = 400;   // sub-screen panel height, pixels
constexpr int HELI_W = 168;    // Controls-screen helicopter width, pixels
constexpr int HELI_H = 88;     // Controls-screen helicopter height, pixels
constexpr uint32_t DUSK_EDGE = 0x6C6E9A;  // colour soft edges over the dusk sky blend toward
constexpr uint32_t PANEL_EDGE = 0xBCC2D2; // colour soft edges over the light panel blend toward

// The crest of a dusk ridge: its three waves share one phase, scaled.
Crest dusk_crest(double base, double height, double waves, double phase) {
    return {base, height, waves, 0.5, {0.32, 0.13, 0.05}, {1.0, 2.9, 8.3}, {phase, phase * 1.7, phase * 0.3}};
}

// Fills a dusk ridge with its gradient, down to 30 pixels below its base line.
void ridge(cairo_t* cr, double base, double height, double waves, double phase, uint32_t top,
           uint32_t bottom) {
    fill_ridge(cr, dusk_crest(base, height, waves, phase), top, bottom, 30);
}

// Dusk panorama: warm horizon, layered hills and a lit helipad in front.
Picture background() {
    Canvas c = open_canvas(SCENE_W, SCENE_H);
    cairo_t* cr = c.cr;
    Rng rng(5);
    paint_gradient(cr, 0, 470,
                   {{0.0, 0x111A40}, {0.35, 0x2E3872}, {0.6, 0x6E5A8E}, {0.8, 0xD8847A}, {1.0, 0xFFC67A}});
    // First stars, fading out toward the glow low in the sky.
    paint_specks(cr, rng, {120, 220, 0.2, 0.8, 0.5, 1.2, 260});
    // Setting sun and its wide glow.
    paint_sun(cr, {600, 425, 380, 200, 0xFFD890, 0.55, 90, 0xFFF0C0, 0.9, 34, 0xFFF4D8});
    // Long thin evening clouds lit from below.
    for (int i = 0; i < 10; i++) {
        double x = rng.range(-100, SCENE_W), y = rng.range(300, 420), w = rng.range(100, 260);
        soft_blob(cr, x, y, w, rng.range(3, 6), 0xF2A088, 0.55);
        soft_blob(cr, x, y - 2, w * 0.9, 2.5, 0x8A6490, 0.4);
    }
    ridge(cr, 475, 70, 1.3, 0.7, 0x8C6E9A, 0xB88A98);
    ridge(cr, 500, 60, 2.1, 2.3, 0x5C4C78, 0x6E5A82);
    ridge(cr, 528, 44, 3.2, 4.1, 0x362F52, 0x3C3458);
    // Foreground field.
    cairo_pattern_t* field = cairo_pattern_create_linear(0, 520, 0, SCENE_H);
    add_stop(field, 0.0, 0x2A2640);
    add_stop(field, 1.0, 0x16141F);
    cairo_set_source(cr, field);
    cairo_rectangle(cr, 0, 522, SCENE_W, 80);
    cairo_fill(cr);
    ridge(cr, 540, 14, 4.0, 1.0, 0x24203A, 0x1A1828);
    // Helipad: a concrete disc seen at a low angle, ring, letter and edge lights.
    const double px = 300, py = 562, rx = 190, ry = 26;
    ellipse_path(cr, px, py + 4, rx, ry, 1);
    set_colour(cr, 0x0E0C16);
    cairo_fill(cr);
    ellipse_path(cr, px, py, rx, ry, 1);
    cairo_pattern_t* pad = cairo_pattern_create_linear(0, py - ry, 0, py + ry);
    add_stop(pad, 0.0, 0x8A7E8C);
    add_stop(pad, 1.0, 0x4A4458);
    cairo_set_source(cr, pad);
    cairo_fill(cr);
    ellipse_path(cr, px, py, rx * 0.78, ry * 0.78, 1);
    set_colour(cr, 0xF2C84A);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, px, py);
    cairo_scale(cr, 1.0, ry / 60.0);
    set_colour(cr, 0xF4F0E8);
    cairo_rectangle(cr, -34, -36, 14, 72);
    cairo_rectangle(cr, 20, -36, 14, 72);
    cairo_rectangle(cr, -20, -7, 40, 14);
    cairo_fill(cr);
    cairo_restore(cr);
    for (int i = 0; i < 16; i++) {
        double a = i * 2 * M_PI / 16;
        double lx = px + rx * 1.02 * cos(a), ly = py + ry * 1.02 * sin(a);
        uint32_t colour = i % 2 ? 0x9FE0FF : 0xFFD060;
        soft_blob(cr, lx, ly, 7, 5, colour, 0.7);
        set_colour(cr, 0xFFFFF0);
        cairo_arc(cr, lx, ly, 1.3, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // Control tower with a lit cab at the right.
    set_colour(cr, 0x1C1A2A);
    cairo_rectangle(cr, 668, 458, 18, 80);
    cairo_fill(cr);
    cairo_move_to(cr, 656, 458);
    cairo_line_to(cr, 698, 458);
    cairo_line_to(cr, 692, 440);
    cairo_line_to(cr, 662, 440);
    cairo_close_path(cr);
    cairo_fill(cr);
    set_colour(cr, 0xFFD27A);
    cairo_rectangle(cr, 664, 444, 26, 10);
    cairo_fill(cr);
    set_colour(cr, 0x1C1A2A);
    cairo_rectangle(cr, 672, 444, 2, 10);
    cairo_rectangle(cr, 681, 444, 2, 10);
    cairo_rectangle(cr, 660, 434, 34, 6);
    cairo_fill(cr);
    soft_blob(cr, 677, 449, 30, 16, 0xFFC060, 0.35);
    set_colour(cr, 0xFF4030);
    cairo_arc(cr, 677, 428, 2.2, 0, 2 * M_PI);
    cairo_fill(cr);
    soft_blob(cr, 677, 428, 8, 8, 0xFF4030, 0.6);
    // Hangar at the far right.
    set_colour(cr, 0x201D30);
    cairo_move_to(cr, 708, 540);
    cairo_line_to(cr, 708, 498);
    cairo_curve_to(cr, 730, 484, 780, 484, 802, 498);
    cairo_line_to(cr, 802, 540);
    cairo_close_path(cr);
    cairo_fill(cr);
    set_colour(cr, 0xE8A860, 0.85);
    cairo_rectangle(cr, 730, 512, 46, 28);
    cairo_fill(cr);
    set_colour(cr, 0x201D30);
    for (int i = 1; i < 4; i++) cairo_rectangle(cr, 730 + i * 11.5, 512, 1.5, 28);
    cairo_fill(cr);
    // Windsock on its pole at the left.
    set_colour(cr, 0x1C1A2A);
    cairo_rectangle(cr, 80, 470, 3, 66);
    cairo_fill(cr);
    cairo_move_to(cr, 83, 472);
    cairo_line_to(cr, 118, 476);
    cairo_line_to(cr, 117, 482);
    cairo_line_to(cr, 83, 482);
    cairo_close_path(cr);
    set_colour(cr, 0xF07030);
    cairo_fill(cr);
    set_colour(cr, 0xF4F0E8);
    cairo_rectangle(cr, 93, 473, 6, 9);
    cairo_rectangle(cr, 106, 474.5, 5, 8);
    cairo_fill(cr);
    return close_canvas(c, "MENU_BACKGROUND");
}

// A Controls-screen helicopter: the game's helicopter at twice the size, glass painted in.
Picture menu_heli(const std::string& name, const HeliColours& colours) {
    Canvas c = open_canvas(HELI_W, HELI_H);
    cairo_scale(c.cr, 2.0, 2.0);
    paint_helicopter(c.cr, colours, 0, Windows::Glass, 1);
    return close_canvas(c, name, PANEL_EDGE);
}

// A rounded steel-blue plate with a centred label.
Picture item(const std::string& name, const char* label) {
    Canvas c = open_canvas(ITEM_W, ITEM_H);
    cairo_t* cr = c.cr;
    // Dark rim, then the plate, then a glassy sheen on its upper half.
    rounded_rect(cr, 1, 1, ITEM_W - 2, ITEM_H - 2, 13);
    set_colour(cr, 0x121C34);
    cairo_fill(cr);
    rounded_rect(cr, 3, 3, ITEM_W - 6, ITEM_H - 6, 11);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 3, 0, ITEM_H - 3);
    add_stop(g, 0.0, 0x7FA4DA);
    add_stop(g, 0.5, 0x3C64A8);
    add_stop(g, 1.0, 0x1E3464);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    rounded_rect(cr, 6, 5, ITEM_W - 12, ITEM_H / 2.0 - 5, 9);
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 5, 0, ITEM_H / 2.0);
    add_stop(sheen, 0.0, 0xFFFFFF, 0.45);
    add_stop(sheen, 1.0, 0xFFFFFF, 0.05);
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
    rounded_rect(cr, 3.5, 3.5, ITEM_W - 7, ITEM_H - 7, 10.5);
    set_colour(cr, 0xB8D0F4, 0.8);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    cairo_pattern_t* text = cairo_pattern_create_linear(0, 18, 0, 42);
    add_stop(text, 0.0, 0xFFFFFF);
    add_stop(text, 1.0, 0xFFE8A0);
    outlined_text(cr, label, 22, ITEM_W / 2.0, ITEM_H / 2.0, text, 0x0C1224, 4.5);
    cairo_pattern_destroy(text);
    return close_canvas(c, name, 0x121C34);
}

// The selection frame: a bright gold rounded ring, open inside.
Picture highlight() {
    Canvas c = open_canvas(ITEM_W, ITEM_H);
    cairo_t* cr = c.cr;
    cairo_set_line_width(cr, 6);
    rounded_rect(cr, 3, 3, ITEM_W - 6, ITEM_H - 6, 12);
    set_colour(cr, 0x5A3A08);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 4);
    rounded_rect(cr, 3, 3, ITEM_W - 6, ITEM_H - 6, 12);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, ITEM_H);
    add_stop(g, 0.0, 0xFFF6B0);
    add_stop(g, 0.5, 0xFFC830);
    add_stop(g, 1.0, 0xF09A10);
    cairo_set_source(cr, g);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
    // Corner sparks.
    const double corners[4][2] = {{8, 8}, {ITEM_W - 8, 8}, {8, ITEM_H - 8}, {ITEM_W - 8, ITEM_H - 8}};
    for (const auto& p : corners) {
        set_colour(cr, 0xFFFFF0);
        cairo_arc(cr, p[0], p[1], 2.2, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    return close_canvas(c, "MENU_HIGHLIGHT", 0x5A3A08);
}

// The title "Rotor Duel": gold letters with a dark outline and a rotor swoosh beneath.
Picture title() {
    const int w = 560, h = 110;
    Canvas c = open_canvas(w, h);
    cairo_t* cr = c.cr;
    // Swoosh: a long blade shape under the letters.
    cairo_move_to(cr, 50, 94);
    cairo_curve_to(cr, 180, 82, 380, 82, 510, 94);
    cairo_curve_to(cr, 380, 104, 180, 104, 50, 94);
    cairo_close_path(cr);
    set_colour(cr, 0x1A1008);
    cairo_set_line_width(cr, 4);
    cairo_stroke_preserve(cr);
    cairo_pattern_t* blade = cairo_pattern_create_linear(40, 0, 520, 0);
    add_stop(blade, 0.0, 0x606870);
    add_stop(blade, 0.5, 0xE0E6EC);
    add_stop(blade, 1.0, 0x606870);
    cairo_set_source(cr, blade);
    cairo_fill(cr);
    cairo_pattern_destroy(blade);
    // Shadow, then the letters.
    cairo_pattern_t* shadow = cairo_pattern_create_rgba(0, 0, 0, 0.6);
    outlined_text(cr, "Rotor Duel", 74, w / 2.0 + 3, 48 + 4, shadow, 0x000000, 10);
    cairo_pattern_destroy(shadow);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, 12, 0, 80);
    add_stop(fill, 0.0, 0xFFFFE8);
    add_stop(fill, 0.45, 0xFFE060);
    add_stop(fill, 0.55, 0xFFB828);
    add_stop(fill, 1.0, 0xE06A10);
    outlined_text(cr, "Rotor Duel", 74, w / 2.0, 48, fill, 0x1A1008, 9);
    cairo_pattern_destroy(fill);
    return close_canvas(c, "MENU_TITLE", 0x1A1008);
}

// The light plate behind the sub-screens' texts.
Picture panel() {
    Canvas c = open_canvas(PANEL_W, PANEL_H);
    cairo_t* cr = c.cr;
    rounded_rect(cr, 1, 1, PANEL_W - 2, PANEL_H - 2, 22);
    set_colour(cr, 0x5A6A86);
    cairo_fill(cr);
    rounded_rect(cr, 4, 4, PANEL_W - 8, PANEL_H - 8, 19);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, PANEL_H);
    add_stop(g, 0.0, 0xFAFBFD);
    add_stop(g, 1.0, 0xDCE3ED);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    rounded_rect(cr, 10.5, 10.5, PANEL_W - 21, PANEL_H - 21, 14);
    set_colour(cr, 0xAEBBD0);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    return close_canvas(c, "MENU_PANEL", 0x5A6A86);
}

// The spinning emblem of the Credits screen: crossed rotor blades in a ringed roundel.
Picture credits_picture() {
    Canvas c = open_canvas(250, 220);
    cairo_t* cr = c.cr;
    const double cx = 125, cy = 110;
    set_colour(cr, 0x2A1C08);
    cairo_arc(cr, cx, cy, 106, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_t* ring = cairo_pattern_create_linear(0, 4, 0, 216);
    add_stop(ring, 0.0, 0xFFE48A);
    add_stop(ring, 0.5, 0xD09A30);
    add_stop(ring, 1.0, 0x8A5A14);
    cairo_set_source(cr, ring);
    cairo_arc(cr, cx, cy, 103, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(ring);
    set_colour(cr, 0x1A2448);
    cairo_arc(cr, cx, cy, 90, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_t* disc = cairo_pattern_create_radial(cx - 25, cy - 30, 10, cx, cy, 88);
    add_stop(disc, 0.0, 0x6AA8E8);
    add_stop(disc, 1.0, 0x1E4686);
    cairo_set_source(cr, disc);
    cairo_arc(cr, cx, cy, 87, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(disc);
    // Rivets around the ring.
    for (int i = 0; i < 24; i++) {
        double a = i * 2 * M_PI / 24;
        set_colour(cr, 0x5A3A08);
        cairo_arc(cr, cx + 96.5 * cos(a), cy + 96.5 * sin(a), 2.4, 0, 2 * M_PI);
        cairo_fill(cr);
        set_colour(cr, 0xFFF0C0);
        cairo_arc(cr, cx + 96.5 * cos(a) - 0.6, cy + 96.5 * sin(a) - 0.6, 1.1, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    // Green and red stars for the two pilots.
    for (int i = 0; i < 2; i++) {
        double sx = cx + (i ? 52 : -52), sy = cy + 48;
        cairo_new_path(cr);
        for (int k = 0; k < 10; k++) {
            double a = -M_PI / 2 + k * M_PI / 5;
            double r = k % 2 ? 6.5 : 15;
            cairo_line_to(cr, sx + r * cos(a), sy + r * sin(a));
        }
        cairo_close_path(cr);
        set_colour(cr, i ? RED_HELI.base : GREEN_HELI.base);
        cairo_fill_preserve(cr);
        set_colour(cr, 0xF4F0E0);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
    }
    // Crossed blades.
    cairo_save(cr);
    cairo_translate(cr, cx - 84, cy - 84);
    paint_rotor(cr, 168, 4, 20, 0xE8B838);
    cairo_restore(cr);
    return close_canvas(c, "MENU_CREDITS_PICTURE", 0x2A1C08);
}

// A rotor disc of the menu's size.
Picture rotor(const std::string& name, int size, int blades, double width) {
    Canvas c = open_canvas(size, size);
    paint_rotor(c.cr, size, blades, width, 0x1E2126);
    return close_canvas(c, name, PANEL_EDGE);
}

// The menu's drifting clouds, pink underneath in the dusk light: two round
// ones, then two long flat ones.
const CloudStyle MENU_CLOUDS[] = {
    {"MENU_CLOUD_0", 140, 74, 21, DUSK_EDGE, 0xC08CA8},
    {"MENU_CLOUD_1", 112, 62, 22, DUSK_EDGE, 0xC08CA8},
    {"MENU_CLOUD_2", 230, 46, 23, DUSK_EDGE, 0xC08CA8},
    {"MENU_CLOUD_3", 190, 40, 24, DUSK_EDGE, 0xC08CA8},
};

// A tiny unused placeholder.
Picture placeholder(const std::string& name) {
    Canvas c = open_canvas(1, 1);
    return close_canvas(c, name);
}

}  // namespace

// Paints objects 0 to 20 of "Menu Graphics.dat" in file order.
std::vector<Picture> paint_menu_pictures() {
    std::vector<Picture> pictures;
    pictures.push_back(background());
    pictures.push_back(menu_heli("MENU_HELI_1", GREEN_HELI));
    pictures.push_back(menu_heli("MENU_HELI_2", RED_HELI));
    for (const CloudStyle& cloud : MENU_CLOUDS) pictures.push_back(paint_cloud(cloud));
    pictures.push_back(item("MENU_ITEM_CREDITS", "Credits"));
    pictures.push_back(credits_picture());
    pictures.push_back(item("MENU_ITEM_CONTROLS", "Controls"));
    pictures.push_back(title());
    pictures.push_back(item("MENU_ITEM_ONE_PLAYER", "1 Player"));
    pictures.push_back(item("MENU_ITEM_OPTIONS", "Options"));
    pictures.push_back(panel());
    pictures.push_back(item("MENU_ITEM_EXIT", "Exit"));
    pictures.push_back(highlight());
    pictures.push_back(rotor("MENU_TAIL_ROTOR", 68, 2, 8));
    pictures.push_back(placeholder("MENU_RESERVED_17"));
    pictures.push_back(rotor("MENU_MAIN_ROTOR", 136, 4, 16));
    pictures.push_back(item("MENU_ITEM_TWO_PLAYERS", "2 Players"));
    pictures.push_back(placeholder("MENU_RESERVED_20"));
    return pictures;
}

// Paints the desktop icon: a green helicopter on a round sky badge, drawn
// on a 64-unit square scaled to the size asked for.
Picture paint_icon(int size) {
    Canvas c = open_canvas(size, size);
    cairo_t* cr = c.cr;
    cairo_scale(cr, size / 64.0, size / 64.0);
    set_colour(cr, 0x14223C);
    cairo_arc(cr, 32, 32, 31, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 3, 0, 61);
    add_stop(g, 0.0, 0x2E6EC4);
    add_stop(g, 0.7, 0x8EC0EC);
    add_stop(g, 1.0, 0xCFE6F6);
    cairo_set_source(cr, g);
    cairo_arc(cr, 32, 32, 29, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // A hill line at the bottom of the badge.
    cairo_save(cr);
    cairo_arc(cr, 32, 32, 29, 0, 2 * M_PI);
    cairo_clip(cr);
    set_colour(cr, 0x5CA436);
    cairo_move_to(cr, 0, 52);
    cairo_curve_to(cr, 20, 46, 40, 50, 64, 47);
    cairo_line_to(cr, 64, 64);
    cairo_line_to(cr, 0, 64);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, 7.5, 17.0);
    cairo_scale(cr, 0.6, 0.6);
    paint_helicopter(cr, GREEN_HELI, 0, Windows::Glass, 1);
    // Main rotor seen edge-on and the tail rotor disc.
    set_colour(cr, 0x2A2E34);
    rounded_rect(cr, -6, 3.5, 66, 3.4, 1.7);
    cairo_fill(cr);
    set_colour(cr, 0x2A2E34, 0.9);
    cairo_set_line_width(cr, 3.0);
    cairo_move_to(cr, 76 - 9, 11 + 5);
    cairo_line_to(cr, 76 + 9, 11 - 5);
    cairo_stroke(cr);
    set_colour(cr, 0x9AA0A8);
    cairo_arc(cr, 76, 11, 2.6, 0, 2 * M_PI);
    cairo_arc(cr, 26, 5, 3.2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
    return close_canvas(c, "ICON", 0x14223C);
}

// The pictures of "Graphics.dat": bars, helicopters, rotors, weather, sceneries.
#include "art_common.h"

#include <cmath>

namespace {

constexpr int FRAME_W = 80;     // helicopter frame width, pixels
constexpr int FRAME_H = 44;     // helicopter frame height, pixels
constexpr int BAR_W = 250;      // length of a full bar, pixels
constexpr int BAR_H = 18;       // height of a bar fill, pixels
constexpr int GROUND_W = 800;   // ground strip width, pixels
constexpr int GROUND_H = 48;    // ground strip height, pixels
constexpr int SCREEN_W = 800;   // backdrop width, pixels
constexpr int SCREEN_H = 600;   // backdrop height, pixels

// Paints a bar fill: a rounded-looking vertical gradient, the same in every column.
Picture bar_fill(const std::string& name, uint32_t top, uint32_t mid, uint32_t bottom) {
    Canvas c = open_canvas(BAR_W, BAR_H);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, BAR_H);
    add_stop(g, 0.0, mix(top, 0xFFFFFF, 0.35));
    add_stop(g, 0.18, top);
    add_stop(g, 0.5, mid);
    add_stop(g, 0.85, bottom);
    add_stop(g, 1.0, mix(bottom, 0x000000, 0.35));
    cairo_set_source(c.cr, g);
    cairo_paint(c.cr);
    cairo_pattern_destroy(g);
    return close_canvas(c, name);
}

// Paints the frame behind a bar: a dark trough with a metal rim.
Picture bar_frame(const std::string& name) {
    Canvas c = open_canvas(BAR_W + 2, BAR_H + 2);
    cairo_t* cr = c.cr;
    set_colour(cr, 0xC9CED6);
    cairo_rectangle(cr, 0, 0, BAR_W + 2, BAR_H + 2);
    cairo_fill(cr);
    set_colour(cr, 0x2B3038);
    cairo_rectangle(cr, 1, 1, BAR_W, BAR_H);
    cairo_fill(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 1, 0, BAR_H + 1);
    add_stop(g, 0.0, 0x0E1116);
    add_stop(g, 1.0, 0x2A3038);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 1, 1, BAR_W, BAR_H);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Quarter ticks in the empty trough.
    set_colour(cr, 0x4A525C);
    for (int k = 1; k < 4; k++) {
        cairo_rectangle(cr, 1 + k * BAR_W / 4, 2, 1, BAR_H - 2);
    }
    cairo_fill(cr);
    return close_canvas(c, name, 0x2B3038);
}

// Paints a body sheet: six frames side by side with a one-pixel margin.
Picture heli_sheet(const std::string& name, const HeliColours& colours, uint32_t seed) {
    Canvas c = open_canvas(1 + 6 * (FRAME_W + 1), FRAME_H + 1);
    for (int k = 0; k < 6; k++) {
        cairo_save(c.cr);
        cairo_rectangle(c.cr, 1 + k * (FRAME_W + 1), 1, FRAME_W, FRAME_H);
        cairo_clip(c.cr);
        cairo_translate(c.cr, 1 + k * (FRAME_W + 1), 1);
        paint_helicopter(c.cr, colours, k, Windows::Holes, seed);
        cairo_restore(c.cr);
    }
    return close_canvas(c, name);
}

// Paints the overlay: the canopy glass alone.
Picture heli_overlay() {
    Canvas c = open_canvas(FRAME_W, FRAME_H);
    paint_canopy_glass(c.cr, false);
    return close_canvas(c, "HELI_OVERLAY");
}

// Paints the bullet: a short tracer, bright yellow over an orange core with
// a dark rim so it shows against the pale snow sky too; its corners are left
// clear so it reads as a rounded streak.
Picture bullet() {
    const uint32_t M = MAGENTA, D = 0x7A2E04, Y = 0xFFF06A, P = 0xFFFBC8, O = 0xFF8A1C, R = 0xFF5A08;
    Picture p;
    p.name = "BULLET";
    p.w = 8;
    p.h = 4;
    p.pixels = {M, D, D, D, D, D, D, M,
                D, Y, P, P, P, P, Y, D,
                D, O, R, R, R, R, O, D,
                M, D, D, D, D, D, D, M};
    return p;
}

// Paints the raindrop: a thin streak slanting a little to the right, the left
// column brightest at the top and the right column at the bottom.
Picture raindrop() {
    Picture p;
    p.name = "RAINDROP";
    p.w = 2;
    p.h = 10;
    p.pixels.resize(20);
    for (int y = 0; y < 10; y++) {
        double t = y / 9.0;
        p.pixels[y * 2] = mix(0xC4D4E4, 0x7C8C9C, t);
        p.pixels[y * 2 + 1] = mix(0x7C8C9C, 0xD8E4F0, t);
    }
    return p;
}

// Paints the snowflake: a soft white dot.
Picture snowflake() {
    Canvas c = open_canvas(5, 5);
    cairo_t* cr = c.cr;
    cairo_pattern_t* g = cairo_pattern_create_radial(2.5, 2.5, 0, 2.5, 2.5, 2.6);
    add_stop(g, 0.0, 0xFFFFFF);
    add_stop(g, 0.6, 0xF2F6FA);
    add_stop(g, 1.0, 0xC8D4E0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 2.5, 2.5, 2.6, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    return close_canvas(c, "SNOWFLAKE", 0xDDE6EE);
}

// The crest of a range of hills, its wave phases drawn from the seed.
Crest hill_crest(double base, double height, double waves, uint32_t seed) {
    Rng rng(seed);
    double p1 = rng.range(0, 6.28), p2 = rng.range(0, 6.28), p3 = rng.range(0, 6.28);
    return {base, height, waves, 0.55, {0.3, 0.12, 0.04}, {1.0, 2.7, 9.1}, {p1, p2, p3}};
}

// Fills a range of hills with a gradient from crest colour to foot colour.
void hills(cairo_t* cr, double base, double height, double waves, uint32_t seed, uint32_t crest,
           uint32_t foot) {
    fill_ridge(cr, hill_crest(base, height, waves, seed), crest, foot, 20);
}

// Paints a sky gradient from top to horizon.
void sky(cairo_t* cr, uint32_t top, uint32_t middle, uint32_t low, uint32_t horizon) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 560);
    add_stop(g, 0.0, top);
    add_stop(g, 0.45, middle);
    add_stop(g, 0.8, low);
    add_stop(g, 1.0, horizon);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

// Paints a row of small conifers standing on a hill crest.
void conifers(cairo_t* cr, double base, double height, double waves, uint32_t seed, int count,
              uint32_t colour, bool snowy) {
    Rng rng(seed + 101);
    Crest crest = hill_crest(base, height, waves, seed);
    for (int i = 0; i < count; i++) {
        double x = rng.range(0, SCREEN_W);
        double y = crest_y(crest, x);
        y += rng.range(1, 6);
        double th = rng.range(8, 15), tw = th * 0.38;
        set_colour(cr, colour);
        cairo_move_to(cr, x, y - th);
        cairo_line_to(cr, x + tw, y);
        cairo_line_to(cr, x - tw, y);
        cairo_close_path(cr);
        cairo_fill(cr);
        if (snowy) {
            set_colour(cr, 0xF4F8FC, 0.9);
            cairo_move_to(cr, x, y - th);
            cairo_line_to(cr, x + tw * 0.45, y - th * 0.55);
            cairo_line_to(cr, x - tw * 0.45, y - th * 0.55);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
}

// Clear day: deep blue above, pale at the horizon, a sun glow and hazy blue hills.
Picture backdrop_clear() {
    Canvas c = open_canvas(SCREEN_W, SCREEN_H);
    cairo_t* cr = c.cr;
    sky(cr, 0x2360B8, 0x4F8FD6, 0x9CC6EC, 0xD8ECF8);
    // Sun glow high on the right.
    soft_blob(cr, 430, 130, 230, 230, 0xFFF8E0, 0.35);
    soft_blob(cr, 430, 130, 60, 60, 0xFFFDF0, 0.8);
    set_colour(cr, 0xFFFEF6);
    cairo_arc(cr, 430, 130, 22, 0, 2 * M_PI);
    cairo_fill(cr);
    // Faint high streaks of cirrus.
    Rng rng(71);
    for (int i = 0; i < 9; i++) {
        double x = rng.range(0, SCREEN_W), y = rng.range(40, 300);
        soft_blob(cr, x, y, rng.range(120, 260), rng.range(10, 18), 0xFFFFFF, 0.13);
    }
    // Haze rising from the horizon.
    cairo_pattern_t* haze = cairo_pattern_create_linear(0, 380, 0, 560);
    add_stop(haze, 0.0, 0xE8F4FC, 0.0);
    add_stop(haze, 1.0, 0xE8F4FC, 0.6);
    cairo_set_source(cr, haze);
    cairo_rectangle(cr, 0, 380, SCREEN_W, 220);
    cairo_fill(cr);
    cairo_pattern_destroy(haze);
    hills(cr, 530, 80, 1.6, 3, 0xB2CDE4, 0xC8DCEC);
    hills(cr, 552, 58, 2.4, 7, 0x94B8D0, 0xADC8DA);
    conifers(cr, 552, 58, 2.4, 7, 50, 0x86ABC2, false);
    hills(cr, 566, 34, 3.3, 11, 0x7FA8A6, 0x93B7B0);
    conifers(cr, 566, 34, 3.3, 11, 70, 0x739C98, false);
    return close_canvas(c, "BACKDROP_0");
}

// Storm: slate grey, darker above, heavy cloud banks, a faint light band at the horizon.
Picture backdrop_rain() {
    Canvas c = open_canvas(SCREEN_W, SCREEN_H);
    cairo_t* cr = c.cr;
    sky(cr, 0x1B2029, 0x36404D, 0x56626F, 0x8E9AA5);
    // Brooding cloud banks: dark lumps with paler undersides.
    Rng rng(53);
    for (int i = 0; i < 70; i++) {
        double y = rng.range(-30, 300);
        double x = rng.range(-60, SCREEN_W + 60);
        double r = rng.range(40, 110) * (1.0 - y / 600);
        soft_blob(cr, x, y + r * 0.25, r * 1.6, r * 0.7, 0x6A7684, 0.18);
        soft_blob(cr, x, y, r * 1.5, r * 0.75, 0x151A22, 0.28);
    }
    // The lighter band low in the sky.
    cairo_pattern_t* band = cairo_pattern_create_linear(0, 420, 0, 560);
    add_stop(band, 0.0, 0xA8B4BE, 0.0);
    add_stop(band, 0.7, 0xA8B4BE, 0.35);
    add_stop(band, 1.0, 0xA8B4BE, 0.2);
    cairo_set_source(cr, band);
    cairo_rectangle(cr, 0, 420, SCREEN_W, 180);
    cairo_fill(cr);
    cairo_pattern_destroy(band);
    // Veils of distant rain.
    cairo_set_line_width(cr, 1.0);
    for (int i = 0; i < 500; i++) {
        double x = rng.range(-40, SCREEN_W), y = rng.range(0, 560), len = rng.range(14, 40);
        set_colour(cr, 0xB8C6D4, rng.range(0.05, 0.13));
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + len * 0.18, y + len);
        cairo_stroke(cr);
    }
    hills(cr, 540, 70, 1.7, 5, 0x55616E, 0x5E6A76);
    hills(cr, 560, 44, 2.8, 13, 0x3D4854, 0x47525D);
    conifers(cr, 560, 44, 2.8, 13, 60, 0x34404A, false);
    return close_canvas(c, "BACKDROP_1");
}

// Winter: pale grey-blue to near white, snowy hills with a few dark pines.
Picture backdrop_snow() {
    Canvas c = open_canvas(SCREEN_W, SCREEN_H);
    cairo_t* cr = c.cr;
    sky(cr, 0x8AA2BC, 0xB2C3D6, 0xD6E0EA, 0xF0F4F8);
    Rng rng(61);
    for (int i = 0; i < 30; i++) {
        double x = rng.range(-60, SCREEN_W + 60), y = rng.range(-20, 260);
        soft_blob(cr, x, y, rng.range(90, 200), rng.range(30, 60), 0xE8EEF4, 0.18);
    }
    hills(cr, 520, 95, 1.4, 9, 0xB9C9DB, 0xD2DDE8);
    // Snow caps: the upper part of the far range lit white.
    cairo_save(cr);
    ridge_path(cr, hill_crest(520, 95, 1.4, 9));
    cairo_clip(cr);
    cairo_pattern_t* caps = cairo_pattern_create_linear(0, 425, 0, 500);
    add_stop(caps, 0.0, 0xF4F8FC, 0.85);
    add_stop(caps, 1.0, 0xF4F8FC, 0.0);
    cairo_set_source(cr, caps);
    cairo_paint(cr);
    cairo_pattern_destroy(caps);
    cairo_restore(cr);
    hills(cr, 548, 62, 2.2, 17, 0xE9EFF6, 0xC6D3E2);
    conifers(cr, 548, 62, 2.2, 17, 90, 0x4E6678, true);
    hills(cr, 566, 34, 3.1, 23, 0xF6F9FC, 0xBFCDDE);
    conifers(cr, 566, 34, 3.1, 23, 45, 0x35505E, true);
    // Snow hanging in the air far away.
    for (int i = 0; i < 260; i++) {
        double x = rng.range(0, SCREEN_W), y = rng.range(0, 560);
        set_colour(cr, 0xFFFFFF, rng.range(0.25, 0.6));
        cairo_arc(cr, x, y, rng.range(0.6, 1.3), 0, 2 * M_PI);
        cairo_fill(cr);
    }
    return close_canvas(c, "BACKDROP_2");
}

// Grass over a soil band.
Picture ground_grass() {
    Canvas c = open_canvas(GROUND_W, GROUND_H);
    cairo_t* cr = c.cr;
    Rng rng(31);
    cairo_pattern_t* soil = cairo_pattern_create_linear(0, 10, 0, GROUND_H);
    add_stop(soil, 0.0, 0x6E4A2C);
    add_stop(soil, 1.0, 0x3E2818);
    cairo_set_source(cr, soil);
    cairo_paint(cr);
    cairo_pattern_destroy(soil);
    // Strata and stones in the soil.
    for (int i = 0; i < 140; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(18, GROUND_H);
        double rx = rng.range(1.5, 4.5);
        uint32_t stone = mix(0x8C7A66, 0x5A4A3A, rng.uniform());
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, rx, rx * 0.6);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        set_colour(cr, stone);
        cairo_fill(cr);
        set_colour(cr, 0xC8B8A0, 0.5);
        cairo_arc(cr, x - rx * 0.3, y - rx * 0.25, rx * 0.3, 0, 2 * M_PI);
        cairo_fill(cr);
    }
    for (int i = 0; i < 40; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(20, GROUND_H);
        set_colour(cr, 0x2A1A10, 0.35);
        cairo_set_line_width(cr, 0.8);
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, x + 6, y + 2, x + 10, y - 1, x + 16, y + 1);
        cairo_stroke(cr);
    }
    // Turf with a ragged underside.
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, GROUND_W, 0);
    for (int x = GROUND_W; x >= 0; x -= 4) {
        cairo_line_to(cr, x, 13 + 2.2 * sin(x * 0.09) + rng.range(-1.5, 1.5));
    }
    cairo_close_path(cr);
    cairo_pattern_t* turf = cairo_pattern_create_linear(0, 0, 0, 16);
    add_stop(turf, 0.0, 0x86C850);
    add_stop(turf, 0.4, 0x5CA436);
    add_stop(turf, 1.0, 0x336E22);
    cairo_set_source(cr, turf);
    cairo_fill(cr);
    cairo_pattern_destroy(turf);
    // Blades of grass.
    cairo_set_line_width(cr, 1.0);
    for (int i = 0; i < 1400; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(2, 15), len = rng.range(2, 5);
        set_colour(cr, mix(0x2E6A1E, 0xA8E070, rng.uniform()), 0.85);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + rng.range(-1.2, 1.2), y - len);
        cairo_stroke(cr);
    }
    // Sunlit top edge.
    set_colour(cr, 0x9AD862);
    cairo_rectangle(cr, 0, 0, GROUND_W, 1.5);
    cairo_fill(cr);
    return close_canvas(c, "GROUND_0");
}

// Wet mud with puddles reflecting the grey sky.
Picture ground_mud() {
    Canvas c = open_canvas(GROUND_W, GROUND_H);
    cairo_t* cr = c.cr;
    Rng rng(37);
    cairo_pattern_t* mud = cairo_pattern_create_linear(0, 0, 0, GROUND_H);
    add_stop(mud, 0.0, 0x5E4630);
    add_stop(mud, 0.3, 0x4C3826);
    add_stop(mud, 1.0, 0x2A1E14);
    cairo_set_source(cr, mud);
    cairo_paint(cr);
    cairo_pattern_destroy(mud);
    // Clods and tyre-like ruts.
    for (int i = 0; i < 260; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(3, GROUND_H);
        double r = rng.range(1.5, 5);
        soft_blob(cr, x, y, r * 1.6, r * 0.7, rng.uniform() < 0.5 ? 0x6E5438 : 0x2A1E14, 0.6);
    }
    // Wet sheen streaks.
    for (int i = 0; i < 60; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(3, 30);
        soft_blob(cr, x, y, rng.range(8, 22), 1.2, 0xA8A098, 0.35);
    }
    // Puddles: dark rim, sky reflection, a bright glint.
    double x = 20;
    while (x < GROUND_W - 30) {
        double w = rng.range(30, 80), y = rng.range(8, 24), h = rng.range(4, 7);
        cairo_save(cr);
        cairo_translate(cr, x + w / 2, y);
        cairo_scale(cr, w / 2, h / 2);
        cairo_arc(cr, 0, 0, 1.12, 0, 2 * M_PI);
        cairo_restore(cr);
        set_colour(cr, 0x221810);
        cairo_fill(cr);
        cairo_save(cr);
        cairo_translate(cr, x + w / 2, y);
        cairo_scale(cr, w / 2, h / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, y - h / 2, 0, y + h / 2);
        add_stop(g, 0.0, 0x5A6672);
        add_stop(g, 1.0, 0x9AA6B2);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        set_colour(cr, 0xD8E0E8, 0.8);
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, x + w * 0.25, y + h * 0.15);
        cairo_line_to(cr, x + w * 0.55, y + h * 0.15);
        cairo_stroke(cr);
        // Rain rings.
        set_colour(cr, 0xC8D2DC, 0.5);
        cairo_save(cr);
        cairo_translate(cr, x + w * rng.range(0.3, 0.7), y);
        cairo_scale(cr, 2.5, 0.8);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        cairo_set_line_width(cr, 0.7);
        cairo_stroke(cr);
        x += w + rng.range(60, 160);
    }
    // Trampled dark grass along the top edge.
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, GROUND_W, 0);
    for (int px = GROUND_W; px >= 0; px -= 5) cairo_line_to(cr, px, 3 + rng.range(0, 3));
    cairo_close_path(cr);
    set_colour(cr, 0x4A5A2A);
    cairo_fill(cr);
    set_colour(cr, 0x6A7A3E);
    cairo_rectangle(cr, 0, 0, GROUND_W, 1);
    cairo_fill(cr);
    return close_canvas(c, "GROUND_1");
}

// Snow with soft drifts and blue shadows over frozen earth.
Picture ground_snow() {
    Canvas c = open_canvas(GROUND_W, GROUND_H);
    cairo_t* cr = c.cr;
    Rng rng(41);
    cairo_pattern_t* earth = cairo_pattern_create_linear(0, 30, 0, GROUND_H);
    add_stop(earth, 0.0, 0x5A5048);
    add_stop(earth, 1.0, 0x3A3430);
    cairo_set_source(cr, earth);
    cairo_paint(cr);
    cairo_pattern_destroy(earth);
    // Snow blanket with a wavy underside.
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, GROUND_W, 0);
    for (int x = GROUND_W; x >= 0; x -= 4)
        cairo_line_to(cr, x, 36 + 4 * sin(x * 0.021) + 2 * sin(x * 0.07) + rng.range(-0.8, 0.8));
    cairo_close_path(cr);
    cairo_pattern_t* snow = cairo_pattern_create_linear(0, 0, 0, 40);
    add_stop(snow, 0.0, 0xFFFFFF);
    add_stop(snow, 0.5, 0xEEF3F9);
    add_stop(snow, 1.0, 0xC9D7E8);
    cairo_set_source(cr, snow);
    cairo_fill(cr);
    cairo_pattern_destroy(snow);
    // Drifts: long swells, each lit on its crest and shadowed blue along its foot,
    // the nearer ones lower in the strip.
    for (int i = 0; i < 22; i++) {
        double y = 6 + i * 1.2 + rng.range(-1, 1);
        double x = rng.range(-60, GROUND_W), w = rng.range(80, 180), hump = rng.range(3, 6);
        cairo_new_path(cr);
        cairo_move_to(cr, x, y + hump);
        cairo_curve_to(cr, x + w * 0.25, y + hump * 0.2, x + w * 0.35, y, x + w * 0.5, y);
        cairo_curve_to(cr, x + w * 0.7, y, x + w * 0.8, y + hump * 0.5, x + w, y + hump);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + hump);
        add_stop(g, 0.0, 0xFFFFFF);
        add_stop(g, 0.6, 0xEEF3FA);
        add_stop(g, 1.0, 0xB4C6DC);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    // Sparkles.
    for (int i = 0; i < 180; i++) {
        set_colour(cr, i % 3 ? 0xFFFFFF : 0xD6E6FF, 0.9);
        cairo_rectangle(cr, (int)rng.range(0, GROUND_W), (int)rng.range(2, 34), 1, 1);
        cairo_fill(cr);
    }
    set_colour(cr, 0xFFFFFF);
    cairo_rectangle(cr, 0, 0, GROUND_W, 2);
    cairo_fill(cr);
    return close_canvas(c, "GROUND_2");
}

// The match clouds, grey-blue underneath: two round ones, then two long flat ones.
const CloudStyle MATCH_CLOUDS[] = {
    {"CLOUD_0", 78, 42, 11, SKY_EDGE, 0xA9B6C6},
    {"CLOUD_1", 64, 36, 12, SKY_EDGE, 0xA9B6C6},
    {"CLOUD_2", 128, 26, 13, SKY_EDGE, 0xA9B6C6},
    {"CLOUD_3", 106, 23, 14, SKY_EDGE, 0xA9B6C6},
};

// Paints a rotor picture of the given size.
Picture rotor(const std::string& name, int size, int blades, double width) {
    Canvas c = open_canvas(size, size);
    paint_rotor(c.cr, size, blades, width, 0x1E2126);
    return close_canvas(c, name);
}

}  // namespace

// Paints the 24 pictures of "Graphics.dat" in file order.
std::vector<Picture> paint_game_pictures() {
    std::vector<Picture> pictures;
    pictures.push_back(bar_fill("AMMO_BAR_1", 0xF2DA6A, 0xC9A02E, 0x5E8A26));
    pictures.push_back(bar_fill("AMMO_BAR_2", 0xF2D26A, 0xC99A2E, 0x9A3A1E));
    pictures.push_back(bar_frame("AMMO_FRAME"));
    pictures.push_back(heli_sheet("HELI_1", GREEN_HELI, 1));
    pictures.push_back(heli_sheet("HELI_2", RED_HELI, 2));
    pictures.push_back(bullet());
    pictures.push_back(ground_grass());
    pictures.push_back(backdrop_clear());
    for (const CloudStyle& cloud : MATCH_CLOUDS) pictures.push_back(paint_cloud(cloud));
    pictures.push_back(bar_fill("HEALTH_BAR_1", 0x7EE05A, 0x2FA52A, 0x175C17));
    pictures.push_back(bar_fill("HEALTH_BAR_2", 0xF2705A, 0xC42A22, 0x6A1410));
    pictures.push_back(bar_frame("HEALTH_FRAME"));
    pictures.push_back(raindrop());
    pictures.push_back(ground_mud());
    pictures.push_back(backdrop_rain());
    pictures.push_back(rotor("TAIL_ROTOR", 34, 2, 4.0));
    pictures.push_back(snowflake());
    pictures.push_back(ground_snow());
    pictures.push_back(backdrop_snow());
    pictures.push_back(rotor("MAIN_ROTOR", 68, 4, 8.0));
    pictures.push_back(heli_overlay());
    return pictures;
}

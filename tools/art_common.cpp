// Painting helpers shared by the game's and the menu's pictures.
#include "art_common.h"

#include <cmath>

const HeliColours GREEN_HELI = {0xE4FFA4, 0xA4E244, 0x528E1E, 0x24480F, 0xDCE8C4, Markings::DarkTeeth};
const HeliColours RED_HELI = {0xAA3028, 0x801814, 0x360806, 0xF4ECD0, 0x42241F, Markings::LightStripes};

// ---- Random numbers ----

// Advances the xorshift generator.
uint32_t Rng::next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Gives a value in [0, 1).
double Rng::uniform() { return (next() >> 8) / 16777216.0; }

// Gives a value in [a, b).
double Rng::range(double a, double b) { return a + (b - a) * uniform(); }

// ---- Canvas ----

// Opens a transparent ARGB canvas.
Canvas open_canvas(int w, int h) {
    Canvas c;
    c.w = w;
    c.h = h;
    c.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    c.cr = cairo_create(c.surface);
    return c;
}

// Flattens the canvas onto magenta and the edge colour, and frees it.
Picture close_canvas(Canvas& canvas, const std::string& name, uint32_t edge) {
    cairo_destroy(canvas.cr);
    cairo_surface_flush(canvas.surface);
    Picture p;
    p.name = name;
    p.w = canvas.w;
    p.h = canvas.h;
    p.pixels.resize((size_t)p.w * p.h);
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface);
    int stride = cairo_image_surface_get_stride(canvas.surface);
    const uint32_t er = (edge >> 16) & 255, eg = (edge >> 8) & 255, eb = edge & 255;
    for (int y = 0; y < p.h; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + (size_t)y * stride);
        for (int x = 0; x < p.w; x++) {
            uint32_t px = row[x];
            uint32_t a = px >> 24;
            uint32_t out;
            if (a < 128) {
                out = MAGENTA;
            } else {
                // Premultiplied colour plus the edge colour for the uncovered part.
                uint32_t r = ((px >> 16) & 255) + (er * (255 - a) + 127) / 255;
                uint32_t g = ((px >> 8) & 255) + (eg * (255 - a) + 127) / 255;
                uint32_t b = (px & 255) + (eb * (255 - a) + 127) / 255;
                if (r > 255) r = 255;
                if (g > 255) g = 255;
                if (b > 255) b = 255;
                out = (r << 16) | (g << 8) | b;
                if (out == MAGENTA) out = 0xFE00FF; // an opaque pixel must never read as a hole
            }
            p.pixels[(size_t)y * p.w + x] = out;
        }
    }
    cairo_surface_destroy(canvas.surface);
    canvas.surface = nullptr;
    canvas.cr = nullptr;
    return p;
}

// ---- Colours and shapes ----

// Sets a 0xRRGGBB source colour.
void set_colour(cairo_t* cr, uint32_t rgb, double alpha) {
    cairo_set_source_rgba(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                          (rgb & 255) / 255.0, alpha);
}

// Adds a 0xRRGGBB gradient stop.
void add_stop(cairo_pattern_t* pattern, double offset, uint32_t rgb, double alpha) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((rgb >> 16) & 255) / 255.0,
                                      ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha);
}

// Builds the gradient stop by stop.
cairo_pattern_t* vertical_gradient(double y0, double y1, const std::vector<Stop>& stops) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    for (const Stop& stop : stops) add_stop(g, stop.offset, stop.colour, stop.alpha);
    return g;
}

// Paints with the gradient as source.
void paint_gradient(cairo_t* cr, double y0, double y1, const std::vector<Stop>& stops) {
    cairo_pattern_t* g = vertical_gradient(y0, y1, stops);
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

// Mixes two colours channel by channel.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        uint32_t c = (uint32_t)std::lround(ca + (cb - ca) * t);
        out |= (c > 255 ? 255 : c) << shift;
    }
    return out;
}

// Adds a rounded rectangle path.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Draws a circle of radius r in a space scaled to the ellipse's half axes.
void ellipse_path(cairo_t* cr, double x, double y, double rx, double ry, double r) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Paints a soft round blob that fades out at its rim.
void soft_blob(cairo_t* cr, double x, double y, double rx, double ry, uint32_t colour,
               double alpha) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    add_stop(g, 0.0, colour, alpha);
    add_stop(g, 0.3, colour, alpha * 0.75);
    add_stop(g, 0.65, colour, alpha * 0.3);
    add_stop(g, 1.0, colour, 0.0);
    cairo_set_source(cr, g);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

// Paints the sun's glow and core as soft blobs, then its disc.
void paint_sun(cairo_t* cr, const Sun& sun) {
    soft_blob(cr, sun.x, sun.y, sun.glow_rx, sun.glow_ry, sun.glow, sun.glow_alpha);
    soft_blob(cr, sun.x, sun.y, sun.core_r, sun.core_r, sun.core, sun.core_alpha);
    set_colour(cr, sun.disc);
    cairo_arc(cr, sun.x, sun.y, sun.disc_r, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Paints the specks one by one.
void paint_specks(cairo_t* cr, Rng& rng, const Specks& specks) {
    for (int i = 0; i < specks.count; i++) {
        double x = rng.range(0, SCENE_W), y = rng.range(0, specks.bottom);
        double alpha = rng.range(specks.alpha_min, specks.alpha_max);
        if (specks.fade > 0) alpha *= 1.0 - y / specks.fade; // dimmer toward the horizon
        set_colour(cr, 0xFFFFFF, alpha);
        cairo_arc(cr, x, y, rng.range(specks.r_min, specks.r_max), 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// Paints a bold outlined label centred on a point.
void outlined_text(cairo_t* cr, const char* text, double size, double cx, double cy,
                   cairo_pattern_t* fill, uint32_t outline, double outline_width) {
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    cairo_font_extents_t fext;
    cairo_font_extents(cr, &fext);
    double x = cx - ext.width / 2 - ext.x_bearing;
    double y = cy + (fext.ascent - fext.descent) / 2 - fext.ascent * 0.06;
    cairo_new_path(cr);
    cairo_move_to(cr, x, y);
    cairo_text_path(cr, text);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, outline_width);
    set_colour(cr, outline);
    cairo_stroke_preserve(cr);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---- Hills ----

// Sums the crest's three waves at x.
double crest_y(const Crest& crest, double x) {
    double t = x / SCENE_W;
    double sum = crest.level;
    for (int k = 0; k < 3; k++) sum += crest.amp[k] * sin(t * crest.waves * crest.freq[k] * 6.28 + crest.phase[k]);
    return crest.base - crest.height * sum;
}

// Traces the crest every 2 pixels, a little past both side edges.
void ridge_path(cairo_t* cr, const Crest& crest) {
    cairo_new_path(cr);
    cairo_move_to(cr, -2, SCENE_H);
    for (int x = -2; x <= SCENE_W + 2; x += 2) cairo_line_to(cr, x, crest_y(crest, x));
    cairo_line_to(cr, SCENE_W + 2, SCENE_H);
    cairo_close_path(cr);
}

// Fills the hills with their gradient.
void fill_ridge(cairo_t* cr, const Crest& crest, uint32_t top, uint32_t bottom, double foot) {
    ridge_path(cr, crest);
    cairo_pattern_t* g = vertical_gradient(crest.base - crest.height, crest.base + foot, {{0.0, top}, {1.0, bottom}});
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// ---- Helicopter ----

// Cabin pod outline: nose at the left, roof just below the rotor band.
static void cabin_path(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 3.0, 27.0);
    cairo_curve_to(cr, 3.0, 20.0, 8.0, 13.5, 17.0, 12.5);
    cairo_line_to(cr, 43.0, 11.5);
    cairo_curve_to(cr, 49.0, 11.5, 53.0, 13.5, 57.0, 16.0);
    cairo_line_to(cr, 58.0, 22.0);
    cairo_curve_to(cr, 53.0, 23.0, 51.0, 30.0, 46.0, 33.5);
    cairo_line_to(cr, 14.0, 34.5);
    cairo_curve_to(cr, 8.0, 34.5, 3.0, 32.0, 3.0, 27.0);
    cairo_close_path(cr);
}

constexpr double WRECK_TAIL_DROOP = 0.3; // radians the tail of a wreck hangs down about its break

// Turns the tail pieces down about the break behind the cabin by droop
// radians (0 on a whole helicopter, more on a wreck).
static void droop_tail(cairo_t* cr, double droop) {
    cairo_translate(cr, 54.0, 19.0);
    cairo_rotate(cr, droop);
    cairo_translate(cr, -54.0, -19.0);
}

// Tail boom from the cabin back to the fin.
static void boom_path(cairo_t* cr, double droop) {
    cairo_save(cr);
    droop_tail(cr, droop);
    cairo_new_path(cr);
    cairo_move_to(cr, 52.0, 15.0);
    cairo_line_to(cr, 74.0, 15.5);
    cairo_line_to(cr, 74.0, 19.5);
    cairo_line_to(cr, 52.0, 22.5);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// Swept tail fin carrying the tail rotor hub at (76, 11).
static void fin_path(cairo_t* cr, double droop) {
    cairo_save(cr);
    droop_tail(cr, droop);
    cairo_new_path(cr);
    cairo_move_to(cr, 66.0, 16.0);
    cairo_line_to(cr, 72.0, 4.5);
    cairo_curve_to(cr, 74.0, 3.0, 78.0, 3.0, 79.0, 5.0);
    cairo_line_to(cr, 79.0, 17.0);
    cairo_line_to(cr, 76.0, 21.5);
    cairo_line_to(cr, 70.0, 20.5);
    cairo_close_path(cr);
    cairo_restore(cr);
}

// Small horizontal stabiliser under the boom end.
static void stabiliser_path(cairo_t* cr, double droop) {
    cairo_save(cr);
    droop_tail(cr, droop);
    cairo_new_path(cr);
    rounded_rect(cr, 60.0, 18.5, 9.0, 2.6, 1.2);
    cairo_restore(cr);
}

// Windshield and side window, the shapes left open for the glass.
static void window_path(cairo_t* cr) {
    cairo_new_path(cr);
    cairo_move_to(cr, 6.0, 24.0);
    cairo_curve_to(cr, 6.5, 19.0, 10.0, 15.5, 17.0, 14.6);
    cairo_line_to(cr, 22.5, 14.3);
    cairo_line_to(cr, 22.5, 24.0);
    cairo_close_path(cr);
    rounded_rect(cr, 26.0, 14.5, 9.5, 8.0, 1.8);
}

// Skid gear: two struts and the long runner with its upturned front.
static void paint_skids(cairo_t* cr, uint32_t colour, bool bent) {
    cairo_save(cr);
    set_colour(cr, colour);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, 1.8);
    cairo_move_to(cr, 17.0, 33.0);
    cairo_line_to(cr, 14.0, 42.0);
    cairo_move_to(cr, 40.0, 33.0);
    cairo_line_to(cr, bent ? 45.0 : 42.0, bent ? 41.5 : 42.0);
    cairo_stroke(cr);
    // The runner's underside lies on the frame's bottom row, where the ground begins.
    cairo_set_line_width(cr, 2.0);
    cairo_move_to(cr, 3.5, 38.5);
    cairo_curve_to(cr, 4.5, 41.8, 6.0, 42.9, 9.0, 42.9);
    if (bent) {
        cairo_line_to(cr, 40.0, 42.9);
        cairo_line_to(cr, 50.0, 41.2);
    } else {
        cairo_line_to(cr, 51.0, 42.9);
    }
    cairo_stroke(cr);
    // Sheen along the top of the tube, so the gear shows against a dark sky.
    set_colour(cr, mix(colour, 0xFFFFFF, 0.45));
    cairo_set_line_width(cr, 0.9);
    cairo_move_to(cr, 6.0, 42.0);
    cairo_line_to(cr, bent ? 40.0 : 50.0, 42.0);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// Fills the current path with the paint gradient of the helicopter.
static void fill_paint(cairo_t* cr, const HeliColours& c, double darken) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 10, 0, 35);
    add_stop(g, 0.0, mix(c.light, 0x1A1A1A, darken));
    add_stop(g, 0.35, mix(c.base, 0x1A1A1A, darken));
    add_stop(g, 1.0, mix(c.dark, 0x101010, darken));
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Paints a plume of smoke puffs trailing up and back from a point.
static void paint_smoke(cairo_t* cr, Rng& rng, double x, double y, int puffs, double size,
                        uint32_t colour) {
    for (int i = puffs - 1; i >= 0; i--) {
        double px = x + i * size * 1.05 + rng.range(-0.8, 0.8);
        double py = y - i * size * 0.6 + rng.range(-1.0, 1.0);
        double r = size * (0.62 + 0.16 * i);
        uint32_t tone = mix(colour, 0xC8C8C8, i * 0.08);
        cairo_pattern_t* g = cairo_pattern_create_radial(px - r * 0.35, py - r * 0.35, 0, px, py, r);
        add_stop(g, 0.0, mix(tone, 0xFFFFFF, 0.3), 1.0);
        add_stop(g, 0.65, tone, 0.95);
        add_stop(g, 1.0, mix(tone, 0x000000, 0.2), 0.2);
        cairo_set_source(cr, g);
        cairo_arc(cr, px, py, r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

// Paints the damage marks of one damage level inside the current clip.
static void paint_damage(cairo_t* cr, int damage, Rng& rng) {
    // Dents: a dark crescent with a light rim.
    int dents = damage >= 1 ? 1 + damage : 0;
    for (int i = 0; i < dents; i++) {
        double x = rng.range(8, 52), y = rng.range(15, 32), r = rng.range(1.8, 2.8);
        cairo_pattern_t* dent = cairo_pattern_create_radial(x - r * 0.4, y - r * 0.4, 0, x, y, r);
        add_stop(dent, 0.0, 0x000000, 0.65);
        add_stop(dent, 1.0, 0x000000, 0.15);
        cairo_set_source(cr, dent);
        cairo_arc(cr, x, y, r, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(dent);
        set_colour(cr, 0xFFFFFF, 0.6);
        cairo_set_line_width(cr, 0.8);
        cairo_arc(cr, x, y, r, 0.1, 1.7);
        cairo_stroke(cr);
        // A scratch trailing from the dent.
        set_colour(cr, 0xD8DCD8, 0.7);
        cairo_set_line_width(cr, 0.6);
        cairo_move_to(cr, x + r, y);
        cairo_line_to(cr, x + r + rng.range(3, 6), y + rng.range(-1.5, 1.5));
        cairo_stroke(cr);
    }
    // Scratches and bare metal where the paint came off.
    if (damage >= 1) {
        int chips = damage == 1 ? 2 : damage + 2;
        for (int i = 0; i < chips; i++) {
            double x = rng.range(10, 54), y = rng.range(14, 32);
            cairo_new_path(cr);
            for (int k = 0; k < 5; k++) {
                double a = k * 2 * M_PI / 5 + rng.range(-0.4, 0.4);
                double r = rng.range(1.5, 3.2);
                cairo_line_to(cr, x + r * cos(a) * 1.3, y + r * sin(a));
            }
            cairo_close_path(cr);
            set_colour(cr, 0xA8ACA8);
            cairo_fill_preserve(cr);
            set_colour(cr, 0x505050, 0.8);
            cairo_set_line_width(cr, 0.5);
            cairo_stroke(cr);
        }
        // Bullet holes.
        for (int i = 0; i < (damage - 1) * 3; i++) {
            double x = rng.range(8, 56), y = rng.range(14, 33);
            set_colour(cr, 0x101010);
            cairo_arc(cr, x, y, 0.9, 0, 2 * M_PI);
            cairo_fill(cr);
        }
    }
    // Scorch: soft black burns.
    if (damage >= 3) {
        int burns = damage == 3 ? 3 : 6;
        for (int i = 0; i < burns; i++) {
            double x = rng.range(10, 56), y = rng.range(14, 33), r = rng.range(4, 8);
            cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
            add_stop(g, 0.0, 0x0A0806, 0.9);
            add_stop(g, 0.6, 0x1A1410, 0.6);
            add_stop(g, 1.0, 0x1A1410, 0.0);
            cairo_set_source(cr, g);
            cairo_paint(cr);
            cairo_pattern_destroy(g);
        }
    }
    if (damage >= 4) {
        set_colour(cr, 0x000000, 0.3);
        cairo_paint(cr);
    }
}

// Paints the markings of the tail boom over its paint: chevrons pointing at
// the nose, or bands round the boom.
static void paint_boom_markings(cairo_t* cr, const HeliColours& c, double darken, double droop) {
    cairo_save(cr);
    boom_path(cr, droop);
    cairo_clip(cr);
    droop_tail(cr, droop);
    set_colour(cr, mix(c.trim, 0x202020, darken));
    if (c.markings == Markings::DarkTeeth) {
        cairo_set_line_width(cr, 1.6);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        for (double x : {55.5, 61.5}) {
            cairo_move_to(cr, x + 3.5, 13.5);
            cairo_line_to(cr, x, 18.5);
            cairo_line_to(cr, x + 3.5, 23.5);
        }
        cairo_stroke(cr);
    } else {
        for (double x : {55.5, 60.0, 64.5}) cairo_rectangle(cr, x, 13.0, 1.7, 11.0);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// Paints the markings of the fin over its paint: a chequer of squares, or
// bars across it.
static void paint_fin_markings(cairo_t* cr, const HeliColours& c, double darken, double droop) {
    cairo_save(cr);
    fin_path(cr, droop);
    cairo_clip(cr);
    droop_tail(cr, droop);
    set_colour(cr, mix(c.trim, 0x202020, darken));
    if (c.markings == Markings::DarkTeeth) {
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 5; col++)
                if ((row + col) % 2 == 0) cairo_rectangle(cr, 65.0 + col * 3, 2.0 + row * 3, 3.0, 3.0);
    } else {
        for (double y : {6.0, 10.5, 15.0}) cairo_rectangle(cr, 60.0, y, 22.0, 2.0);
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

// Paints the markings of the cabin inside its clip: a dark nose cap whose
// trailing edge is cut in saw teeth with a thin stripe running back from it,
// or twin light pinstripes from the nose to the boom.
static void paint_cabin_markings(cairo_t* cr, const HeliColours& c, double darken) {
    set_colour(cr, mix(c.trim, 0x202020, darken));
    if (c.markings == Markings::DarkTeeth) {
        cairo_move_to(cr, 0.0, 17.0);
        cairo_line_to(cr, 7.0, 17.0);
        cairo_line_to(cr, 7.0, 24.0);
        cairo_line_to(cr, 14.0, 25.0);
        cairo_line_to(cr, 9.0, 28.0);
        cairo_line_to(cr, 16.0, 30.0);
        cairo_line_to(cr, 11.0, 32.5);
        cairo_line_to(cr, 18.0, 36.0);
        cairo_line_to(cr, 0.0, 36.0);
        cairo_close_path(cr);
        cairo_move_to(cr, 12.0, 25.8);
        cairo_line_to(cr, 60.0, 24.5);
        cairo_line_to(cr, 60.0, 26.0);
        cairo_line_to(cr, 12.0, 27.3);
        cairo_close_path(cr);
    } else {
        for (double dy : {-1.6, 1.4}) {
            cairo_move_to(cr, 2.0, 26.0 + dy);
            cairo_line_to(cr, 60.0, 24.5 + dy);
            cairo_line_to(cr, 60.0, 25.7 + dy);
            cairo_line_to(cr, 2.0, 27.2 + dy);
            cairo_close_path(cr);
        }
    }
    cairo_fill(cr);
}

// Paints the helicopter pieces (boom, fin, cabin) with outline and paint.
static void paint_airframe(cairo_t* cr, const HeliColours& c, int damage, Windows windows,
                           Rng& rng, bool wreck) {
    double darken = wreck ? 0.78 : (damage >= 4 ? 0.25 : 0.0);
    double droop = wreck ? WRECK_TAIL_DROOP : 0.0; // the wreck's tail hangs broken
    uint32_t outline = mix(c.dark, 0x000000, 0.5);
    // Dark outline under everything, so the pieces join in one silhouette.
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, 2.0);
    set_colour(cr, outline);
    boom_path(cr, droop);
    cairo_stroke(cr);
    fin_path(cr, droop);
    cairo_stroke(cr);
    stabiliser_path(cr, droop);
    cairo_stroke(cr);
    cabin_path(cr);
    cairo_stroke(cr);

    boom_path(cr, droop);
    fill_paint(cr, c, darken + 0.08);
    paint_boom_markings(cr, c, darken, droop);
    fin_path(cr, droop);
    fill_paint(cr, c, darken);
    paint_fin_markings(cr, c, darken, droop);
    stabiliser_path(cr, droop);
    fill_paint(cr, c, darken + 0.1);

    cabin_path(cr);
    fill_paint(cr, c, darken);

    cairo_save(cr);
    cabin_path(cr);
    cairo_clip(cr);
    // The belly, then the markings.
    set_colour(cr, mix(c.belly, 0x202020, darken));
    cairo_rectangle(cr, 0, 29.5, 60, 8);
    cairo_fill(cr);
    paint_cabin_markings(cr, c, darken);
    // Sheen along the roof.
    cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 11, 0, 17);
    add_stop(sheen, 0.0, 0xFFFFFF, wreck ? 0.0 : 0.45);
    add_stop(sheen, 1.0, 0xFFFFFF, 0.0);
    cairo_set_source(cr, sheen);
    cairo_rectangle(cr, 14, 11, 34, 6);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
    // Door seam and hinge line.
    set_colour(cr, outline, 0.7);
    cairo_set_line_width(cr, 0.6);
    cairo_move_to(cr, 37.5, 14.0);
    cairo_line_to(cr, 37.5, 31.5);
    cairo_move_to(cr, 24.5, 14.0);
    cairo_line_to(cr, 24.5, 32.5);
    cairo_stroke(cr);
    paint_damage(cr, damage, rng);
    cairo_restore(cr);

    // Damage on the boom and fin as well.
    if (damage >= 3) {
        cairo_save(cr);
        boom_path(cr, droop);
        cairo_clip(cr);
        Rng boom_rng(rng.next());
        for (int i = 0; i < damage - 1; i++) {
            double x = boom_rng.range(54, 72), y = boom_rng.range(15, 21);
            set_colour(cr, 0x0A0A0A, 0.6);
            cairo_arc(cr, x, y, boom_rng.range(1.5, 3.0), 0, 2 * M_PI);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }

    // Engine cowling on the roof with its exhaust.
    set_colour(cr, outline);
    rounded_rect(cr, 27.5, 7.8, 20.0, 5.2, 2.2);
    cairo_fill(cr);
    cairo_pattern_t* cowl = cairo_pattern_create_linear(0, 8, 0, 13);
    add_stop(cowl, 0.0, mix(0xB8BCC0, 0x181818, darken));
    add_stop(cowl, 1.0, mix(0x5C6066, 0x101010, darken));
    cairo_set_source(cr, cowl);
    rounded_rect(cr, 28.3, 8.5, 18.4, 3.9, 1.8);
    cairo_fill(cr);
    cairo_pattern_destroy(cowl);
    set_colour(cr, 0x202020);
    rounded_rect(cr, 45.0, 9.5, 4.0, 2.6, 1.0);
    cairo_fill(cr);
    // Intake grille.
    set_colour(cr, 0x2A2E33, 0.8);
    cairo_set_line_width(cr, 0.6);
    for (double x = 31.0; x < 37.0; x += 1.5) {
        cairo_move_to(cr, x, 9.5);
        cairo_line_to(cr, x, 11.6);
    }
    cairo_stroke(cr);

    // Rotor mast, its head stub shows when the blades are gone.
    set_colour(cr, 0x2E3136);
    cairo_rectangle(cr, 24.6, wreck ? 6.5 : 4.5, 2.8, wreck ? 3.5 : 5.5);
    cairo_fill(cr);
    set_colour(cr, 0x6B7077);
    cairo_rectangle(cr, 25.2, wreck ? 6.5 : 4.5, 0.9, wreck ? 3.5 : 5.5);
    cairo_fill(cr);

    // Windows: frame lines, then the glass or the hole.
    set_colour(cr, outline);
    cairo_set_line_width(cr, 1.3);
    window_path(cr);
    cairo_stroke(cr);
    if (windows == Windows::Holes) {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        window_path(cr);
        cairo_fill(cr);
        cairo_restore(cr);
        if (wreck) {
            // Jagged shards left in the frames.
            set_colour(cr, 0x3A4048);
            cairo_move_to(cr, 6.5, 24.0);
            cairo_line_to(cr, 9.0, 19.0);
            cairo_line_to(cr, 11.0, 24.0);
            cairo_close_path(cr);
            cairo_move_to(cr, 22.5, 14.5);
            cairo_line_to(cr, 19.0, 17.5);
            cairo_line_to(cr, 22.5, 19.5);
            cairo_close_path(cr);
            cairo_move_to(cr, 26.3, 22.3);
            cairo_line_to(cr, 29.0, 18.0);
            cairo_line_to(cr, 31.0, 22.3);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    } else {
        paint_canopy_glass(cr, true);
    }
}

// Paints one helicopter body at a damage level, or its wreck.
void paint_helicopter(cairo_t* cr, const HeliColours& c, int damage, Windows windows,
                      uint32_t seed) {
    Rng rng(seed * 2654435761u + damage * 97u + 1u);
    cairo_save(cr);
    if (damage >= 5) {
        // The wreck: skids crushed flat, body settled nose-down into the ground.
        set_colour(cr, 0x1E1E1E);
        cairo_set_line_width(cr, 2.0);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, 4.0, 42.5);
        cairo_line_to(cr, 22.0, 42.8);
        cairo_move_to(cr, 30.0, 42.6);
        cairo_line_to(cr, 52.0, 41.8);
        cairo_stroke(cr);
        cairo_save(cr);
        cairo_translate(cr, 0.0, 8.0);
        cairo_translate(cr, 30.0, 30.0);
        cairo_rotate(cr, 0.07);
        cairo_translate(cr, -30.0, -30.0);
        paint_airframe(cr, c, 4, windows, rng, true);
        cairo_restore(cr);
        // Embers and smoke over the wreck.
        Rng smoke(seed + 11);
        paint_smoke(cr, smoke, 34.0, 20.0, 5, 4.0, 0x3C3C3C);
        for (int i = 0; i < 5; i++) {
            double x = smoke.range(12, 56), y = smoke.range(28, 38);
            cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, 2.2);
            add_stop(g, 0.0, 0xFFE070, 1.0);
            add_stop(g, 0.5, 0xF06010, 0.9);
            add_stop(g, 1.0, 0xA02000, 0.0);
            cairo_set_source(cr, g);
            cairo_arc(cr, x, y, 2.2, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        }
        cairo_restore(cr);
        return;
    }
    paint_skids(cr, damage >= 4 ? 0x34373C : 0x4E545C, damage >= 3);
    paint_airframe(cr, c, damage, windows, rng, false);
    if (damage >= 2) {
        Rng smoke(seed + damage * 7);
        int puffs = damage == 2 ? 3 : damage == 3 ? 4 : 5;
        uint32_t colour = damage == 2 ? 0xA4A4A4 : damage == 3 ? 0x707070 : 0x3A3A3A;
        paint_smoke(cr, smoke, 50.0, 12.0, puffs, 3.0 + damage * 0.6, colour);
    }
    if (damage >= 4) {
        // Flames licking out of the engine bay.
        cairo_pattern_t* g = cairo_pattern_create_radial(46, 11, 0, 46, 11, 4.5);
        add_stop(g, 0.0, 0xFFF3A0, 1.0);
        add_stop(g, 0.45, 0xFF9A20, 0.95);
        add_stop(g, 1.0, 0xC03000, 0.0);
        cairo_set_source(cr, g);
        cairo_arc(cr, 46, 11, 4.5, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
    cairo_restore(cr);
}

// Paints the canopy glass: a blue tint, lighter at the top, with a highlight.
void paint_canopy_glass(cairo_t* cr, bool pilot) {
    cairo_save(cr);
    window_path(cr);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 13, 0, 25);
    add_stop(g, 0.0, 0xD8F0FF);
    add_stop(g, 0.5, 0x7FB4E0);
    add_stop(g, 1.0, 0x3E6FA8);
    cairo_set_source(cr, g);
    cairo_set_line_width(cr, 1.3);
    cairo_stroke_preserve(cr);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(g);
    cairo_clip(cr);
    if (pilot) {
        // Helmeted pilot seen through the windshield.
        set_colour(cr, 0x26303C);
        cairo_arc(cr, 18.5, 18.0, 2.6, 0, 2 * M_PI);
        cairo_fill(cr);
        rounded_rect(cr, 15.0, 20.5, 7.5, 6.0, 2.0);
        cairo_fill(cr);
        set_colour(cr, 0xE8ECF0);
        cairo_arc(cr, 18.5, 17.6, 2.3, M_PI, 2 * M_PI);
        cairo_fill(cr);
        set_colour(cr, 0x1A1A1A);
        rounded_rect(cr, 15.9, 17.6, 2.6, 1.5, 0.6);
        cairo_fill(cr);
    }
    set_colour(cr, 0xFFFFFF, 0.8);
    cairo_move_to(cr, 9.0, 22.0);
    cairo_line_to(cr, 15.0, 14.0);
    cairo_line_to(cr, 17.5, 14.0);
    cairo_line_to(cr, 11.0, 23.0);
    cairo_close_path(cr);
    cairo_move_to(cr, 27.0, 21.0);
    cairo_line_to(cr, 31.0, 14.0);
    cairo_line_to(cr, 32.5, 14.0);
    cairo_line_to(cr, 28.5, 21.0);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_restore(cr);
}

// ---- Clouds ----

// Paints a soft cloud of rounded lobes filling most of its picture.
Picture paint_cloud(const CloudStyle& style) {
    const int w = style.w, h = style.h;
    const uint32_t underside = style.underside;
    Canvas c = open_canvas(w, h);
    cairo_t* cr = c.cr;
    Rng rng(style.seed);
    // A row of lobes along a flat base, tallest in the middle, and a few
    // smaller ones heaped on top.
    struct Lobe { double x, y, r; };
    Lobe lobes[32];
    int row = 3 + w / 55;
    int count = 0;
    double base = h * 0.8;
    auto add_lobe = [&](double x, double y, double r) {
        if (x - r < 1) r = x - 1;
        if (x + r > w - 1) r = w - 1 - x;
        if (y - r < 1) y = r + 1;
        if (count < 32 && r > 2) lobes[count++] = {x, y, r};
    };
    for (int i = 0; i < row; i++) {
        double t = (i + 0.5) / row;
        double bulge = pow(sin(t * M_PI), 0.7);
        double r = (h * 0.16 + h * 0.3 * bulge) * rng.range(0.75, 1.1);
        double x = w * (0.1 + 0.8 * t) + rng.range(-w * 0.03, w * 0.03);
        add_lobe(x, base - r * 0.45 - h * 0.08 * bulge, r);
    }
    int heaps = 1 + w / 90;
    for (int i = 0; i < heaps; i++) {
        double t = rng.range(0.3, 0.7);
        double r = h * rng.range(0.22, 0.3);
        add_lobe(w * t, h * 0.42 + rng.range(-2, 2), r);
    }
    double bottom = h - 2.0;
    auto outline = [&]() {
        cairo_new_path(cr);
        for (int i = 0; i < count; i++) {
            cairo_new_sub_path(cr);
            cairo_arc(cr, lobes[i].x, lobes[i].y, lobes[i].r, 0, 2 * M_PI);
        }
        double inset = h > w * 0.4 ? 0.14 : 0.05; // round clouds taper more at the ends
        rounded_rect(cr, w * inset, base - h * 0.22, w * (1 - 2 * inset),
                     bottom - (base - h * 0.22), (bottom - (base - h * 0.22)) / 2);
    };
    // Body: bright above, grey-blue along the flat base.
    outline();
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
    add_stop(g, 0.0, 0xFFFFFF);
    add_stop(g, 0.5, mix(0xFFFFFF, underside, 0.15));
    add_stop(g, 0.8, mix(0xFFFFFF, underside, 0.6));
    add_stop(g, 1.0, underside);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Each lobe gets a soft shadow below and a glow on its upper left.
    cairo_save(cr);
    outline();
    cairo_clip(cr);
    for (int i = 0; i < count; i++) {
        const Lobe& l = lobes[i];
        cairo_pattern_t* s = cairo_pattern_create_radial(l.x, l.y - l.r * 0.4, l.r * 0.6, l.x,
                                                         l.y - l.r * 0.2, l.r * 1.15);
        add_stop(s, 0.0, underside, 0.0);
        add_stop(s, 0.8, underside, 0.14);
        add_stop(s, 1.0, underside, 0.0);
        cairo_set_source(cr, s);
        cairo_arc(cr, l.x, l.y, l.r * 1.2, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(s);
    }
    for (int i = 0; i < count; i++) {
        const Lobe& l = lobes[i];
        double gx = l.x - l.r * 0.3, gy = l.y - l.r * 0.35;
        cairo_pattern_t* s = cairo_pattern_create_radial(gx, gy, 0, gx, gy, l.r * 0.75);
        add_stop(s, 0.0, 0xFFFFFF, 0.9);
        add_stop(s, 1.0, 0xFFFFFF, 0.0);
        cairo_set_source(cr, s);
        cairo_arc(cr, gx, gy, l.r * 0.75, 0, 2 * M_PI);
        cairo_fill(cr);
        cairo_pattern_destroy(s);
    }
    cairo_restore(cr);
    return close_canvas(c, style.name, style.edge);
}

// ---- Rotors ----

// Paints tapered blades and a hub, centred in a square of the given size.
void paint_rotor(cairo_t* cr, double size, int blades, double blade_width, uint32_t tip) {
    double c = size / 2.0;
    double len = size / 2.0 - 1.0;
    cairo_save(cr);
    cairo_translate(cr, c, c);
    for (int i = 0; i < blades; i++) {
        cairo_save(cr);
        cairo_rotate(cr, i * 2 * M_PI / blades + 0.3);
        double w = blade_width;
        // Blade body: slightly tapered, with a lighter leading edge.
        cairo_new_path(cr);
        cairo_move_to(cr, 0, -w * 0.55);
        cairo_line_to(cr, len - w * 0.4, -w * 0.45);
        cairo_arc(cr, len - w * 0.4, 0, w * 0.45, -M_PI / 2, M_PI / 2);
        cairo_line_to(cr, 0, w * 0.55);
        cairo_close_path(cr);
        cairo_pattern_t* g = cairo_pattern_create_linear(0, -w / 2, 0, w / 2);
        add_stop(g, 0.0, 0xA7ADB4);
        add_stop(g, 0.45, 0x6C7279);
        add_stop(g, 1.0, 0x3C4046);
        cairo_set_source(cr, g);
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(g);
        cairo_clip(cr);
        // Dark tip band.
        set_colour(cr, tip);
        cairo_rectangle(cr, len * 0.8, -w, len, 2 * w);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Hub.
    double hr = size * 0.085;
    cairo_pattern_t* h = cairo_pattern_create_radial(-hr * 0.3, -hr * 0.3, 0, 0, 0, hr);
    add_stop(h, 0.0, 0xD0D4D8);
    add_stop(h, 1.0, 0x33373C);
    cairo_set_source(cr, h);
    cairo_arc(cr, 0, 0, hr, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(h);
    cairo_restore(cr);
}

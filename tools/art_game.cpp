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

constexpr double HORIZON_Y = 560; // y where a backdrop's sky meets the far ground
constexpr uint32_t SNOW_WHITE = 0xF4F8FC; // snow lit on hilltops and on the tips of trees

// The crest of a range of hills, its wave phases drawn from the seed.
Crest hill_crest(double base, double height, double waves, uint32_t seed) {
    Rng rng(seed);
    double p1 = rng.range(0, 6.28), p2 = rng.range(0, 6.28), p3 = rng.range(0, 6.28);
    return {base, height, waves, 0.55, {0.3, 0.12, 0.04}, {1.0, 2.7, 9.1}, {p1, p2, p3}};
}

// Paints a row of small conifers standing on a hill crest, their places
// drawn from the range's seed.
void conifers(cairo_t* cr, const Crest& crest, uint32_t seed, int count, uint32_t colour,
              bool snowy) {
    Rng rng(seed + 101);
    for (int i = 0; i < count; i++) {
        double x = rng.range(0, SCENE_W);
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
            set_colour(cr, SNOW_WHITE, 0.9);
            cairo_move_to(cr, x, y - th);
            cairo_line_to(cr, x + tw * 0.45, y - th * 0.55);
            cairo_line_to(cr, x - tw * 0.45, y - th * 0.55);
            cairo_close_path(cr);
            cairo_fill(cr);
        }
    }
}

// Lights the upper part of a range white, fading out 20 pixels above its base line.
void snow_caps(cairo_t* cr, const Crest& crest) {
    cairo_save(cr);
    ridge_path(cr, crest);
    cairo_clip(cr);
    paint_gradient(cr, crest.base - crest.height, crest.base - 20,
                   {{0.0, SNOW_WHITE, 0.85}, {1.0, SNOW_WHITE, 0.0}});
    cairo_restore(cr);
}

// One range of hills in a backdrop, with a row of conifers along its crest.
struct HillRange {
    double base;           // y the crest rises above
    double height;         // how far the crest rises at most
    double waves;          // long waves across the picture
    uint32_t seed;         // seed of the crest's wave phases and of its trees' places
    uint32_t crest_colour; // colour where the hills rise highest
    uint32_t foot_colour;  // colour at their foot
    int trees;             // conifers along the crest, 0 for none
    uint32_t tree_colour;  // colour of the conifers
    bool snow_caps;        // whether the upper part is lit white with snow
};

// Paints a range of hills: the fill, the snow on top, then the trees.
void paint_hill_range(cairo_t* cr, const HillRange& range, bool snowy_trees) {
    Crest crest = hill_crest(range.base, range.height, range.waves, range.seed);
    fill_ridge(cr, crest, range.crest_colour, range.foot_colour, 20);
    if (range.snow_caps) snow_caps(cr, crest);
    conifers(cr, crest, range.seed, range.trees, range.tree_colour, snowy_trees);
}

// Soft flat patches of light scattered over a sky: cirrus streaks or snow haze.
struct SkyPatches {
    int count;             // how many, 0 for none
    double x_min, x_max;   // range of their centres across
    double y_min, y_max;   // range of their centres down
    double rx_min, rx_max; // range of their half widths
    double ry_min, ry_max; // range of their half heights
    uint32_t colour;       // their colour
    double alpha;          // their opacity at the centre
};

// Paints the patches, drawing their places and sizes from rng.
void paint_sky_patches(cairo_t* cr, Rng& rng, const SkyPatches& patches) {
    for (int i = 0; i < patches.count; i++) {
        double x = rng.range(patches.x_min, patches.x_max), y = rng.range(patches.y_min, patches.y_max);
        // Height before width: the order the scenes were first painted with.
        double ry = rng.range(patches.ry_min, patches.ry_max);
        double rx = rng.range(patches.rx_min, patches.rx_max);
        soft_blob(cr, x, y, rx, ry, patches.colour, patches.alpha);
    }
}

// Brooding cloud banks in the upper sky: dark lumps over paler undersides,
// smaller toward the horizon.
struct CloudBanks {
    int count;          // how many, 0 for none
    uint32_t underside; // colour of the pale glow under each lump
    uint32_t body;      // colour of the dark lump
};

// Paints the cloud banks, drawing their places and sizes from rng.
void paint_cloud_banks(cairo_t* cr, Rng& rng, const CloudBanks& banks) {
    for (int i = 0; i < banks.count; i++) {
        double y = rng.range(-30, 300);
        double x = rng.range(-60, SCENE_W + 60);
        double r = rng.range(40, 110) * (1.0 - y / SCENE_H);
        soft_blob(cr, x, y + r * 0.25, r * 1.6, r * 0.7, banks.underside, 0.18);
        soft_blob(cr, x, y, r * 1.5, r * 0.75, banks.body, 0.28);
    }
}

// Paints a band of light from top down to the bottom edge, its gradient
// running down to the horizon; nothing without stops.
void paint_light_band(cairo_t* cr, double top, const std::vector<Stop>& stops) {
    if (stops.empty()) return;
    cairo_pattern_t* g = vertical_gradient(top, HORIZON_Y, stops);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, top, SCENE_W, SCENE_H - top);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Veils of distant rain: thin faint streaks slanting a little to the right.
struct RainVeils {
    int count;       // how many streaks, 0 for none
    uint32_t colour; // their colour
};

// Paints the rain streaks, drawing their places, lengths and opacities from rng.
void paint_rain_veils(cairo_t* cr, Rng& rng, const RainVeils& veils) {
    cairo_set_line_width(cr, 1.0);
    for (int i = 0; i < veils.count; i++) {
        double x = rng.range(-40, SCENE_W), y = rng.range(0, HORIZON_Y), len = rng.range(14, 40);
        set_colour(cr, veils.colour, rng.range(0.05, 0.13));
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + len * 0.18, y + len);
        cairo_stroke(cr);
    }
}

// One match backdrop, its parts in the order they are painted; a part with
// a count of 0 (or no stops) is left out.
struct BackdropStyle {
    const char* name;            // datafile object name
    uint32_t sky[4];             // sky colours: top, middle, low and at the horizon
    bool sunny;                  // whether the sun shows
    Sun sun;                     // the sun, if it shows
    uint32_t seed;               // seed of the sky's scattered details
    SkyPatches patches;          // soft patches of light in the sky
    CloudBanks banks;            // heavy cloud banks
    double band_top;             // top of the light band low in the sky
    std::vector<Stop> band;      // the light band's gradient down to the horizon
    RainVeils veils;             // far-off rain
    bool snowy_trees;            // whether the conifers carry snow
    std::vector<HillRange> hills; // ranges of hills, farthest first
    Specks specks;               // snow hanging in the air in front of everything
};

// The three match scenes.
const BackdropStyle BACKDROPS[] = {
    {"BACKDROP_0", // clear day
     {0x2360B8, 0x4F8FD6, 0x9CC6EC, 0xD8ECF8}, // deep blue above, pale at the horizon
     true, {430, 130, 230, 230, 0xFFF8E0, 0.35, 60, 0xFFFDF0, 0.8, 22, 0xFFFEF6}, // sun high on the right
     71,
     {9, 0, SCENE_W, 40, 300, 120, 260, 10, 18, 0xFFFFFF, 0.13}, // faint high streaks of cirrus
     {},                                                 // no cloud banks
     380, {{0.0, 0xE8F4FC, 0.0}, {1.0, 0xE8F4FC, 0.6}}, // haze rising from the horizon
     {},                                                 // no rain
     false,
     {{530, 80, 1.6, 3, 0xB2CDE4, 0xC8DCEC, 0, 0, false}, // hazy blue hills
      {552, 58, 2.4, 7, 0x94B8D0, 0xADC8DA, 50, 0x86ABC2, false},
      {566, 34, 3.3, 11, 0x7FA8A6, 0x93B7B0, 70, 0x739C98, false}},
     {}}, // no snow
    {"BACKDROP_1", // storm
     {0x1B2029, 0x36404D, 0x56626F, 0x8E9AA5}, // slate grey, darker above
     false, {},
     53,
     {},                       // no light patches
     {70, 0x6A7684, 0x151A22}, // heavy banks with paler undersides
     420, {{0.0, 0xA8B4BE, 0.0}, {0.7, 0xA8B4BE, 0.35}, {1.0, 0xA8B4BE, 0.2}}, // lighter band low in the sky
     {500, 0xB8C6D4},          // veils of distant rain
     false,
     {{540, 70, 1.7, 5, 0x55616E, 0x5E6A76, 0, 0, false}, // dark wet hills
      {560, 44, 2.8, 13, 0x3D4854, 0x47525D, 60, 0x34404A, false}},
     {}}, // no snow
    {"BACKDROP_2", // winter
     {0x8AA2BC, 0xB2C3D6, 0xD6E0EA, 0xF0F4F8}, // pale grey-blue to near white
     false, {},
     61,
     {30, -60, SCENE_W + 60, -20, 260, 90, 200, 30, 60, 0xE8EEF4, 0.18}, // high snow haze
     {},     // no cloud banks
     0, {},  // no light band
     {},     // no rain
     true,   // snow on the pines
     {{520, 95, 1.4, 9, 0xB9C9DB, 0xD2DDE8, 0, 0, true}, // far range with snow caps
      {548, 62, 2.2, 17, 0xE9EFF6, 0xC6D3E2, 90, 0x4E6678, false},
      {566, 34, 3.1, 23, 0xF6F9FC, 0xBFCDDE, 45, 0x35505E, false}},
     {260, HORIZON_Y, 0.25, 0.6, 0.6, 1.3, 0}}, // snow hanging in the air far away
};

// Paints a backdrop from its style: sky, sun, weather, hills, then the snow in the air.
Picture paint_backdrop(const BackdropStyle& style) {
    Canvas c = open_canvas(SCENE_W, SCENE_H);
    cairo_t* cr = c.cr;
    paint_gradient(cr, 0, HORIZON_Y,
                   {{0.0, style.sky[0]}, {0.45, style.sky[1]}, {0.8, style.sky[2]}, {1.0, style.sky[3]}});
    if (style.sunny) paint_sun(cr, style.sun);
    // One random source for all the sky's scattered details, in painting order.
    Rng rng(style.seed);
    paint_sky_patches(cr, rng, style.patches);
    paint_cloud_banks(cr, rng, style.banks);
    paint_light_band(cr, style.band_top, style.band);
    paint_rain_veils(cr, rng, style.veils);
    for (const HillRange& range : style.hills) paint_hill_range(cr, range, style.snowy_trees);
    paint_specks(cr, rng, style.specks);
    return close_canvas(c, style.name);
}

// Pebbles in the soil, each with a pale glint on its upper left.
void paint_stones(cairo_t* cr, Rng& rng, int count) {
    for (int i = 0; i < count; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(18, GROUND_H);
        double rx = rng.range(1.5, 4.5);
        uint32_t stone = mix(0x8C7A66, 0x5A4A3A, rng.uniform());
        ellipse_path(cr, x, y, rx, rx * 0.6, 1);
        set_colour(cr, stone);
        cairo_fill(cr);
        set_colour(cr, 0xC8B8A0, 0.5);
        cairo_arc(cr, x - rx * 0.3, y - rx * 0.25, rx * 0.3, 0, 2 * M_PI);
        cairo_fill(cr);
    }
}

// Short dark wavy strata lines in the soil.
void paint_strata(cairo_t* cr, Rng& rng, int count) {
    for (int i = 0; i < count; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(20, GROUND_H);
        set_colour(cr, 0x2A1A10, 0.35);
        cairo_set_line_width(cr, 0.8);
        cairo_move_to(cr, x, y);
        cairo_curve_to(cr, x + 6, y + 2, x + 10, y - 1, x + 16, y + 1);
        cairo_stroke(cr);
    }
}

// Clods and tyre-like ruts in mud, light or dark.
void paint_clods(cairo_t* cr, Rng& rng, int count) {
    for (int i = 0; i < count; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(3, GROUND_H);
        double r = rng.range(1.5, 5);
        soft_blob(cr, x, y, r * 1.6, r * 0.7, rng.uniform() < 0.5 ? 0x6E5438 : 0x2A1E14, 0.6);
    }
}

// Streaks of wet sheen on mud.
void paint_sheen(cairo_t* cr, Rng& rng, int count) {
    for (int i = 0; i < count; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(3, 30);
        soft_blob(cr, x, y, rng.range(8, 22), 1.2, 0xA8A098, 0.35);
    }
}

// Puddles along the strip: dark rim, sky reflection, a bright glint and a rain ring.
void paint_puddles(cairo_t* cr, Rng& rng) {
    double x = 20;
    while (x < GROUND_W - 30) {
        double w = rng.range(30, 80), y = rng.range(8, 24), h = rng.range(4, 7);
        ellipse_path(cr, x + w / 2, y, w / 2, h / 2, 1.12);
        set_colour(cr, 0x221810);
        cairo_fill(cr);
        ellipse_path(cr, x + w / 2, y, w / 2, h / 2, 1);
        cairo_pattern_t* g = vertical_gradient(y - h / 2, y + h / 2, {{0.0, 0x5A6672}, {1.0, 0x9AA6B2}});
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
        ellipse_path(cr, x + w * rng.range(0.3, 0.7), y, 2.5, 0.8, 1);
        cairo_set_line_width(cr, 0.7);
        cairo_stroke(cr);
        x += w + rng.range(60, 160);
    }
}

// The top layer of a ground strip (turf, snow blanket, trampled grass): it
// covers the strip from the top edge down to a wavy, ragged underside.
struct TopLayer {
    int step;                      // pixels between the points of the underside
    double depth;                  // mean depth of the underside
    double amp[2];                 // swing of the underside's two waves, pixels (0: no wave)
    double freq[2];                // their frequencies, radians per pixel
    double jitter_min, jitter_max; // range of the ragged offset of each point
    double shade_bottom;           // y where the fill gradient ends
    std::vector<Stop> fill;        // fill gradient; a single stop is a flat colour
};

// Paints the top layer, drawing the ragged offsets from rng from right to left.
void paint_top_layer(cairo_t* cr, Rng& rng, const TopLayer& layer) {
    cairo_new_path(cr);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, GROUND_W, 0);
    for (int x = GROUND_W; x >= 0; x -= layer.step) {
        double y = layer.depth;
        for (int k = 0; k < 2; k++)
            if (layer.amp[k] != 0) y += layer.amp[k] * sin(x * layer.freq[k]);
        y += rng.range(layer.jitter_min, layer.jitter_max);
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    if (layer.fill.size() == 1) {
        set_colour(cr, layer.fill[0].colour);
        cairo_fill(cr);
        return;
    }
    cairo_pattern_t* g = vertical_gradient(0, layer.shade_bottom, layer.fill);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

// Blades of grass standing out of the turf.
void paint_blades(cairo_t* cr, Rng& rng, int count) {
    cairo_set_line_width(cr, 1.0);
    for (int i = 0; i < count; i++) {
        double x = rng.range(0, GROUND_W), y = rng.range(2, 15), len = rng.range(2, 5);
        set_colour(cr, mix(0x2E6A1E, 0xA8E070, rng.uniform()), 0.85);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + rng.range(-1.2, 1.2), y - len);
        cairo_stroke(cr);
    }
}

// Snow drifts: long swells, each lit on its crest and shadowed blue along
// its foot, the nearer ones lower in the strip.
void paint_drifts(cairo_t* cr, Rng& rng, int count) {
    for (int i = 0; i < count; i++) {
        double y = 6 + i * 1.2 + rng.range(-1, 1);
        double x = rng.range(-60, GROUND_W), w = rng.range(80, 180), hump = rng.range(3, 6);
        cairo_new_path(cr);
        cairo_move_to(cr, x, y + hump);
        cairo_curve_to(cr, x + w * 0.25, y + hump * 0.2, x + w * 0.35, y, x + w * 0.5, y);
        cairo_curve_to(cr, x + w * 0.7, y, x + w * 0.8, y + hump * 0.5, x + w, y + hump);
        cairo_close_path(cr);
        cairo_pattern_t* g =
            vertical_gradient(y, y + hump, {{0.0, 0xFFFFFF}, {0.6, 0xEEF3FA}, {1.0, 0xB4C6DC}});
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

// Single-pixel sparkles on snow, every third one faintly blue.
void paint_sparkles(cairo_t* cr, Rng& rng, int count) {
    for (int i = 0; i < count; i++) {
        set_colour(cr, i % 3 ? 0xFFFFFF : 0xD6E6FF, 0.9);
        // Row before column: the order the snow was first painted with.
        int y = (int)rng.range(2, 34);
        int x = (int)rng.range(0, GROUND_W);
        cairo_rectangle(cr, x, y, 1, 1);
        cairo_fill(cr);
    }
}

// One ground strip, its parts in the order they are painted; a part with a
// count of 0 is left out.
struct GroundStyle {
    const char* name;       // datafile object name
    uint32_t seed;          // seed of everything scattered on the strip
    double base_top;        // where the under-layer's gradient starts
    std::vector<Stop> base; // under-layer (soil, mud, frozen earth), down to the bottom edge
    int stones;             // pebbles in the soil
    int strata;             // strata lines in the soil
    int clods;              // clods in mud
    int sheen;              // wet sheen streaks
    bool puddles;           // whether puddles lie along the strip
    TopLayer top;           // the covering layer
    int blades;             // blades of grass
    int drifts;             // snow drifts
    int sparkles;           // sparkles on snow
    uint32_t edge;          // colour of the line along the top edge
    double edge_h;          // its height, pixels
};

// The ground under each match scene.
const GroundStyle GROUNDS[] = {
    {"GROUND_0", 31, // grass over a soil band
     10, {{0.0, 0x6E4A2C}, {1.0, 0x3E2818}},
     140, 40, 0, 0, false,
     {4, 13, {2.2, 0}, {0.09, 0}, -1.5, 1.5, 16, {{0.0, 0x86C850}, {0.4, 0x5CA436}, {1.0, 0x336E22}}}, // turf
     1400, 0, 0,
     0x9AD862, 1.5}, // sunlit top edge
    {"GROUND_1", 37, // wet mud with puddles reflecting the grey sky
     0, {{0.0, 0x5E4630}, {0.3, 0x4C3826}, {1.0, 0x2A1E14}},
     0, 0, 260, 60, true,
     {5, 3, {0, 0}, {0, 0}, 0, 3, 0, {{0.0, 0x4A5A2A}}}, // trampled dark grass
     0, 0, 0,
     0x6A7A3E, 1},
    {"GROUND_2", 41, // snow with soft drifts and blue shadows over frozen earth
     30, {{0.0, 0x5A5048}, {1.0, 0x3A3430}},
     0, 0, 0, 0, false,
     {4, 36, {4, 2}, {0.021, 0.07}, -0.8, 0.8, 40, {{0.0, 0xFFFFFF}, {0.5, 0xEEF3F9}, {1.0, 0xC9D7E8}}}, // blanket
     0, 22, 180,
     0xFFFFFF, 2},
};

// Paints a ground strip from its style, bottom layer first.
Picture paint_ground(const GroundStyle& style) {
    Canvas c = open_canvas(GROUND_W, GROUND_H);
    cairo_t* cr = c.cr;
    // One random source for everything scattered, in painting order.
    Rng rng(style.seed);
    paint_gradient(cr, style.base_top, GROUND_H, style.base);
    paint_stones(cr, rng, style.stones);
    paint_strata(cr, rng, style.strata);
    paint_clods(cr, rng, style.clods);
    paint_sheen(cr, rng, style.sheen);
    if (style.puddles) paint_puddles(cr, rng);
    paint_top_layer(cr, rng, style.top);
    paint_blades(cr, rng, style.blades);
    paint_drifts(cr, rng, style.drifts);
    paint_sparkles(cr, rng, style.sparkles);
    set_colour(cr, style.edge);
    cairo_rectangle(cr, 0, 0, GROUND_W, style.edge_h);
    cairo_fill(cr);
    return close_canvas(c, style.name);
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
    // Ammunition: brass, pale and lime-tinged for Player 1, dark and coppery for Player 2.
    pictures.push_back(bar_fill("AMMO_BAR_1", 0xF4EE7A, 0xD4D03A, 0x8A9A1E));
    pictures.push_back(bar_fill("AMMO_BAR_2", 0xC8862E, 0x9A5A1A, 0x4A2208));
    pictures.push_back(bar_frame("AMMO_FRAME"));
    pictures.push_back(heli_sheet("HELI_1", GREEN_HELI, 1));
    pictures.push_back(heli_sheet("HELI_2", RED_HELI, 2));
    pictures.push_back(bullet());
    pictures.push_back(paint_ground(GROUNDS[0]));
    pictures.push_back(paint_backdrop(BACKDROPS[0]));
    for (const CloudStyle& cloud : MATCH_CLOUDS) pictures.push_back(paint_cloud(cloud));
    // Health in the players' paint: light lime against deep red.
    pictures.push_back(bar_fill("HEALTH_BAR_1", 0xB2F064, 0x96DA3A, 0x5A961E));
    pictures.push_back(bar_fill("HEALTH_BAR_2", 0xB4302A, 0x8A1814, 0x4A0A08));
    pictures.push_back(bar_frame("HEALTH_FRAME"));
    pictures.push_back(raindrop());
    pictures.push_back(paint_ground(GROUNDS[1]));
    pictures.push_back(paint_backdrop(BACKDROPS[1]));
    pictures.push_back(rotor("TAIL_ROTOR", 34, 2, 4.0));
    pictures.push_back(snowflake());
    pictures.push_back(paint_ground(GROUNDS[2]));
    pictures.push_back(paint_backdrop(BACKDROPS[2]));
    pictures.push_back(rotor("MAIN_ROTOR", 68, 4, 8.0));
    pictures.push_back(heli_overlay());
    return pictures;
}

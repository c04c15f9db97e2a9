// Painting helpers shared by the game's and the menu's pictures.
#pragma once

#include "art.h"

#include <cairo.h>
#include <cstdint>
#include <string>
#include <vector>

// Colours are written 0xRRGGBB throughout the painters.
constexpr uint32_t SKY_EDGE = 0x8299B4; // colour the soft edges of sky-borne pictures blend toward

constexpr int SCENE_W = 800; // width of the full-screen pictures (backdrops, menu background), pixels
constexpr int SCENE_H = 600; // their height, pixels

// A Cairo drawing surface with its context, painted then turned into a Picture.
struct Canvas {
    cairo_surface_t* surface = nullptr; // ARGB32 image, starts fully transparent
    cairo_t* cr = nullptr;              // drawing context on the surface
    int w = 0, h = 0;                   // size in pixels
};

// Small deterministic random source (xorshift), so every run paints the same pixels.
struct Rng {
    uint32_t state; // current generator state, never 0
    explicit Rng(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t next();                 // next raw 32-bit value
    double uniform();                // value in [0, 1)
    double range(double a, double b); // value in [a, b)
};

// Opens a transparent canvas of the given size.
Canvas open_canvas(int w, int h);

// Turns a painted canvas into a Picture and frees it: pixels less than half
// covered become magenta, the others are laid over the edge colour.
Picture close_canvas(Canvas& canvas, const std::string& name, uint32_t edge = SKY_EDGE);

// Sets the source to a 0xRRGGBB colour with an opacity.
void set_colour(cairo_t* cr, uint32_t rgb, double alpha = 1.0);

// Adds a colour stop given as 0xRRGGBB to a gradient.
void add_stop(cairo_pattern_t* pattern, double offset, uint32_t rgb, double alpha = 1.0);

// One colour stop of a gradient.
struct Stop {
    double offset;      // 0 at the gradient's start, 1 at its end
    uint32_t colour;    // 0xRRGGBB
    double alpha = 1.0; // opacity
};

// Makes a linear gradient from (0, y0) down to (0, y1) through the stops.
cairo_pattern_t* vertical_gradient(double y0, double y1, const std::vector<Stop>& stops);

// Paints the whole canvas (or what the clip leaves of it) with a vertical gradient.
void paint_gradient(cairo_t* cr, double y0, double y1, const std::vector<Stop>& stops);

// Mixes two 0xRRGGBB colours, t = 0 gives a and t = 1 gives b.
uint32_t mix(uint32_t a, uint32_t b, double t);

// Adds a rounded rectangle to the current path.
void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r);

// Adds an ellipse centred on (x, y) to the current path, its half axes r * rx and r * ry.
void ellipse_path(cairo_t* cr, double x, double y, double rx, double ry, double r);

// Paints a soft round blob of colour, rx by ry, fading out toward its rim.
void soft_blob(cairo_t* cr, double x, double y, double rx, double ry, uint32_t colour,
               double alpha);

// A sun in the sky: a wide soft glow, a bright core and the disc itself.
struct Sun {
    double x, y;             // centre
    double glow_rx, glow_ry; // half width and half height of the wide glow
    uint32_t glow;           // glow colour
    double glow_alpha;       // glow opacity at the centre
    double core_r;           // radius of the bright core
    uint32_t core;           // core colour
    double core_alpha;       // core opacity at the centre
    double disc_r;           // radius of the disc
    uint32_t disc;           // disc colour
};

// Paints a sun: its glow, its core, then its disc.
void paint_sun(cairo_t* cr, const Sun& sun);

// Tiny white dots scattered across the top of a full-screen picture: stars
// or far-off snow.
struct Specks {
    int count;                  // how many
    double bottom;              // they lie between y 0 and this
    double alpha_min, alpha_max; // range of their opacity
    double r_min, r_max;        // range of their radius
    double fade;                // 0 for even opacity, else the y at which they fade out
};

// Scatters specks, drawing their places, opacities and sizes from rng.
void paint_specks(cairo_t* cr, Rng& rng, const Specks& specks);

// Paints a text centred on (cx, cy) in DejaVu Sans Bold with a dark outline.
void outlined_text(cairo_t* cr, const char* text, double size, double cx, double cy,
                   cairo_pattern_t* fill, uint32_t outline, double outline_width);

// The pattern of a helicopter's markings. The two players' helicopters
// differ in lightness and in the shapes of their markings as well as in hue,
// so that a player who cannot tell green from red still knows which is which.
enum class Markings {
    DarkTeeth,    // a saw-toothed nose cap, chevrons on the boom, a chequered fin
    LightStripes, // twin pinstripes along the cabin, bands round the boom, bars across the fin
};

// Looks of one player's helicopter.
struct HeliColours {
    uint32_t light;    // sunlit top of the paint
    uint32_t base;     // main paint colour
    uint32_t dark;     // shadowed underside of the paint and outline tint
    uint32_t trim;     // colour of the markings
    uint32_t belly;    // underside of the cabin
    Markings markings; // shapes the trim is painted in
};

extern const HeliColours GREEN_HELI; // player 1: light lime with dark markings
extern const HeliColours RED_HELI;   // player 2: deep red with light stripes

// How the cabin windows of a helicopter are painted.
enum class Windows { Holes, Glass };

// Paints a helicopter body, nose left, in 80x44 frame units (scale the
// context first for larger pictures): damage 0 is intact, 4 is nearly
// destroyed, 5 is the wreck lying on the ground.
void paint_helicopter(cairo_t* cr, const HeliColours& colours, int damage, Windows windows,
                      uint32_t seed);

// Paints only the cockpit glass of the helicopter, in the same frame units,
// with or without the pilot behind it.
void paint_canopy_glass(cairo_t* cr, bool pilot);

// Paints a rotor disc of the given diameter centred in a square of that size.
void paint_rotor(cairo_t* cr, double size, int blades, double blade_width, uint32_t tip);

// One soft cloud picture: its size, the seed of its lobes and its tints.
struct CloudStyle {
    const char* name;   // datafile object name
    int w, h;           // picture size, pixels
    uint32_t seed;      // seed for the sizes and places of the lobes
    uint32_t edge;      // colour of the sky the cloud floats in, its rim blends toward it
    uint32_t underside; // colour the flat base is shaded toward
};

// Paints a soft cloud of rounded lobes filling most of its picture, its flat
// base shaded toward the underside colour.
Picture paint_cloud(const CloudStyle& style);

// The crest of a range of hills across a full-screen picture: three sine
// waves summed about a mean level, rising above a base line.
struct Crest {
    double base;     // y the crest rises above
    double height;   // how far the crest rises at most
    double waves;    // long waves across the picture
    double level;    // mean crest height, as a share of height
    double amp[3];   // how far each wave swings, as a share of height
    double freq[3];  // each wave's frequency, in long waves
    double phase[3]; // each wave's phase, radians
};

// Gives the y of the crest at x.
double crest_y(const Crest& crest, double x);

// Adds the hills under a crest, closed down to the bottom edge, as the current path.
void ridge_path(cairo_t* cr, const Crest& crest);

// Fills the hills under a crest with a vertical gradient, top colour where
// the crest could rise highest, bottom colour foot pixels below the base line.
void fill_ridge(cairo_t* cr, const Crest& crest, uint32_t top, uint32_t bottom, double foot);

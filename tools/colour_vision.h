// How a colour looks to the eye: sRGB to CIE L*a*b*, the CIE76 colour
// difference, and the simulation of dichromat vision, so the two players'
// colours can be measured and the screenshots seen as a colour-blind player
// sees them.
#pragma once

#include <cmath>

// A colour as sRGB channels, 0 to 255 (fractions allowed: a mean colour).
struct Srgb {
    double r = 0, g = 0, b = 0;
};

// A colour in CIE 1976 L*a*b*, D65 white.
struct Lab {
    double l = 0, a = 0, b = 0;
};

// One way of seeing colour: its name and the matrix that turns a linear RGB
// colour into the colour the viewer sees (the identity for normal vision).
struct Vision {
    const char* name;
    double m[3][3];
};

// Normal vision and the three dichromacies at full severity (1.0).
// Dichromat matrices from Machado, Oliveira & Fernandes, "A Physiologically-
// based Model for Simulation of Color Vision Deficiency", IEEE TVCG 15(6),
// 2009, table of severity 1.0 (the authors' published matrices).
// They act on linear RGB: the model is built from cone responses, which add
// up linearly in light, and the paper derives the matrices from the display
// primaries' spectra, so gamma-encoded values would be the wrong input.
// Results outside 0..1 are clamped in linear light before encoding back to
// sRGB, as a display would show them.
inline const Vision VISIONS[4] = {
    {"normal", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    {"deuteranopia",
     {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}},
    {"protanopia",
     {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}},
    {"tritanopia",
     {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}},
};

// sRGB channel (0 to 255) to linear light (0 to 1), IEC 61966-2-1.
inline double srgb_to_linear(double c) {
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Linear light (clamped to 0 to 1) to an sRGB channel, 0 to 255.
inline double linear_to_srgb(double v) {
    v = v < 0 ? 0 : v > 1 ? 1 : v;
    double c = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return c * 255.0;
}

// The colour as a viewer with this vision sees it, in sRGB.
inline Srgb simulate(const Srgb& c, const Vision& vision) {
    const double lin[3] = {srgb_to_linear(c.r), srgb_to_linear(c.g), srgb_to_linear(c.b)};
    double out[3];
    for (int i = 0; i < 3; i++) {
        out[i] = vision.m[i][0] * lin[0] + vision.m[i][1] * lin[1] + vision.m[i][2] * lin[2];
    }
    return {linear_to_srgb(out[0]), linear_to_srgb(out[1]), linear_to_srgb(out[2])};
}

// sRGB to CIE L*a*b* through XYZ, D65 white.
inline Lab to_lab(const Srgb& c) {
    const double r = srgb_to_linear(c.r), g = srgb_to_linear(c.g), b = srgb_to_linear(c.b);
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    auto f = [](double t) {
        const double d = 6.0 / 29.0;
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
    };
    const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// CIE76 colour difference: the distance in L*a*b*.
inline double delta_e76(const Lab& p, const Lab& q) {
    return std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

// How far apart two sRGB colours look to a viewer with this vision.
inline double seen_difference(const Srgb& p, const Srgb& q, const Vision& vision) {
    return delta_e76(to_lab(simulate(p, vision)), to_lab(simulate(q, vision)));
}

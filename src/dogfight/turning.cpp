// Pictures turned by an angle, and the rotors spun and squashed edge-on.
#include "dogfight/turning.h"

#include <cmath>

#include "platform/fast_draw.h"
#include "state.h"

constexpr double TAIL_ROTOR_GEARING = 1.5;  // the tail rotor turns this many times as far as the main rotor

int mask_colour() {
    return makecol(255, 0, 255);
}

fixed turn_angle(double units) {
    return itofix(static_cast<int>(std::fmod(units, 256.0)));
}

// The whole angle, 0 to 255, that rotate_sprite turns by for turn_angle(units):
// it keeps only the angle's bits below 256 (a negative one among them).
static int whole_angle(double units) { return static_cast<int>(std::fmod(units, 256.0)) & (WHOLE_ANGLES - 1); }

void draw_turned(BITMAP* picture, BITMAP* copy, BITMAP* turned, double angle, int x, int y) {
    int mask = mask_colour();
    clear_to_color(copy, mask);
    clear_to_color(turned, mask);
    draw_masked(copy, picture, 0, 0);
    rotate_sprite(turned, copy, 0, 0, turn_angle(angle));
    draw_masked(buffer, turned, x, y);
}

void make_rotor_scratch(RotorScratch& scratch, int tail_size, int main_size, int kept_band_rows) {
    scratch.tail_copy = create_bitmap(tail_size, tail_size);
    scratch.tail_turned = create_bitmap(tail_size, tail_size);
    scratch.main_turned = create_bitmap(main_size, main_size);
    scratch.main_squashed = create_bitmap(main_size, main_size);
    scratch.spun = nullptr;
    if (kept_band_rows <= 0) return;
    scratch.spun = new SpunRotors();
    scratch.spun->band_rows = kept_band_rows;
    for (int a = 0; a < WHOLE_ANGLES; a++) {
        scratch.spun->tails[a] = create_bitmap(tail_size, tail_size);
        scratch.spun->bands[a] = create_bitmap(main_size, kept_band_rows);
    }
}

// The main rotor turned to angle and squashed into the top band_rows rows of
// its squashed scratch bitmap, the rest of which is the mask colour.
static void squash_main_rotor(const RotorScratch& scratch, BITMAP* main_rotor, double angle, int band_rows) {
    int mask = mask_colour();
    BITMAP* turned = scratch.main_turned;
    clear_to_color(turned, mask);
    clear_to_color(scratch.main_squashed, mask);
    rotate_sprite(turned, main_rotor, 0, 0, turn_angle(angle));
    stretch_blit(turned, scratch.main_squashed, 0, 0, turned->w, turned->h, 0, 0, turned->w, band_rows);
}

// The rotors as kept for this angle, made now if they were not yet: the
// tail turned as draw_turned turns it, the band copied from the squashed
// main rotor (its rows below are the mask colour, which draws nothing).
static void draw_kept_rotors(const RotorScratch& scratch, BITMAP* tail_rotor, BITMAP* main_rotor, double angle,
                             int tail_x, int tail_y, int main_x, int main_y) {
    SpunRotors& spun = *scratch.spun;
    if (spun.tail_rotor != tail_rotor || spun.main_rotor != main_rotor) {
        spun.tail_rotor = tail_rotor;
        spun.main_rotor = main_rotor;
        for (auto& made : spun.made) made[0] = made[1] = false;
    }
    const double tail_angle = angle * TAIL_ROTOR_GEARING;
    const int tail = whole_angle(tail_angle), main = whole_angle(angle);
    if (!spun.made[tail][0]) {
        BITMAP* turned = spun.tails[tail];
        clear_to_color(scratch.tail_copy, mask_colour());
        clear_to_color(turned, mask_colour());
        draw_masked(scratch.tail_copy, tail_rotor, 0, 0);
        rotate_sprite(turned, scratch.tail_copy, 0, 0, turn_angle(tail_angle));
        spun.made[tail][0] = true;
    }
    if (!spun.made[main][1]) {
        squash_main_rotor(scratch, main_rotor, angle, spun.band_rows);
        blit(scratch.main_squashed, spun.bands[main], 0, 0, 0, 0, spun.bands[main]->w, spun.band_rows);
        spun.made[main][1] = true;
    }
    draw_masked(buffer, spun.tails[tail], tail_x, tail_y);
    draw_masked(buffer, spun.bands[main], main_x, main_y);
}

void draw_spun_rotors(const RotorScratch& scratch, BITMAP* tail_rotor, BITMAP* main_rotor, double angle,
                      int band_rows, int tail_x, int tail_y, int main_x, int main_y) {
    if (scratch.spun && scratch.spun->band_rows == band_rows && !plain_drawing)
        return draw_kept_rotors(scratch, tail_rotor, main_rotor, angle, tail_x, tail_y, main_x, main_y);
    draw_turned(tail_rotor, scratch.tail_copy, scratch.tail_turned, angle * TAIL_ROTOR_GEARING, tail_x, tail_y);
    squash_main_rotor(scratch, main_rotor, angle, band_rows);
    draw_masked(buffer, scratch.main_squashed, main_x, main_y);
}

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

void draw_turned(BITMAP* picture, BITMAP* copy, BITMAP* turned, double angle, int x, int y) {
    int mask = mask_colour();
    clear_to_color(copy, mask);
    clear_to_color(turned, mask);
    draw_masked(copy, picture, 0, 0);
    rotate_sprite(turned, copy, 0, 0, turn_angle(angle));
    draw_masked(buffer, turned, x, y);
}

void make_rotor_scratch(RotorScratch& scratch, int tail_size, int main_size) {
    scratch.tail_copy = create_bitmap(tail_size, tail_size);
    scratch.tail_turned = create_bitmap(tail_size, tail_size);
    scratch.main_turned = create_bitmap(main_size, main_size);
    scratch.main_squashed = create_bitmap(main_size, main_size);
}

void draw_spun_rotors(const RotorScratch& scratch, BITMAP* tail_rotor, BITMAP* main_rotor, double angle,
                      int band_rows, int tail_x, int tail_y, int main_x, int main_y) {
    draw_turned(tail_rotor, scratch.tail_copy, scratch.tail_turned, angle * TAIL_ROTOR_GEARING, tail_x, tail_y);

    int mask = mask_colour();
    BITMAP* turned = scratch.main_turned;
    clear_to_color(turned, mask);
    clear_to_color(scratch.main_squashed, mask);
    rotate_sprite(turned, main_rotor, 0, 0, turn_angle(angle));
    stretch_blit(turned, scratch.main_squashed, 0, 0, turned->w, turned->h, 0, 0, turned->w, band_rows);
    draw_masked(buffer, scratch.main_squashed, main_x, main_y);
}

// Turned pictures: the mask colour every masked drawing skips, a picture
// turned by an angle, and a helicopter's two spinning rotors. The match and
// the menu draw their helicopters with them.
#pragma once

#include <allegro.h>

// Magenta, the colour every masked and translucent drawing call skips.
int mask_colour();

// Whole-number rotate_sprite angle from a growing angle in 256ths of a turn:
// truncated toward zero, then reduced to one turn so that it always fits a
// fixed-point value; a negative angle stays negative.
fixed turn_angle(double units);

// Draws picture into the back buffer at x, y, turned by angle (256ths of a
// turn): it is laid on the mask-coloured copy, which is turned into the
// mask-coloured turned, both the size of the box the picture fits in.
void draw_turned(BITMAP* picture, BITMAP* copy, BITMAP* turned, double angle, int x, int y);

// Scratch bitmaps of one pair of spinning rotors: tail_copy and tail_turned
// are the tail rotor's size, main_turned and main_squashed the main rotor's.
struct RotorScratch {
    BITMAP* tail_copy;      // the tail rotor before it is turned
    BITMAP* tail_turned;    // the turned tail rotor
    BITMAP* main_turned;    // the turned main rotor
    BITMAP* main_squashed;  // the turned main rotor squashed into its top rows
};

// Makes the four scratch bitmaps, square, in the order the fields list them.
void make_rotor_scratch(RotorScratch& scratch, int tail_size, int main_size);

// Spins a helicopter's rotors to angle and draws them into the back buffer:
// the tail rotor turns 1.5 times as far, and the main rotor, seen edge-on, is
// squashed into a band of band_rows rows at the top of its scratch bitmap.
void draw_spun_rotors(const RotorScratch& scratch, BITMAP* tail_rotor, BITMAP* main_rotor, double angle,
                      int band_rows, int tail_x, int tail_y, int main_x, int main_y);

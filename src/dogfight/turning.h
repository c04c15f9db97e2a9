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

constexpr int WHOLE_ANGLES = 256;  // whole angles in a turn: all of an angle that rotate_sprite looks at

// A pair of rotors already spun to every whole angle, each made the first
// time its angle is drawn: the tail rotor turned, and the main rotor turned
// and squashed into its band. A spun rotor depends on nothing but its picture
// and that angle.
struct SpunRotors {
    BITMAP* tail_rotor = nullptr;  // the pictures they were spun from
    BITMAP* main_rotor = nullptr;
    BITMAP* tails[WHOLE_ANGLES] = {};  // the tail rotor's size
    BITMAP* bands[WHOLE_ANGLES] = {};  // the main rotor's width, band_rows high
    bool made[WHOLE_ANGLES][2] = {};   // [angle][0] the tail, [angle][1] the band, made
    int band_rows = 0;
};

// Scratch bitmaps of one pair of spinning rotors: tail_copy and tail_turned
// are the tail rotor's size, main_turned and main_squashed the main rotor's;
// and, where they are kept, the rotors spun to each angle.
struct RotorScratch {
    BITMAP* tail_copy;      // the tail rotor before it is turned
    BITMAP* tail_turned;    // the turned tail rotor
    BITMAP* main_turned;    // the turned main rotor
    BITMAP* main_squashed;  // the turned main rotor squashed into its top rows
    SpunRotors* spun;       // null where none are kept
};

// Makes the four scratch bitmaps, square, in the order the fields list them,
// and, when kept_band_rows is above 0, the bitmaps of the rotors spun to
// each angle, for a main rotor squashed into that many rows.
void make_rotor_scratch(RotorScratch& scratch, int tail_size, int main_size, int kept_band_rows = 0);

// Spins a helicopter's rotors to angle and draws them into the back buffer:
// the tail rotor turns 1.5 times as far, and the main rotor, seen edge-on, is
// squashed into a band of band_rows rows at the top of its scratch bitmap.
// Rotors kept spun to that angle are drawn as they are (unless drawing
// plainly).
void draw_spun_rotors(const RotorScratch& scratch, BITMAP* tail_rotor, BITMAP* main_rotor, double angle,
                      int band_rows, int tail_x, int tail_y, int main_x, int main_y);

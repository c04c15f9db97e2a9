// What the match and the front end draw alike: the mask colour, spun
// pictures and rotors, and the drifting clouds behind them.
#include "draw_helpers.h"

#include <cmath>

#include "fast_draw.h"
#include "state.h"

constexpr double TAIL_ROTOR_GEARING = 1.5;  // the tail rotor turns this many times as far as the main rotor
constexpr int CLOUD_FRONT_LINE = 100;       // only a cloud below this line may pass in front
constexpr int HIGH_CLOUD_LINE = 180;        // the long flat cloud pictures appear only above this line
constexpr double MIN_CLOUD_DRIFT = 0.1;     // a cloud drifting slower than this draws a new drift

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
    draw_sprite(copy, picture, 0, 0);
    rotate_sprite(turned, copy, 0, 0, turn_angle(angle));
    draw_sprite(buffer, turned, x, y);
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
    draw_sprite(buffer, scratch.main_squashed, main_x, main_y);
}

void scatter_cloud(SkyObject& cloud, const Sprite pictures[4], int low_margin, int high_margin, Random& random) {
    if (next_random(random) % 6 < 2)
        cloud.y = next_random(random) % (FIELD_H - low_margin);
    else
        cloud.y = next_random(random) % (FIELD_H - high_margin);
    if (cloud.y > CLOUD_FRONT_LINE)
        cloud.layer = next_random(random) % 2;
    else
        cloud.layer = 1;  // high clouds always pass behind
    if (cloud.y < HIGH_CLOUD_LINE)
        cloud.sprite = pictures[next_random(random) % 4];
    else
        cloud.sprite = pictures[next_random(random) % 2];
    cloud.x = next_random(random) % FIELD_W - cloud.sprite.w / 2;
    // A still or slow cloud draws drifts of -15/35 to 15/35 until one is fast enough.
    while (std::fabs(cloud.vx) < MIN_CLOUD_DRIFT) cloud.vx = (next_random(random) % 31 - 15) / 35.0;
    cloud.vy = 0;
}

void drift_cloud(SkyObject& cloud) {
    cloud.x += cloud.vx;
    cloud.y += cloud.vy;
    if (cloud.sprite.w + (double)cloud.x < 0) cloud.x = FIELD_W;  // wholly off the left edge
    if (cloud.x > FIELD_W) cloud.x = -cloud.sprite.w;             // wholly off the right edge
}

void draw_cloud_layer(const SkyObject clouds[], int count, float layer, int alpha) {
    for (int i = 0; i < count; i++) {
        const SkyObject& c = clouds[i];
        if (c.layer != layer) continue;
        draw_translucent(buffer, c.sprite.bmp, (int)c.x, (int)c.y, alpha);
    }
}

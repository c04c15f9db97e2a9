// One logic step of a match, and the flight model of the helicopters.
#include <cmath>
#include <cstdlib>

#include "../sound.h"
#include "match.h"

// Ground line: the y of a helicopter standing on the current scene's ground strip.
static int ground_line(const Helicopter& h) {
    return SCREEN_H - h.height - ground_sprites[scene].h;
}

// Advances the match by one step: sounds, match keys, thunder, controls,
// weather, contact, guns, bullets and flight, in that order.
void update_match() {
    if (match_steps == 0) {
        play_sfx(SFX_ENGINE, 90, true);
        if (scene == 1) play_sfx(SFX_RAIN, 255, true);
    }
    match_steps++;

    match_keys();  // may leave for the menu or set up a new match; the step runs on either way

    if (scene == 1 && rand() % 7000 > 6980) play_sfx(SFX_THUNDER, 255, false);  // about once in 431 steps

    if (paused) return;

    read_controls();
    if (versus_computer) computer_pilot(1);

    update_precipitation();
    update_clouds();
    collide_helicopters();

    for (int i = 0; i < 2; i++) {
        Helicopter& h = helicopters[i];
        if (h.health > 0) {
            if (h.left) h.facing = 0;
            if (h.right) h.facing = 1;  // both keys held: it faces right
            update_gun(i);
        }
        update_bullets(i);  // helicopter 1's bullets can strike helicopter 2 before its turn
        steer_helicopter(i);
    }

    move_helicopter(0);
    move_helicopter(1);
}

// Applies thrust, rotor spin, gravity and horizontal drag to helicopter i.
void steer_helicopter(int i) {
    Helicopter& h = helicopters[i];
    if (h.health > 0) {
        if (h.left) h.vx -= 0.12;
        if (h.right) h.vx += 0.12;
        if (h.up) h.vy -= 0.16;
        if (h.down) h.vy += 0.16;
        h.rotor_angle += 8;
    } else {
        h.rotor_angle += 1;  // a wreck's rotor only idles round
    }

    h.vy += 0.05;  // gravity pulls alive or not

    if (h.vx < 0) h.vx += 0.03;
    if (h.vx > 0) h.vx -= 0.03;
    if (std::fabs(h.vx) < 0.03) h.vx = 0;  // what drag would leave below 0.03 stops at once
}

// Limits the speeds, moves helicopter i, bounces it off the walls, the top
// and the ground, and charges hard landings.
void move_helicopter(int i) {
    Helicopter& h = helicopters[i];
    const Helicopter& other = helicopters[1 - i];

    if (h.vx < -4) h.vx = -4;
    if (h.vx > 4) h.vx = 4;
    if (h.vy < -4) h.vy = -4;
    if (h.vy > 5.4) h.vy = 5.4;

    h.x += h.vx;
    h.y += h.vy;

    if (h.x < 0) {
        h.x = 0;
        h.vx = -(h.vx * 0.7);
    }
    if (h.x > SCREEN_W - h.width) {
        h.x = SCREEN_W - h.width;
        h.vx = -(h.vx * 0.7);
    }
    if (h.y < 0) {
        h.y = 0;
        h.vy = -(h.vy * 0.7);
    }

    const int ground = ground_line(h);
    if (h.y > ground) {
        if (h.vy > 2) {  // hard landing
            if (other.health > 0) h.health -= (int)h.vy;
            play_sfx(SFX_HIT, 255, false);
        }
        h.y = ground;
        h.vy = -(h.vy * 0.3);
    }

    if (h.y >= ground && h.health <= 0 && !h.wreck_landed) {
        h.wreck_landed = true;
        play_sfx(SFX_CRASH, 255, false);
    }

    if (h.health < 0) h.health = 0;
}

// One logic step of a match, and the flight model of the helicopters.
#include <cmath>

#include "state.h"
#include "dogfight/match.h"

constexpr int THUNDER_ROLL = 7000;      // thunder rolls a number below this each rain step...
constexpr int THUNDER_ABOVE = 6980;     // ...and claps when it comes out above this: 19 in 7000
constexpr double SIDE_THRUST = 0.12;    // sideways push of a held left or right key, per step
constexpr double LIFT = 0.16;           // push of a held up or down key, per step
constexpr int ROTOR_SPIN = 8;           // rotor turn per step of a living helicopter, 256 units a turn
constexpr int WRECK_ROTOR_SPIN = 1;     // rotor turn per step of a wreck
constexpr double DRAG = 0.03;           // sideways speed lost per step; less than this left stops at once
constexpr int MAX_SIDE_SPEED = 4;       // fastest sideways speed either way
constexpr int MAX_CLIMB_SPEED = 4;      // fastest climb
constexpr double MAX_FALL_SPEED = 5.4;  // fastest fall
constexpr double WALL_BOUNCE = 0.7;     // part of the speed kept, reversed, off a side wall or the top
constexpr int HARD_LANDING = 2;         // a landing faster than this costs health
constexpr double GROUND_BOUNCE = 0.3;   // part of the falling speed kept, reversed, off the ground

// Ground line: the y of a helicopter standing on the current scene's ground strip.
static int ground_line(const Match& m, const Helicopter& h) {
    return FIELD_H - h.height - game_assets.ground_sprites[m.scene].h;
}

// Advances the match by one step: sounds, match keys, thunder, controls,
// weather, contact, guns, bullets and flight, in that order.
void update_match(Match& m, const MatchInput& input, MatchEvents& heard) {
    if (m.match_steps == 0) {
        hear_sound(heard, SFX_ENGINE, 90, true);
        if (m.scene == 1) hear_sound(heard, SFX_RAIN, 255, true);
    }
    m.match_steps++;

    match_keys(m, input, heard);  // may leave for the menu or set up a new match; the step runs on either way

    // About once in 431 steps.
    if (m.scene == 1 && next_random(m.random) % THUNDER_ROLL > THUNDER_ABOVE) hear_sound(heard, SFX_THUNDER, 255, false);

    if (m.paused) return;

    read_controls(m, input);
    if (m.versus_computer) computer_pilot(m, 1);

    update_precipitation(m);
    update_clouds(m);
    collide_helicopters(m, heard);

    for (int i = 0; i < 2; i++) {
        Helicopter& h = m.helicopters[i];
        if (h.health > 0) {
            if (h.left) h.facing = 0;
            if (h.right) h.facing = 1;  // both keys held: it faces right
            update_gun(m, i, heard);
        }
        update_bullets(m, i, heard);  // helicopter 1's bullets can strike helicopter 2 before its turn
        steer_helicopter(m, i);
    }

    move_helicopter(m, 0, heard);
    move_helicopter(m, 1, heard);
}

// Applies thrust, rotor spin, gravity and horizontal drag to helicopter i.
void steer_helicopter(Match& m, int i) {
    Helicopter& h = m.helicopters[i];
    if (h.health > 0) {
        if (h.left) h.vx -= SIDE_THRUST;
        if (h.right) h.vx += SIDE_THRUST;
        if (h.up) h.vy -= LIFT;
        if (h.down) h.vy += LIFT;
        h.rotor_angle += ROTOR_SPIN;
    } else {
        h.rotor_angle += WRECK_ROTOR_SPIN;  // a wreck's rotor only idles round
    }

    h.vy += GRAVITY;  // gravity pulls alive or not

    if (h.vx < 0) h.vx += DRAG;
    if (h.vx > 0) h.vx -= DRAG;
    if (std::fabs(h.vx) < DRAG) h.vx = 0;  // what drag would leave below DRAG stops at once
}

// Limits the speeds, moves helicopter i, bounces it off the walls, the top
// and the ground, and charges hard landings.
void move_helicopter(Match& m, int i, MatchEvents& heard) {
    Helicopter& h = m.helicopters[i];
    const Helicopter& other = m.helicopters[1 - i];

    if (h.vx < -MAX_SIDE_SPEED) h.vx = -MAX_SIDE_SPEED;
    if (h.vx > MAX_SIDE_SPEED) h.vx = MAX_SIDE_SPEED;
    if (h.vy < -MAX_CLIMB_SPEED) h.vy = -MAX_CLIMB_SPEED;
    if (h.vy > MAX_FALL_SPEED) h.vy = MAX_FALL_SPEED;

    h.x += h.vx;
    h.y += h.vy;

    if (h.x < 0) {
        h.x = 0;
        h.vx = -(h.vx * WALL_BOUNCE);
    }
    if (h.x > FIELD_W - h.width) {
        h.x = FIELD_W - h.width;
        h.vx = -(h.vx * WALL_BOUNCE);
    }
    if (h.y < 0) {
        h.y = 0;
        h.vy = -(h.vy * WALL_BOUNCE);
    }

    const int ground = ground_line(m, h);
    if (h.y > ground) {
        if (h.vy > HARD_LANDING) {
            if (other.health > 0) h.health -= (int)h.vy;
            hear_sound(heard, SFX_HIT, 255, false);
        }
        h.y = ground;
        h.vy = -(h.vy * GROUND_BOUNCE);
    }

    if (h.y >= ground && h.health <= 0 && !h.wreck_landed) {
        h.wreck_landed = true;
        hear_sound(heard, SFX_CRASH, 255, false);
    }

    if (h.health < 0) h.health = 0;
}

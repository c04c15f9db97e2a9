// Rain and snow, drifting clouds, and contact between the two helicopters.
#include <cmath>

#include "state.h"
#include "dogfight/match.h"

constexpr int RESPAWN_HEIGHT = 30;          // a particle starts again up to this far above the screen
constexpr double CONTACT_DAMAGE = 0.6;      // contact damage per unit of the helicopter's own speed
constexpr int CONTACT_MIN_DAMAGE = 1;       // contact damage even at a standstill
constexpr int CONTACT_COOLDOWN = 10;        // steps after a damaging contact before the next may do damage
constexpr int CONTACT_SHOVE = 1;            // pixels two touching helicopters are moved apart at once
constexpr double CONTACT_REBOUND = 0.6;     // part of its sideways speed a helicopter keeps as it bounces off
constexpr double CONTACT_PUSH_OFF = 0.7;    // sideways speed a bounce adds on top
constexpr double CONTACT_VY_DAMPING = 0.9;  // part of its vertical speed a helicopter keeps in contact

// Puts a particle back above the top of the screen at a new random x.
static void respawn_particle(Match& m, SkyObject& p) {
    if (m.scene == 1)
        p.x = next_random(m.random) % FIELD_W - p.sprite.w / 2 - RAIN_START_LEFT;
    else
        p.x = next_random(m.random) % FIELD_W - p.sprite.w / 2;
    p.y = -(next_random(m.random) % RESPAWN_HEIGHT);
}

// Lets the rain or snow fall; a particle that leaves the screen or reaches the ground starts again at the top.
void update_precipitation(Match& m) {
    if (m.scene == 0) return;  // clear weather

    const int ground_top =
        FIELD_H - game_assets.ground_sprites[m.scene].h - game_assets.precipitation_sprites[m.scene - 1].h;
    for (int i = 0; i < m.precipitation_count; i++) {
        SkyObject& p = m.precipitation[i];
        p.x += p.vx;
        p.y += p.vy;
        if (p.x > FIELD_W) respawn_particle(m, p);
        if (p.y > ground_top) respawn_particle(m, p);
    }
}

// Drifts the clouds sideways and wraps them round the screen's edges.
void update_clouds(Match& m) {
    for (int i = 0; i < m.cloud_count; i++) drift_cloud(m.clouds[i]);
}

// Damage a helicopter takes from contact, by its own speed.
static int contact_damage(const Helicopter& h) {
    return (int)(std::fabs(h.vx * CONTACT_DAMAGE) + CONTACT_MIN_DAMAGE) + (int)std::fabs(h.vy * CONTACT_DAMAGE);
}

// Damages, sounds and pushes apart two helicopters whose boxes overlap.
void collide_helicopters(Match& m, MatchEvents& heard) {
    Helicopter& a = m.helicopters[0];
    Helicopter& b = m.helicopters[1];

    if (m.collision_cooldown > 0) m.collision_cooldown--;

    const bool contact = (double)a.x + a.width > b.x && (double)b.x + b.width > a.x &&
                         (double)a.y + a.height > b.y && (double)b.y + b.height > a.y;
    if (!contact) return;

    if (m.collision_cooldown <= 0) {
        if (b.health > 0) a.health -= contact_damage(a);
        if (a.health > 0) b.health -= contact_damage(b);  // a helicopter just destroyed does no harm
        m.collision_cooldown = CONTACT_COOLDOWN;
        hear_sound(heard, SFX_HIT, 255, false);
    }

    if (a.x < b.x) {
        a.x -= CONTACT_SHOVE;
        b.x += CONTACT_SHOVE;
        a.vx = -std::fabs(a.vx * CONTACT_REBOUND) - CONTACT_PUSH_OFF;
        b.vx = std::fabs(b.vx * CONTACT_REBOUND) + CONTACT_PUSH_OFF;
    } else {  // equal x too: helicopter 1 goes right
        a.x += CONTACT_SHOVE;
        b.x -= CONTACT_SHOVE;
        a.vx = std::fabs(a.vx * CONTACT_REBOUND) + CONTACT_PUSH_OFF;
        b.vx = -std::fabs(b.vx * CONTACT_REBOUND) - CONTACT_PUSH_OFF;
    }
    a.vy *= CONTACT_VY_DAMPING;
    b.vy *= CONTACT_VY_DAMPING;
}

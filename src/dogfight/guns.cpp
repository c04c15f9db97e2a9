// Each helicopter's forward gun and the flight and hits of its bullets.
#include "state.h"
#include "dogfight/match.h"

constexpr int RELOAD_INTERVAL = 20;    // steps between two refills of a reloading magazine
constexpr int RELOAD_PARTS = 20;       // a refill adds this fraction of the magazine, rounded up
constexpr int FIRE_DELAY = 7;          // fire_delay after a shot: one shot every 8 steps
constexpr int MUZZLE_DROP = 20;        // muzzle height below the top of the helicopter's box
constexpr double BULLET_SPREAD = 0.2;  // vertical speed of a bullet per step of its random spread
constexpr int BULLET_SPEED = 9;        // sideways speed of a bullet
constexpr double BULLET_PUSH = 0.04;   // part of a hitting bullet's sideways speed passed to the target
constexpr int BULLET_DAMAGE = 2;       // health a hit costs

// Reloads and fires the gun of living helicopter i.
void update_gun(Match& m, int i, MatchEvents& heard) {
    Helicopter& h = m.helicopters[i];

    if (h.reloading) {
        if (m.match_steps % RELOAD_INTERVAL == 0) h.ammo += (h.ammo_max - 1) / RELOAD_PARTS + 1;
        if (h.ammo > h.ammo_max) {  // the reload ends only at the increment that overshoots
            h.ammo = h.ammo_max;
            h.reloading = false;
        }
    }

    if (h.fire && h.fire_delay <= 0 && h.ammo > 0 && !h.reloading) {
        h.fire_delay = FIRE_DELAY;
        h.ammo--;
        for (Bullet& b : h.bullets) {
            if (b.active) continue;
            b.active = true;
            b.y = h.y + MUZZLE_DROP;
            b.vy = (2 - next_random(m.random) % 5) * BULLET_SPREAD;
            if (h.facing == 0) {
                b.x = h.x;
                b.vx = -BULLET_SPEED;
            } else {
                b.x = (double)h.x + h.width - b.sprite.w;  // right edges flush
                b.vx = BULLET_SPEED;
            }
            hear_sound(heard, SFX_SHOT, 255, false);
            break;
        }
        // With every slot in flight the shot is spent and nothing leaves the gun.
    } else {
        if (h.ammo == 0) h.reloading = true;
        h.fire_delay--;
    }
}

// Moves helicopter i's bullets, retires those that leave play, and strikes the other helicopter.
void update_bullets(Match& m, int i, MatchEvents& heard) {
    Helicopter& shooter = m.helicopters[i];
    Helicopter& target = m.helicopters[1 - i];
    const int ground_top = FIELD_H - game_assets.ground_sprites[m.scene].h;

    for (Bullet& b : shooter.bullets) {
        if (!b.active) continue;

        b.vy += GRAVITY;
        b.x += b.vx;
        b.y += b.vy;

        if (b.x < -b.sprite.w || b.x > FIELD_W || (double)b.y + b.sprite.h > ground_top) {
            b.active = false;
            b.vx = 0;
            b.vy = 0;
        }

        // A bullet that left play in this very step can still strike, but pushes nothing.
        const bool hit = (double)b.x + b.sprite.w > target.x && (double)target.x + target.width > b.x &&
                         (double)b.y + b.sprite.h > target.y && (double)target.y + target.height > b.y;
        if (hit) {
            b.active = false;
            target.vx += b.vx * BULLET_PUSH;
            if (shooter.health > 0) target.health -= BULLET_DAMAGE;  // a wreck's bullets do no harm
            hear_sound(heard, SFX_HIT, 255, false);
        }
    }
}

// The setup of a new match, and the sounds a match asks for.
#include "state.h"
#include "dogfight/match.h"

// Clouds in use for each scene.
static const int CLOUDS_IN_SCENE[3] = {20, 40, 16};

constexpr int HELI_WIDTH = 80;          // helicopter box width, one frame of the body sheet
constexpr int HELI_HEIGHT = 44;         // helicopter box height
constexpr int FULL_HEALTH = 50;         // health at the start of a match
constexpr int MAGAZINE = 20;            // shots in a full magazine
constexpr int SECOND_ROTOR_START = 70;  // helicopter 2's rotor angle at the start, so the two turn out of step
constexpr double RAIN_DRIFT = 1.3;      // sideways speed of every raindrop, pixels per step
constexpr int RAIN_SLOWEST = 6;         // fall speed of the slowest raindrop; the fastest is 3 more
constexpr int SNOW_SLOWEST = 2;         // fall speed of the slowest snowflake; the fastest is 1 more

void hear_sound(MatchEvents& heard, int sample, int volume, bool loop) {
    heard.sounds.push_back({true, sample, volume, loop});
}

void hear_match_sounds_stop(MatchEvents& heard) {
    for (int sample : {SFX_ENGINE, SFX_CRASH, SFX_RAIN, SFX_THUNDER}) heard.sounds.push_back({false, sample, 0, false});
}

void stop_match_sounds() {
    MatchEvents heard;
    hear_match_sounds_stop(heard);
    play_sounds(heard.sounds);
}

// Puts one helicopter on the ground line with full health and magazine and no bullet in flight.
static void reset_helicopter(Helicopter& h, int ground_h) {
    for (Bullet& b : h.bullets) {
        b.sprite = game_assets.bullet_sprite;
        b.x = 0;
        b.y = 0;
        b.vx = 0;
        b.vy = 0;
        b.active = false;
    }
    h.up = h.down = h.left = h.right = h.fire = false;
    h.y = FIELD_H - HELI_HEIGHT - ground_h;
    h.vx = 0;
    h.vy = 0;
    h.health = FULL_HEALTH;
    h.ammo_max = MAGAZINE;
    h.ammo = MAGAZINE;
    h.fire_delay = 0;
    h.reloading = false;
    h.wreck_landed = false;
    h.width = HELI_WIDTH;
    h.height = HELI_HEIGHT;
}

// Drops particle p at a random place of the rain or snow scene.
static void place_particle(Match& m, SkyObject& p, int ground_h) {
    if (m.scene == 1) {
        p.sprite = game_assets.precipitation_sprites[0];
        p.x = next_random(m.random) % FIELD_W - p.sprite.w / 2 - RAIN_START_LEFT;
        p.vx = RAIN_DRIFT;
        p.vy = (next_random(m.random) % 40) / 10 + RAIN_SLOWEST;
    } else {
        p.sprite = game_assets.precipitation_sprites[1];
        p.x = next_random(m.random) % FIELD_W - p.sprite.w / 2;
        p.vx = 0;
        p.vy = (next_random(m.random) % 40) / 20 + SNOW_SLOWEST;
    }
    p.y = next_random(m.random) % (FIELD_H - ground_h) - p.sprite.w / 2;
    p.layer = next_random(m.random) % 2;
}

// Silences the last match and sets up a new one in a random scene.
void new_match(Match& m, int game_state, MatchEvents& heard) {
    hear_match_sounds_stop(heard);
    m.match_steps = 0;
    m.scene = next_random(m.random) % 3;
    if (game_state == STATE_ONE_PLAYER) m.versus_computer = true;
    if (game_state == STATE_TWO_PLAYER) m.versus_computer = false;

    const int ground_h = game_assets.ground_sprites[m.scene].h;
    for (Helicopter& h : m.helicopters) reset_helicopter(h, ground_h);

    Helicopter& one = m.helicopters[0];
    one.x = FIELD_W - 2 * one.width;  // right side, nose left
    one.facing = 0;
    one.rotor_angle = 0;
    one.body = game_assets.heli_1_sprite;
    Helicopter& two = m.helicopters[1];
    two.x = two.width;  // left side, nose right
    two.facing = 1;
    two.rotor_angle = SECOND_ROTOR_START;
    two.body = game_assets.heli_2_sprite;

    m.cloud_count = CLOUDS_IN_SCENE[m.scene];
    // A third of the clouds may sit as low as 4 ground heights up, the rest stay 6 up.
    for (int i = 0; i < m.cloud_count; i++)
        scatter_cloud(m.clouds[i], game_assets.cloud_sprites, 4 * ground_h, 6 * ground_h, m.random);

    if (m.scene != 0)
        for (int i = 0; i < m.precipitation_count; i++) place_particle(m, m.precipitation[i], ground_h);
}

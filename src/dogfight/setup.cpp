// The match's records and globals, and the setup of a new match.
#include <cstdlib>

#include "../state.h"
#include "../sound.h"
#include "match.h"

Helicopter helicopters[2];                      // [0] Player 1 (arrow keys, starts right), [1] Player 2 (W A S D or the computer)
SkyObject clouds[MAX_CLOUDS];                   // the match's clouds; the first cloud_count are in use
int cloud_count = MAX_CLOUDS;                   // clouds in use: 20, 40 or 16 for scene 0, 1, 2
SkyObject precipitation[PRECIPITATION_SLOTS];   // raindrops (scene 1) or snowflakes (scene 2)
int precipitation_count = PRECIPITATION_SLOTS;  // particles in use; never changes
int scene = 0;                                  // scenery: 0 clear, 1 rain, 2 snow
int match_steps = 0;                            // logic steps since the match was set up
bool paused = false;                            // the match is paused; survives a restart
bool versus_computer = false;                   // helicopter 2 is flown by computer_pilot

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

// Puts one helicopter on the ground line with full health and magazine and no bullet in flight.
static void reset_helicopter(Helicopter& h, int ground_h) {
    for (Bullet& b : h.bullets) {
        b.sprite = bullet_sprite;
        b.x = 0;
        b.y = 0;
        b.vx = 0;
        b.vy = 0;
        b.active = false;
    }
    h.up = h.down = h.left = h.right = h.fire = false;
    h.y = SCREEN_H - HELI_HEIGHT - ground_h;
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
static void place_particle(SkyObject& p, int ground_h) {
    if (scene == 1) {
        p.sprite = precipitation_sprites[0];
        p.x = rand() % SCREEN_W - p.sprite.w / 2 - RAIN_START_LEFT;
        p.vx = RAIN_DRIFT;
        p.vy = (rand() % 40) / 10 + RAIN_SLOWEST;
    } else {
        p.sprite = precipitation_sprites[1];
        p.x = rand() % SCREEN_W - p.sprite.w / 2;
        p.vx = 0;
        p.vy = (rand() % 40) / 20 + SNOW_SLOWEST;
    }
    p.y = rand() % (SCREEN_H - ground_h) - p.sprite.w / 2;
    p.layer = rand() % 2;
}

// Silences the last match and sets up a new one in a random scene.
void new_match() {
    stop_match_sounds();
    match_steps = 0;
    scene = rand() % 3;
    if (GameState == STATE_ONE_PLAYER) versus_computer = true;
    if (GameState == STATE_TWO_PLAYER) versus_computer = false;

    const int ground_h = ground_sprites[scene].h;
    for (Helicopter& h : helicopters) reset_helicopter(h, ground_h);

    Helicopter& one = helicopters[0];
    one.x = SCREEN_W - 2 * one.width;  // right side, nose left
    one.facing = 0;
    one.rotor_angle = 0;
    one.body = heli_1_sprite;
    Helicopter& two = helicopters[1];
    two.x = two.width;  // left side, nose right
    two.facing = 1;
    two.rotor_angle = SECOND_ROTOR_START;
    two.body = heli_2_sprite;

    cloud_count = CLOUDS_IN_SCENE[scene];
    // A third of the clouds may sit as low as 4 ground heights up, the rest stay 6 up.
    for (int i = 0; i < cloud_count; i++) scatter_cloud(clouds[i], cloud_sprites, 4 * ground_h, 6 * ground_h);

    if (scene != 0)
        for (int i = 0; i < precipitation_count; i++) place_particle(precipitation[i], ground_h);
}

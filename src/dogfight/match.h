// The match's records and globals, and every routine of the dogfight.
#pragma once

#include "../assets.h"
#include "../draw_helpers.h"

// Slot counts of the match's arrays.
constexpr int BULLET_SLOTS = 15;          // bullets one helicopter can have in flight at once
constexpr int MAX_CLOUDS = 40;            // cloud slots; the rain scene uses every one
constexpr int PRECIPITATION_SLOTS = 120;  // raindrop or snowflake slots, all in use in rain and snow

// Numbers more than one part of the match uses.
constexpr double GRAVITY = 0.05;     // pulls helicopters and bullets alike down by this much each step
constexpr int RAIN_START_LEFT = 40;  // rain slants right, so a raindrop starts this much further left

// One bullet slot of a helicopter's gun.
struct Bullet {
    float x, y;     // top-left corner, pixels
    float vx, vy;   // velocity, pixels per step
    bool active;    // in flight
    Sprite sprite;  // the bullet picture; its w and h are the hit box

    Bullet() : x(0), y(0), vx(0), vy(0), active(false) {}
};

// One helicopter: its controls, flight state, gun and picture.
struct Helicopter {
    bool up, down, left, right, fire;  // control flags, rewritten every unpaused step
    float x, y;          // top-left corner of the 80x44 box, pixels
    float vx, vy;        // velocity, pixels per step; vy positive is downward
    int health;          // 50 at setup; alive while above 0
    int ammo_max;        // magazine size, 20
    int ammo;            // shots left in the magazine
    int facing;          // 0 nose left, 1 nose right
    float rotor_angle;   // main rotor angle, 256 units a turn; only grows
    Bullet bullets[BULLET_SLOTS];  // the gun's bullet slots
    int fire_delay;      // steps before the gun may fire again
    bool reloading;      // the magazine is being refilled
    bool wreck_landed;   // destroyed and has touched the ground
    int width;           // box width, 80
    int height;          // box height, 44
    Sprite body;         // body sheet with the six damage frames

    Helicopter()
        : up(false), down(false), left(false), right(false), fire(false),
          x(0), y(0), vx(0), vy(0), health(0), ammo_max(0), ammo(0), facing(0),
          rotor_angle(0), fire_delay(0), reloading(false), wreck_landed(false),
          width(0), height(0) {}
};

extern Helicopter helicopters[2];                     // [0] Player 1 (arrows, starts right), [1] Player 2 (WASD or computer)
extern SkyObject clouds[MAX_CLOUDS];                  // the match's clouds; the first cloud_count are in use
extern int cloud_count;                               // 20, 40 or 16 for scene 0, 1, 2
extern SkyObject precipitation[PRECIPITATION_SLOTS];  // raindrops or snowflakes
extern int precipitation_count;                       // particles in use, always 120
extern int scene;                                     // 0 clear, 1 rain, 2 snow
extern int match_steps;                               // logic steps since setup
extern bool paused;                                   // the match is paused
extern bool versus_computer;                          // helicopter 2 is flown by the computer pilot
extern int collision_cooldown;                        // steps before a contact can do damage again
extern bool pause_armed;                              // P has been seen up since it last toggled the pause
extern bool restart_armed;                            // F5 and F6 have both been seen up since the last restart

// Setup (setup.cpp)
void new_match();

// Keyboard (controls.cpp)
void read_controls();
void match_keys();

// The match step and the flight model (flight.cpp)
void update_match();
void steer_helicopter(int i);
void move_helicopter(int i);

// Guns (guns.cpp)
void update_gun(int i);
void update_bullets(int i);

// Weather, clouds and contact (weather.cpp)
void update_precipitation();
void update_clouds();
void collide_helicopters();

// Computer pilot (pilot.cpp)
void computer_pilot(int index);

// Drawing (draw.cpp)
void draw_match();

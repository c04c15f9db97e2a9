// The match as one value, and every routine of the dogfight. A match step
// takes the match and one step's input and gives back what should be heard;
// it reads nothing else that changes (no keyboard, no clock, no hidden random
// numbers), so the same match and the same inputs give the same match again,
// to the bit: replays, re-runs and checks of one against another rest on it.
#pragma once

#include <cstdint>
#include <vector>

#include "data/assets.h"
#include "dogfight/sky.h"
#include "dogfight/random.h"
#include "platform/sound.h"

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

    Bullet() : x(0), y(0), vx(0), vy(0), active(false), sprite() {}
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
          width(0), height(0), body() {}
};

// Everything a match is. Copying it copies the match (the pictures are
// shared: they point into the loaded datafiles). Some of it outlives one
// match and carries into the next one set up in the same value: the pause,
// the key latches, the contact cooldown and each cloud's drift.
struct Match {
    Helicopter helicopters[2];                    // [0] Player 1 (arrows, starts right), [1] Player 2 (W A S D or the computer)
    SkyObject clouds[MAX_CLOUDS];                 // the first cloud_count are in use
    int cloud_count = MAX_CLOUDS;                 // 20, 40 or 16 for scene 0, 1, 2
    SkyObject precipitation[PRECIPITATION_SLOTS]; // raindrops (scene 1) or snowflakes (scene 2)
    int precipitation_count = PRECIPITATION_SLOTS;  // particles in use, always 120
    int scene = 0;                                // 0 clear, 1 rain, 2 snow
    int match_steps = 0;                          // logic steps since setup
    bool paused = false;                          // the match is paused; survives a restart
    bool versus_computer = false;                 // helicopter 2 is flown by the computer pilot
    int collision_cooldown = 0;                   // steps before a contact can do damage again; survives a restart
    bool pause_armed = true;                      // P has been seen up since it last toggled the pause
    bool restart_armed = true;                    // F5 and F6 have both been seen up since the last restart
    Random random;                                // every random number of the match comes from here
};

// One player's five controls in one step: the keys or pad held.
struct PlayerInput {
    bool up, down, left, right, fire;
};

// Everything a match step is told from outside: what each player holds and
// the match keys (a pad's Start counts as P, its Back as Esc). The frame
// builds one record per step; replays store them.
struct MatchInput {
    PlayerInput players[2];  // [0] Player 1, [1] Player 2 (ignored while the computer flies it)
    bool pause;              // P: pause or resume, once per press
    bool restart_two;        // F5: restart as a two-player match
    bool restart_one;        // F6: restart against the computer
    bool leave;              // Esc: back to the menu
};

constexpr size_t MOST_SOUNDS_IN_A_STEP = 64;  // room kept for a step's sounds, so a step never allocates

// What a step gives back: the sounds to play and stop, in the order it asked
// for them, and the screen the game shows next.
struct MatchEvents {
    std::vector<SoundEvent> sounds;  // appended to; the frame plays them and clears the list
    int game_state;                  // the screen state: set by the caller, changed by Esc, F5 and F6
};

// An input record in 14 bits and back: each player's up, down, left, right
// and fire, then pause, F5, F6 and Esc.
uint16_t pack_input(const MatchInput& input);
MatchInput unpack_input(uint16_t bits);
constexpr int INPUT_BITS = 14;

// Setup (setup.cpp). game_state decides who flies helicopter 2: the computer
// in STATE_ONE_PLAYER, the second player in STATE_TWO_PLAYER; any other
// state leaves it as it was.
void new_match(Match& m, int game_state, MatchEvents& heard);

// The controls (controls.cpp)
void read_controls(Match& m, const MatchInput& input);
void match_keys(Match& m, const MatchInput& input, MatchEvents& heard);

// The match step and the flight model (flight.cpp)
void update_match(Match& m, const MatchInput& input, MatchEvents& heard);
void steer_helicopter(Match& m, int i);
void move_helicopter(Match& m, int i, MatchEvents& heard);

// Guns (guns.cpp)
void update_gun(Match& m, int i, MatchEvents& heard);
void update_bullets(Match& m, int i, MatchEvents& heard);

// Weather, clouds and contact (weather.cpp)
void update_precipitation(Match& m);
void update_clouds(Match& m);
void collide_helicopters(Match& m, MatchEvents& heard);

// Computer pilot (pilot.cpp)
void computer_pilot(Match& m, int index);

// Drawing (draw.cpp): the match as it stands, into the back buffer and onto
// the screen, with a notice across the top when one is given (an online
// match waiting for the other side), and while the match is paused a label
// saying so and what resumes it. It changes nothing in the match.
void draw_match(const Match& m, const char* notice = nullptr);

// A small line low on the field, over the match, at `alpha` (0 to 255):
// how an online match's path goes, fading out a few seconds after the match
// has begun.
struct MatchLabel {
    const char* text = nullptr;
    int alpha = 0;
};
void draw_match(const Match& m, const char* notice, const MatchLabel& label);

// The match as bytes (snapshot.cpp): every field in a fixed order, floats by
// their bits, little-endian, pictures by which of the game's pictures they
// are. The checksum is a 64-bit hash of those bytes; two matches have the
// same one when they would play on the same.
uint64_t match_checksum(const Match& m);
std::vector<uint8_t> save_match(const Match& m);
// Fills m from bytes save_match made; false, with m unchanged, when they are
// not such bytes (wrong length, a picture the game does not have, a value
// out of its range).
bool load_match(const std::vector<uint8_t>& bytes, Match& m);

// Records a sound for the frame to play: at centre pan and recorded pitch.
void hear_sound(MatchEvents& heard, int sample, int volume, bool loop);
// Records that the match's looping and long sounds stop, in the fixed order
// engine, crash, rain, thunder.
void hear_match_sounds_stop(MatchEvents& heard);
// Stops those sounds now, on the sound card, in that order.
void stop_match_sounds();

// A match without a window or datafiles: a match value of the test's own,
// picture sizes in the Sprites the logic reads, clear keys, and a log of
// every sound the match asks for. Steps are given what the keyboard and the
// pads hold, read as the frame reads them.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "data/assets.h"
#include "dogfight/match.h"
#include "headless_screen.h"
#include "keys.h"
#include "dogfight/match_input.h"
#include "platform/sound.h"
#include "state.h"

// Ground strip heights of the clear, rain and snow scenes, in pixels.
constexpr int GROUND_H[3] = {60, 75, 50};
constexpr int CLOUD_W[4] = {120, 140, 220, 260};  // cloud picture widths
constexpr int CLOUD_H[4] = {50, 60, 40, 30};      // cloud picture heights
constexpr int DROP_W = 3, DROP_H = 12;            // raindrop picture
constexpr int FLAKE_W = 7, FLAKE_H = 7;           // snowflake picture
constexpr int BULLET_W = 8, BULLET_H = 4;         // bullet picture

// y of a helicopter standing on the ground of a scene.
inline int ground_line_of(int s) { return 600 - 44 - GROUND_H[s]; }

// A seed after which the first draw picks scene s in new_match.
inline unsigned seed_for_scene(int s, unsigned from = 1) {
    for (unsigned seed = from;; seed++) {
        Random r = random_from_seed(seed);
        if (next_random(r) % 3 == s) return seed;
    }
}

// A helicopter's five control flags.
inline bool Helicopter::*const CONTROL_FLAGS[] = {&Helicopter::up, &Helicopter::down, &Helicopter::left,
                                                  &Helicopter::right, &Helicopter::fire};

// The match as the controls are about to be read: its step count, whether
// the computer flies helicopter 2, which helicopter is destroyed (-1: none),
// and every control flag still set, as a last step may have left it.
inline void prepare_control_read(Match& m, int steps, bool computer, int dead) {
    m.match_steps = steps;
    m.versus_computer = computer;
    for (int i = 0; i < 2; i++) {
        m.helicopters[i].health = i == dead ? 0 : 50;
        for (auto f : CONTROL_FLAGS) m.helicopters[i].*f = true;
    }
}

class MatchTest : public HeadlessScreenTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(HeadlessScreenTest::SetUp());
        saved_bullet_ = game_assets.bullet_sprite;
        saved_heli_[0] = game_assets.heli_1_sprite;
        saved_heli_[1] = game_assets.heli_2_sprite;
        for (int i = 0; i < 3; i++) saved_ground_[i] = game_assets.ground_sprites[i];
        for (int i = 0; i < 4; i++) saved_cloud_[i] = game_assets.cloud_sprites[i];
        for (int i = 0; i < 2; i++) saved_precip_[i] = game_assets.precipitation_sprites[i];

        for (int i = 0; i < 3; i++) game_assets.ground_sprites[i] = {800, GROUND_H[i], nullptr};
        for (int i = 0; i < 4; i++) game_assets.cloud_sprites[i] = {CLOUD_W[i], CLOUD_H[i], nullptr};
        game_assets.precipitation_sprites[0] = {DROP_W, DROP_H, nullptr};
        game_assets.precipitation_sprites[1] = {FLAKE_W, FLAKE_H, nullptr};
        game_assets.bullet_sprite = {BULLET_W, BULLET_H, nullptr};
        game_assets.heli_1_sprite = {487, 45, nullptr};
        game_assets.heli_2_sprite = {487, 45, nullptr};

        match = Match();
        GameState = STATE_TWO_PLAYER;
        sounds.clear();
    }

    void TearDown() override {
        GameState = STATE_MENU;
        game_assets.bullet_sprite = saved_bullet_;
        game_assets.heli_1_sprite = saved_heli_[0];
        game_assets.heli_2_sprite = saved_heli_[1];
        for (int i = 0; i < 3; i++) game_assets.ground_sprites[i] = saved_ground_[i];
        for (int i = 0; i < 4; i++) game_assets.cloud_sprites[i] = saved_cloud_[i];
        for (int i = 0; i < 2; i++) game_assets.precipitation_sprites[i] = saved_precip_[i];
        HeadlessScreenTest::TearDown();
    }

    // What the keyboard and the pads hold now, as one step's input record.
    static MatchInput held() { return read_match_input(); }

    // One step of the match with what is held now; GameState follows the
    // match keys, as the frame's does.
    void step() { step(held()); }
    void step(const MatchInput& input) {
        heard.game_state = GameState;
        update_match(match, input, heard);
        GameState = heard.game_state;
    }

    // Sets the match up afresh in the current GameState (or the given one).
    void set_up() { set_up(GameState); }
    void set_up(int state) {
        GameState = state;
        heard.game_state = state;
        new_match(match, state, heard);
    }

    // Sets up a match of the given scene in the given screen state.
    void start_match(int s, int state = STATE_TWO_PLAYER) {
        match.random = random_from_seed(seed_for_scene(s));
        set_up(state);
        ASSERT_EQ(match.scene, s);
        sounds.clear();
    }

    // How often a sample was started since the log was last cleared.
    int plays(int sample) const {
        int n = 0;
        for (const SoundEvent& e : sounds)
            if (e.play && e.sample == sample) n++;
        return n;
    }

    // How many samples were stopped since the log was last cleared.
    int stops() const {
        int n = 0;
        for (const SoundEvent& e : sounds)
            if (!e.play) n++;
        return n;
    }

    // Whether the first sound events since the log was cleared stop the
    // match's four samples, in order: engine, crash, rain, thunder.
    bool match_sounds_stopped_first() const {
        const int order[] = {SFX_ENGINE, SFX_CRASH, SFX_RAIN, SFX_THUNDER};
        if (sounds.size() < 4) return false;
        for (int i = 0; i < 4; i++)
            if (sounds[i].play || sounds[i].sample != order[i]) return false;
        return true;
    }

    Match match;                                // the match under test
    MatchEvents heard{};                        // what it asked to be heard, and the screen it asked for
    std::vector<SoundEvent>& sounds = heard.sounds;  // every play and stop since the last clear

private:
    Sprite saved_bullet_, saved_heli_[2], saved_ground_[3], saved_cloud_[4], saved_precip_[2];
};

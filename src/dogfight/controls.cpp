// The controls in a match: the five control flags of each helicopter, the
// pause, restart and leave keys, and the input record they come from.
#include "state.h"
#include "dogfight/match.h"

// Turns what each player holds into the control flags; a wreck and a
// computer-flown helicopter get none.
void read_controls(Match& m, const MatchInput& input) {
    for (Helicopter& h : m.helicopters) h.up = h.down = h.left = h.right = h.fire = false;

    const bool guns_open = m.match_steps > 10;  // the fire keys are shut for the first 10 steps

    for (int i = 0; i < 2; i++) {
        Helicopter& h = m.helicopters[i];
        if (h.health <= 0 || (i == 1 && m.versus_computer)) continue;
        const PlayerInput& held = input.players[i];
        h.up = held.up;
        h.down = held.down;
        h.left = held.left;
        h.right = held.right;
        h.fire = held.fire && guns_open;
    }
}

// Pause, restart and leave; each latched key acts once per press. A pad's
// Start arrives as P and its Back as Esc, under the same latches.
void match_keys(Match& m, const MatchInput& input, MatchEvents& heard) {
    if (!input.pause) m.pause_armed = true;
    if (!input.restart_two && !input.restart_one) m.restart_armed = true;

    if (input.leave) {
        hear_match_sounds_stop(heard);
        heard.game_state = STATE_MENU;
    }
    if (input.pause && m.pause_armed) {
        m.pause_armed = false;
        m.paused = !m.paused;
    }
    if (input.restart_two && m.restart_armed) {
        heard.game_state = STATE_TWO_PLAYER;
        m.restart_armed = false;
        new_match(m, STATE_TWO_PLAYER, heard);
    }
    if (input.restart_one && m.restart_armed) {
        heard.game_state = STATE_ONE_PLAYER;
        m.restart_armed = false;
        new_match(m, STATE_ONE_PLAYER, heard);
    }
}

// The bit of each control in a packed record: player 1's five, player 2's five, then the match keys.
enum InputBit { UP_BIT, DOWN_BIT, LEFT_BIT, RIGHT_BIT, FIRE_BIT, PLAYER_BITS };
constexpr int PAUSE_BIT = 2 * PLAYER_BITS, RESTART_TWO_BIT = PAUSE_BIT + 1, RESTART_ONE_BIT = PAUSE_BIT + 2,
              LEAVE_BIT = PAUSE_BIT + 3;
static_assert(LEAVE_BIT + 1 == INPUT_BITS, "every bit of a record is named");

uint16_t pack_input(const MatchInput& input) {
    uint16_t bits = 0;
    auto put = [&bits](int bit, bool on) {
        if (on) bits |= static_cast<uint16_t>(1u << bit);
    };
    for (int i = 0; i < 2; i++) {
        const PlayerInput& p = input.players[i];
        const int base = i * PLAYER_BITS;
        put(base + UP_BIT, p.up);
        put(base + DOWN_BIT, p.down);
        put(base + LEFT_BIT, p.left);
        put(base + RIGHT_BIT, p.right);
        put(base + FIRE_BIT, p.fire);
    }
    put(PAUSE_BIT, input.pause);
    put(RESTART_TWO_BIT, input.restart_two);
    put(RESTART_ONE_BIT, input.restart_one);
    put(LEAVE_BIT, input.leave);
    return bits;
}

MatchInput unpack_input(uint16_t bits) {
    auto on = [bits](int bit) { return (bits >> bit & 1u) != 0; };
    MatchInput input{};
    for (int i = 0; i < 2; i++) {
        PlayerInput& p = input.players[i];
        const int base = i * PLAYER_BITS;
        p.up = on(base + UP_BIT);
        p.down = on(base + DOWN_BIT);
        p.left = on(base + LEFT_BIT);
        p.right = on(base + RIGHT_BIT);
        p.fire = on(base + FIRE_BIT);
    }
    input.pause = on(PAUSE_BIT);
    input.restart_two = on(RESTART_TWO_BIT);
    input.restart_one = on(RESTART_ONE_BIT);
    input.leave = on(LEAVE_BIT);
    return input;
}

// An online match with rollback: each side runs its own player's input at
// once and predicts the other's (the last one it has seen); when the real
// input arrives and differs, it goes back to the match as it was before that
// step and runs again to now, all inside one frame. It knows nothing of the
// link: the other side's inputs come in, and ours go out, as the protocol's
// inputs messages, which the session receives and sends.
#pragma once

#include <cstdint>
#include <vector>

#include "dogfight/match.h"
#include "online/protocol.h"

// One side's input in one step: what its player holds.
using SideInput = uint8_t;
// SIDE_LEAVE marks the step after which a side left: the match ends there
// on both sides (it is not an input of the match itself).
enum SideInputBit { SIDE_UP, SIDE_DOWN, SIDE_LEFT, SIDE_RIGHT, SIDE_FIRE, SIDE_PAUSE, SIDE_RESTART, SIDE_LEAVE };
static_assert(SIDE_LEAVE + 1 == SIDE_INPUT_BITS, "every bit of a side's input is named");

constexpr int MAX_PREDICTION = 8;   // steps run ahead of the other side's last input before waiting
constexpr int MAX_INPUT_DELAY = 3;  // steps a local input may wait before it counts
constexpr int ROLLBACK_RING = 64;   // steps of inputs, saved matches and sounds kept
constexpr int CHECK_INTERVAL = 60;  // the sides compare their checksums after every 60th step

// What a player holds on this machine, whichever keys or pad they fly with:
// either player's keys or the first two pads steer, P or Start pauses, F5
// restarts. F6 and Esc are not inputs of an online match.
SideInput side_input_from(const MatchInput& held);

// A step's match input from the two sides: the host flies Player 1, the
// joiner Player 2; either may pause or restart. Leaving is not part of it.
MatchInput combine_inputs(SideInput host, SideInput joiner);

// The input delay for a measured round trip: enough that the other side's
// input is rarely more than two steps late.
int input_delay_for(int round_trip_ms);

constexpr int FULL_PACE = 60;  // steps a second: the match's own pace

// The steps a second a round trip allows. The other side's input for a
// step comes half a round trip after it ran there, less its input delay,
// and a side may run only MAX_PREDICTION steps past the last it has: when
// half a round trip is longer than that, both sides step at this even,
// slower pace (each measures about the same round trip) rather than
// running ahead and stopping. Otherwise FULL_PACE.
double pace_for(int round_trip_ms, int delay);

// The checksum of a fixed scripted match of a few hundred steps: two builds
// that compute any step differently give different ones.
uint64_t logic_fingerprint();

struct Rollback {
    int side = 0;               // 0 the host (Player 1), 1 the joiner (Player 2)
    int delay = 0;              // a local input counts this many steps after it is read
    Match match;                // the match after `steps` steps
    long steps = 0;             // steps run
    long local_until = 0;       // local inputs are known for the steps below this
    long remote_until = 0;      // the other side's inputs are known for every step below this
    long sure_until = 0;        // steps below this ran with both sides' real inputs
    long acked = 0;             // the other side holds every local input below this
    long remote_step = 0;       // the other side's step count, as it last said
    long leave_at = -1;         // the step a side left after (its input has SIDE_LEAVE), -1 while both play
    SideInput local[ROLLBACK_RING] = {};         // by step: this side's input
    SideInput remote[ROLLBACK_RING] = {};        // by step: the other side's input, once known
    SideInput ran_with[ROLLBACK_RING] = {};      // by step: the other side's input the step last ran with
    Match before[ROLLBACK_RING];                 // by step: the match before it
    std::vector<SoundEvent> heard[ROLLBACK_RING];  // by step: the sounds it asked for, as played
    // The sides' checksums after every CHECK_INTERVAL-th step, until compared.
    struct Check {
        long step;         // steps run when it was taken; 0 for an empty slot
        uint64_t ours;     // this side's, once the step is sure
        uint64_t theirs;   // the other side's, once told
        bool have_ours, have_theirs;
    } checks[8] = {};
    long disagree_at = 0;        // the first step the sides' checksums differed after, 0 while they agree
    // Figures for tests and the note.
    long rollbacks = 0;          // times a step ran again
    long deepest = 0;            // the most steps run again at once
    long waits = 0;              // ticks in which no step could run
};

// Sets up the online match: the same on both sides, from the host's seed.
// heard gets what its setup asks to be heard.
void start_rollback(Rollback& r, int side, uint32_t seed, int delay, MatchEvents& heard);

// Whether the next step may run: the other side's inputs are no more than
// MAX_PREDICTION steps behind.
bool can_run_step(const Rollback& r);

// One step: the local input read now (it counts `delay` steps later), any
// rollback the inputs that arrived call for, then the next step. heard gets
// what to play and stop now: the new step's sounds, the sounds of re-run
// steps that were not heard before, and a stop for each sound that was heard
// but turned out not to happen. The step must be allowed (can_run_step).
void run_rollback_step(Rollback& r, SideInput local_now, MatchEvents& heard);

// The other side's inputs for steps first .. first + count - 1, its step
// count and what it has of ours. Inputs already known, too far ahead or
// leaving a gap are ignored. False when the message cannot come from a
// sound peer (inputs out of range), so it is dropped as a whole.
bool take_remote_inputs(Rollback& r, const InputsMessage& message);

// The inputs message this side sends now: every local input the other side
// has not acknowledged (at most MOST_INPUTS_IN_A_MESSAGE), what it has of
// the other side's, its step count, and its newest checksum to compare.
InputsMessage inputs_to_send(const Rollback& r);

// The match after sure step s (sure_until > s), for recording it.
const Match& match_after(const Rollback& r, long s);

// The match input step s ran with, once it is sure.
MatchInput inputs_of_step(const Rollback& r, long s);

// How many steps this side runs ahead of the other, by the other side's
// last word and half the round trip.
double lead_in_steps(const Rollback& r, int round_trip_ms);

// Rollback: predicted steps, re-runs when the other side's input comes, the
// sounds kept straight across re-runs, and the checksums the sides compare.
#include "online/rollback.h"

#include <algorithm>
#include <cmath>

#include "state.h"

namespace {

int slot(long step) { return static_cast<int>(step % ROLLBACK_RING); }

bool bit(SideInput input, int b) { return (input >> b & 1u) != 0; }

// The other side's input for a step: the real one when it has come, else the
// last one seen (nothing held before any has come).
SideInput remote_input_for(const Rollback& r, long step) {
    if (step < r.remote_until) return r.remote[slot(step)];
    return r.remote_until > 0 ? r.remote[slot(r.remote_until - 1)] : 0;
}

MatchInput step_input(const Rollback& r, long step, SideInput remote) {
    const SideInput local = r.local[slot(step)];
    return r.side == 0 ? combine_inputs(local, remote) : combine_inputs(remote, local);
}

// Runs step `step` on r.match, which stands before it; heard_step gets its sounds.
void run_one(Rollback& r, long step, MatchEvents& heard_step) {
    const SideInput remote = remote_input_for(r, step);
    r.before[slot(step)] = r.match;
    r.ran_with[slot(step)] = remote;
    heard_step.sounds.clear();
    heard_step.game_state = STATE_TWO_PLAYER;
    update_match(r.match, step_input(r, step, remote), heard_step);
}

bool same_sound(const SoundEvent& a, const SoundEvent& b) {
    return a.play == b.play && a.sample == b.sample && a.volume == b.volume && a.loop == b.loop;
}

// What a re-run step asks for against what was heard of it: the new sounds
// are played now, the sounds that were played but no longer happen are cut.
void reconcile(const std::vector<SoundEvent>& before, const std::vector<SoundEvent>& now, MatchEvents& heard) {
    std::vector<bool> matched(before.size(), false);
    for (const SoundEvent& e : now) {
        bool found = false;
        for (size_t i = 0; i < before.size() && !found; i++)
            if (!matched[i] && same_sound(before[i], e)) matched[i] = found = true;
        if (!found) heard.sounds.push_back(e);
    }
    for (size_t i = 0; i < before.size(); i++)
        if (!matched[i] && before[i].play) heard.sounds.push_back({false, before[i].sample, 0, false});
}

// Notes this side's checksum after sure step `steps_after` when it is one the sides compare.
void note_our_check(Rollback& r, long steps_after) {
    if (steps_after % CHECK_INTERVAL != 0) return;
    Rollback::Check& c = r.checks[(steps_after / CHECK_INTERVAL) % 8];
    if (c.step != steps_after) c = {steps_after, 0, 0, false, false};
    c.ours = match_checksum(match_after(r, steps_after - 1));
    c.have_ours = true;
    if (c.have_theirs && c.ours != c.theirs && r.disagree_at == 0) r.disagree_at = steps_after;
}

}  // namespace

SideInput side_input_from(const MatchInput& held) {
    const PlayerInput& a = held.players[0];
    const PlayerInput& b = held.players[1];
    SideInput s = 0;
    auto put = [&s](int b, bool on) {
        if (on) s |= static_cast<SideInput>(1u << b);
    };
    put(SIDE_UP, a.up || b.up);
    put(SIDE_DOWN, a.down || b.down);
    put(SIDE_LEFT, a.left || b.left);
    put(SIDE_RIGHT, a.right || b.right);
    put(SIDE_FIRE, a.fire || b.fire);
    put(SIDE_PAUSE, held.pause);
    put(SIDE_RESTART, held.restart_two);
    return s;
}

MatchInput combine_inputs(SideInput host, SideInput joiner) {
    MatchInput input{};
    const SideInput sides[2] = {host, joiner};
    for (int i = 0; i < 2; i++) {
        PlayerInput& p = input.players[i];
        p.up = bit(sides[i], SIDE_UP);
        p.down = bit(sides[i], SIDE_DOWN);
        p.left = bit(sides[i], SIDE_LEFT);
        p.right = bit(sides[i], SIDE_RIGHT);
        p.fire = bit(sides[i], SIDE_FIRE);
    }
    input.pause = bit(host, SIDE_PAUSE) || bit(joiner, SIDE_PAUSE);
    input.restart_two = bit(host, SIDE_RESTART) || bit(joiner, SIDE_RESTART);
    return input;
}

int input_delay_for(int round_trip_ms) {
    // Half the round trip in steps, less the two steps prediction covers
    // well. Rounded, not raised: a round trip measured between two games
    // that each answer at their next step runs up to a step long.
    const int one_way_steps = static_cast<int>(std::lround(round_trip_ms / 2.0 * 60.0 / 1000.0));
    return std::clamp(one_way_steps - 2, 0, MAX_INPUT_DELAY);
}

uint64_t logic_fingerprint() {
    // Two players who climb, turn, fire and crash into each other, with a
    // pause and a restart: every rule of the match has a say in the end.
    Match m;
    m.random = random_from_seed(20261216);
    MatchEvents heard;
    heard.game_state = STATE_TWO_PLAYER;
    new_match(m, STATE_TWO_PLAYER, heard);
    for (int n = 0; n < 600; n++) {
        SideInput a = 0, b = 0;
        a |= (n / 40) % 2 ? 1u << SIDE_UP : 1u << SIDE_DOWN;
        a |= n % 90 < 45 ? 1u << SIDE_LEFT : 1u << SIDE_RIGHT;
        a |= n % 3 == 0 ? 1u << SIDE_FIRE : 0;
        b |= n % 70 < 50 ? 1u << SIDE_UP : 0;
        b |= 1u << SIDE_RIGHT | 1u << SIDE_FIRE;
        if (n == 200 || n == 230) a |= 1u << SIDE_PAUSE;
        if (n == 400) b |= 1u << SIDE_RESTART;
        heard.sounds.clear();
        update_match(m, combine_inputs(a, b), heard);
    }
    return match_checksum(m);
}

void start_rollback(Rollback& r, int side, uint32_t seed, int delay, MatchEvents& heard) {
    r.side = side;
    r.delay = std::clamp(delay, 0, MAX_INPUT_DELAY);
    r.match = Match();
    r.match.random = random_from_seed(seed);
    heard.game_state = STATE_TWO_PLAYER;
    new_match(r.match, STATE_TWO_PLAYER, heard);
    r.steps = r.remote_until = r.sure_until = r.acked = r.remote_step = 0;
    r.leave_at = -1;
    // The first `delay` steps run with nothing held on this side: that is
    // what it sends for them.
    for (long s = 0; s < r.delay; s++) r.local[slot(s)] = 0;
    r.local_until = r.delay;
    for (auto& c : r.checks) c = {};
    r.disagree_at = 0;
    r.rollbacks = r.deepest = r.waits = 0;
}

double pace_for(int round_trip_ms, int delay) {
    const double one_way_s = round_trip_ms / 2000.0;
    const double reach = MAX_PREDICTION - 1 + delay;  // a step to spare
    if (one_way_s * FULL_PACE <= reach) return FULL_PACE;
    return reach / one_way_s;
}

bool can_run_step(const Rollback& r) { return r.steps - r.remote_until < MAX_PREDICTION; }

void run_rollback_step(Rollback& r, SideInput local_now, MatchEvents& heard) {
    if (bit(local_now, SIDE_LEAVE) && r.leave_at < 0) r.leave_at = r.local_until;
    r.local[slot(r.local_until)] = local_now;
    r.local_until++;

    // The earliest step that ran with a prediction the real input now contradicts.
    const long known = std::min(r.remote_until, r.steps);
    long wrong = -1;
    for (long s = r.sure_until; s < known && wrong < 0; s++)
        if (r.ran_with[slot(s)] != r.remote[slot(s)]) wrong = s;
    if (wrong >= 0) {
        r.rollbacks++;
        r.deepest = std::max(r.deepest, r.steps - wrong);
        r.match = r.before[slot(wrong)];
        MatchEvents again;
        for (long s = wrong; s < r.steps; s++) {
            run_one(r, s, again);
            reconcile(r.heard[slot(s)], again.sounds, heard);
            r.heard[slot(s)] = again.sounds;
        }
    }
    for (long s = r.sure_until; s < known; s++) note_our_check(r, s + 1);
    r.sure_until = known;

    MatchEvents now;
    run_one(r, r.steps, now);
    r.heard[slot(r.steps)] = now.sounds;
    heard.sounds.insert(heard.sounds.end(), now.sounds.begin(), now.sounds.end());
    r.steps++;
    if (r.remote_until >= r.steps) {  // this step ran with the real input at once
        note_our_check(r, r.steps);
        r.sure_until = r.steps;
    }
}

bool take_remote_inputs(Rollback& r, const InputsMessage& m) {
    // The other side cannot be further ahead than its delay and its own
    // prediction allow, nor claim to have inputs of ours we never made.
    const long furthest = r.steps + MAX_PREDICTION + MAX_INPUT_DELAY + ROLLBACK_RING / 4;
    if (m.first + static_cast<long>(m.count) > furthest || m.acked > static_cast<uint32_t>(r.local_until) ||
        m.sender_step > static_cast<uint32_t>(furthest))
        return false;
    for (int i = 0; i < m.count; i++) {
        const long step = static_cast<long>(m.first) + i;
        if (step < r.remote_until) continue;  // known already
        if (step > r.remote_until) break;     // a gap: wait for the inputs before it
        r.remote[slot(step)] = m.inputs[i];
        r.remote_until++;
        if (bit(m.inputs[i], SIDE_LEAVE) && (r.leave_at < 0 || step < r.leave_at)) r.leave_at = step;
    }
    r.acked = std::max(r.acked, static_cast<long>(m.acked));
    r.remote_step = std::max(r.remote_step, static_cast<long>(m.sender_step));
    if (m.checked_step > 0 && m.checked_step % CHECK_INTERVAL == 0) {
        Rollback::Check& c = r.checks[(m.checked_step / CHECK_INTERVAL) % 8];
        if (c.step != static_cast<long>(m.checked_step)) c = {static_cast<long>(m.checked_step), 0, 0, false, false};
        c.theirs = m.checksum;
        c.have_theirs = true;
        if (c.have_ours && c.ours != c.theirs && r.disagree_at == 0) r.disagree_at = c.step;
    }
    return true;
}

InputsMessage inputs_to_send(const Rollback& r) {
    InputsMessage m{};
    const long first = std::max(r.acked, r.local_until - MOST_INPUTS_IN_A_MESSAGE);
    m.acked = static_cast<uint32_t>(r.remote_until);
    m.first = static_cast<uint32_t>(first);
    m.count = static_cast<uint8_t>(r.local_until - first);
    for (int i = 0; i < m.count; i++) m.inputs[i] = r.local[slot(first + i)];
    m.sender_step = static_cast<uint32_t>(r.steps);
    // The newest of our checksums the other side may not have seen.
    long newest = 0;
    for (const Rollback::Check& c : r.checks)
        if (c.have_ours && c.step > newest) newest = c.step;
    if (newest > 0) {
        m.checked_step = static_cast<uint32_t>(newest);
        m.checksum = r.checks[(newest / CHECK_INTERVAL) % 8].ours;
    }
    return m;
}

const Match& match_after(const Rollback& r, long s) {
    return s + 1 < r.steps ? r.before[slot(s + 1)] : r.match;
}

MatchInput inputs_of_step(const Rollback& r, long s) { return step_input(r, s, r.remote[slot(s)]); }

double lead_in_steps(const Rollback& r, int round_trip_ms) {
    return r.steps - (r.remote_step + round_trip_ms / 2.0 * 60.0 / 1000.0);
}

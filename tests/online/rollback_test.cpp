// Online matches with rollback: two sessions in one process, each on its own
// 60 Hz clock, over a simulated network that delays, jitters, loses,
// duplicates and reorders their packets (some far past the rollback window),
// and goes down for seconds at a time. Every step both sides are sure of
// must come out the same on both, and the same again when the whole match is
// replayed from its inputs; the delay, the rollbacks and the speed must meet
// what players of a fast game need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <random>
#include <vector>

#include "allegro_env.h"
#include "data/assets.h"
#include "online/rollback.h"
#include "state.h"

namespace {

// A one-way road for packets, with its delay, jitter, loss and duplication;
// the messages travel as the bytes the game sends.
struct Road {
    struct Packet {
        double arrives_ms;
        std::vector<uint8_t> bytes;  // as the game sends them
    };
    double delay_ms, jitter_ms, loss, duplicates;
    std::mt19937 dice;
    std::vector<Packet> in_flight;
    long sent = 0, lost = 0;
    double outage_from_ms = -1, outage_ms = 0;  // every packet sent in this window is lost (the path is down)
    double late_share = 0, late_ms = 0;         // this share of packets comes this much later (past the window)

    double uniform() { return std::uniform_real_distribution<double>(0, 1)(dice); }

    void send(const InputsMessage& m, double now_ms) {
        sent++;
        if (outage_from_ms >= 0 && now_ms >= outage_from_ms && now_ms < outage_from_ms + outage_ms) {
            lost++;
            return;
        }
        if (uniform() < loss) {
            lost++;
            return;
        }
        const int copies = uniform() < duplicates ? 2 : 1;
        for (int c = 0; c < copies; c++) {
            // Each packet's own jitter, so that packets overtake each other.
            double jitter = (uniform() * 2 - 1) * jitter_ms;
            if (late_share > 0 && uniform() < late_share) jitter += late_ms;
            Message message{};
            message.kind = MessageKind::inputs;
            message.inputs = m;
            in_flight.push_back({now_ms + std::max(0.0, delay_ms + jitter), encode_message(message)});
        }
    }

    // Packets that have arrived by now, in the order they arrive.
    std::vector<InputsMessage> arrived(double now_ms) {
        std::stable_sort(in_flight.begin(), in_flight.end(),
                         [](const Packet& a, const Packet& b) { return a.arrives_ms < b.arrives_ms; });
        std::vector<InputsMessage> out;
        size_t n = 0;
        for (; n < in_flight.size() && in_flight[n].arrives_ms <= now_ms; n++) {
            Message message{};
            EXPECT_TRUE(decode_message(in_flight[n].bytes.data(), in_flight[n].bytes.size(), message));
            out.push_back(message.inputs);
        }
        in_flight.erase(in_flight.begin(), in_flight.begin() + static_cast<long>(n));
        return out;
    }
};

struct Profile {
    const char* name;
    int round_trip_ms;
    double jitter_ms, loss, duplicates;
    double clock_drift;   // the joiner's clock runs this much faster
    long steps;           // steps the host runs
    int most_delay;       // the goals: input delay at most this...
    double least_rate;    // ...at least this many new steps a second on each screen
    double outage_at_ms = -1, outage_ms = 0;  // the path down both ways for a while
    double late_share = 0, late_ms = 0;       // packets reordered far past the rollback window
};

// One side: its session, its player at random, and what it heard and was sure of.
struct Side {
    Rollback r;
    std::mt19937 dice;
    SideInput held = 0;
    std::vector<uint64_t> sure;        // checksum after each sure step, in order
    std::vector<MatchInput> inputs;    // the input of each sure step, as a recording keeps it
    long shot_plays = 0, shot_cuts = 0, hit_plays = 0, hit_cuts = 0;
    long skipped = 0, last_skip = -100;

    SideInput next_input() {
        for (int b = SIDE_UP; b <= SIDE_FIRE; b++)
            if (dice() % 12 == 0) held ^= static_cast<SideInput>(1u << b);
        held &= static_cast<SideInput>(~(1u << SIDE_PAUSE | 1u << SIDE_RESTART));
        if (dice() % 900 == 0) held |= 1u << SIDE_PAUSE;
        if (dice() % 5000 == 0) held |= 1u << SIDE_RESTART;
        return held;
    }

    // One tick of this side's clock: the packets that came, then a step
    // (unless it runs ahead or must wait), then its own packet out.
    void tick(long tick, double now_ms, Road& in, Road& out, int round_trip_ms) {
        for (const InputsMessage& m : in.arrived(now_ms)) ASSERT_TRUE(take_remote_inputs(r, m));
        const bool ahead = lead_in_steps(r, round_trip_ms) >= 2 && tick - last_skip >= 10;
        if (ahead) {
            skipped++;
            last_skip = tick;
        } else if (can_run_step(r)) {
            MatchEvents heard;
            run_rollback_step(r, next_input(), heard);
            for (const SoundEvent& e : heard.sounds) {
                if (e.sample == SFX_SHOT) (e.play ? shot_plays : shot_cuts)++;
                if (e.sample == SFX_HIT) (e.play ? hit_plays : hit_cuts)++;
            }
        } else {
            r.waits++;
        }
        while (static_cast<long>(sure.size()) < r.sure_until) {
            const long s = static_cast<long>(sure.size());
            sure.push_back(match_checksum(match_after(r, s)));
            inputs.push_back(inputs_of_step(r, s));
        }
        out.send(inputs_to_send(r), now_ms);
    }
};

// The match both sides were sure of, run again from its inputs alone.
struct Truth {
    std::vector<uint64_t> checksums;
    long shots = 0, hits = 0;
};

Truth replay_truth(const std::vector<MatchInput>& inputs, uint32_t seed) {
    Truth t;
    Match m;
    m.random = random_from_seed(seed);
    MatchEvents heard;
    heard.game_state = STATE_TWO_PLAYER;
    new_match(m, STATE_TWO_PLAYER, heard);
    for (const MatchInput& input : inputs) {
        heard.sounds.clear();
        update_match(m, input, heard);
        t.checksums.push_back(match_checksum(m));
        for (const SoundEvent& e : heard.sounds) {
            t.shots += e.play && e.sample == SFX_SHOT;
            t.hits += e.play && e.sample == SFX_HIT;
        }
    }
    return t;
}

// The game's own pictures, whose sizes are part of the match.
class OnlineMatch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init_allegro_headless();
        if (!game_assets.graphics_data) load_game_data();
    }
};

TEST_F(OnlineMatch, TwoSidesAgreeOnEveryStepOverBadNetworks) {
    const Profile profiles[] = {
        {"loopback", 2, 1, 0, 0, 0, 8000, 0, 59.5},
        {"100 ms, 20 ms jitter, 2% loss", 100, 20, 0.02, 0, 0.002, 12000, 1, 59},
        {"200 ms, 5% loss", 200, 10, 0.05, 0, 0, 10000, 3, 58},
        {"80 ms, heavy jitter, duplicates", 80, 40, 0.03, 0.2, -0.003, 10000, 3, 57},
        {"30 ms, 15% loss", 30, 5, 0.15, 0.05, 0, 10000, 3, 57},
        {"60 ms, the path down for 9 s", 60, 5, 0.01, 0, 0, 6000, 1, 50, 30000, 9000},
        {"80 ms, 3% of packets 2 s late", 80, 10, 0.02, 0, 0, 8000, 2, 57, -1, 0, 0.03, 2000},
    };
    long total_steps = 0;
    for (const Profile& p : profiles) {
        SCOPED_TRACE(p.name);
        const uint32_t seed = 777;
        const int delay = input_delay_for(p.round_trip_ms);
        EXPECT_LE(delay, p.most_delay);
        Side host{}, joiner{};
        host.dice.seed(1);
        joiner.dice.seed(2);
        MatchEvents setup;
        start_rollback(host.r, 0, seed, delay, setup);
        start_rollback(joiner.r, 1, seed, delay, setup);
        Road to_joiner{p.round_trip_ms / 2.0, p.jitter_ms, p.loss, p.duplicates, std::mt19937(3), {}};
        Road to_host{p.round_trip_ms / 2.0, p.jitter_ms, p.loss, p.duplicates, std::mt19937(4), {}};
        for (Road* road : {&to_joiner, &to_host}) {
            road->outage_from_ms = p.outage_at_ms;
            road->outage_ms = p.outage_ms;
            road->late_share = p.late_share;
            road->late_ms = p.late_ms;
        }

        const double tick_ms = 1000.0 / 60;
        const double joiner_tick_ms = tick_ms / (1 + p.clock_drift);
        long host_ticks = 0, joiner_ticks = 0;
        while (host.r.steps < p.steps) {
            // The two clocks tick in the order their ticks fall due.
            const double host_due = host_ticks * tick_ms, joiner_due = joiner_ticks * joiner_tick_ms + 3.0;
            if (host_due <= joiner_due) {
                ASSERT_NO_FATAL_FAILURE(host.tick(host_ticks, host_due, to_host, to_joiner, p.round_trip_ms));
                host_ticks++;
            } else {
                ASSERT_NO_FATAL_FAILURE(joiner.tick(joiner_ticks, joiner_due, to_joiner, to_host, p.round_trip_ms));
                joiner_ticks++;
            }
            ASSERT_LT(host_ticks, p.steps * 2 + p.outage_ms / tick_ms) << "the match stalled";
        }
        total_steps += host.r.steps;

        // Every step both are sure of is the same on both, and the same again from the inputs alone.
        const size_t common = std::min(host.sure.size(), joiner.sure.size());
        ASSERT_GT(common, static_cast<size_t>(p.steps - 100));
        for (size_t s = 0; s < common; s++) ASSERT_EQ(host.sure[s], joiner.sure[s]) << "step " << s + 1;
        const Truth truth = replay_truth(host.inputs, seed);
        for (size_t s = 0; s < host.sure.size(); s++) ASSERT_EQ(host.sure[s], truth.checksums[s]) << "step " << s + 1;
        EXPECT_EQ(host.r.disagree_at, 0);
        EXPECT_EQ(joiner.r.disagree_at, 0);

        // Rollbacks stay within their bound; the screens keep moving.
        EXPECT_LE(host.r.deepest, MAX_PREDICTION);
        EXPECT_LE(joiner.r.deepest, MAX_PREDICTION);
        const double seconds = host_ticks * tick_ms / 1000;
        EXPECT_GE(host.r.steps / seconds, p.least_rate);
        EXPECT_GE(joiner.r.steps / (joiner_ticks * joiner_tick_ms / 1000), p.least_rate);
        if (p.loss > 0 && p.round_trip_ms >= 80) {
            EXPECT_GT(host.r.rollbacks, 100) << "the network made it predict";
        }

        // Nothing heard twice: what was played, less what was cut, is what the sure match played.
        // The last steps may still be unsure, so allow a step or two of shots and hits.
        for (const Side* side : {&host, &joiner}) {
            EXPECT_NEAR(side->shot_plays - side->shot_cuts, truth.shots, 4);
            EXPECT_NEAR(side->hit_plays - side->hit_cuts, truth.hits, 6);
        }
        RecordProperty(std::string(p.name).c_str(),
                       ("delay " + std::to_string(delay) + ", rollbacks " + std::to_string(host.r.rollbacks) + "/" +
                        std::to_string(joiner.r.rollbacks) + ", deepest " + std::to_string(host.r.deepest) + "/" +
                        std::to_string(joiner.r.deepest) + ", waits " + std::to_string(host.r.waits) + "/" +
                        std::to_string(joiner.r.waits) + ", skips " + std::to_string(host.skipped) + "/" +
                        std::to_string(joiner.skipped))
                           .c_str());
        std::printf("%s: delay %d, steps/s %.2f and %.2f, rollbacks %ld and %ld, deepest %ld and %ld, waits %ld and %ld, skips %ld and %ld\n",
                    p.name, delay, host.r.steps / seconds, joiner.r.steps / (joiner_ticks * joiner_tick_ms / 1000),
                    host.r.rollbacks, joiner.r.rollbacks, host.r.deepest, joiner.r.deepest, host.r.waits,
                    joiner.r.waits, host.skipped, joiner.skipped);
    }
    EXPECT_GE(total_steps, 50000);
}

}  // namespace

namespace {

// Two sides over a perfect network, one tick each in turn; returns after
// `ticks` ticks or as soon as either side finds the two disagree.
void play_in_turn(Rollback& a, Rollback& b, long ticks, void (*between)(Rollback&, long) = nullptr) {
    for (long t = 0; t < ticks && a.disagree_at == 0 && b.disagree_at == 0; t++) {
        for (Rollback* side : {&a, &b}) {
            MatchEvents heard;
            if (can_run_step(*side)) run_rollback_step(*side, static_cast<SideInput>(t / 7 % 2 ? 1u << SIDE_UP : 1u << SIDE_FIRE), heard);
        }
        ASSERT_TRUE(take_remote_inputs(b, inputs_to_send(a)));
        ASSERT_TRUE(take_remote_inputs(a, inputs_to_send(b)));
        if (between) between(b, t);
    }
}

TEST_F(OnlineMatch, AMatchThatDriftsApartIsCaughtAtTheNextCheck) {
    Rollback host, joiner;
    MatchEvents heard;
    start_rollback(host, 0, 5, 0, heard);
    start_rollback(joiner, 1, 5, 0, heard);
    // At tick 200 the joiner's match differs by one unit of health, as a
    // build that computed one number differently would.
    play_in_turn(host, joiner, 1000, [](Rollback& r, long t) {
        if (t == 200) r.match.helicopters[0].health--;
    });
    EXPECT_EQ(host.disagree_at, 240) << "the first check after the drift";
    EXPECT_EQ(joiner.disagree_at, 240);

    Rollback again_host, again_joiner;
    start_rollback(again_host, 0, 5, 0, heard);
    start_rollback(again_joiner, 1, 5, 0, heard);
    play_in_turn(again_host, again_joiner, 1000);
    EXPECT_EQ(again_host.disagree_at, 0) << "two sound games never disagree";
    EXPECT_GT(again_host.sure_until, 990);
}

TEST_F(OnlineMatch, InputsNoSoundPeerCouldSendAreRefused) {
    Rollback r;
    MatchEvents heard;
    start_rollback(r, 0, 5, 2, heard);
    auto message = [](uint32_t first, uint8_t count, uint32_t acked, uint32_t step) {
        InputsMessage m{};
        m.first = first;
        m.count = count;
        m.acked = acked;
        m.sender_step = step;
        return m;
    };
    struct Case {
        const char* name;
        InputsMessage m;
        bool taken;
        long remote_until;  // after it
    } cases[] = {
        {"the first inputs", message(0, 3, 0, 0), true, 3},
        {"again, with one more", message(0, 4, 2, 1), true, 4},
        {"a gap before them", message(6, 2, 2, 1), true, 4},
        {"far ahead of this side", message(1000, 1, 2, 1), false, 4},
        {"acknowledging inputs never made", message(4, 1, 3, 1), false, 4},
        {"a step count far ahead", message(4, 1, 2, 100000), false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(take_remote_inputs(r, c.m), c.taken);
        EXPECT_EQ(r.remote_until, c.remote_until);
    }
}

}  // namespace

namespace {

// The input delay for a measured round trip: none on a local network, one
// step at 100 ms (with a step of measuring slack), the most at 200 ms.
// Up to the round trip the prediction and the delay cover, the full pace;
// beyond it, the pace at which a side just keeps within MAX_PREDICTION of
// the other side's inputs (a step to spare), falling as the trip grows.
TEST(Pace, FullUpToWhatPredictionCoversThenEvenlySlower) {
    for (const int rtt : {0, 16, 100, 200, 300})
        EXPECT_EQ(pace_for(rtt, input_delay_for(rtt)), FULL_PACE) << rtt << " ms";
    const double at_500 = pace_for(500, input_delay_for(500));
    EXPECT_LT(at_500, FULL_PACE);
    // Half a round trip at this pace is no more steps than can be run past the other's inputs.
    EXPECT_LE(at_500 * 0.25, MAX_PREDICTION - 1 + input_delay_for(500) + 1e-9);
    double before = FULL_PACE;
    for (int rtt = 400; rtt <= 3000; rtt += 100) {
        const double pace = pace_for(rtt, MAX_INPUT_DELAY);
        EXPECT_LT(pace, before) << rtt << " ms";
        EXPECT_GT(pace, 0);
        before = pace;
    }
}

TEST(InputDelay, FollowsTheRoundTrip) {
    const struct {
        int round_trip_ms, delay;
    } cases[] = {{0, 0}, {33, 0}, {100, 1}, {116, 1}, {134, 2}, {200, 3}, {1000, 3}};
    for (const auto& c : cases) EXPECT_EQ(input_delay_for(c.round_trip_ms), c.delay) << c.round_trip_ms << " ms";
}

}  // namespace

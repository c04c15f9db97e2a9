// The table of codes, on a made-up clock: a host's code is found until its
// host has been silent for the idle time; a joiner's offer waits for the
// host to take it, one joiner at a time; only the host's token moves or
// closes a code; the caps hold; a host's keepalive brings its code back into
// an empty table, as after a restart.
#include <gtest/gtest.h>

#include "coordinator/registry.h"
#include "coordinator_fixtures.h"

namespace {

using namespace coordinator_test;

RegistryLimits small_limits() {
    RegistryLimits l;
    l.idle_seconds = 600;
    l.join_wait_seconds = 30;
    l.max_codes = 3;
    l.max_pending = 2;
    return l;
}

const std::vector<uint8_t> HOST_OFFER = encode_offer(sample_offer(1));
const std::vector<uint8_t> JOINER_OFFER = encode_offer(sample_offer(2));

HostResult keepalive(Registry& r, int n, uint64_t now, uint32_t seen = 0, const Endpoint& from = player(1)) {
    const Waiting* w = nullptr;
    return r.host(tag_of(n), token_of(n), from, seen, HOST_OFFER, now, true, &w);
}

JoinResult join(Registry& r, int n, uint64_t now, const Endpoint& from = player(2), const std::vector<uint8_t>& offer = JOINER_OFFER,
                const Waiting** waiting = nullptr) {
    const Waiting* w = nullptr;
    uint16_t retry = 0;
    return r.join(tag_of(n), from, offer, now, waiting ? waiting : &w, retry);
}

TEST(CoordinatorRegistry, ACodeLivesUntilItsHostIsSilentForTheIdleTime) {
    Registry r(small_limits(), test_key());
    ASSERT_EQ(keepalive(r, 1, 1000), HostResult::new_code);
    r.expire(1599);
    EXPECT_EQ(r.codes(), 1u);
    r.expire(1600);
    EXPECT_EQ(r.codes(), 0u);
    EXPECT_EQ(join(r, 1, 1600), JoinResult::unknown);

    // Keepalives every two seconds hold it for an hour.
    ASSERT_EQ(keepalive(r, 2, 0), HostResult::new_code);
    for (uint64_t t = 2; t <= 3600; t += 2) {
        ASSERT_EQ(keepalive(r, 2, t), HostResult::held);
        r.expire(t + 1);
    }
    const Waiting* w = nullptr;
    ASSERT_EQ(join(r, 2, 3601, player(2), JOINER_OFFER, &w), JoinResult::joined);
    EXPECT_EQ(w->offer, HOST_OFFER);
    EXPECT_EQ(w->host, player(1));
}

TEST(CoordinatorRegistry, AJoinerWaitsForItsHostOneAtATime) {
    Registry r(small_limits(), test_key());
    keepalive(r, 1, 0);
    const Waiting* w = nullptr;
    ASSERT_EQ(join(r, 1, 10, player(2), JOINER_OFFER, &w), JoinResult::joined);
    const uint32_t first = w->joiner->id;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(r.pending(), 1u);
    // The same joiner again (its datagram was lost) is the same join.
    ASSERT_EQ(join(r, 1, 11, player(2), JOINER_OFFER, &w), JoinResult::joined);
    EXPECT_EQ(w->joiner->id, first);
    // Another joiner waits until the first one's time is up...
    uint16_t retry = 0;
    EXPECT_EQ(r.join(tag_of(1), player(3), JOINER_OFFER, 20, &w, retry), JoinResult::busy);
    EXPECT_EQ(retry, 20);
    EXPECT_EQ(r.join(tag_of(1), player(2), encode_offer(sample_offer(5)), 20, &w, retry), JoinResult::busy);
    ASSERT_EQ(join(r, 1, 40, player(3), JOINER_OFFER, &w), JoinResult::joined);
    const uint32_t second = w->joiner->id;
    EXPECT_NE(second, first);
    EXPECT_EQ(w->joiner->from, player(3));
    EXPECT_EQ(r.pending(), 1u);
    // ...or until the host says it has the offer.
    keepalive(r, 1, 41, first);  // an older joiner's id takes nothing away
    EXPECT_EQ(r.pending(), 1u);
    keepalive(r, 1, 42, second);
    EXPECT_EQ(r.pending(), 0u);
    EXPECT_EQ(join(r, 1, 43, player(4)), JoinResult::joined);
    // A joiner's offer the host never takes is dropped in time.
    r.expire(43 + 29);
    EXPECT_EQ(r.pending(), 1u);
    r.expire(43 + 30);
    EXPECT_EQ(r.pending(), 0u);
}

TEST(CoordinatorRegistry, OnlyTheHostsTokenHoldsMovesOrClosesItsCode) {
    Registry r(small_limits(), test_key());
    keepalive(r, 1, 0);
    const Waiting* w = nullptr;
    EXPECT_EQ(r.host(tag_of(1), token_of(2), player(9), 0, JOINER_OFFER, 1, true, &w), HostResult::taken);
    EXPECT_FALSE(r.unhost(tag_of(1), token_of(2)));
    ASSERT_EQ(join(r, 1, 2, player(2), JOINER_OFFER, &w), JoinResult::joined);
    EXPECT_EQ(w->host, player(1));
    EXPECT_EQ(w->offer, HOST_OFFER);
    // The host's own keepalive from a new port (its router moved it) moves the code.
    keepalive(r, 1, 3, 0, player(1, 50001));
    ASSERT_EQ(join(r, 1, 4, player(2), JOINER_OFFER, &w), JoinResult::joined);
    EXPECT_EQ(w->host, player(1, 50001));
    EXPECT_TRUE(r.unhost(tag_of(1), token_of(1)));
    EXPECT_EQ(r.codes(), 0u);
    EXPECT_EQ(r.pending(), 0u);
    EXPECT_EQ(join(r, 1, 5), JoinResult::unknown);
}

TEST(CoordinatorRegistry, TheCapsOnCodesAndJoinersHold) {
    Registry r(small_limits(), test_key());
    for (int n = 1; n <= 3; n++) ASSERT_EQ(keepalive(r, n, 0), HostResult::new_code);
    EXPECT_EQ(keepalive(r, 4, 0), HostResult::full);
    EXPECT_EQ(keepalive(r, 3, 1), HostResult::held);  // the codes held go on
    EXPECT_EQ(join(r, 1, 1, player(5)), JoinResult::joined);
    EXPECT_EQ(join(r, 2, 1, player(6)), JoinResult::joined);
    EXPECT_EQ(join(r, 3, 1, player(7)), JoinResult::full);
    r.expire(600);  // codes 1 and 2 silent since 0
    EXPECT_EQ(r.codes(), 1u);
    EXPECT_EQ(r.pending(), 0u);
    EXPECT_EQ(keepalive(r, 4, 600), HostResult::new_code);
    // A code the caller may not add (over its rate) is not added.
    const Waiting* w = nullptr;
    EXPECT_EQ(r.host(tag_of(5), token_of(5), player(1), 0, HOST_OFFER, 600, false, &w), HostResult::full);
    EXPECT_FALSE(r.holds(tag_of(5)));
}

TEST(CoordinatorRegistry, AKeepaliveBringsACodeBackIntoAnEmptyTable) {
    Registry before(small_limits(), test_key());
    keepalive(before, 1, 100);
    Registry after(small_limits(), test_key());  // the coordinator started again
    EXPECT_EQ(join(after, 1, 0), JoinResult::unknown);
    EXPECT_EQ(keepalive(after, 1, 2), HostResult::new_code);
    EXPECT_EQ(join(after, 1, 2), JoinResult::joined);
}

}  // namespace

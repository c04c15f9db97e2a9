// The offers a host or a joiner hears from the coordinator: each is given
// out once however often it comes again, and the joiner a host has taken is
// named back to the coordinator until an answer no longer carries it; a
// restarted coordinator's joiner with a number heard before is a new one.
#include <gtest/gtest.h>

#include "coordinator_fixtures.h"
#include "online/offer_inbox.h"

namespace {

using namespace coordinator_test;

std::vector<uint8_t> offer_bytes(int n) { return encode_offer(sample_offer(n)); }

TEST(OfferInbox, AHostHearsEachJoinerOnceAndNamesTheOneItTookUntilItIsLetGo) {
    struct Event {
        uint32_t joiner;  // carried by a hosted answer (0: none)
        int offer;        // sample_offer(offer)
        bool take;        // then the host takes...
        int taken;        // ...this offer (0: none waits)
        uint32_t seen;    // and names this joiner in its next message
    } events[] = {
        {0, 0, true, 0, 0},
        {1, 1, false, 0, 0},  // comes, not taken yet...
        {1, 1, true, 1, 1},   // ...and again in the next answer: given out once
        {1, 1, true, 0, 1},   // an answer the coordinator sent before it heard the host
        {0, 0, false, 0, 0},  // let go
        {1, 1, true, 0, 1},   // the same joiner again, already taken: named once more
        {1, 2, false, 0, 0},  // a restarted coordinator's first joiner: a new one
        {1, 2, true, 2, 1},
        {2, 3, true, 3, 2},   // the next joiner; the coordinator let the one before go
    };
    OfferInbox inbox;
    for (const Event& e : events) {
        SCOPED_TRACE(testing::Message() << "joiner " << e.joiner << ", offer " << e.offer);
        inbox.hear_hosted(e.joiner, e.joiner ? offer_bytes(e.offer) : std::vector<uint8_t>());
        if (e.take) {
            Offer got;
            ASSERT_EQ(inbox.take(got), e.taken != 0);
            if (e.taken) {
                EXPECT_EQ(encode_offer(got), offer_bytes(e.taken));
            }
            EXPECT_FALSE(inbox.take(got));
        }
        EXPECT_EQ(inbox.seen(), e.seen);
    }
}

TEST(OfferInbox, AJoinerHearsTheHostsOfferOnce) {
    OfferInbox inbox;
    Offer got;
    EXPECT_FALSE(inbox.heard_any());
    EXPECT_FALSE(inbox.take(got));
    inbox.hear(0, offer_bytes(4));
    EXPECT_TRUE(inbox.waiting());
    ASSERT_TRUE(inbox.take(got));
    EXPECT_EQ(encode_offer(got), offer_bytes(4));
    EXPECT_FALSE(inbox.take(got));
    EXPECT_FALSE(inbox.waiting());
    EXPECT_TRUE(inbox.heard_any());
}

}  // namespace

// The coordinator's answers, datagram in and datagrams out, on a made-up
// clock: a host registers and a joiner finds it, each getting the other's
// offer; relay credentials that coturn's scheme checks; nothing back for
// malformed datagrams, answers, or a sender over its rate; a joiner guessing
// codes gets no more lookups than its rate; no answer longer than what came;
// a host's keepalive registers it again with a coordinator started anew.
#include <gtest/gtest.h>

#include <string>

#include "coordinator/service.h"
#include "coordinator/turn.h"
#include "coordinator_fixtures.h"

namespace {

using namespace coordinator_test;

struct Sent {
    Endpoint to;
    Message message;
};

Config test_config() {
    Config c;
    c.turn_secret = "north wind";
    c.turn_realm = "rotorduel.test";
    c.turn_servers = {"127.0.0.1:3478"};
    c.turn_lifetime = 3600;
    return c;
}

// Hands `bytes` to the service and reads back what it sends, each no longer
// than what came.
std::vector<Sent> exchange_bytes(Service& s, const std::vector<uint8_t>& bytes, const Endpoint& from, uint64_t ms) {
    std::vector<Outgoing> out;
    Now now;
    now.steady_ms = ms;
    now.unix_s = 1800000000 + ms / 1000;
    s.handle(bytes.data(), bytes.size(), from, now, out);
    std::vector<Sent> sent;
    for (const Outgoing& o : out) {
        EXPECT_LE(o.bytes.size(), bytes.size());
        Sent one{o.to, {}};
        EXPECT_TRUE(decode_message(o.bytes.data(), o.bytes.size(), one.message));
        sent.push_back(one);
    }
    return sent;
}

std::vector<Sent> exchange(Service& s, const Message& m, const Endpoint& from, uint64_t ms) {
    return exchange_bytes(s, encode_message(m), from, ms);
}

Message answer(Service& s, const Message& m, const Endpoint& from, uint64_t ms) {
    const std::vector<Sent> sent = exchange(s, m, from, ms);
    EXPECT_EQ(sent.size(), 1u);
    return sent.empty() ? Message{} : sent[0].message;
}

Message found_message_for(const Tag& tag) {
    Message m = plain_message(MessageType::found);
    m.tag = tag;
    m.offer = encode_offer(sample_offer(1));
    return m;
}

const Endpoint HOST = player(1);
const Endpoint JOINER = player(2);

TEST(CoordinatorService, AHostAndItsJoinerGetEachOthersOffers) {
    Service s(test_config(), test_key());
    Message hosted = answer(s, host_message(tag_of(1), token_of(1), 0, sample_offer(1)), HOST, 1000);
    ASSERT_EQ(hosted.type, MessageType::hosted);
    EXPECT_EQ(hosted.tag, tag_of(1));
    EXPECT_EQ(hosted.keepalive, 2);
    EXPECT_EQ(hosted.joiner, 0u);

    const std::vector<Sent> sent = exchange(s, join_message(tag_of(1), sample_offer(2)), JOINER, 1100);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].to, JOINER);
    EXPECT_EQ(sent[0].message.type, MessageType::found);
    EXPECT_EQ(sent[0].message.offer, encode_offer(sample_offer(1)));
    EXPECT_EQ(sent[1].to, HOST);
    EXPECT_EQ(sent[1].message.type, MessageType::hosted);
    EXPECT_EQ(sent[1].message.offer, encode_offer(sample_offer(2)));
    const uint32_t joiner = sent[1].message.joiner;
    ASSERT_NE(joiner, 0u);

    // Until the host says it has the offer, every keepalive's answer carries it.
    hosted = answer(s, host_message(tag_of(1), token_of(1), 0, sample_offer(1)), HOST, 2000);
    EXPECT_EQ(hosted.joiner, joiner);
    EXPECT_EQ(hosted.offer, encode_offer(sample_offer(2)));
    hosted = answer(s, host_message(tag_of(1), token_of(1), joiner, sample_offer(1)), HOST, 3000);
    EXPECT_EQ(hosted.joiner, 0u);
    EXPECT_TRUE(hosted.offer.empty());

    const Message closed = answer(s, [] {
        Message m = plain_message(MessageType::unhost);
        m.tag = tag_of(1);
        m.token = token_of(1);
        return m;
    }(), HOST, 4000);
    EXPECT_EQ(closed.notice, Notice::closed);
    const Message unknown = answer(s, join_message(tag_of(1), sample_offer(2)), JOINER, 5000);
    EXPECT_EQ(unknown.type, MessageType::notice);
    EXPECT_EQ(unknown.notice, Notice::unknown_code);
}

TEST(CoordinatorService, RelayCredentialsFollowCoturnsScheme) {
    Service s(test_config(), test_key());
    const Message m = answer(s, plain_message(MessageType::credentials_request), HOST, 5000);
    ASSERT_EQ(m.type, MessageType::credentials);
    const Credentials& c = m.credentials;
    ASSERT_EQ(c.username.rfind("1800003605:", 0), 0u) << c.username;  // 1800000005 + 3600
    EXPECT_EQ(c.password, turn_password("north wind", c.username));
    EXPECT_EQ(c.servers, std::vector<std::string>{"127.0.0.1:3478"});
    EXPECT_EQ(c.realm, "rotorduel.test");
    EXPECT_EQ(c.lifetime, 3600u);
    // Each grant names itself apart.
    EXPECT_NE(answer(s, plain_message(MessageType::credentials_request), HOST, 5000).credentials.username, c.username);

    Service no_relay(Config{}, test_key());
    const Message none = answer(no_relay, plain_message(MessageType::credentials_request), HOST, 0);
    EXPECT_TRUE(none.credentials.username.empty());
    EXPECT_TRUE(none.credentials.servers.empty());
}

TEST(CoordinatorService, WhatIsNotARequestOfThisVersionGetsNoAnswerButAVersionNotice) {
    Service s(test_config(), test_key());
    std::vector<uint8_t> bytes = encode_message(join_message(tag_of(1), sample_offer(1)));
    bytes[3] = PROTOCOL_VERSION + 1;
    const std::vector<Sent> other = exchange_bytes(s, bytes, JOINER, 0);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].message.notice, Notice::other_version);
    bytes.resize(HEADER_BYTES);  // too short for even the notice: nothing
    EXPECT_TRUE(exchange_bytes(s, bytes, JOINER, 0).empty());
    EXPECT_TRUE(exchange_bytes(s, {'n', 'o', 'i', 's', 'e', 0, 0, 0}, JOINER, 0).empty());
    EXPECT_TRUE(exchange(s, found_message_for(tag_of(1)), JOINER, 0).empty());
}

TEST(CoordinatorService, EachSiteHasItsRateOfDatagrams) {
    Config c = test_config();
    c.requests = {20, 40};
    Service s(c, test_key());
    const Message ask = plain_message(MessageType::credentials_request);
    for (int i = 0; i < 40; i++) ASSERT_EQ(exchange(s, ask, HOST, 1000).size(), 1u) << i;
    EXPECT_TRUE(exchange(s, ask, HOST, 1000).empty());                // the burst is spent: dropped unanswered
    EXPECT_TRUE(exchange(s, ask, player(1, 4000), 1000).empty());     // another port of the same address
    EXPECT_EQ(exchange(s, ask, player(3), 1000).size(), 1u);          // another address
    EXPECT_TRUE(exchange(s, ask, HOST, 1049).empty());
    EXPECT_EQ(exchange(s, ask, HOST, 1050).size(), 1u);               // a token every 50 ms
    EXPECT_TRUE(exchange(s, ask, HOST, 1050).empty());

    // IPv6: one site is a /64.
    Endpoint a, same_site, other_site;
    ASSERT_TRUE(parse_endpoint("[2001:db8:1:2::10]:5000", a));
    ASSERT_TRUE(parse_endpoint("[2001:db8:1:2:ffff::1]:5000", same_site));
    ASSERT_TRUE(parse_endpoint("[2001:db8:1:3::10]:5000", other_site));
    for (int i = 0; i < 40; i++) ASSERT_EQ(exchange(s, ask, a, 2000).size(), 1u);
    EXPECT_TRUE(exchange(s, ask, same_site, 2000).empty());
    EXPECT_EQ(exchange(s, ask, other_site, 2000).size(), 1u);
}

// A guesser asking as fast as it can for a minute learns of no more codes
// than the lookup rate allows: the burst, then one a second.
TEST(CoordinatorService, GuessingIsBoundedByTheLookupRate) {
    Config c = test_config();
    c.requests = {1000, 1000};
    c.lookups = {1, 5};
    Service s(c, test_key());
    int looked_up = 0, told_to_wait = 0;
    for (int ms = 0; ms < 60000; ms += 10) {
        const Message m = answer(s, join_message(tag_of(ms), sample_offer(2)), JOINER, 1000 + ms);
        if (m.notice == Notice::unknown_code) looked_up++;
        if (m.notice == Notice::slow_down) {
            told_to_wait++;
            EXPECT_GE(m.retry_after, 1);
        }
    }
    EXPECT_EQ(looked_up, 5 + 59);  // the last token comes at 60 s, just after the minute
    EXPECT_EQ(looked_up + told_to_wait, 6000);
    // New codes come out of the same budget: the guesser cannot register either.
    EXPECT_EQ(answer(s, host_message(tag_of(1), token_of(1), 0, sample_offer(1)), JOINER, 61000).type, MessageType::hosted);
    const Message refused = answer(s, host_message(tag_of(2), token_of(2), 0, sample_offer(1)), JOINER, 61000);
    EXPECT_EQ(refused.notice, Notice::slow_down);
    // A keepalive of a code already held costs no lookup.
    EXPECT_EQ(answer(s, host_message(tag_of(1), token_of(1), 0, sample_offer(1)), JOINER, 61000).type, MessageType::hosted);
}

TEST(CoordinatorService, BusyTakenAndFullAreSaid) {
    Config c = test_config();
    c.max_codes = 1;
    Service s(c, test_key());
    answer(s, host_message(tag_of(1), token_of(1), 0, sample_offer(1)), HOST, 0);
    EXPECT_EQ(answer(s, host_message(tag_of(1), token_of(2), 0, sample_offer(1)), player(5), 0).notice, Notice::code_taken);
    EXPECT_EQ(answer(s, host_message(tag_of(2), token_of(2), 0, sample_offer(1)), player(5), 0).notice, Notice::full);
    EXPECT_EQ(exchange(s, join_message(tag_of(1), sample_offer(2)), JOINER, 0).size(), 2u);
    const Message busy = answer(s, join_message(tag_of(1), sample_offer(3)), player(3), 10000);
    EXPECT_EQ(busy.notice, Notice::host_busy);
    EXPECT_EQ(busy.retry_after, 20);
}

TEST(CoordinatorService, AHostsKeepaliveRegistersItAgainAfterARestart) {
    Service before(test_config(), test_key());
    answer(before, host_message(tag_of(1), token_of(1), 0, sample_offer(1)), HOST, 0);
    Service after(test_config(), test_key());
    EXPECT_EQ(answer(after, join_message(tag_of(1), sample_offer(2)), JOINER, 0).notice, Notice::unknown_code);
    EXPECT_EQ(answer(after, host_message(tag_of(1), token_of(1), 0, sample_offer(1)), HOST, 2000).type, MessageType::hosted);
    EXPECT_EQ(exchange(after, join_message(tag_of(1), sample_offer(2)), JOINER, 2100)[0].message.type, MessageType::found);
}

TEST(CoordinatorService, IdleCodesExpireOnTheTick) {
    Service s(test_config(), test_key());
    answer(s, host_message(tag_of(1), token_of(1), 0, sample_offer(1)), HOST, 0);
    Now now;
    now.steady_ms = 599999;
    s.tick(now);
    EXPECT_EQ(s.registry().codes(), 1u);
    now.steady_ms = 600000;
    s.tick(now);
    EXPECT_EQ(s.registry().codes(), 0u);
}

}  // namespace

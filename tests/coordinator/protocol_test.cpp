// The coordinator's messages as bytes: every type comes back as it went and
// encodes to the very same bytes; requests are padded to one size and no
// answer is longer; anything the encoder would not make is refused and
// leaves the reader's message alone; the fuzzer's seeds are good messages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "coordinator/protocol.h"
#include "coordinator_fixtures.h"

namespace {

using namespace coordinator_test;
using Bytes = std::vector<uint8_t>;

// Puts messages through encode_message and decode_message and compares what comes out, field by
// field and byte by byte. Small builders fill a plain_message for a type; good_messages gathers
// their results for the round trip, while bad_cases pairs a message with an edit of its encoded
// bytes, which decode_message must then refuse. Apart from these, the layout is pinned at fixed
// offsets, decode_offer and datagram_version are tried on their own, and the corpus on disk is
// read through the same decoder. The tests share no changing state.
Message credentials_answer() {
    Message m = plain_message(MessageType::credentials);
    m.credentials.username = "1800000000:rd0000abcd";
    m.credentials.password = "7/ogkrQdA2RRlHpI4FJavBTpdNk=";
    m.credentials.realm = "rotorduel.example.org";
    m.credentials.lifetime = 14400;
    m.credentials.servers = {"turn.example.org:3478", "[2001:db8::3]:3478"};
    return m;
}

// Joiner 0 means nobody is waiting, and the message then has no offer; another number is both the
// joiner's id and the number its sample offer is made from.
Message hosted_answer(uint32_t joiner) {
    Message m = plain_message(MessageType::hosted);
    m.tag = tag_of(7);
    m.keepalive = 2;
    m.joiner = joiner;
    if (joiner) m.offer = encode_offer(sample_offer(joiner));
    return m;
}

Message found_answer() {
    Message m = plain_message(MessageType::found);
    m.tag = tag_of(8);
    m.offer = encode_offer(sample_offer(3));
    return m;
}

Message unhost_request() {
    Message m = plain_message(MessageType::unhost);
    m.tag = tag_of(9);
    m.token = token_of(9);
    return m;
}

Message notice_answer(Notice notice, uint16_t retry_after) {
    Message m = plain_message(MessageType::notice);
    m.tag = tag_of(10);
    m.notice = notice;
    m.retry_after = retry_after;
    return m;
}

// An offer as large as an offer may be.
Offer largest_offer() {
    Offer big;
    big.ufrag = std::string(LARGEST_ICE_TEXT, 'u');
    big.pwd = std::string(LARGEST_ICE_TEXT, 'p');
    // Each candidate costs a length byte and its text, hence the 1 in the sum; full-length ones
    // are added while both the count and the size allow.
    while (big.candidates.size() < MOST_CANDIDATES && encode_offer(big).size() + 1 + LARGEST_CANDIDATE <= LARGEST_OFFER)
        big.candidates.push_back(std::string(LARGEST_CANDIDATE, 'c'));
    // The last candidate fills what is left, less its length byte: with 50 bytes to go it is 49
    // long, and the offer encodes to exactly LARGEST_OFFER. This needs the loop to stop on size
    // with at least 2 bytes left; stopped by the count, it would add one candidate too many.
    big.candidates.push_back(std::string(LARGEST_OFFER - encode_offer(big).size() - 1, 'd'));
    return big;
}

std::vector<Message> good_messages() {
    // With no relay to give, the user name, password and servers are all empty, and that is a good
    // message; servers without a user name, or the other way round, are not.
    Message no_relay = plain_message(MessageType::credentials);
    no_relay.credentials.realm = "rotorduel.example.org";
    Message biggest_host = host_message(tag_of(1), token_of(1), 0, largest_offer());
    Message biggest_hosted = hosted_answer(77);
    biggest_hosted.offer = encode_offer(largest_offer());
    Offer bare;  // no candidates yet
    bare.ufrag = "abcd";
    bare.pwd = "0123456789abcdef+/ghij";
    return {plain_message(MessageType::credentials_request),
            host_message(tag_of(1), token_of(2), 0, sample_offer(1)),
            host_message(tag_of(1), token_of(2), 0xfffffffe, sample_offer(2)),
            host_message(tag_of(2), token_of(3), 0, bare),
            biggest_host,
            join_message(tag_of(3), sample_offer(4)),
            unhost_request(),
            credentials_answer(),
            no_relay,
            hosted_answer(0),
            hosted_answer(5),
            biggest_hosted,
            found_answer(),
            notice_answer(Notice::unknown_code, 0),
            notice_answer(Notice::other_version, 65535)};
}

// Fields that the type does not carry are compared as well, so a decoder that left something in
// them would be noticed. EXPECT rather than ASSERT lets one run report all the fields that differ.
void expect_same(const Message& a, const Message& b) {
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.tag, b.tag);
    EXPECT_EQ(a.token, b.token);
    EXPECT_EQ(a.joiner, b.joiner);
    EXPECT_EQ(a.keepalive, b.keepalive);
    EXPECT_EQ(a.offer, b.offer);
    EXPECT_EQ(a.credentials.username, b.credentials.username);
    EXPECT_EQ(a.credentials.password, b.credentials.password);
    EXPECT_EQ(a.credentials.realm, b.credentials.realm);
    EXPECT_EQ(a.credentials.lifetime, b.credentials.lifetime);
    EXPECT_EQ(a.credentials.servers, b.credentials.servers);
    EXPECT_EQ(a.notice, b.notice);
    EXPECT_EQ(a.retry_after, b.retry_after);
}

TEST(CoordinatorProtocol, EveryGoodMessageComesBackAsItWent) {
    for (const Message& m : good_messages()) {
        SCOPED_TRACE(static_cast<int>(m.type));
        const Bytes bytes = encode_message(m);
        ASSERT_GE(bytes.size(), HEADER_BYTES);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 5), (Bytes{'R', 'D', 'C', PROTOCOL_VERSION, static_cast<uint8_t>(m.type)}));
        if (is_request(m.type))
            EXPECT_EQ(bytes.size(), REQUEST_BYTES);
        else
            EXPECT_LE(bytes.size(), LARGEST_ANSWER);
        Message back;
        ASSERT_TRUE(decode_message(bytes.data(), bytes.size(), back));
        expect_same(back, m);
        EXPECT_EQ(encode_message(back), bytes);
    }
}

// Encoder and decoder could change together and the round trip would still pass, so this holds the
// bytes to written-out offsets: the tag's 16 from 5, the token's 16 from 21, the joiner's 4 from
// 37, the offer's length in 2 from 41, then the offer itself from 43.
TEST(CoordinatorProtocol, FieldsSitWhereTheLayoutSays) {
    const Message m = host_message(tag_of(0x030201), token_of(0x11), 0x44332211, sample_offer(1));
    const Bytes bytes = encode_message(m);
    EXPECT_EQ(bytes[5], 0x01);   // the tag, first byte
    EXPECT_EQ(bytes[21], 0x00);  // the token's first byte: 0x11 >> 8
    EXPECT_EQ(bytes[22], 0x11);
    EXPECT_EQ((Bytes(bytes.begin() + 37, bytes.begin() + 41)), (Bytes{0x11, 0x22, 0x33, 0x44}));  // joiner seen, low byte first
    const size_t offer = m.offer.size();
    EXPECT_EQ(bytes[41], offer & 0xff);
    EXPECT_EQ(bytes[42], offer >> 8);
    EXPECT_EQ(bytes[43], 3);  // "uf1"
    EXPECT_EQ(bytes[44], 'u');
}

// A good message's bytes changed one way; each must be refused.
struct BadCase {
    const char* what;
    // Encoded first and spoiled after, so a case may break a field here and leave the bytes alone,
    // or start good and break the bytes.
    Message base;
    std::function<void(Bytes&)> spoil;
};

Message join_with(const Offer& offer) { return join_message(tag_of(4), offer); }
// Changes one thing in an offer that is otherwise good, so that a refusal points to that change.
Offer offer_with(std::function<void(Offer&)> change) {
    Offer o = sample_offer(1);
    change(o);
    return o;
}

// Byte 21 is the first after the header and the tag, and its meaning goes with the type: the low
// byte of the offer's length in a join, the keepalive in a hosted answer, the number of the notice
// in a notice. Cases whose message is already bad carry the edit that does nothing.
std::vector<BadCase> bad_cases() {
    const Message join = join_message(tag_of(4), sample_offer(1));
    const Message hosted = hosted_answer(0);
    const Message notice = notice_answer(Notice::closed, 0);
    // The inner lambda copies i and value, since it runs after this call has returned; b.at throws
    // if a message is shorter than the case supposes, instead of writing past its end.
    const auto at = [](size_t i, uint8_t value) { return [=](Bytes& b) { b.at(i) = value; }; };
    auto nothing = [](Bytes&) {};
    return {
        {"empty", join, [](Bytes& b) { b.clear(); }},
        {"the header alone", join, [](Bytes& b) { b.resize(HEADER_BYTES); }},
        {"another magic", join, at(0, 'X')},
        {"another version", join, at(3, PROTOCOL_VERSION + 1)},
        {"version 0", join, at(3, 0)},
        {"an unknown request type", join, at(4, 0x05)},
        {"an unknown answer type", hosted, at(4, 0x85)},
        {"a request a byte short", join, [](Bytes& b) { b.pop_back(); }},
        {"a request a byte long", join, [](Bytes& b) { b.push_back(0); }},
        {"padding that is not zero", join, [](Bytes& b) { b.back() = 1; }},
        {"an answer with a byte after it", hosted, [](Bytes& b) { b.push_back(0); }},
        {"an answer cut short", notice, [](Bytes& b) { b.pop_back(); }},
        {"an answer longer than a request", found_answer(), [](Bytes& b) { b.resize(LARGEST_ANSWER + 1, 0); }},
        {"an offer longer than the datagram", join, at(21, 0xff)},
        {"an offer longer than an offer may be", join, [](Bytes& b) { b.at(21) = (LARGEST_OFFER + 1) & 0xff; b.at(22) = (LARGEST_OFFER + 1) >> 8; }},
        {"an empty offer", join, [](Bytes& b) { b.at(21) = 0; b.at(22) = 0; }},
        {"a ufrag with a space", join_with(offer_with([](Offer& o) { o.ufrag = "a b"; })), nothing},
        {"an empty password", join_with(offer_with([](Offer& o) { o.pwd.clear(); })), nothing},
        {"a ufrag longer than ICE's", join_with(offer_with([](Offer& o) { o.ufrag = std::string(LARGEST_ICE_TEXT + 1, 'a'); })), nothing},
        {"a candidate with a newline", join_with(offer_with([](Offer& o) { o.candidates[1] += "\n"; })), nothing},
        {"an empty candidate", join_with(offer_with([](Offer& o) { o.candidates[0].clear(); })), nothing},
        {"a candidate too long", join_with(offer_with([](Offer& o) { o.candidates = {std::string(LARGEST_CANDIDATE + 1, 'c')}; })), nothing},
        {"too many candidates", join_with(offer_with([](Offer& o) { o.candidates.assign(MOST_CANDIDATES + 1, "c"); })), nothing},
        {"a keepalive of 0 s", hosted, at(21, 0)},
        {"no joiner but an offer", hosted, [](Bytes& b) { const Bytes offer = encode_offer(sample_offer(1)); b.push_back(offer.size() & 0xff); b.push_back(offer.size() >> 8); b.insert(b.end(), offer.begin(), offer.end()); }},
        {"notice 0", notice, at(21, 0)},
        {"notice 8", notice, at(21, 8)},
    };
}

TEST(CoordinatorProtocol, WhatTheEncoderWouldNotMakeIsRefused) {
    for (const BadCase& c : bad_cases()) {
        SCOPED_TRACE(c.what);
        Bytes bytes = encode_message(c.base);
        c.spoil(bytes);
        // Filled with a joiner and an offer beforehand, so that a decoder writing some fields
        // before it refuses would be caught by the comparison.
        Message untouched = hosted_answer(99);
        EXPECT_FALSE(decode_message(bytes.data(), bytes.size(), untouched));
        expect_same(untouched, hosted_answer(99));
    }
}

TEST(CoordinatorProtocol, CredentialsComeWithARelayOrNotAtAll) {
    // Each message starts from good credentials and breaks one rule: servers need a user name and
    // password, a user name needs a server, a password has no spaces, and the list ends at
    // MOST_TURN_SERVERS.
    Message servers_no_user = credentials_answer();
    servers_no_user.credentials.username.clear();
    servers_no_user.credentials.password.clear();
    Message user_no_servers = credentials_answer();
    user_no_servers.credentials.servers.clear();
    Message spaced = credentials_answer();
    spaced.credentials.password = "a b";
    Message too_many = credentials_answer();
    too_many.credentials.servers.assign(MOST_TURN_SERVERS + 1, "turn.example.org:3478");
    for (const Message& m : {servers_no_user, user_no_servers, spaced, too_many}) {
        const Bytes bytes = encode_message(m);
        Message back;
        EXPECT_FALSE(decode_message(bytes.data(), bytes.size(), back));
    }
}

TEST(CoordinatorProtocol, OffersReadBackAndTheirFormIsChecked) {
    const Offer o = sample_offer(12);
    const Bytes bytes = encode_offer(o);
    Offer back;
    ASSERT_TRUE(decode_offer(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.ufrag, o.ufrag);
    EXPECT_EQ(back.pwd, o.pwd);
    EXPECT_EQ(back.candidates, o.candidates);
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decode_offer(longer.data(), longer.size(), back));
    EXPECT_FALSE(decode_offer(bytes.data(), bytes.size() - 1, back));
}

TEST(CoordinatorProtocol, TheVersionOfAnyDatagramWithTheMagic) {
    Bytes bytes = encode_message(plain_message(MessageType::credentials_request));
    EXPECT_EQ(datagram_version(bytes.data(), bytes.size()), PROTOCOL_VERSION);
    bytes[3] = 9;
    EXPECT_EQ(datagram_version(bytes.data(), bytes.size()), 9);
    // Four bytes hold the magic and the version, yet a datagram that short is given no version.
    EXPECT_EQ(datagram_version(bytes.data(), 4), -1);
    bytes[1] = 'X';
    EXPECT_EQ(datagram_version(bytes.data(), bytes.size()), -1);
}

// The fuzzer's seeds: one good message of each type (seed-*), decoding and
// encoding back to the same bytes; anything else in the folder is an input
// that once crashed the decoder and must now be refused or read.
TEST(CoordinatorProtocol, TheFuzzersSeedsAreGoodMessages) {
    namespace fs = std::filesystem;
    const fs::path corpus = fs::path(ROTORDUEL_SOURCE_DIR) / "fuzz" / "coordinator-corpus";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    std::set<int> types;
    for (const fs::directory_entry& e : fs::directory_iterator(corpus)) {
        std::ifstream in(e.path(), std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Message m;
        // Decoded before the name is looked at, so that old crash inputs go through the decoder
        // too; for those either result will do.
        const bool read = decode_message(bytes.data(), bytes.size(), m);
        if (e.path().filename().string().rfind("seed-", 0) != 0) continue;
        ASSERT_TRUE(read) << e.path();
        EXPECT_EQ(encode_message(m), bytes) << e.path();
        types.insert(static_cast<int>(m.type));
    }
    // Four requests and four answers. The set counts a type once however many seeds it has, so a
    // new message type needs a seed of its own and a higher number here.
    EXPECT_EQ(types.size(), 8u);
}

}  // namespace

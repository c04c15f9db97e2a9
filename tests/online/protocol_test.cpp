// The online messages' bytes: every kind comes back as it went, in the
// layout both ends must agree on; anything the encoder could not have made
// is refused and leaves the reader's message alone; the fuzzer's corpus
// reads as it should.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "online/protocol.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The shift and subtraction are done in unsigned int and narrowed last, so the mask also holds for
// a full byte: with 8 bits it is 256 - 1 = 255.
constexpr uint8_t LARGEST_INPUT = static_cast<uint8_t>((1u << SIDE_INPUT_BITS) - 1);  // every bit of a side's input

Message hello(uint32_t protocol, const char* version, uint64_t fingerprint) {
    Message m{};
    m.kind = MessageKind::hello;
    m.hello.protocol = protocol;
    // strncpy fills the rest of the field with zeros but adds no terminator when the text takes
    // all VERSION_TEXT_SIZE bytes. Callers therefore pass at most 15 characters, the length of the
    // longest text in round_trips.
    std::strncpy(m.hello.version, version, VERSION_TEXT_SIZE);
    m.hello.fingerprint = fingerprint;
    return m;
}

Message welcome(uint32_t seed) {
    Message m{};
    m.kind = MessageKind::welcome;
    m.welcome.seed = seed;
    return m;
}

Message refuse(RefuseReason reason) {
    Message m{};
    m.kind = MessageKind::refuse;
    m.refuse.reason = reason;
    return m;
}

// Nothing here checks the number of records: the caller must keep them within the message's array,
// and more than 255 would also wrap the count. A checked_step of 0 stands for no check, so the
// encoder then leaves out both the step and the checksum.
Message inputs(uint32_t acked, uint32_t first, const std::vector<uint8_t>& records, uint32_t sender_step,
               uint32_t checked_step, uint64_t checksum) {
    Message m{};
    m.kind = MessageKind::inputs;
    m.inputs.acked = acked;
    m.inputs.first = first;
    m.inputs.count = static_cast<uint8_t>(records.size());
    std::copy(records.begin(), records.end(), m.inputs.inputs);
    m.inputs.sender_step = sender_step;
    m.inputs.checked_step = checked_step;
    m.inputs.checksum = checksum;
    return m;
}

Message leave() {
    Message m{};
    m.kind = MessageKind::leave;
    return m;
}

// A sealed hello or welcome with patterned nonce and tag (not a real MAC:
// the layout is what is tested here).
Message sealed_hello(const char* version, uint64_t fingerprint, uint8_t pattern) {
    Message m{};
    m.kind = MessageKind::sealed_hello;
    m.sealed_hello.hello = hello(PROTOCOL_VERSION, version, fingerprint).hello;
    // The sums are narrowed to a byte, so a large pattern wraps: 255 gives 255, 0, 1 and so on.
    // The tag starts from three times the pattern, so for 7 the nonce starts at 7 and the tag at
    // 21, and swapping the two would show.
    for (size_t i = 0; i < NONCE_SIZE; i++) m.sealed_hello.nonce[i] = static_cast<uint8_t>(pattern + i);
    for (size_t i = 0; i < TAG_SIZE; i++) m.sealed_hello.tag[i] = static_cast<uint8_t>(pattern * 3 + i);
    return m;
}

Message resume(uint8_t pattern) {
    Message m{};
    m.kind = MessageKind::resume;
    for (size_t i = 0; i < NONCE_SIZE; i++) m.resume.nonce[i] = static_cast<uint8_t>(pattern + i);
    for (size_t i = 0; i < TAG_SIZE; i++) m.resume.tag[i] = static_cast<uint8_t>(pattern * 7 + i);
    return m;
}

Message sealed_welcome(uint32_t seed, uint8_t pattern) {
    Message m{};
    m.kind = MessageKind::sealed_welcome;
    m.sealed_welcome.seed = seed;
    for (size_t i = 0; i < NONCE_SIZE; i++) m.sealed_welcome.nonce[i] = static_cast<uint8_t>(pattern + i);
    // The factor differs from the ones in sealed_hello and resume, so the same pattern gives each
    // kind its own tag. Pattern 200 starts the tag at 1000, which narrows to 232.
    for (size_t i = 0; i < TAG_SIZE; i++) m.sealed_welcome.tag[i] = static_cast<uint8_t>(pattern * 5 + i);
    return m;
}

// The fields a message of its kind carries, compared one by one.
void expect_same(const Message& got, const Message& want) {
    // A different kind ends the comparison here, before fields the message does not carry are
    // read. ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(got.kind, want.kind);
    switch (want.kind) {
    case MessageKind::hello:
        EXPECT_EQ(got.hello.protocol, want.hello.protocol);
        // The whole field is compared, not just the text up to its zero, so bytes left behind
        // after the terminator count as a difference.
        EXPECT_EQ(0, std::memcmp(got.hello.version, want.hello.version, VERSION_TEXT_SIZE));
        EXPECT_EQ(got.hello.fingerprint, want.hello.fingerprint);
        break;
    case MessageKind::welcome:
        EXPECT_EQ(got.welcome.seed, want.welcome.seed);
        break;
    case MessageKind::refuse:
        EXPECT_EQ(got.refuse.reason, want.refuse.reason);
        break;
    case MessageKind::inputs:
        EXPECT_EQ(got.inputs.acked, want.inputs.acked);
        EXPECT_EQ(got.inputs.first, want.inputs.first);
        // This must hold before the loop, which runs to the wanted count and would otherwise
        // compare records that were never received.
        ASSERT_EQ(got.inputs.count, want.inputs.count);
        for (int i = 0; i < want.inputs.count; i++) EXPECT_EQ(got.inputs.inputs[i], want.inputs.inputs[i]) << "input " << i;
        EXPECT_EQ(got.inputs.sender_step, want.inputs.sender_step);
        EXPECT_EQ(got.inputs.checked_step, want.inputs.checked_step);
        EXPECT_EQ(got.inputs.checksum, want.inputs.checksum);
        break;
    case MessageKind::leave:
        break;
    case MessageKind::sealed_hello:
        // Comparing the encoded bytes covers the version, fingerprint, nonce and tag in one step.
        EXPECT_EQ(encode_message(got), encode_message(want));
        break;
    case MessageKind::sealed_welcome:
    case MessageKind::resume:
        EXPECT_EQ(encode_message(got), encode_message(want));
        break;
    }
}

// Fills a message to its limit with varied records. 37 is odd, so stepping by it modulo a power of
// two repeats no value until all have been used; with 7 bits the records run 0, 37, 74, 111, then
// 148 wraps to 20. A record that is lost or moved therefore shows.
std::vector<uint8_t> every_input() {
    std::vector<uint8_t> v;
    for (int i = 0; i < MOST_INPUTS_IN_A_MESSAGE; i++) v.push_back(static_cast<uint8_t>((i * 37) % (1 << SIDE_INPUT_BITS)));
    return v;
}

// The size is written out by hand instead of taken from the encoder, so a layout change fails even
// when encoder and decoder still agree with each other.
struct RoundTrip {
    const char* name;
    Message message;
    size_t size;  // what the layout makes of it
};

const std::vector<RoundTrip>& round_trips() {
    // Sizes add up from the fields. A hello is 1 + 4 + 16 + 8 = 29 bytes; its sealed form adds 48
    // for nonce and tag, giving 77, and a sealed welcome is 5 + 48 = 53. Inputs take 1 + 4 + 4 + 1
    // + 4 = 14 plus one byte a record, and 12 more when a check is carried, so three records make
    // 17 or 29. Records may reach step UINT32_MAX - 1: three from UINT32_MAX - 3 still fit.
    static const std::vector<RoundTrip> table = {
        {"hello", hello(PROTOCOL_VERSION, "1.0.0", 0x0123456789abcdefULL), 29},
        {"hello, empty version", hello(0, "", 0), 29},
        {"hello, longest version", hello(UINT32_MAX, "123456789 ~!@#$", UINT64_MAX), 29},
        {"welcome", welcome(2026), 5},
        {"welcome, largest seed", welcome(UINT32_MAX), 5},
        {"refuse, other version", refuse(RefuseReason::other_version), 2},
        {"refuse, busy", refuse(RefuseReason::busy), 2},
        {"inputs, none", inputs(0, 0, {}, 0, 0, 0), 14},
        {"inputs, three", inputs(17, 12, {1, 0x40, LARGEST_INPUT}, 15, 0, 0), 17},
        {"inputs, three and a check", inputs(17, 12, {1, 0x40, LARGEST_INPUT}, 15, 8, 0xfeedfacecafebeefULL), 29},
        {"inputs, the most", inputs(UINT32_MAX, 1000, every_input(), UINT32_MAX, UINT32_MAX, UINT64_MAX),
         26 + MOST_INPUTS_IN_A_MESSAGE},
        {"inputs, up to the last step", inputs(5, UINT32_MAX - 3, {3, 2, 1}, 0, 0, 0), 17},
        {"inputs, none at the last step", inputs(5, UINT32_MAX, {}, 0, 60, 1), 26},
        {"leave", leave(), 1},
        {"sealed hello", sealed_hello("1.0.0", 0x0123456789abcdefULL, 7), 77},
        {"sealed hello, longest version", sealed_hello("123456789 ~!@#$", UINT64_MAX, 255), 77},
        {"sealed welcome", sealed_welcome(2026, 1), 53},
        {"sealed welcome, largest seed", sealed_welcome(UINT32_MAX, 200), 53},
        {"resume", resume(3), 49},
    };
    return table;
}

TEST(Protocol, EveryKindComesBackAsItWent) {
    std::set<MessageKind> kinds;
    for (const RoundTrip& c : round_trips()) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = encode_message(c.message);
        EXPECT_EQ(bytes.size(), c.size);
        EXPECT_LE(bytes.size(), LARGEST_MESSAGE);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], static_cast<uint8_t>(c.message.kind));
        Message back{};
        ASSERT_TRUE(decode_message(bytes.data(), bytes.size(), back));
        expect_same(back, c.message);
        // Encoding the decoded message again catches a difference that expect_same does not look
        // at.
        EXPECT_EQ(encode_message(back), bytes);
        kinds.insert(c.message.kind);
    }
    // This counts distinct kinds, not rows, so removing the last row of a kind fails here. Rows
    // for a new kind need the number raised.
    EXPECT_EQ(kinds.size(), 8u);
}

// The layout, byte by byte, as another build of the game would write it.
TEST(Protocol, LayoutIsLittleEndianFieldsInOrder) {
    // Each byte of the fields has its own value, so a swapped field or a wrong byte order shows at
    // once. The count byte is 0x80 | 2 = 0x82, and the whole message is 14 + 2 + 12 = 28 bytes.
    const Bytes in = encode_message(inputs(0x04030201, 0x08070605, {0x11, 0x22}, 0x0c0b0a09, 0x100f0e0d,
                                           0x1817161514131211ULL));
    // The count's top bit: a check follows.
    const Bytes want_in = {4,    0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x82, 0x11, 0x22, 0x09, 0x0a,
                           0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18};
    EXPECT_EQ(in, want_in);
    // With checked_step 0 the count byte stays a plain 1 and the message ends after sender_step:
    // 14 + 1 = 15 bytes.
    const Bytes plain = encode_message(inputs(0x04030201, 0x08070605, {0x11}, 0x0c0b0a09, 0, 0));
    EXPECT_EQ(plain, (Bytes{4, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 1, 0x11, 0x09, 0x0a, 0x0b, 0x0c}));

    const Bytes he = encode_message(hello(0x0a0b0c0d, "1.2.3", 0x0102030405060708ULL));
    const Bytes want_he = {1,                                                     // kind
                           0x0d, 0x0c, 0x0b, 0x0a,                                // protocol
                           '1',  '.',  '2',  '.',  '3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // version, 16 bytes
                           8,    7,    6,    5,    4,   3, 2, 1};                 // fingerprint
    EXPECT_EQ(he, want_he);

    // The kinds and the reason are written as plain numbers, not through the enums, so renumbering
    // an enumerator fails here instead of silently breaking the agreement between two builds.
    EXPECT_EQ(encode_message(welcome(0xdeadbeef)), (Bytes{2, 0xef, 0xbe, 0xad, 0xde}));
    EXPECT_EQ(encode_message(refuse(RefuseReason::busy)), (Bytes{3, 2}));
    EXPECT_EQ(encode_message(leave()), (Bytes{5}));
}

// What the encoder makes of fields it cannot send as they are.
TEST(Protocol, EncoderSendsOnlyWhatTheDecoderTakes) {
    Message untidy = hello(1, "1.0", 7);
    // "1.0" takes bytes 0 to 2 and its zero byte 3, so the seven letters land in bytes 4 to 10.
    // The decoder refuses text after the zero, so the encoder has to blank it.
    std::memcpy(untidy.hello.version + 4, "garbage", 7);  // left behind after the text's zero
    Message full = hello(1, "", 7);
    // The encoder has to give up the last character for a terminator: of sixteen x's, fifteen are
    // sent.
    std::memset(full.hello.version, 'x', VERSION_TEXT_SIZE);  // no zero at all
    Message too_many = inputs(1, 2, every_input(), 3, 4, 5);
    // The records stay as they are and only the count is wrong. It must be cut to
    // MOST_INPUTS_IN_A_MESSAGE before it is written: 200 is 0xc8, whose top bit would read as the
    // sign that a check follows.
    too_many.inputs.count = 200;
    Message stray_checksum = inputs(1, 2, {3}, 4, 0, 99);  // a checksum of no step

    struct Case {
        const char* name;
        Message given;
        Message sent;
    };
    const Case cases[] = {
        {"text after the version's zero", untidy, hello(1, "1.0", 7)},
        {"version without a zero", full, hello(1, "xxxxxxxxxxxxxxx", 7)},
        {"more inputs than fit", too_many, inputs(1, 2, every_input(), 3, 4, 5)},
        {"a checksum without its step", stray_checksum, inputs(1, 2, {3}, 4, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = encode_message(c.given);
        Message back{};
        ASSERT_TRUE(decode_message(bytes.data(), bytes.size(), back));
        expect_same(back, c.sent);
    }
}

// A valid message's bytes with one change.
Bytes changed(const Message& m, size_t at, uint8_t value) {
    Bytes b = encode_message(m);
    // at() throws when the offset lies outside the message, so a stale offset fails the test
    // instead of writing past the end.
    b.at(at) = value;
    return b;
}

// Cuts bytes off the end when `by` is negative, or appends zeros. A cut must not be longer than
// the message, since the unsigned subtraction would wrap.
Bytes resized(const Message& m, long by) {
    Bytes b = encode_message(m);
    if (by < 0)
        b.resize(b.size() - static_cast<size_t>(-by));
    else
        b.insert(b.end(), static_cast<size_t>(by), 0);
    return b;
}

// Inputs with their count byte and their records as given.
Bytes inputs_bytes(uint32_t first, uint8_t count, const std::vector<uint8_t>& records) {
    // Without records the message is 14 bytes: the count is at offset 9, after the kind and two
    // 4-byte fields, and sender_step starts at 10. The records go in just before it, and the count
    // is not made to match them: count 3 with records {1, 2} gives 16 bytes where 17 are needed. A
    // count with its top bit set gets no check bytes here.
    Bytes b = encode_message(inputs(0, first, {}, 0, 0, 0));
    b[9] = count;
    b.insert(b.begin() + 10, records.begin(), records.end());
    return b;
}

Bytes hello_with_version(const std::vector<uint8_t>& text) {
    Bytes b = encode_message(hello(PROTOCOL_VERSION, "", 0));
    // Offset 5 follows the kind and the 4-byte protocol. The text overwrites the empty version in
    // place, so up to fifteen characters keep a zero after them; sixteen leave none, and more
    // would run into the fingerprint.
    std::copy(text.begin(), text.end(), b.begin() + 5);
    return b;
}

TEST(Protocol, RefusesWhatTheEncoderCouldNotHaveMade) {
    // The valid base for several cases, 17 bytes long, with its records at offsets 10, 11 and 12.
    const Message three = inputs(1, 10, {1, 2, 3}, 12, 0, 0);
    std::vector<uint8_t> sixteen(VERSION_TEXT_SIZE, 'a');
    std::vector<uint8_t> gap = {'1', 0, '2'};
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Many cases differ from a valid message in one respect, so that a single rule has to refuse
    // them; "kind 255 with a body", for instance, has a hello's length. The last-step cases mark
    // the edge: three records from UINT32_MAX - 2 would put one at step UINT32_MAX and are
    // refused, while round_trips has three from UINT32_MAX - 3 that are taken.
    std::vector<Case> cases = {
        {"nothing", {}},
        {"kind 0", {0}},
        {"kind 6", {6}},
        {"kind 255 with a body", Bytes(29, 255)},
        {"hello one short", resized(hello(1, "1.0.0", 2), -1)},
        {"hello one long", resized(hello(1, "1.0.0", 2), 1)},
        {"welcome one short", resized(welcome(3), -1)},
        {"welcome one long", resized(welcome(3), 1)},
        {"refuse without its reason", {3}},
        {"refuse one long", resized(refuse(RefuseReason::busy), 1)},
        {"refuse for reason 0", {3, 0}},
        {"refuse for reason 3", {3, 3}},
        {"refuse for reason 255", {3, 255}},
        {"leave with a body", {5, 0}},
        {"inputs without their tail", resized(three, -1)},
        {"inputs one long", resized(three, 1)},
        {"inputs, only the kind", {4}},
        {"inputs cut before the count", Bytes{4, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"inputs counting one more than they hold", inputs_bytes(0, 3, {1, 2})},
        {"inputs counting one fewer than they hold", inputs_bytes(0, 1, {1, 2})},
        {"inputs, one more than allowed", inputs_bytes(0, MOST_INPUTS_IN_A_MESSAGE + 1,
                                                       std::vector<uint8_t>(MOST_INPUTS_IN_A_MESSAGE + 1, 0))},
        {"inputs, count 255", inputs_bytes(0, 255, std::vector<uint8_t>(255, 0))},
        {"inputs past the last step", inputs_bytes(UINT32_MAX - 2, 3, {0, 0, 0})},
        {"inputs past the last step, one", inputs_bytes(UINT32_MAX, 1, {0})},
        {"a check announced but missing", inputs_bytes(0, 0x80 | 1, {0})},
        {"a check of step 0", [] {
             // The twelve zeros bring the length to the 27 bytes that one record and a check need
             // (14 + 1 + 12), so only the step of 0 is left to refuse.
             Bytes b = inputs_bytes(0, 0x80 | 1, {0});
             b.insert(b.end(), 12, 0);
             return b;
         }()},
        {"a check with one byte short", resized(inputs(1, 10, {1}, 12, 60, 7), -1)},
        {"longer than any message", Bytes(LARGEST_MESSAGE + 1, 4)},
        {"version of sixteen characters", hello_with_version(sixteen)},
        {"version with a control character", hello_with_version({'1', 0x01, '0'})},
        {"version with delete", hello_with_version({'1', 0x7f})},
        {"version with a high byte", hello_with_version({'1', 0xc3, 0xa9})},
        {"version with text after its zero", hello_with_version(gap)},
        {"version with a zero then a space", hello_with_version({0, ' '})},
        {"sealed hello one short", resized(sealed_hello("1.0.0", 2, 3), -1)},
        {"sealed hello one long", resized(sealed_hello("1.0.0", 2, 3), 1)},
        {"sealed hello with a control character in its version", changed(sealed_hello("1.0.0", 2, 3), 6, 0x01)},
        {"sealed welcome one short", resized(sealed_welcome(3, 4), -1)},
        {"sealed welcome one long", resized(sealed_welcome(3, 4), 1)},
        {"resume one short", resized(resume(1), -1)},
        {"resume one long", resized(resume(1), 1)},
        {"kind 9", Bytes(49, 9)},
    };
    // Bits no side's input uses, if a byte has any.
    if (SIDE_INPUT_BITS < 8) {
        // Offset 11 is the second record and offset 10 the first, so the check of unused bits must
        // reach past the first record. With 8 input bits every byte would be a valid record, which
        // is why these cases are conditional.
        cases.push_back({"an input with the first unused bit", changed(three, 11, uint8_t(1u << SIDE_INPUT_BITS))});
        cases.push_back({"an input with every bit", changed(three, 10, 0xff)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A known message goes in so that a decoder that writes fields before it has checked
        // everything is caught.
        Message out = welcome(4242);
        EXPECT_FALSE(decode_message(c.bytes.data(), c.bytes.size(), out));
        expect_same(out, welcome(4242));  // untouched
    }
    Message out{};
    EXPECT_FALSE(decode_message(nullptr, 0, out));
}

// A sealed greeting's MAC is libsodium's over exactly the bytes before the
// tag (and, for a welcome, the hello's nonce): any other key, any change to
// those bytes, and any other hello's nonce are refused.
TEST(Protocol, SealedGreetingsProveTheKeyAndNothingElse) {
    SessionKey key{}, other{};
    fresh_random(key.data(), key.size());
    other = key;
    // One bit of difference must be enough to make another key.
    other[31] ^= 0x80;
    SealedHelloMessage h = sealed_hello("1.0.0", 42, 9).sealed_hello;
    seal_hello(h, key);
    EXPECT_TRUE(hello_is_sealed_with(h, key));
    EXPECT_FALSE(hello_is_sealed_with(h, other));
    EXPECT_FALSE(hello_is_sealed_with(h, SessionKey{}));
    Message m{};
    m.kind = MessageKind::sealed_hello;
    m.sealed_hello = h;
    const Bytes bytes = encode_message(m);
    // Byte 0 is skipped because it holds the kind, which is not part of the greeting's own struct.
    // The loop runs on through the tag, so a changed tag must be refused too.
    for (size_t at = 1; at < bytes.size(); at++) {
        for (const uint8_t flip : {0x01, 0x80}) {
            Bytes b = bytes;
            b[at] ^= flip;
            Message back{};
            // A refusal by the decoder is enough here. In the version, '1' (0x31) with its low bit
            // flipped becomes '0' and goes on to the MAC check, while with its high bit flipped it
            // is 0xb1 and already fails to decode.
            if (!decode_message(b.data(), b.size(), back)) continue;  // a version text no longer printable
            EXPECT_FALSE(hello_is_sealed_with(back.sealed_hello, key)) << "byte " << at;
        }
    }

    SealedWelcomeMessage w = sealed_welcome(1234, 5).sealed_welcome;
    // The hello's nonce goes into the MAC although the welcome does not carry it, so the checking
    // side has to supply the nonce of the hello it sent. This ties a welcome to one hello.
    seal_welcome(w, h.nonce, key);
    EXPECT_TRUE(welcome_is_sealed_with(w, h.nonce, key));
    EXPECT_FALSE(welcome_is_sealed_with(w, h.nonce, other));
    uint8_t another_nonce[NONCE_SIZE];
    std::memcpy(another_nonce, h.nonce, NONCE_SIZE);
    another_nonce[0] ^= 1;
    EXPECT_FALSE(welcome_is_sealed_with(w, another_nonce, key)) << "a welcome for another hello";
    SealedWelcomeMessage changed_seed = w;
    changed_seed.seed ^= 1;
    EXPECT_FALSE(welcome_is_sealed_with(changed_seed, h.nonce, key));
    SealedWelcomeMessage changed_tag = w;
    changed_tag.tag[0] ^= 1;
    EXPECT_FALSE(welcome_is_sealed_with(changed_tag, h.nonce, key));
}

// The session's secret comes from the code's key and both greetings'
// nonces; a resume proves it, and nothing else does.
TEST(Protocol, AResumeProvesTheSessionsSecretAndNothingElse) {
    SessionKey key{};
    fresh_random(key.data(), key.size());
    uint8_t hello_nonce[NONCE_SIZE], welcome_nonce[NONCE_SIZE];
    fresh_random(hello_nonce, NONCE_SIZE);
    fresh_random(welcome_nonce, NONCE_SIZE);
    const SessionKey secret = session_secret(key, hello_nonce, welcome_nonce);
    // The same three inputs must give the same secret each time, since the two ends derive it
    // separately and never compare it directly.
    EXPECT_EQ(secret, session_secret(key, hello_nonce, welcome_nonce));
    EXPECT_NE(secret, key);
    EXPECT_NE(secret, session_secret(key, welcome_nonce, hello_nonce)) << "the nonces' order counts";
    SessionKey other_key = key;
    other_key[5] ^= 4;
    EXPECT_NE(secret, session_secret(other_key, hello_nonce, welcome_nonce));

    ResumeMessage r = resume(1).resume;
    seal_resume(r, secret);
    EXPECT_TRUE(resume_is_sealed_with(r, secret));
    EXPECT_FALSE(resume_is_sealed_with(r, key)) << "the code's key alone is not the session's secret";
    // A secret made from the right key but with a wrong second nonce must fail as well, so both
    // nonces matter.
    EXPECT_FALSE(resume_is_sealed_with(r, session_secret(key, hello_nonce, hello_nonce)));
    for (size_t i = 0; i < NONCE_SIZE; i++) {
        ResumeMessage changed = r;
        changed.nonce[i] ^= 0x10;
        EXPECT_FALSE(resume_is_sealed_with(changed, secret)) << "nonce byte " << i;
    }
    ResumeMessage changed_tag = r;
    // The last byte is changed so that a comparison stopping short of the tag's full length would
    // fail.
    changed_tag.tag[TAG_SIZE - 1] ^= 1;
    EXPECT_FALSE(resume_is_sealed_with(changed_tag, secret));
}

// Every version text the layout allows: each printable character in each
// place, and every length.
TEST(Protocol, AcceptsEveryPrintableVersionText) {
    // Lengths stop at 15 to leave room for the zero. Each text repeats one character, so at length
    // 15 each of the 95 printable characters has stood in every place; at length 0 the character
    // makes no difference.
    for (size_t length = 0; length < VERSION_TEXT_SIZE; length++) {
        for (int c = 0x20; c <= 0x7e; c++) {
            std::vector<uint8_t> text(length, static_cast<uint8_t>(c));
            const Bytes b = hello_with_version(text);
            Message out{};
            ASSERT_TRUE(decode_message(b.data(), b.size(), out)) << "length " << length << " character " << c;
            EXPECT_EQ(std::strlen(out.hello.version), length);
            EXPECT_EQ(encode_message(out), b);
        }
    }
}

// The fuzzer's corpus: the seeds (seed-*) are one message of each kind and
// read back exactly; anything else there (inputs the fuzzer once tripped
// on) is read without harm, and if taken, re-encodes to the same bytes.
TEST(Protocol, FuzzCorpusReads) {
    namespace fs = std::filesystem;
    const fs::path corpus = fs::path(ROTORDUEL_SOURCE_DIR) / "fuzz" / "message-corpus";
    // Checked first because directory_iterator throws on a missing directory, which would hide the
    // path that this message prints.
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    std::set<MessageKind> seeded;
    int files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(corpus)) {
        if (!e.is_regular_file()) continue;
        SCOPED_TRACE(e.path().filename().string());
        std::ifstream in(e.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        files++;
        Message m{};
        const bool taken = decode_message(bytes.data(), bytes.size(), m);
        // rfind with position 0 can match only at the start of the name, so this is a prefix test.
        if (e.path().filename().string().rfind("seed-", 0) == 0) {
            ASSERT_TRUE(taken);
            seeded.insert(m.kind);
        }
        if (taken) {
            // Accepted bytes must be exactly what the encoder writes, so a message has one
            // encoding only; a decoder that overlooked stray bytes would fail here.
            EXPECT_EQ(encode_message(m), bytes);
        }
    }
    EXPECT_GE(files, 5);
    // Two seeds of one kind count once, so extra seeds cannot make up for a missing kind.
    EXPECT_EQ(seeded.size(), 8u) << "a seed of every kind";
}

}  // namespace

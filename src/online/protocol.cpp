// The messages' bytes: one kind byte, then the fields in order, integers
// little-endian, with nothing between them. Every message has one length
// for its kind (an inputs message one for each count), so the decoder can
// insist on it exactly. The sealed greetings' MACs are libsodium's
// crypto_auth (HMAC-SHA-512-256) over the bytes before the tag.
#include "online/protocol.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

#include "bytes.h"

namespace {

constexpr size_t HELLO_SIZE = 1 + 4 + VERSION_TEXT_SIZE + 8;
constexpr size_t WELCOME_SIZE = 1 + 4;
constexpr size_t REFUSE_SIZE = 1 + 1;
constexpr size_t LEAVE_SIZE = 1;
constexpr size_t SEALED_HELLO_SIZE = HELLO_SIZE + NONCE_SIZE + TAG_SIZE;
constexpr size_t SEALED_WELCOME_SIZE = WELCOME_SIZE + NONCE_SIZE + TAG_SIZE;
constexpr size_t RESUME_SIZE = 1 + NONCE_SIZE + TAG_SIZE;
// An inputs message without its inputs: kind, acked, first, count, sender
// step; then, only when the count byte's top bit says so, the checked step
// and its checksum (a side sends them now and then, not every step: they
// would be a third of every packet).
constexpr size_t INPUTS_BARE_SIZE = 1 + 4 + 4 + 1 + 4;
constexpr size_t CHECK_SIZE = 4 + 8;
constexpr uint8_t CHECK_FOLLOWS = 0x80;
static_assert(MOST_INPUTS_IN_A_MESSAGE < CHECK_FOLLOWS, "the count leaves its top bit free");
static_assert(INPUTS_BARE_SIZE + MOST_INPUTS_IN_A_MESSAGE + CHECK_SIZE <= LARGEST_MESSAGE,
              "the fullest inputs message fits");
static_assert(SEALED_HELLO_SIZE <= LARGEST_MESSAGE, "a sealed hello fits");
static_assert(SIDE_INPUT_BITS <= 8, "a side's input is one byte");
static_assert(TAG_SIZE == crypto_auth_BYTES && SESSION_KEY_SIZE == crypto_auth_KEYBYTES, "libsodium's sizes");

constexpr unsigned INPUT_MASK = (1u << SIDE_INPUT_BITS) - 1;

bool printable(uint8_t c) { return c >= 0x20 && c <= 0x7e; }

// Printable characters, then zeros to the end, the last byte always a zero.
bool good_version_text(const uint8_t* text) {
    size_t n = 0;
    while (n < VERSION_TEXT_SIZE && text[n] != 0) {
        if (!printable(text[n])) return false;
        n++;
    }
    if (n == VERSION_TEXT_SIZE) return false;
    for (; n < VERSION_TEXT_SIZE; n++)
        if (text[n] != 0) return false;
    return true;
}

bool known_reason(uint8_t reason) {
    return reason == static_cast<uint8_t>(RefuseReason::other_version) ||
           reason == static_cast<uint8_t>(RefuseReason::busy);
}

// libsodium is made ready once, before its first use; it fails only when
// the system has no random source, which the game cannot do without.
void start_sodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) std::abort();
}

void put_hello(ByteWriter& w, const HelloMessage& hello) {
    w.le(hello.protocol, 4);
    // The text up to its first zero (at most one byte short of the field,
    // so that a zero always ends it), then zeros: whatever was left in the
    // array after the text is not sent.
    size_t n = 0;
    while (n < VERSION_TEXT_SIZE - 1 && hello.version[n] != 0) {
        w.u8(static_cast<uint8_t>(hello.version[n]));
        n++;
    }
    for (; n < VERSION_TEXT_SIZE; n++) w.u8(0);
    w.le(hello.fingerprint, 8);
}

void put_inputs(ByteWriter& w, const InputsMessage& m) {
    // Never read past the array, whatever count says.
    const uint8_t count = m.count > MOST_INPUTS_IN_A_MESSAGE ? MOST_INPUTS_IN_A_MESSAGE : m.count;
    const bool check = m.checked_step != 0;
    w.le(m.acked, 4);
    w.le(m.first, 4);
    w.u8(static_cast<uint8_t>(count | (check ? CHECK_FOLLOWS : 0)));
    w.bytes(m.inputs, count);
    w.le(m.sender_step, 4);
    if (check) {
        w.le(m.checked_step, 4);
        w.le(m.checksum, 8);
    }
}

// The fields of a hello; the length has been checked.
bool read_hello(ByteReader& r, HelloMessage& hello) {
    const uint8_t* text = nullptr;
    if (!r.le32(hello.protocol) || !r.take(VERSION_TEXT_SIZE, text) || !good_version_text(text)) return false;
    std::memcpy(hello.version, text, VERSION_TEXT_SIZE);
    return r.le64(hello.fingerprint);
}

bool read_bytes(ByteReader& r, uint8_t* out, size_t n) {
    const uint8_t* at = nullptr;
    if (!r.take(n, at)) return false;
    std::memcpy(out, at, n);
    return true;
}

bool read_inputs(ByteReader& r, size_t size, InputsMessage& in) {
    uint8_t count_byte = 0;
    if (size < INPUTS_BARE_SIZE || !r.le32(in.acked) || !r.le32(in.first) || !r.u8(count_byte)) return false;
    const bool check = (count_byte & CHECK_FOLLOWS) != 0;
    in.count = count_byte & ~CHECK_FOLLOWS;
    if (in.count > MOST_INPUTS_IN_A_MESSAGE || size != INPUTS_BARE_SIZE + in.count + (check ? CHECK_SIZE : 0))
        return false;
    if (in.count > UINT32_MAX - in.first) return false;  // the steps would wrap around
    if (!read_bytes(r, in.inputs, in.count)) return false;
    for (int i = 0; i < in.count; i++)
        if (in.inputs[i] & ~INPUT_MASK) return false;
    if (!r.le32(in.sender_step)) return false;
    in.checked_step = 0;
    in.checksum = 0;
    if (!check) return true;
    // Step 0 is written as no check at all.
    return r.le32(in.checked_step) && r.le64(in.checksum) && in.checked_step != 0;
}

// The one length each fixed-size kind has; 0 for inputs (one per count)
// and for unknown kinds.
size_t size_of_kind(uint8_t kind) {
    switch (kind) {
    case static_cast<uint8_t>(MessageKind::hello): return HELLO_SIZE;
    case static_cast<uint8_t>(MessageKind::welcome): return WELCOME_SIZE;
    case static_cast<uint8_t>(MessageKind::refuse): return REFUSE_SIZE;
    case static_cast<uint8_t>(MessageKind::leave): return LEAVE_SIZE;
    case static_cast<uint8_t>(MessageKind::sealed_hello): return SEALED_HELLO_SIZE;
    case static_cast<uint8_t>(MessageKind::sealed_welcome): return SEALED_WELCOME_SIZE;
    case static_cast<uint8_t>(MessageKind::resume): return RESUME_SIZE;
    default: return 0;
    }
}

// The body of a message of a known kind and the right length.
bool read_body(ByteReader& r, size_t size, Message& m) {
    uint8_t reason = 0;
    switch (m.kind) {
    case MessageKind::hello: return read_hello(r, m.hello);
    case MessageKind::welcome: return r.le32(m.welcome.seed);
    case MessageKind::refuse:
        if (!r.u8(reason) || !known_reason(reason)) return false;
        m.refuse.reason = static_cast<RefuseReason>(reason);
        return true;
    case MessageKind::inputs: return read_inputs(r, size, m.inputs);
    case MessageKind::leave: return true;
    case MessageKind::sealed_hello:
        return read_hello(r, m.sealed_hello.hello) && read_bytes(r, m.sealed_hello.nonce, NONCE_SIZE) &&
               read_bytes(r, m.sealed_hello.tag, TAG_SIZE);
    case MessageKind::sealed_welcome:
        return r.le32(m.sealed_welcome.seed) && read_bytes(r, m.sealed_welcome.nonce, NONCE_SIZE) &&
               read_bytes(r, m.sealed_welcome.tag, TAG_SIZE);
    case MessageKind::resume:
        return read_bytes(r, m.resume.nonce, NONCE_SIZE) && read_bytes(r, m.resume.tag, TAG_SIZE);
    }
    return false;
}

// The bytes a sealed greeting's tag covers: everything before the tag, and
// for a welcome the nonce of the hello it answers.
std::vector<uint8_t> hello_covered(const SealedHelloMessage& hello) {
    Message m{};
    m.kind = MessageKind::sealed_hello;
    m.sealed_hello = hello;
    std::vector<uint8_t> bytes = encode_message(m);
    bytes.resize(bytes.size() - TAG_SIZE);
    return bytes;
}

std::vector<uint8_t> welcome_covered(const SealedWelcomeMessage& welcome, const uint8_t (&hello_nonce)[NONCE_SIZE]) {
    Message m{};
    m.kind = MessageKind::sealed_welcome;
    m.sealed_welcome = welcome;
    std::vector<uint8_t> bytes = encode_message(m);
    bytes.resize(bytes.size() - TAG_SIZE);
    bytes.insert(bytes.end(), hello_nonce, hello_nonce + NONCE_SIZE);
    return bytes;
}

std::vector<uint8_t> resume_covered(const ResumeMessage& resume) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(MessageKind::resume)};
    bytes.insert(bytes.end(), resume.nonce, resume.nonce + NONCE_SIZE);
    return bytes;
}

void make_tag(const std::vector<uint8_t>& covered, const SessionKey& key, uint8_t (&tag)[TAG_SIZE]) {
    start_sodium();
    crypto_auth(tag, covered.data(), covered.size(), key.data());
}

bool tag_fits(const std::vector<uint8_t>& covered, const SessionKey& key, const uint8_t (&tag)[TAG_SIZE]) {
    start_sodium();
    return crypto_auth_verify(tag, covered.data(), covered.size(), key.data()) == 0;
}

}  // namespace

std::vector<uint8_t> encode_message(const Message& message) {
    std::vector<uint8_t> out;
    out.reserve(LARGEST_MESSAGE);
    ByteWriter w(out);
    w.u8(static_cast<uint8_t>(message.kind));
    switch (message.kind) {
    case MessageKind::hello: put_hello(w, message.hello); break;
    case MessageKind::welcome: w.le(message.welcome.seed, 4); break;
    case MessageKind::refuse: w.u8(static_cast<uint8_t>(message.refuse.reason)); break;
    case MessageKind::inputs: put_inputs(w, message.inputs); break;
    case MessageKind::leave: break;
    case MessageKind::sealed_hello:
        put_hello(w, message.sealed_hello.hello);
        w.bytes(message.sealed_hello.nonce, NONCE_SIZE);
        w.bytes(message.sealed_hello.tag, TAG_SIZE);
        break;
    case MessageKind::sealed_welcome:
        w.le(message.sealed_welcome.seed, 4);
        w.bytes(message.sealed_welcome.nonce, NONCE_SIZE);
        w.bytes(message.sealed_welcome.tag, TAG_SIZE);
        break;
    case MessageKind::resume:
        w.bytes(message.resume.nonce, NONCE_SIZE);
        w.bytes(message.resume.tag, TAG_SIZE);
        break;
    }
    return out;
}

bool decode_message(const uint8_t* data, size_t size, Message& out) {
    if (data == nullptr || size < 1 || size > LARGEST_MESSAGE) return false;
    ByteReader r(data, size);
    uint8_t kind = 0;
    r.u8(kind);
    const size_t fixed = size_of_kind(kind);
    if (kind != static_cast<uint8_t>(MessageKind::inputs) && (fixed == 0 || size != fixed)) return false;
    Message m{};
    m.kind = static_cast<MessageKind>(kind);
    if (!read_body(r, size, m) || r.left() != 0) return false;
    out = m;
    return true;
}

void seal_hello(SealedHelloMessage& hello, const SessionKey& key) { make_tag(hello_covered(hello), key, hello.tag); }

void seal_welcome(SealedWelcomeMessage& welcome, const uint8_t (&hello_nonce)[NONCE_SIZE], const SessionKey& key) {
    make_tag(welcome_covered(welcome, hello_nonce), key, welcome.tag);
}

bool hello_is_sealed_with(const SealedHelloMessage& hello, const SessionKey& key) {
    return tag_fits(hello_covered(hello), key, hello.tag);
}

bool welcome_is_sealed_with(const SealedWelcomeMessage& welcome, const uint8_t (&hello_nonce)[NONCE_SIZE],
                            const SessionKey& key) {
    return tag_fits(welcome_covered(welcome, hello_nonce), key, welcome.tag);
}

SessionKey session_secret(const SessionKey& key, const uint8_t (&hello_nonce)[NONCE_SIZE],
                          const uint8_t (&welcome_nonce)[NONCE_SIZE]) {
    start_sodium();
    uint8_t both[2 * NONCE_SIZE];
    std::memcpy(both, hello_nonce, NONCE_SIZE);
    std::memcpy(both + NONCE_SIZE, welcome_nonce, NONCE_SIZE);
    SessionKey secret{};
    crypto_generichash(secret.data(), secret.size(), both, sizeof both, key.data(), key.size());
    return secret;
}

void seal_resume(ResumeMessage& resume, const SessionKey& secret) {
    make_tag(resume_covered(resume), secret, resume.tag);
}

bool resume_is_sealed_with(const ResumeMessage& resume, const SessionKey& secret) {
    return tag_fits(resume_covered(resume), secret, resume.tag);
}

void fresh_random(uint8_t* out, size_t size) {
    start_sodium();
    randombytes_buf(out, size);
}

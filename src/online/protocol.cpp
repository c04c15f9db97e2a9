// The messages' bytes: one kind byte, then the fields in order, integers
// little-endian, with nothing between them. Every message has one length
// for its kind (an inputs message one for each count), so the decoder can
// insist on it exactly.
#include "online/protocol.h"

#include <cstring>

namespace {

constexpr size_t HELLO_SIZE = 1 + 4 + VERSION_TEXT_SIZE + 8;
constexpr size_t WELCOME_SIZE = 1 + 4;
constexpr size_t REFUSE_SIZE = 1 + 1;
constexpr size_t LEAVE_SIZE = 1;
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
static_assert(HELLO_SIZE <= LARGEST_MESSAGE, "a hello fits");
static_assert(SIDE_INPUT_BITS <= 8, "a side's input is one byte");

constexpr unsigned INPUT_MASK = (1u << SIDE_INPUT_BITS) - 1;

void put_u8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void put_u64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; i++) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads fields front to back; the caller has checked the length first.
struct Reader {
    const uint8_t* at;

    uint8_t u8() { return *at++; }

    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(at[i]) << (8 * i);
        at += 4;
        return v;
    }

    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(at[i]) << (8 * i);
        at += 8;
        return v;
    }
};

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

}  // namespace

std::vector<uint8_t> encode_message(const Message& message) {
    std::vector<uint8_t> out;
    out.reserve(LARGEST_MESSAGE);
    put_u8(out, static_cast<uint8_t>(message.kind));
    switch (message.kind) {
    case MessageKind::hello: {
        put_u32(out, message.hello.protocol);
        // The text up to its first zero (at most one byte short of the
        // field, so that a zero always ends it), then zeros: whatever was
        // left in the array after the text is not sent.
        size_t n = 0;
        while (n < VERSION_TEXT_SIZE - 1 && message.hello.version[n] != 0) {
            put_u8(out, static_cast<uint8_t>(message.hello.version[n]));
            n++;
        }
        for (; n < VERSION_TEXT_SIZE; n++) put_u8(out, 0);
        put_u64(out, message.hello.fingerprint);
        break;
    }
    case MessageKind::welcome:
        put_u32(out, message.welcome.seed);
        break;
    case MessageKind::refuse:
        put_u8(out, static_cast<uint8_t>(message.refuse.reason));
        break;
    case MessageKind::inputs: {
        const InputsMessage& m = message.inputs;
        // Never read past the array, whatever count says.
        const uint8_t count = m.count > MOST_INPUTS_IN_A_MESSAGE ? MOST_INPUTS_IN_A_MESSAGE : m.count;
        const bool check = m.checked_step != 0;
        put_u32(out, m.acked);
        put_u32(out, m.first);
        put_u8(out, static_cast<uint8_t>(count | (check ? CHECK_FOLLOWS : 0)));
        for (int i = 0; i < count; i++) put_u8(out, m.inputs[i]);
        put_u32(out, m.sender_step);
        if (check) {
            put_u32(out, m.checked_step);
            put_u64(out, m.checksum);
        }
        break;
    }
    case MessageKind::leave:
        break;
    }
    return out;
}

bool decode_message(const uint8_t* data, size_t size, Message& out) {
    if (data == nullptr || size < 1 || size > LARGEST_MESSAGE) return false;
    Reader r{data};
    Message m{};
    const uint8_t kind = r.u8();
    switch (kind) {
    case static_cast<uint8_t>(MessageKind::hello):
        if (size != HELLO_SIZE) return false;
        m.kind = MessageKind::hello;
        m.hello.protocol = r.u32();
        if (!good_version_text(r.at)) return false;
        std::memcpy(m.hello.version, r.at, VERSION_TEXT_SIZE);
        r.at += VERSION_TEXT_SIZE;
        m.hello.fingerprint = r.u64();
        break;
    case static_cast<uint8_t>(MessageKind::welcome):
        if (size != WELCOME_SIZE) return false;
        m.kind = MessageKind::welcome;
        m.welcome.seed = r.u32();
        break;
    case static_cast<uint8_t>(MessageKind::refuse): {
        if (size != REFUSE_SIZE) return false;
        const uint8_t reason = r.u8();
        if (!known_reason(reason)) return false;
        m.kind = MessageKind::refuse;
        m.refuse.reason = static_cast<RefuseReason>(reason);
        break;
    }
    case static_cast<uint8_t>(MessageKind::inputs): {
        if (size < INPUTS_BARE_SIZE) return false;
        m.kind = MessageKind::inputs;
        InputsMessage& in = m.inputs;
        in.acked = r.u32();
        in.first = r.u32();
        const uint8_t count_byte = r.u8();
        const bool check = (count_byte & CHECK_FOLLOWS) != 0;
        in.count = count_byte & ~CHECK_FOLLOWS;
        if (in.count > MOST_INPUTS_IN_A_MESSAGE || size != INPUTS_BARE_SIZE + in.count + (check ? CHECK_SIZE : 0))
            return false;
        if (in.count > UINT32_MAX - in.first) return false;  // the steps would wrap around
        for (int i = 0; i < in.count; i++) {
            in.inputs[i] = r.u8();
            if (in.inputs[i] & ~INPUT_MASK) return false;
        }
        in.sender_step = r.u32();
        in.checked_step = 0;
        in.checksum = 0;
        if (check) {
            in.checked_step = r.u32();
            in.checksum = r.u64();
            if (in.checked_step == 0) return false;  // step 0 is written as no check at all
        }
        break;
    }
    case static_cast<uint8_t>(MessageKind::leave):
        if (size != LEAVE_SIZE) return false;
        m.kind = MessageKind::leave;
        break;
    default:
        return false;
    }
    out = m;
    return true;
}

// The coordinator's messages as bytes: the encoder, and the strict decoder
// that takes nothing else (see protocol.h for the layout's rules).
#include "coordinator/protocol.h"

#include <algorithm>

#include "bytes.h"

namespace coordinator {

namespace {

// Opens every message. The version follows at index 3 and the type at index 4, where
// datagram_version and decode_message read them by position.
constexpr uint8_t MAGIC[3] = {'R', 'D', 'C'};

bool is_ice_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}
// Lets the space through, which candidate texts need between their fields; is_token_char differs
// only in refusing it. Bytes from 0x80 up fail both, whether char is signed or not.
bool is_printable(char c) { return c >= 0x20 && c <= 0x7e; }
bool is_token_char(char c) { return c > 0x20 && c <= 0x7e; }

// A text of 1 to `most` bytes (0 to `most` when `may_be_empty`), after a
// one-byte length, every byte passing `fits`.
template <typename Fits>
bool read_text(ByteReader& in, std::string& text, size_t most, Fits fits, bool may_be_empty = false) {
    uint8_t length = 0;
    const uint8_t* start = nullptr;
    // The length is held against `most` before any text is taken, and `take` refuses a length that
    // runs past the end of the datagram.
    if (!in.u8(length) || length > most || (length == 0 && !may_be_empty) || !in.take(length, start)) return false;
    text.assign(reinterpret_cast<const char*>(start), length);
    // The text is already stored when a character fails, so callers must drop what they read into
    // on false. all_of is true for an empty text, so one that is allowed passes.
    return std::all_of(text.begin(), text.end(), fits);
}

// The length has one byte, so the text must be at most 255 bytes; beyond that the length and the
// bytes after it would disagree. read_text's tighter limits are the caller's to keep.
void write_text(ByteWriter& out, const std::string& text) {
    out.u8(static_cast<uint8_t>(text.size()));
    out.bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

template <size_t N>
bool read_array(ByteReader& in, std::array<uint8_t, N>& bytes) {
    const uint8_t* start = nullptr;
    if (!in.take(N, start)) return false;
    std::copy(start, start + N, bytes.begin());
    return true;
}

// An encoded offer after a two-byte length; it must read as an offer.
bool read_offer_bytes(ByteReader& in, std::vector<uint8_t>& bytes) {
    uint16_t length = 0;
    const uint8_t* start = nullptr;
    Offer unused;
    if (!in.le16(length) || length > LARGEST_OFFER || !in.take(length, start)) return false;
    // Decoded only as a test; the bytes are what is kept, so the offer can be written out again
    // unchanged. decode_offer must use up the whole length, so nothing can ride along behind the
    // offer.
    if (!decode_offer(start, length, unused)) return false;
    bytes.assign(start, start + length);
    return true;
}

void write_offer_bytes(ByteWriter& out, const std::vector<uint8_t>& bytes) {
    out.le(bytes.size(), 2);
    out.bytes(bytes.data(), bytes.size());
}

// Username, password and server list must be all empty or all filled: two servers with an empty
// password are refused. The realm is left out of that rule and may be empty in either case.
bool read_credentials(ByteReader& in, Credentials& c) {
    uint8_t servers = 0;
    if (!read_text(in, c.username, LARGEST_TURN_TEXT, is_token_char, true) ||
        !read_text(in, c.password, LARGEST_TURN_TEXT, is_token_char, true) ||
        !read_text(in, c.realm, LARGEST_TURN_TEXT, is_token_char, true) || !in.le32(c.lifetime) ||
        !in.u8(servers) || servers > MOST_TURN_SERVERS)
        return false;
    // The count has passed its limit by now, so a datagram cannot ask for a longer list than
    // MOST_TURN_SERVERS.
    c.servers.resize(servers);
    for (std::string& server : c.servers)
        if (!read_text(in, server, LARGEST_TURN_TEXT, is_token_char)) return false;
    // A relay comes with credentials, and credentials with a relay.
    return (servers == 0) == c.username.empty() && c.username.empty() == c.password.empty();
}

void write_credentials(ByteWriter& out, const Credentials& c) {
    write_text(out, c.username);
    write_text(out, c.password);
    write_text(out, c.realm);
    out.le(c.lifetime, 4);
    out.u8(static_cast<uint8_t>(c.servers.size()));
    for (const std::string& server : c.servers) write_text(out, server);
}

// Requests are 0x01 to 0x04 and answers 0x81 to 0x84, so the top bit tells them apart, which is
// what is_request tests.
bool known_type(uint8_t type) { return (type >= 0x01 && type <= 0x04) || (type >= 0x81 && type <= 0x84); }

// The fields after the header, by type.
bool read_body(ByteReader& in, Message& m) {
    uint8_t notice = 0;
    // Each case reads its fields in the order write_body writes them; a change to one needs the
    // same change in the other.
    switch (m.type) {
    case MessageType::credentials_request: return true;
    case MessageType::host:
        return read_array(in, m.tag) && read_array(in, m.token) && in.le32(m.joiner) && read_offer_bytes(in, m.offer);
    case MessageType::join:
    case MessageType::found: return read_array(in, m.tag) && read_offer_bytes(in, m.offer);
    case MessageType::unhost: return read_array(in, m.tag) && read_array(in, m.token);
    case MessageType::credentials: return read_credentials(in, m.credentials);
    case MessageType::hosted:
        // With joiner 0 the answer ends here; any other number must be followed by an offer. A
        // host request differs: it carries an offer whatever its joiner is.
        if (!read_array(in, m.tag) || !in.le16(m.keepalive) || m.keepalive == 0 || !in.le32(m.joiner)) return false;
        return m.joiner == 0 || read_offer_bytes(in, m.offer);
    case MessageType::notice:
        // The range is tested on the raw byte, before the cast, so m.notice cannot take a value
        // outside 1 to 7.
        if (!read_array(in, m.tag) || !in.u8(notice) || notice < 1 || notice > 7 || !in.le16(m.retry_after))
            return false;
        m.notice = static_cast<Notice>(notice);
        return true;
    }
    return false;
}

void write_body(ByteWriter& out, const Message& m) {
    switch (m.type) {
    case MessageType::credentials_request: break;
    case MessageType::host:
        out.bytes(m.tag.data(), m.tag.size());
        out.bytes(m.token.data(), m.token.size());
        out.le(m.joiner, 4);
        write_offer_bytes(out, m.offer);
        break;
    case MessageType::join:
    case MessageType::found:
        out.bytes(m.tag.data(), m.tag.size());
        write_offer_bytes(out, m.offer);
        break;
    case MessageType::unhost:
        out.bytes(m.tag.data(), m.tag.size());
        out.bytes(m.token.data(), m.token.size());
        break;
    case MessageType::credentials: write_credentials(out, m.credentials); break;
    case MessageType::hosted:
        out.bytes(m.tag.data(), m.tag.size());
        out.le(m.keepalive, 2);
        out.le(m.joiner, 4);
        // The same condition as in read_body: an offer written after joiner 0 would count as
        // left-over bytes, and decode_message would refuse the answer.
        if (m.joiner != 0) write_offer_bytes(out, m.offer);
        break;
    case MessageType::notice:
        out.bytes(m.tag.data(), m.tag.size());
        out.u8(static_cast<uint8_t>(m.notice));
        out.le(m.retry_after, 2);
        break;
    }
}

}  // namespace

bool is_request(MessageType type) { return static_cast<uint8_t>(type) < 0x80; }

std::vector<uint8_t> encode_message(const Message& message) {
    std::vector<uint8_t> bytes;
    bytes.reserve(REQUEST_BYTES);
    ByteWriter out(bytes);
    out.bytes(MAGIC, sizeof MAGIC);
    out.u8(PROTOCOL_VERSION);
    out.u8(static_cast<uint8_t>(message.type));
    write_body(out, message);
    // Requests are filled up with zeros because decode_message takes them at exactly
    // REQUEST_BYTES. A longer body is sent as it is and would be refused there, so the offer has
    // to leave room for the other fields.
    if (is_request(message.type) && bytes.size() < REQUEST_BYTES) bytes.resize(REQUEST_BYTES, 0);
    return bytes;
}

bool decode_message(const uint8_t* data, size_t size, Message& message) {
    // The order matters: the size is held against HEADER_BYTES before data[4] is read, and the
    // type is known before it is cast below.
    if (datagram_version(data, size) != PROTOCOL_VERSION || size < HEADER_BYTES || !known_type(data[4])) return false;
    Message m;
    m.type = static_cast<MessageType>(data[4]);
    const bool request = is_request(m.type);
    if (request ? size != REQUEST_BYTES : size > LARGEST_ANSWER) return false;
    ByteReader in(data + HEADER_BYTES, size - HEADER_BYTES);
    if (!read_body(in, m)) return false;
    // A request's padding is zeros; an answer has none.
    const uint8_t* rest = data + HEADER_BYTES + in.at();
    // in.at() counts from the end of the header, so `rest` is the first byte the body did not use.
    // A non-zero byte from there on refuses either kind, and an answer must also have no byte left
    // at all.
    if (!std::all_of(rest, data + size, [](uint8_t b) { return b == 0; }) || (!request && in.left() != 0)) return false;
    // The caller's message changes only here, once every check has passed.
    message = std::move(m);
    return true;
}

// Gives the version of anything that starts with the magic, even one decode_message refuses, so a
// caller can tell a peer of another version from a stray datagram, which gives -1.
int datagram_version(const uint8_t* data, size_t size) {
    if (size < HEADER_BYTES || !std::equal(MAGIC, MAGIC + sizeof MAGIC, data)) return -1;
    return data[3];
}

// Each text goes behind its length, with the candidate count in between: ufrag "ab", pwd "cd" and
// no candidates make seven bytes, 2 a b 2 c d 0. Limits are not checked here; decode_offer refuses
// what exceeds them.
std::vector<uint8_t> encode_offer(const Offer& offer) {
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    write_text(out, offer.ufrag);
    write_text(out, offer.pwd);
    out.u8(static_cast<uint8_t>(offer.candidates.size()));
    for (const std::string& candidate : offer.candidates) write_text(out, candidate);
    return bytes;
}

bool decode_offer(const uint8_t* data, size_t size, Offer& offer) {
    if (size > LARGEST_OFFER) return false;
    ByteReader in(data, size);
    Offer o;
    uint8_t count = 0;
    // The ufrag and pwd must hold at least one character each, but the count may be 0: an offer
    // without candidates is accepted.
    if (!read_text(in, o.ufrag, LARGEST_ICE_TEXT, is_ice_char) || !read_text(in, o.pwd, LARGEST_ICE_TEXT, is_ice_char) ||
        !in.u8(count) || count > MOST_CANDIDATES)
        return false;
    o.candidates.resize(count);
    for (std::string& candidate : o.candidates)
        if (!read_text(in, candidate, LARGEST_CANDIDATE, is_printable)) return false;
    // The offer must fill its bytes exactly; read_offer_bytes relies on this to refuse a length
    // that is larger than the offer inside it.
    if (in.left() != 0) return false;
    offer = std::move(o);
    return true;
}

}  // namespace coordinator

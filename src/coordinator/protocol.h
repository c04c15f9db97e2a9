// What a game and the coordinator say to each other: UDP datagrams, one
// message each, in a fixed little-endian layout behind a magic and a version.
//
// A game first asks for relay credentials (credentials_request), gathers its
// ICE candidates with them, then either hosts (host, sent again every
// keepalive period: the coordinator keeps no state it cannot get back from
// the next one) or joins (join). The coordinator answers a join with the
// host's offer (found) and hands the joiner's offer to the host (hosted,
// carrying a joiner, at once and in every keepalive's answer until the host
// says it has seen it). Nothing else passes through it.
//
// Every request is padded with zeros to exactly REQUEST_BYTES and no answer
// is longer, so a forged source address never gets back more bytes than were
// sent. The decoder takes only what the encoder makes: anything else is
// dropped unanswered.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace coordinator {

constexpr uint8_t PROTOCOL_VERSION = 1;     // changes whenever a message's layout or meaning changes
constexpr uint16_t DEFAULT_PORT = 27970;    // where the coordinator listens unless told otherwise
constexpr size_t REQUEST_BYTES = 1200;      // every request, padded; fits the smallest IPv6 path with room
constexpr size_t LARGEST_ANSWER = REQUEST_BYTES;
constexpr size_t HEADER_BYTES = 5;          // magic "RDC", version, type
constexpr size_t TAG_BYTES = 16;
constexpr size_t TOKEN_BYTES = 16;
constexpr size_t LARGEST_OFFER = 900;       // an offer's encoded bytes (see Offer)
constexpr size_t LARGEST_ICE_TEXT = 64;     // ICE user fragment or password
constexpr size_t LARGEST_CANDIDATE = 200;   // one candidate line
constexpr size_t MOST_CANDIDATES = 12;
constexpr size_t MOST_TURN_SERVERS = 4;
constexpr size_t LARGEST_TURN_TEXT = 128;   // a user name, password, realm or HOST:PORT

// Names a code without giving it away (see code.h).
using Tag = std::array<uint8_t, TAG_BYTES>;
// A host's own random secret: only the game that registered a code may
// refresh, move or close it.
using Token = std::array<uint8_t, TOKEN_BYTES>;

enum class MessageType : uint8_t {
    credentials_request = 0x01,  // game: relay credentials, please
    host = 0x02,                 // host: I wait under this tag, here is my offer (also the keepalive)
    join = 0x03,                 // joiner: connect me to the host of this tag, here is my offer
    unhost = 0x04,               // host: I no longer wait
    credentials = 0x81,          // coordinator: TURN servers and short-lived credentials
    hosted = 0x82,               // coordinator to a host: registered; maybe a joiner's offer
    found = 0x83,                // coordinator to a joiner: the host's offer
    notice = 0x84,               // coordinator: a refusal, or the end of a registration
};

enum class Notice : uint8_t {
    unknown_code = 1,   // no host waits under this tag (never registered, expired or closed)
    code_taken = 2,     // another game holds this tag
    host_busy = 3,      // the host is already being joined; try again later
    slow_down = 4,      // this address asked too often
    full = 5,           // the coordinator holds as many codes or messages as it may
    closed = 6,         // the answer to unhost
    other_version = 7,  // the request was of another protocol version
};

// One side's ICE description: its user fragment and password and its
// candidates, each as libnice writes a candidate line. Printable ASCII only.
struct Offer {
    std::string ufrag;
    std::string pwd;
    std::vector<std::string> candidates;
};

struct Credentials {
    std::string username;                  // "EXPIRY:NAME", EXPIRY in Unix seconds
    std::string password;                  // base64(HMAC-SHA1(secret, username))
    std::string realm;
    uint32_t lifetime = 0;                 // seconds the credentials were issued for
    std::vector<std::string> servers;      // "HOST:PORT" each; none when the coordinator has no relay
};

struct Message {
    MessageType type = MessageType::notice;
    Tag tag{};                      // host, join, unhost, hosted, found, notice (zero where it has none)
    Token token{};                  // host, unhost
    uint32_t joiner = 0;            // host: the last joiner seen (0 none); hosted: the joiner carried (0 none)
    uint16_t keepalive = 0;         // hosted: seconds between the host's messages
    std::vector<uint8_t> offer;     // host, join, found, hosted with a joiner: an encoded Offer
    Credentials credentials;        // credentials
    Notice notice = Notice::unknown_code;  // notice
    uint16_t retry_after = 0;       // notice: seconds to wait before asking again (0: no advice)
};

bool is_request(MessageType type);

// The message's bytes; a request padded to REQUEST_BYTES.
std::vector<uint8_t> encode_message(const Message& message);
// False (message untouched) for anything encode_message would not have made.
bool decode_message(const uint8_t* data, size_t size, Message& message);

// The version a datagram says it speaks, when it starts with the magic;
// -1 for anything else. For answering a request of another version.
int datagram_version(const uint8_t* data, size_t size);

std::vector<uint8_t> encode_offer(const Offer& offer);
bool decode_offer(const uint8_t* data, size_t size, Offer& offer);

}  // namespace coordinator

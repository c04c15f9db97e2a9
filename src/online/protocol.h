// What two games say to each other in an online match: the handshake (the
// joiner proving it holds the host's invite code, the host proving it back),
// each side's inputs (every one the other has not yet acknowledged, again in
// every packet), a checksum of a confirmed step now and then, and leaving.
// Messages are bytes in a fixed little-endian layout; the decoder accepts
// only what the encoder can make, so a malformed or oversized packet is
// dropped, never half read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t DEFAULT_PORT = 27960;        // where --host waits and --join knocks unless told otherwise
constexpr uint32_t PROTOCOL_VERSION = 2;        // changes whenever a message's layout changes
constexpr uint32_t FIRST_PROTOCOL = 1;          // the games before invite codes: their plain hello is refused
constexpr size_t NONCE_SIZE = 16;               // bytes of a fresh random number in a sealed greeting
constexpr size_t TAG_SIZE = 32;                 // bytes of a keyed MAC (libsodium's crypto_auth)
constexpr size_t SESSION_KEY_SIZE = 32;         // bytes of the key the invite code gives
constexpr int MOST_INPUTS_IN_A_MESSAGE = 64;    // inputs one message may carry
constexpr size_t LARGEST_MESSAGE = 256;         // bytes; anything longer is refused unread
constexpr size_t VERSION_TEXT_SIZE = 16;        // the game's version as text, zero-padded
constexpr int SIDE_INPUT_BITS = 8;              // a side's input: up, down, left, right, fire, pause (P), restart (F5), leave (Esc)

enum class MessageKind : uint8_t {
    hello = 1,           // joiner to host, before invite codes: who I am (refused now, as another version)
    welcome = 2,         // host to joiner, before invite codes: agreed, and the match's seed
    refuse = 3,          // host to joiner: not agreed, and why
    inputs = 4,          // either way, every step
    leave = 5,           // either way: I left the match
    sealed_hello = 6,    // joiner to host: who I am, with a MAC made with the invite code's key
    sealed_welcome = 7,  // host to joiner: agreed, the seed, with a MAC over it and the hello's nonce
    resume = 8,          // joiner to host on a new connection: the same match again, with the session's MAC
};

// The key both games derive from the invite code (invite.h): it makes and
// checks the greetings' MACs.
using SessionKey = std::array<uint8_t, SESSION_KEY_SIZE>;

enum class RefuseReason : uint8_t {
    other_version = 1,  // another version of the game, or a build whose logic differs
    busy = 2,           // the host is already in a match
};

struct HelloMessage {
    uint32_t protocol;                // PROTOCOL_VERSION of the sender
    char version[VERSION_TEXT_SIZE];  // the game's version, e.g. "1.0.0", zero-padded
    uint64_t fingerprint;             // the checksum of a fixed scripted match: the same on builds that agree
};

struct WelcomeMessage {
    uint32_t seed;  // the match's random seed, chosen by the host
};

// A hello that proves its sender holds the invite code: the tag is the
// keyed MAC of every byte before it.
struct SealedHelloMessage {
    HelloMessage hello;
    uint8_t nonce[NONCE_SIZE];  // fresh for each hello: the welcome's MAC covers it, so no old welcome will do
    uint8_t tag[TAG_SIZE];
};

// The host's answer to a sealed hello: the tag is the keyed MAC of every
// byte before it followed by the hello's nonce.
struct SealedWelcomeMessage {
    uint32_t seed;
    uint8_t nonce[NONCE_SIZE];  // the host's own fresh number
    uint8_t tag[TAG_SIZE];
};

struct RefuseMessage {
    RefuseReason reason;
};

// One side's inputs: steps first .. first + count - 1 of the sender's own
// player, and what the sender knows of the other side.
struct InputsMessage {
    uint32_t acked;            // the sender holds every input of the receiver's for steps below this
    uint32_t first;            // the step of inputs[0]
    uint8_t count;             // 0 to MOST_INPUTS_IN_A_MESSAGE
    uint8_t inputs[MOST_INPUTS_IN_A_MESSAGE];  // one side's input record per step (SideInput bits)
    uint32_t sender_step;      // the step the sender's match is at: how far ahead it runs
    uint32_t checked_step;     // a step the sender is sure of, 0 for none (most messages carry none)...
    uint64_t checksum;         // ...and the sender's match checksum after it (0 with none)
};

// After the path between the games failed (a new address, a lost
// connection), the joiner connects again and proves it is the same game:
// the tag is the MAC of every byte before it made with the session's secret
// (session_secret), which only the two games of this match hold.
struct ResumeMessage {
    uint8_t nonce[NONCE_SIZE];  // fresh each time: the host refuses one it has seen
    uint8_t tag[TAG_SIZE];
};

struct Message {
    MessageKind kind;
    HelloMessage hello;      // kind hello
    WelcomeMessage welcome;  // kind welcome
    RefuseMessage refuse;    // kind refuse
    InputsMessage inputs;    // kind inputs
    SealedHelloMessage sealed_hello;      // kind sealed_hello
    SealedWelcomeMessage sealed_welcome;  // kind sealed_welcome
    ResumeMessage resume;                 // kind resume
};

// The bytes of a message: at most LARGEST_MESSAGE, 26 + count for inputs,
// 77 for a sealed hello, 53 for a sealed welcome and 49 for a resume.
// The version text is sent up to its first zero (15 characters at most) and
// zero-padded, whatever follows in the array; an inputs message sends no
// more than MOST_INPUTS_IN_A_MESSAGE inputs. Other fields go as they are.
std::vector<uint8_t> encode_message(const Message& message);

// Reads a message; false for anything encode_message could not have made
// (unknown kind, wrong length, more inputs than allowed, unknown input bits,
// a refusal for an unknown reason, a version text that is not zero-padded
// printable characters). out is filled only on success.
bool decode_message(const uint8_t* data, size_t size, Message& out);

// Fills in a sealed hello's tag, or a sealed welcome's (which covers the
// nonce of the hello it answers), made with key.
void seal_hello(SealedHelloMessage& hello, const SessionKey& key);
void seal_welcome(SealedWelcomeMessage& welcome, const uint8_t (&hello_nonce)[NONCE_SIZE], const SessionKey& key);

// Whether a sealed greeting's tag is the one key makes: false for any other
// key, and for any change to the bytes it covers.
bool hello_is_sealed_with(const SealedHelloMessage& hello, const SessionKey& key);
bool welcome_is_sealed_with(const SealedWelcomeMessage& welcome, const uint8_t (&hello_nonce)[NONCE_SIZE],
                            const SessionKey& key);

// The session's secret, from the code's key and the nonces of the hello
// and the welcome that started the match: both games compute it, nobody
// else can (keyed BLAKE2b, libsodium's crypto_generichash).
SessionKey session_secret(const SessionKey& key, const uint8_t (&hello_nonce)[NONCE_SIZE],
                          const uint8_t (&welcome_nonce)[NONCE_SIZE]);
void seal_resume(ResumeMessage& resume, const SessionKey& secret);
bool resume_is_sealed_with(const ResumeMessage& resume, const SessionKey& secret);

// Fresh random bytes from the system's generator (libsodium's randombytes).
void fresh_random(uint8_t* out, size_t size);

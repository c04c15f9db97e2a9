// Invite codes and join targets. A host makes a short code for its session
// and shows it; the joiner types it with the host's address as
// CODE@HOST[:PORT]. The code is the session's secret: the key both games
// derive from it seals the handshake (protocol.h), so a game without it
// cannot join. Also the one way a text the player gave is cut to fit a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "coordinator/code.h"
#include "online/protocol.h"

// The code's form is the coordinator's too, which is told the code's tag:
// ten characters of an alphabet without look-alikes (no 0 or O, no 1, I or L).
constexpr const char* INVITE_ALPHABET = coordinator::CODE_ALPHABET;
constexpr size_t INVITE_ALPHABET_SIZE = coordinator::CODE_ALPHABET_SIZE;
constexpr size_t INVITE_CODE_LENGTH = coordinator::CODE_LENGTH;

// A fresh code from the system's random generator, shown in two groups of
// five with a dash: "ABCDE-FGHJK".
std::string make_invite_code();

// A code as read_invite_code gives it, shown as make_invite_code shows one.
std::string shown_invite_code(const std::string& code);

// The code in a text as a player may type it: any case, dashes and spaces
// anywhere. Sets code to its ten characters, upper case, no dashes; false
// for a text that is not a code.
bool read_invite_code(const std::string& text, std::string& code);

// The session's key from a code as read_invite_code gives it.
SessionKey invite_key(const std::string& code);

// Reads HOST[:PORT] (port is left as it is when none is given); false with
// a plain reason in error for a port that is not 1 to 65535, an IPv6
// address ("the game <uses> IPv4 addresses and host names, not ...") or a
// name longer than DNS allows. An empty host is the caller's to refuse.
bool read_host_and_port(const std::string& text, const char* uses, std::string& host, uint16_t& port, std::string& error);

// Where --join goes: CODE@HOST[:PORT].
struct JoinTarget {
    std::string code;  // as read_invite_code gives it
    std::string host;  // a name or a dotted IPv4 address
    uint16_t port = DEFAULT_PORT;
};

// Reads CODE@HOST[:PORT]; false with a plain reason in error (one short
// line, naming what was wrong) for anything else, such as an IPv6 address,
// which ENet as the game uses it cannot reach.
bool parse_join_target(const std::string& text, JoinTarget& target, std::string& error);

// A text the player gave, fit for one short line: control characters
// shown as '?', and at most `most` characters, the last three "..." when
// it was cut.
std::string short_text(const std::string& text, size_t most = 40);

// The coordinator's side of the game in the player's words: a sentence for
// each of the coordinator's notices, and the reader of a coordinator's
// address as the player gives it (--coordinator, the settings file).
#include <algorithm>

#include "online/invite.h"
#include "online/rendezvous.h"

using coordinator::Notice;

std::string notice_text(Notice notice) {
    switch (notice) {
    case Notice::unknown_code: return "No game is waiting with that code (it may have expired)";
    case Notice::code_taken: return "Another game is already hosting with that code";
    case Notice::host_busy: return "Someone else is joining that game just now: try again in a moment";
    case Notice::slow_down: return "The coordinator was asked too often from this address: wait a little and try again";
    case Notice::full: return "The coordinator has no room for more games just now: try again later";
    case Notice::closed: return "That game has stopped waiting for players";
    case Notice::other_version: return "The coordinator speaks another version of Rotor Duel: this game needs updating";
    }
    return "The coordinator turned the request down";
}

bool parse_coordinator(const std::string& text, CoordinatorAddress& address, std::string& error) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != 0x7f && c != '@';  // a name's other bytes are the resolver's to judge
    });
    if (!plain) {
        error = "the coordinator's address '" + short_text(text) + "' has a space, an '@' or a control character in it";
        return false;
    }
    CoordinatorAddress a;
    if (!read_host_and_port(text, "reaches its coordinator at", a.host, a.port, error)) return false;
    if (a.host.empty()) {
        error = "the coordinator needs a host: HOST[:PORT]";
        return false;
    }
    address = a;
    return true;
}

// The coordinator's address as the player gives it (--coordinator, or the
// settings file's "coordinator" line): HOST[:PORT], the host a name or a
// dotted IPv4 address, the port the coordinator's own unless given.
#include <cctype>

#include "online/invite.h"
#include "online/rendezvous.h"

namespace {

constexpr size_t LONGEST_NAME = 253;  // the most a DNS name may have

// Digits only, 1 to 65535.
bool port_from(const std::string& digits, uint16_t& port) {
    const bool all_digits = !digits.empty() && digits.size() <= 5 &&
                            digits.find_first_not_of("0123456789") == std::string::npos;
    const unsigned long value = all_digits ? std::stoul(digits) : 0;
    if (value < 1 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool parse_coordinator(const std::string& text, CoordinatorAddress& address, std::string& error) {
    CoordinatorAddress read;
    read.host = text;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
        read.host = text.substr(0, colon);
        if (!port_from(text.substr(colon + 1), read.port)) {
            error = "'" + short_text(text.substr(colon + 1)) + "' is not a port (1 to 65535)";
            return false;
        }
    }
    if (read.host.empty()) {
        error = "the coordinator needs a host: HOST[:PORT]";
        return false;
    }
    // Letters, digits, dots and dashes: a name or an IPv4 address, and
    // neither an IPv6 address (which the game does not speak) nor a blank.
    for (const char c : read.host) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') {
            error = "'" + short_text(read.host) + "' is not a host name or an IPv4 address";
            return false;
        }
    }
    if (read.host.size() > LONGEST_NAME) {
        error = "the host name '" + short_text(read.host) + "' is too long";
        return false;
    }
    address = read;
    return true;
}

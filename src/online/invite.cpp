// Invite codes: made with libsodium's randombytes_uniform (the system's
// generator, each character uniform over the alphabet), read back
// forgivingly, and turned into a key with keyed BLAKE2b (libsodium's
// crypto_generichash), so the key of one code tells nothing of another's.
#include "online/invite.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <cctype>
#include <cstring>

namespace {

// Names the use of the hash, so the key fits this handshake and no other.
constexpr char KEY_CONTEXT[] = "Rotor Duel invite code key, protocol 2";
constexpr size_t LONGEST_HOST_NAME = 253;  // the most a DNS name may have

// A port as the player wrote it: digits only, 1 to 65535.
bool read_port(const std::string& text, uint16_t& port) {
    if (text.empty() || text.size() > 5) return false;
    unsigned long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool looks_like_ipv6(const std::string& host) {
    if (host.find(':') != std::string::npos || (!host.empty() && host[0] == '[')) return true;
    in6_addr unused;
    return inet_pton(AF_INET6, host.c_str(), &unused) == 1;
}

std::string quoted(const std::string& text) { return "'" + short_text(text) + "'"; }

}  // namespace

std::string make_invite_code() {
    if (sodium_init() < 0) return std::string();
    std::string code;
    for (size_t i = 0; i < INVITE_CODE_LENGTH; i++) code += INVITE_ALPHABET[randombytes_uniform(INVITE_ALPHABET_SIZE)];
    return shown_invite_code(code);
}

std::string shown_invite_code(const std::string& code) {
    return code.substr(0, INVITE_CODE_LENGTH / 2) + "-" + code.substr(INVITE_CODE_LENGTH / 2);
}

bool read_invite_code(const std::string& text, std::string& code) {
    std::string read;
    for (const char c : text) {
        if (c == '-' || c == ' ') continue;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (upper == '\0' || std::strchr(INVITE_ALPHABET, upper) == nullptr) return false;
        read += upper;
        if (read.size() > INVITE_CODE_LENGTH) return false;
    }
    if (read.size() != INVITE_CODE_LENGTH) return false;
    code = read;
    return true;
}

SessionKey invite_key(const std::string& code) {
    SessionKey key{};
    if (sodium_init() < 0) return key;
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(code.data()), code.size(),
                       reinterpret_cast<const unsigned char*>(KEY_CONTEXT), sizeof KEY_CONTEXT - 1);
    return key;
}

bool read_host_and_port(const std::string& text, const char* uses, std::string& host, uint16_t& port, std::string& error) {
    std::string h = text;
    // HOST:PORT; a host with more than one colon is an IPv6 address.
    const size_t colon = h.rfind(':');
    if (colon != std::string::npos && h.find(':') == colon) {
        if (!read_port(h.substr(colon + 1), port)) {
            error = quoted(h.substr(colon + 1)) + " is not a port (1 to 65535)";
            return false;
        }
        h.erase(colon);
    }
    if (looks_like_ipv6(h)) {
        error = std::string("the game ") + uses + " IPv4 addresses and host names, not IPv6 addresses such as " + quoted(h);
        return false;
    }
    if (h.size() > LONGEST_HOST_NAME) {
        error = "the host name " + quoted(h) + " is too long";
        return false;
    }
    host = h;
    return true;
}

bool parse_join_target(const std::string& text, JoinTarget& target, std::string& error) {
    const size_t at = text.find('@');
    JoinTarget t;
    if (!read_host_and_port(at == std::string::npos ? text : text.substr(at + 1), "joins", t.host, t.port, error)) return false;
    if (t.host.empty()) {
        error = "'--join' needs a host: CODE@HOST[:PORT]";
        return false;
    }
    if (at == std::string::npos) {
        error = "'--join' needs the invite code the host shows: CODE@HOST[:PORT]";
        return false;
    }
    if (!read_invite_code(text.substr(0, at), t.code)) {
        error = quoted(text.substr(0, at)) + " is not an invite code (ten letters and digits)";
        return false;
    }
    target = t;
    return true;
}

std::string short_text(const std::string& text, size_t most) {
    std::string out;
    for (const char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (out.size() > most && most >= 3) out = out.substr(0, most - 3) + "...";
    return out;
}

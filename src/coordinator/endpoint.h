// A UDP peer's address and port, IPv4 kept as an IPv4-mapped IPv6 address,
// so that the coordinator's tables hold one kind of key.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct sockaddr;
struct sockaddr_storage;

namespace coordinator {

struct Endpoint {
    std::array<uint8_t, 16> address{};
    uint16_t port = 0;

    bool operator==(const Endpoint& other) const { return address == other.address && port == other.port; }
    bool operator!=(const Endpoint& other) const { return !(*this == other); }
    bool is_v4() const;
    // The bytes that name who sent a datagram, for its rate limit: an IPv4
    // address whole, an IPv6 address's /64 (what one site is given).
    std::array<uint8_t, 8> site() const;
    std::string text() const;  // "1.2.3.4:5" or "[::1]:5"
};

Endpoint endpoint_v4(uint32_t address, uint16_t port);  // address in host order
// From a socket address of either family; false for any other.
bool endpoint_from(const sockaddr* address, Endpoint& endpoint);
// Into a socket address of the family `family` (AF_INET or AF_INET6); its length, 0 when it cannot.
unsigned endpoint_to(const Endpoint& endpoint, int family, sockaddr_storage& address);
// "ADDRESS:PORT" with a dotted IPv4 address or a bracketed IPv6 one.
bool parse_endpoint(const std::string& text, Endpoint& endpoint);

}  // namespace coordinator

// Socket addresses to and from the coordinator's Endpoint, and as text.
#include "coordinator/endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace coordinator {

namespace {
// The fixed first twelve bytes of an IPv4-mapped address (::ffff:a.b.c.d); the IPv4 address itself
// sits at index 12 to 15.
constexpr uint8_t V4_PREFIX[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
}

bool Endpoint::is_v4() const { return std::equal(V4_PREFIX, V4_PREFIX + 12, address.begin()); }

std::array<uint8_t, 8> Endpoint::site() const {
    std::array<uint8_t, 8> site{};
    if (is_v4())
        std::copy(address.begin() + 12, address.end(), site.begin());
    else
        std::copy(address.begin(), address.begin() + 8, site.begin());
    return site;
}

std::string Endpoint::text() const {
    char buffer[INET6_ADDRSTRLEN] = "";
    if (is_v4()) {
        inet_ntop(AF_INET, address.data() + 12, buffer, sizeof buffer);
        return std::string(buffer) + ":" + std::to_string(port);
    }
    inet_ntop(AF_INET6, address.data(), buffer, sizeof buffer);
    return "[" + std::string(buffer) + "]:" + std::to_string(port);
}

Endpoint endpoint_v4(uint32_t address, uint16_t port) {
    Endpoint e;
    std::copy(V4_PREFIX, V4_PREFIX + 12, e.address.begin());
    // Highest byte first: 0x7f000001 becomes 127, 0, 0, 1. That is network order, which text() and
    // endpoint_to count on when they use these four bytes as they lie.
    for (int i = 0; i < 4; i++) e.address[12 + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
    e.port = port;
    return e;
}

bool endpoint_from(const sockaddr* address, Endpoint& endpoint) {
    if (address->sa_family == AF_INET) {
        sockaddr_in v4;
        // Copied out instead of read through a cast pointer, which keeps clear of alignment and
        // aliasing rules. The caller must have the whole sockaddr_in or sockaddr_in6 behind
        // `address`.
        std::memcpy(&v4, address, sizeof v4);
        endpoint = endpoint_v4(ntohl(v4.sin_addr.s_addr), ntohs(v4.sin_port));
        return true;
    }
    if (address->sa_family == AF_INET6) {
        sockaddr_in6 v6;
        std::memcpy(&v6, address, sizeof v6);
        // An IPv4 peer that reaches a dual-stack IPv6 socket arrives already mapped, so it
        // compares equal to the Endpoint the AF_INET branch builds.
        std::memcpy(endpoint.address.data(), &v6.sin6_addr, 16);
        endpoint.port = ntohs(v6.sin6_port);
        return true;
    }
    return false;
}

unsigned endpoint_to(const Endpoint& endpoint, int family, sockaddr_storage& address) {
    std::memset(&address, 0, sizeof address);
    if (family == AF_INET) {
        // An IPv6 address has no form on an IPv4 socket. The other way round works: a mapped
        // address goes out whole through the IPv6 branch below.
        if (!endpoint.is_v4()) return 0;
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(endpoint.port);
        std::memcpy(&v4.sin_addr, endpoint.address.data() + 12, 4);
        std::memcpy(&address, &v4, sizeof v4);
        return sizeof v4;
    }
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(endpoint.port);
    std::memcpy(&v6.sin6_addr, endpoint.address.data(), 16);
    std::memcpy(&address, &v6, sizeof v6);
    return sizeof v6;
}

bool parse_endpoint(const std::string& text, Endpoint& endpoint) {
    size_t colon = text.rfind(':');
    // The last colon is the one before the port, whatever colons an IPv6 address has. The
    // difference counts the colon, so at most five digits pass and stoul cannot overflow; 65536 to
    // 99999 fall to the test after it.
    if (colon == std::string::npos || colon + 1 == text.size() || text.size() - colon > 6) return false;
    std::string host = text.substr(0, colon);
    const std::string port_text = text.substr(colon + 1);
    if (!std::all_of(port_text.begin(), port_text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    const unsigned long port = std::stoul(port_text);
    if (port > 65535) return false;
    Endpoint e;
    // Without brackets the host must be dotted IPv4, so "::1:5" is refused where "[::1]:5" passes.
    // inet_pton looks up no names, so a host name is refused as well.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), e.address.data()) != 1) return false;
    } else {
        in_addr v4{};
        if (inet_pton(AF_INET, host.c_str(), &v4) != 1) return false;
        e = endpoint_v4(ntohl(v4.s_addr), 0);
    }
    e.port = static_cast<uint16_t>(port);
    endpoint = e;
    return true;
}

}  // namespace coordinator

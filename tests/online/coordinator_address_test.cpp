// The coordinator's address as the player gives it: HOST[:PORT], a name or
// an IPv4 address, the coordinator's own port unless given; anything else
// refused with a reason that names what is wrong.
#include <gtest/gtest.h>

#include <string>

#include "online/rendezvous.h"

namespace {

struct AddressCase {
    const char* text;
    bool read;
    const char* host;     // when read
    uint16_t port;        // when read
    const char* named;    // part of the reason, when refused
};

const AddressCase address_cases[] = {
    {"127.0.0.1", true, "127.0.0.1", coordinator::DEFAULT_PORT, ""},
    {"127.0.0.1:4000", true, "127.0.0.1", 4000, ""},
    {"coord.example.org:65535", true, "coord.example.org", 65535, ""},
    {"localhost:1", true, "localhost", 1, ""},
    {"my-host", true, "my-host", coordinator::DEFAULT_PORT, ""},
    {"", false, "", 0, "needs a host"},
    {":4000", false, "", 0, "needs a host"},
    {"host:", false, "", 0, "'' is not a port"},
    {"host:0", false, "", 0, "'0' is not a port"},
    {"host:65536", false, "", 0, "'65536' is not a port"},
    {"host:+80", false, "", 0, "'+80' is not a port"},
    {"host:123456", false, "", 0, "'123456' is not a port"},
    {"::1", false, "", 0, "'::1'"},
    {"[::1]:4000", false, "", 0, "'[::1]:4000'"},
    {"a b", false, "", 0, "'a b'"},
    {"host@example", false, "", 0, "'host@example'"},
};

TEST(CoordinatorAddress, HostAndPortOrAReason) {
    for (const AddressCase& c : address_cases) {
        SCOPED_TRACE(c.text);
        CoordinatorAddress address;
        address.host = "before";
        std::string error;
        EXPECT_EQ(parse_coordinator(c.text, address, error), c.read);
        if (c.read) {
            EXPECT_EQ(address.host, c.host);
            EXPECT_EQ(address.port, c.port);
        } else {
            EXPECT_EQ(address.host, "before") << "a refused text leaves the address as it was";
            EXPECT_NE(error.find(c.named), std::string::npos) << error;
        }
    }
    CoordinatorAddress address;
    std::string error;
    EXPECT_FALSE(parse_coordinator(std::string(254, 'a'), address, error));
    EXPECT_NE(error.find("too long"), std::string::npos) << error;
    EXPECT_TRUE(parse_coordinator(std::string(253, 'a'), address, error)) << error;
}

}  // namespace

// The link between two games, both ends in this process on the loopback:
// they connect, carry every kind of message both ways, turn away a third
// game, shrug off strangers' and malformed packets, and tell each other
// when one leaves. Waits are bounded by counts of polls, each a few
// milliseconds at most.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "online/link.h"
#include "online/protocol.h"

namespace {

using Kind = LinkEvent::Kind;
using Bytes = std::vector<uint8_t>;

struct Side {
    Link link;
    std::vector<LinkEvent> events;

    int count(Kind kind) const {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [kind](const LinkEvent& e) { return e.kind == kind; }));
    }

    // The bytes of each message received, in order.
    std::vector<Bytes> messages() const {
        std::vector<Bytes> v;
        for (const LinkEvent& e : events)
            if (e.kind == Kind::message) v.push_back(encode_message(e.message));
        return v;
    }
};

// Polls every side in turn, each for up to wait_ms and then for whatever
// else is waiting, until done() holds or the rounds run out.
template <class Done>
bool pump(const std::vector<Side*>& sides, Done done, int rounds = 200, int wait_ms = 5) {
    for (int r = 0; r < rounds && !done(); r++)
        for (Side* s : sides)
            for (int n = 0; n < 100; n++) {
                const LinkEvent e = poll_link(s->link, n == 0 ? wait_ms : 0);
                if (e.kind == Kind::nothing) break;
                s->events.push_back(e);
            }
    return done();
}

Message inputs_message(uint32_t first, std::vector<uint8_t> records, uint64_t checksum) {
    Message m{};
    m.kind = MessageKind::inputs;
    m.inputs.acked = first / 2;
    m.inputs.first = first;
    m.inputs.count = static_cast<uint8_t>(records.size());
    std::copy(records.begin(), records.end(), m.inputs.inputs);
    m.inputs.sender_step = first + m.inputs.count;
    m.inputs.checked_step = first / 3;
    m.inputs.checksum = checksum;
    return m;
}

// One message of every kind.
std::vector<Message> every_kind() {
    std::vector<Message> v;
    Message m{};
    m.kind = MessageKind::hello;
    m.hello.protocol = PROTOCOL_VERSION;
    std::strcpy(m.hello.version, "1.0.0");
    m.hello.fingerprint = 0x1234567890abcdefULL;
    v.push_back(m);
    m = Message{};
    m.kind = MessageKind::welcome;
    m.welcome.seed = 987654321;
    v.push_back(m);
    m = Message{};
    m.kind = MessageKind::refuse;
    m.refuse.reason = RefuseReason::busy;
    v.push_back(m);
    v.push_back(inputs_message(100, {1, 2, 3}, 77));
    std::vector<uint8_t> most(MOST_INPUTS_IN_A_MESSAGE);
    for (size_t i = 0; i < most.size(); i++) most[i] = static_cast<uint8_t>(i % (1 << SIDE_INPUT_BITS));
    v.push_back(inputs_message(5000, most, UINT64_MAX));
    m = Message{};
    m.kind = MessageKind::leave;
    v.push_back(m);
    return v;
}

// A UDP port nobody listens on just now: the system's pick for a socket
// that is closed again at once.
uint16_t unused_port() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        ADD_FAILURE() << "no UDP socket";
    if (s >= 0) close(s);
    return ntohs(a.sin_port);
}

class LinkTest : public ::testing::Test {
protected:
    Side host, guest;
    uint16_t port = 0;

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(start_hosting(host.link, 0, error)) << error;
        port = link_port(host.link);
        ASSERT_NE(port, 0);
    }

    void TearDown() override {
        close_link(guest.link);
        close_link(host.link);
    }

    // g joins the host; both see it.
    void join(Side& g, const std::string& name = "127.0.0.1") {
        std::string error;
        ASSERT_TRUE(start_joining(g.link, name, port, error)) << error;
        const int hosts_before = host.count(Kind::connected);
        ASSERT_TRUE(pump({&host, &g}, [&] {
            return g.count(Kind::connected) == 1 && host.count(Kind::connected) == hosts_before + 1;
        }));
        EXPECT_TRUE(g.link.connected);
        EXPECT_TRUE(host.link.connected);
    }

    // Each message from one side to the other, and they all arrive.
    void carry(Side& from, Side& to, const std::vector<Message>& messages, bool reliable) {
        const size_t before = to.messages().size();
        for (const Message& m : messages) ASSERT_TRUE(send_message(from.link, m, reliable));
        ASSERT_TRUE(pump({&from, &to}, [&] { return to.messages().size() >= before + messages.size(); }));
        std::vector<Bytes> got = to.messages();
        got.erase(got.begin(), got.begin() + static_cast<long>(before));
        std::vector<Bytes> sent;
        for (const Message& m : messages) sent.push_back(encode_message(m));
        if (!reliable) {  // unsequenced: any order will do
            std::sort(got.begin(), got.end());
            std::sort(sent.begin(), sent.end());
        }
        EXPECT_EQ(got, sent);
    }
};

TEST_F(LinkTest, ConnectsByAddressOrNameAndCarriesEveryKindBothWays) {
    for (const char* name : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(round_trip_ms(guest.link), 0);
        join(guest, name);
        EXPECT_GT(round_trip_ms(guest.link), 0);
        EXPECT_GT(round_trip_ms(host.link), 0);
        for (bool reliable : {true, false}) {
            SCOPED_TRACE(reliable ? "reliable" : "unsequenced");
            carry(guest, host, every_kind(), reliable);
            carry(host, guest, every_kind(), reliable);
        }
        // A run of inputs as a match sends them, every step.
        std::vector<Message> run;
        for (uint32_t step = 0; step < 120; step++) run.push_back(inputs_message(step, {uint8_t(step % 128)}, step));
        carry(guest, host, run, false);
        EXPECT_EQ(host.link.dropped, 0);
        EXPECT_EQ(guest.link.dropped, 0);
        const LinkTraffic g = link_traffic(guest.link), h = link_traffic(host.link);
        EXPECT_GT(g.bytes_sent, 120u * 27);
        EXPECT_GT(h.bytes_received, 120u * 27);
        EXPECT_GE(g.datagrams_sent, 120u);
        const int lost_before = host.count(Kind::lost);
        close_link(guest.link);
        ASSERT_TRUE(pump({&host}, [&] { return host.count(Kind::lost) == lost_before + 1; }));
        guest.events.clear();
    }
}

// The wire cost of an inputs message: its bytes, ENet's 2-byte datagram
// header (no sent time: nothing reliable rides along) and its 8-byte
// unsequenced command, in one datagram. The cheapest of a few tries, as an
// acknowledgement or a ping may share a datagram now and then.
TEST_F(LinkTest, AnInputsMessageCostsItsBytesAndTenMore) {
    join(guest);
    const Message m = inputs_message(1000, {0x11, 0x22, 0x33}, 42);
    const uint64_t size = encode_message(m).size();
    ASSERT_EQ(size, 29u);
    uint64_t cheapest = UINT64_MAX, datagrams = 0;
    for (int attempt = 0; attempt < 8; attempt++) {
        pump({&host, &guest}, [] { return false; }, 2, 1);  // let acknowledgements go
        const LinkTraffic before = link_traffic(guest.link);
        ASSERT_TRUE(send_message(guest.link, m, false));
        const LinkTraffic after = link_traffic(guest.link);
        if (after.bytes_sent - before.bytes_sent < cheapest) {
            cheapest = after.bytes_sent - before.bytes_sent;
            datagrams = after.datagrams_sent - before.datagrams_sent;
        }
    }
    EXPECT_EQ(cheapest, size + 10);
    EXPECT_EQ(datagrams, 1u);
    ASSERT_TRUE(pump({&host, &guest}, [&] { return host.count(Kind::message) == 8; }));
}

TEST_F(LinkTest, ASecondGameGetsNoAnswerWhileOneIsConnected) {
    join(guest);
    Side third;
    third.link.timeout_ms = 300;
    std::string error;
    ASSERT_TRUE(start_joining(third.link, "127.0.0.1", port, error)) << error;
    // ENet never answers the knock; the third game gives up after its timeout.
    EXPECT_TRUE(pump({&host, &guest, &third}, [&] { return third.count(Kind::lost) == 1; }, 400, 5));
    EXPECT_EQ(third.count(Kind::connected), 0);
    EXPECT_EQ(host.count(Kind::connected), 1);
    EXPECT_EQ(host.count(Kind::lost), 0);
    EXPECT_EQ(guest.count(Kind::lost), 0);
    EXPECT_FALSE(send_message(third.link, every_kind()[1], true));
    carry(guest, host, every_kind(), true);
    carry(host, guest, every_kind(), false);
    close_link(third.link);
}

TEST_F(LinkTest, StrangersAndMalformedPacketsAreDroppedAndTheLinkCarriesOn) {
    join(guest);

    // Datagrams from a plain socket, not a peer of the host's: ENet throws
    // them away before they are packets.
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    std::vector<Bytes> junk = {{}, {0}, {0xff, 0xff}, {0, 0, 0, 0}, {0x00, 0x00, 0x06, 0x00, 0x00, 0x01, 0x00, 0x01, 4},
                               Bytes(1400, 0), Bytes(2000, 0xff)};
    std::mt19937 dice(2026);
    for (int n = 0; n < 100; n++) {
        Bytes b(std::uniform_int_distribution<int>(0, 600)(dice));
        for (uint8_t& x : b) x = static_cast<uint8_t>(dice());
        junk.push_back(b);
    }
    for (const Bytes& b : junk)
        ASSERT_EQ(sendto(s, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(b.size()));
    close(s);

    // Packets from the guest itself that are not messages: each is counted
    // and dropped, whichever way it came.
    Bytes long_one = encode_message(inputs_message(0, {}, 0));
    long_one.resize(LARGEST_MESSAGE + 1);
    std::vector<Bytes> malformed = {{}, {0}, {6, 1, 2}, {3, 9}, {5, 5}, {1, 2, 3}, long_one};
    if (SIDE_INPUT_BITS < 8) {  // an input with a bit no side's input uses
        Bytes bad_bits = encode_message(inputs_message(7, {1, 2, 3}, 0));
        bad_bits[11] = 0xff;
        malformed.push_back(bad_bits);
    }
    for (bool reliable : {true, false})
        for (const Bytes& b : malformed) {
            ENetPacket* p = enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
            ASSERT_EQ(enet_peer_send(guest.link.peer, 0, p), 0);
        }
    enet_host_flush(guest.link.host);
    const long expected = 2 * static_cast<long>(malformed.size());
    ASSERT_TRUE(pump({&host, &guest}, [&] { return host.link.dropped == expected; }));

    carry(guest, host, every_kind(), false);
    carry(host, guest, every_kind(), true);
    EXPECT_EQ(host.count(Kind::message), static_cast<int>(every_kind().size()));  // nothing else got through
    EXPECT_EQ(host.link.dropped, expected);
    EXPECT_EQ(host.count(Kind::lost), 0);
    EXPECT_EQ(guest.count(Kind::lost), 0);
    EXPECT_EQ(host.count(Kind::connected), 1);
}

TEST(Link, AKnockNobodyAnswersNeverConnects) {
    Side lone;
    lone.link.timeout_ms = 300;
    std::string error;
    ASSERT_TRUE(start_joining(lone.link, "127.0.0.1", unused_port(), error)) << error;
    EXPECT_FALSE(pump({&lone}, [&] { return lone.count(Kind::connected) > 0; }, 50, 10));
    // And, its timeout past, it says so.
    EXPECT_TRUE(pump({&lone}, [&] { return lone.count(Kind::lost) == 1; }, 300, 10));
    EXPECT_EQ(lone.count(Kind::connected), 0);
    EXPECT_FALSE(lone.link.connected);
    close_link(lone.link);
}

// Both ends of every link, a screening host's included, send datagrams of
// at most LINK_MTU, the size that fits through a TURN relay.
TEST(Link, BothEndsUseTheLinksMtu) {
    for (bool screening : {false, true}) {
        SCOPED_TRACE(screening ? "screening" : "plain");
        Side host, guest;
        host.link.screening = screening;
        std::string error;
        ASSERT_TRUE(start_hosting(host.link, 0, error)) << error;
        ASSERT_TRUE(start_joining(guest.link, "127.0.0.1", link_port(host.link), error)) << error;
        // A screening host's candidate is no event of its own: its peer is looked at.
        auto hosts_peers = [&] {
            std::vector<const ENetPeer*> v;
            for (size_t i = 0; i < host.link.host->peerCount; i++)
                if (host.link.host->peers[i].state == ENET_PEER_STATE_CONNECTED) v.push_back(&host.link.host->peers[i]);
            return v;
        };
        ASSERT_TRUE(pump({&host, &guest}, [&] { return guest.link.connected && hosts_peers().size() == 1; }));
        EXPECT_EQ(guest.link.peer->mtu, LINK_MTU);
        EXPECT_EQ(hosts_peers()[0]->mtu, LINK_MTU);
        close_link(guest.link);
        close_link(host.link);
    }
}

// One side says it leaves and closes while the other keeps polling, as two
// games on two machines would: the other hears the leave, then loses it.
void leave_while_the_other_polls(Side& leaving, Side& staying) {
    staying.events.clear();
    Message leave{};
    leave.kind = MessageKind::leave;
    ASSERT_TRUE(send_message(leaving.link, leave, true));
    std::thread closing([&leaving] { close_link(leaving.link); });
    const bool lost = pump({&staying}, [&] { return staying.count(Kind::lost) == 1; }, 400, 5);
    closing.join();
    ASSERT_TRUE(lost);
    ASSERT_EQ(staying.events.size(), 2u);
    EXPECT_EQ(staying.events[0].kind, Kind::message);
    EXPECT_EQ(staying.events[0].message.kind, MessageKind::leave);
    EXPECT_EQ(staying.events[1].kind, Kind::lost);
    EXPECT_FALSE(staying.link.connected);
    EXPECT_FALSE(send_message(staying.link, leave, true));
    EXPECT_EQ(round_trip_ms(staying.link), 0);

    // The closed side is closed, and closing it again does nothing.
    close_link(leaving.link);
    EXPECT_EQ(leaving.link.host, nullptr);
    EXPECT_EQ(link_port(leaving.link), 0);
    EXPECT_EQ(poll_link(leaving.link, 0).kind, Kind::nothing);
    EXPECT_FALSE(send_message(leaving.link, leave, false));
    EXPECT_GT(link_traffic(leaving.link).bytes_sent, 0u);
}

TEST_F(LinkTest, ClosingOneSideTellsTheOther) {
    {
        SCOPED_TRACE("the guest leaves");
        join(guest);
        leave_while_the_other_polls(guest, host);
    }
    {
        SCOPED_TRACE("the host takes another guest");
        Side next;
        join(next);
        carry(next, host, every_kind(), true);
        carry(host, next, every_kind(), false);
        SCOPED_TRACE("the host leaves");
        leave_while_the_other_polls(host, next);
        close_link(next.link);
    }
}

TEST_F(LinkTest, FailuresSayWhy) {
    struct Case {
        const char* name;
        std::string host;
        uint16_t port;
        const char* says;
    };
    const Case cases[] = {
        {"no name", "", 5000, "cannot find host"},
        {"a name with spaces", "no such host", 5000, "cannot find host no such host"},
        {"a name starting with a hyphen", "-bad", 5000, "cannot find host -bad"},
        {"port 0", "127.0.0.1", 0, "port 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Link link;
        std::string error;
        EXPECT_FALSE(start_joining(link, c.host, c.port, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(link.host, nullptr);
    }
    // The host's port is taken.
    Link second;
    std::string error;
    EXPECT_FALSE(start_hosting(second, port, error));
    EXPECT_NE(error.find(std::to_string(port)), std::string::npos) << error;
    EXPECT_EQ(second.host, nullptr);
    // A link is started once.
    EXPECT_FALSE(start_hosting(host.link, 0, error));
    EXPECT_FALSE(start_joining(host.link, "127.0.0.1", port, error));
    EXPECT_EQ(link_port(host.link), port);
}

TEST(Link, LocalAddressesListLoopbackLast) {
    const std::vector<std::string> all = local_addresses();
    ASSERT_FALSE(all.empty());
    EXPECT_NE(std::find(all.begin(), all.end(), "127.0.0.1"), all.end());
    bool seen_loopback = false;
    for (size_t i = 0; i < all.size(); i++) {
        SCOPED_TRACE(all[i]);
        in_addr v4;
        in6_addr v6;
        const bool is_v4 = inet_pton(AF_INET, all[i].c_str(), &v4) == 1;
        const bool is_v6 = inet_pton(AF_INET6, all[i].c_str(), &v6) == 1;
        EXPECT_TRUE(is_v4 || is_v6);
        const bool loopback = (is_v4 && (ntohl(v4.s_addr) >> 24) == 127) || (is_v6 && IN6_IS_ADDR_LOOPBACK(&v6));
        EXPECT_FALSE(seen_loopback && !loopback) << "after a loopback address";
        seen_loopback = seen_loopback || loopback;
        EXPECT_EQ(std::count(all.begin(), all.end(), all[i]), 1);
    }
}

}  // namespace

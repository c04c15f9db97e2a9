// A screening host in this process on the loopback, with ENet clients of
// the test's own from other loopback addresses (127.0.0.0/8 is all ours):
// connections are candidates until one is accepted, a candidate may be
// turned away with an answer, candidates that never finish connecting or
// say nothing are dropped after their wait, one address holds only a few
// slots, strangers' datagrams change nothing, and once one is accepted
// nobody else gets an answer. Waits are bounded counts of short polls.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "online/link.h"
#include "online/protocol.h"

namespace {

using Kind = LinkEvent::Kind;

// An ENet client socket on a loopback address of its own.
struct Client {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool disconnected = false;
    std::vector<Message> heard;

    Client(const char* from, uint16_t port) {
        ENetAddress local;
        enet_address_set_host_ip(&local, from);
        local.port = 0;
        host = enet_host_create(&local, 1, 1, 0, 0);
        if (host == nullptr) return;
        ENetAddress to;
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        peer = enet_host_connect(host, &to, 1, 0);
        enet_host_flush(host);  // the knock goes out, whether or not this client is ever serviced again
    }
    ~Client() {
        if (host) enet_host_destroy(host);
    }
    void service() {
        ENetEvent e;
        while (host && enet_host_service(host, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                Message m{};
                if (decode_message(e.packet->data, e.packet->dataLength, m)) heard.push_back(m);
                enet_packet_destroy(e.packet);
            }
        }
    }
    void send(const Message& m) { send(encode_message(m)); }
    void send(const std::vector<uint8_t>& b) {
        enet_peer_send(peer, 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
};

Message leave_message() {
    Message m{};
    m.kind = MessageKind::leave;
    return m;
}

class Screening : public ::testing::Test {
protected:
    Link host;
    uint16_t port = 0;
    std::vector<LinkEvent> events;

    void SetUp() override {
        host.screening = true;
        std::string error;
        ASSERT_TRUE(start_hosting(host, 0, error)) << error;
        port = link_port(host);
    }
    void TearDown() override { close_link(host); }

    // Polls the host (and services the clients) until done() or the rounds run out.
    template <class Done>
    bool pump(const std::vector<Client*>& clients, Done done, int rounds = 300) {
        for (int r = 0; r < rounds && !done(); r++) {
            for (LinkEvent e = poll_link(host, 2); e.kind != Kind::nothing; e = poll_link(host, 0)) events.push_back(e);
            for (Client* c : clients) c->service();
        }
        return done();
    }

    // The slot of the first candidate message from anyone, -1 for none.
    int candidate_slot() const {
        for (const LinkEvent& e : events)
            if (e.kind == Kind::candidate) return e.from;
        return -1;
    }

    // Slots in use by connections from one address.
    int slots_held_by(const char* address) const {
        ENetAddress a;
        enet_address_set_host_ip(&a, address);
        int n = 0;
        for (size_t i = 0; i < host.host->peerCount; i++)
            if (host.host->peers[i].state != ENET_PEER_STATE_DISCONNECTED && host.host->peers[i].address.host == a.host)
                n++;
        return n;
    }
};

TEST_F(Screening, CandidatesAreHeardAndOnlyTheAcceptedOneIsTheOtherGame) {
    Client a("127.0.0.2", port), b("127.0.0.3", port);
    ASSERT_TRUE(pump({&a, &b}, [&] { return a.connected && b.connected; }));
    for (const LinkEvent& e : events) EXPECT_NE(e.kind, Kind::connected) << "a candidate is not the other game yet";
    EXPECT_FALSE(host.connected);

    // b speaks first and is turned away with an answer; a is accepted.
    b.send(leave_message());
    ASSERT_TRUE(pump({&a, &b}, [&] { return candidate_slot() >= 0; }));
    const int b_slot = candidate_slot();
    Message busy{};
    busy.kind = MessageKind::refuse;
    busy.refuse.reason = RefuseReason::busy;
    turn_away(host, b_slot, &busy);
    ASSERT_TRUE(pump({&a, &b}, [&] { return b.disconnected; }));
    ASSERT_EQ(b.heard.size(), 1u);
    EXPECT_EQ(b.heard[0].kind, MessageKind::refuse);

    events.clear();
    a.send(leave_message());
    ASSERT_TRUE(pump({&a}, [&] { return candidate_slot() >= 0; }));
    EXPECT_NE(candidate_slot(), b_slot);
    ASSERT_TRUE(accept_candidate(host, candidate_slot()));
    EXPECT_TRUE(host.connected);
    ASSERT_TRUE(send_message(host, leave_message(), true));
    ASSERT_TRUE(pump({&a}, [&] { return a.heard.size() == 1; }));
    events.clear();
    a.send(leave_message());
    ASSERT_TRUE(pump({&a}, [&] { return !events.empty(); }));
    EXPECT_EQ(events[0].kind, Kind::message);

    // Anyone else now gets no answer at all.
    Client late("127.0.0.4", port);
    pump({&a, &late}, [] { return false; }, 100);
    EXPECT_FALSE(late.connected);
    EXPECT_EQ(slots_held_by("127.0.0.4"), 0);
    EXPECT_FALSE(accept_candidate(host, -1));
    EXPECT_FALSE(accept_candidate(host, CANDIDATE_SLOTS));
}

// Knocks that never finish, a connection that says nothing, garbage from
// strangers: the slots they take come free after the wait, one address
// never holds more than its share, and a game that speaks is heard all the
// while.
TEST_F(Screening, SilentAndHalfOpenCandidatesAreDroppedAndOneAddressHoldsFewSlots) {
    std::vector<std::unique_ptr<Client>> half_open;
    for (int n = 0; n < 6; n++) half_open.push_back(std::make_unique<Client>("127.0.0.2", port));  // never serviced
    Client silent("127.0.0.3", port);
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    for (int n = 0; n < 200; n++) {
        const uint8_t junk[40] = {static_cast<uint8_t>(n), 0xff, static_cast<uint8_t>(n * 7)};
        sendto(s, junk, sizeof junk - static_cast<size_t>(n % 30), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(s);
    int most_from_one = 0;
    ASSERT_TRUE(pump({&silent}, [&] {
        most_from_one = std::max(most_from_one, slots_held_by("127.0.0.2"));
        return silent.connected;
    }));
    EXPECT_GE(most_from_one, 1);
    EXPECT_LE(most_from_one, SLOTS_PER_ADDRESS);

    // A game that speaks meanwhile is heard.
    Client speaker("127.0.0.5", port);
    ASSERT_TRUE(pump({&silent, &speaker}, [&] { return speaker.connected; }));
    speaker.send(leave_message());
    ASSERT_TRUE(pump({&silent, &speaker}, [&] { return candidate_slot() >= 0; }));

    // The wait runs out: every candidate not accepted is dropped.
    ASSERT_TRUE(pump({&silent, &speaker}, [&] {
        return slots_held_by("127.0.0.2") + slots_held_by("127.0.0.3") + slots_held_by("127.0.0.5") == 0;
    }, 3000));
    EXPECT_GE(host.candidates_dropped, 3);
    for (const LinkEvent& e : events) EXPECT_NE(e.kind, Kind::lost) << "a candidate's loss is no loss of the other game";
}

// The accepted game goes quiet (its path failed) and comes back from
// another address: while it is heard, nobody else is; once it has been
// quiet a while, the new connection is a candidate again, and accepting it
// drops the old one.
TEST_F(Screening, AQuietPartnerCanBeReplacedByItsNewConnection) {
    Client old_path("127.0.0.2", port);
    ASSERT_TRUE(pump({&old_path}, [&] { return old_path.connected; }));
    old_path.send(leave_message());
    ASSERT_TRUE(pump({&old_path}, [&] { return candidate_slot() >= 0; }));
    const int old_slot = candidate_slot();
    ASSERT_TRUE(accept_candidate(host, old_slot));
    events.clear();

    // While the old path is heard, a new connection gets no answer.
    Client early("127.0.0.3", port);
    for (int n = 0; n < 20; n++) {
        old_path.send(leave_message());
        pump({&old_path, &early}, [] { return false; }, 5);
    }
    EXPECT_FALSE(early.connected);

    // The old path goes silent (never serviced again); a new one knocks.
    Client new_path("127.0.0.4", port);
    ASSERT_TRUE(pump({&new_path}, [&] { return new_path.connected; }, 1500));
    events.clear();
    new_path.send(leave_message());
    ASSERT_TRUE(pump({&new_path}, [&] { return candidate_slot() >= 0; }));
    ASSERT_TRUE(accept_candidate(host, candidate_slot()));
    EXPECT_EQ(host.host->peers[old_slot].state, ENET_PEER_STATE_DISCONNECTED) << "the old connection is dropped";
    ASSERT_TRUE(send_message(host, leave_message(), true));
    ASSERT_TRUE(pump({&new_path}, [&] { return !new_path.heard.empty(); }));
    for (const LinkEvent& e : events) EXPECT_NE(e.kind, Kind::lost);
}

// A candidate whose packets are no messages is let go at once.
TEST_F(Screening, ACandidateSendingGarbageIsLetGoAtOnce) {
    Client garbler("127.0.0.6", port);
    ASSERT_TRUE(pump({&garbler}, [&] { return garbler.connected; }));
    garbler.send({0xde, 0xad, 0xbe, 0xef});
    ASSERT_TRUE(pump({&garbler}, [&] { return garbler.disconnected; }));
    EXPECT_EQ(host.candidates_garbled, 1);
    EXPECT_EQ(host.dropped, 1);
    EXPECT_EQ(candidate_slot(), -1);
}

// ENet's clock runs on the monotonic clock, as the link sets it.
TEST_F(Screening, TheLinkRunsEnetOnTheMonotonicClock) {
    poll_link(host, 0);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const uint32_t steady = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    const int32_t apart = static_cast<int32_t>(enet_time_get() - steady);
    EXPECT_LE(std::abs(apart), 1000) << "ENet's clock is not the monotonic one";
}

}  // namespace

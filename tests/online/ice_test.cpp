// The online path over ICE, both ends in this process on 127.0.0.1: two
// paths trade offers (through the coordinator's encoding) and connect, pass
// datagrams both ways through their bridges and carry a real ENet session
// of the game's links; the same through a real coturn on the loopback with
// relayed candidates only. Offers that lead nowhere fail, garbage offers are
// refused, a relay that refuses the credentials gives no path, a path
// without libnice fails at once, and a path closes whatever it is doing. Every wait is bounded, and generous.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "coordinator/protocol.h"
#include "coordinator/turn.h"
#include "coturn.h"
#include "online/ice.h"
#include "online/link.h"
#include "process.h"
#include "scratch_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using coordinator::Offer;

// Far beyond what any step takes on an idle machine (well under a second).
constexpr auto PATIENCE = std::chrono::seconds(60);

template <class Done>
bool eventually(Done done) {
    for (auto until = Clock::now() + PATIENCE; Clock::now() < until;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

IceSettings loopback_settings(bool controlling) {
    IceSettings s;
    s.controlling = controlling;
    s.port_mapping = false;
    s.local_addresses = {"127.0.0.1"};
    return s;
}

// A UDP socket of the test's on a loopback address.
class Socket {
public:
    explicit Socket(const char* address = "127.0.0.1") : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, address, &a.sin_addr);
        socklen_t length = sizeof a;
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                 getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) == 0;
        port_ = ntohs(a.sin_port);
    }
    ~Socket() { close(fd_); }
    bool bound() const { return bound_; }
    uint16_t port() const { return port_; }
    void send(uint16_t port, const std::string& text) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // The next datagram within `ms`, or "" when none came.
    std::string receive(int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return "";
        char buffer[2048];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
    }

private:
    int fd_;
    bool bound_ = false;
    uint16_t port_ = 0;
};

// Sends `text` from `from` to `port` until `to` receives a datagram (a path
// drops what comes before its pair is chosen); what `to` received first.
std::string first_across(Socket& from, uint16_t port, Socket& to, const std::string& text) {
    for (auto until = Clock::now() + PATIENCE; Clock::now() < until;) {
        from.send(port, text);
        const std::string got = to.receive(20);
        if (!got.empty()) return got;
    }
    return "";
}

// The offer as the other side gets it: encoded and read by the coordinator's code.
bool through_coordinator(const Offer& offer, Offer& out) {
    const std::vector<uint8_t> bytes = coordinator::encode_offer(offer);
    return coordinator::decode_offer(bytes.data(), bytes.size(), out);
}

// Whether the path is past gathering: its offer is ready, or it has failed.
bool gathered(const IcePath& path) { return path.state() != IceState::gathering; }

// The joiner (controlling) and the host, meeting as they do through the
// coordinator: both gather, trade offers and check until both connect.
struct Meeting {
    std::unique_ptr<IcePath> joiner, host;
    double gathered_s = 0, connected_s = 0;

    Meeting(const IceSettings& joining, const IceSettings& hosting) {
        const Clock::time_point start = Clock::now();
        joiner = std::make_unique<IcePath>(joining);
        host = std::make_unique<IcePath>(hosting);
        if (!eventually([&] { return gathered(*joiner) && gathered(*host); })) return;
        gathered_s = seconds_since(start);
        Offer to_host, to_joiner;
        if (!through_coordinator(joiner->local_offer(), to_host) || !through_coordinator(host->local_offer(), to_joiner))
            return;
        if (!host->set_remote(to_host) || !joiner->set_remote(to_joiner)) return;
        const Clock::time_point checks = Clock::now();
        eventually([&] { return joiner->state() == IceState::connected && host->state() == IceState::connected; });
        connected_s = seconds_since(checks);
    }
    bool connected() const {
        return joiner->state() == IceState::connected && host->state() == IceState::connected;
    }
    std::string states() const {
        return "joiner: " + std::to_string(int(joiner->state())) + " " + joiner->failure() +
               "; host: " + std::to_string(int(host->state())) + " " + host->failure();
    }
};

// coturn on the loopback with the test's own secret, and credentials for it.
struct Relay {
    ScratchDir dir{"ice-relay"};
    uint16_t port = free_port();
    std::unique_ptr<Process> coturn = start_coturn(dir, port);

    coordinator::Credentials credentials(const std::string& host, const std::string& secret = COTURN_SECRET) const {
        coordinator::Credentials c =
            coordinator::turn_credentials(secret, static_cast<uint64_t>(time(nullptr)), 600, "ice-test");
        c.servers = {host + ":" + std::to_string(port)};
        return c;
    }
    // A path on 127.0.0.1 with relayed candidates only, naming the relay as `host`.
    IceSettings relayed(bool controlling, const std::string& host) const {
        IceSettings s = loopback_settings(controlling);
        s.relay = credentials(host);
        s.relay_only = true;
        return s;
    }
    ~Relay() { coturn->stop(SIGTERM); }
};

struct PathCase {
    const char* name;
    bool relayed;
    PathKind kind;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class IceMeeting : public ::testing::TestWithParam<PathCase> {
protected:
    void SetUp() override {
        if (GetParam().relayed) {
            if (!have_coturn()) GTEST_SKIP() << "coturn is not installed (make deps installs it)";
            relay_ = std::make_unique<Relay>();
        }
        // With a relay, one side names it, the other gives its address.
        meeting_ = relay_ ? std::make_unique<Meeting>(relay_->relayed(true, "localhost"), relay_->relayed(false, "127.0.0.1"))
                          : std::make_unique<Meeting>(loopback_settings(true), loopback_settings(false));
        ASSERT_TRUE(meeting_->connected()) << meeting_->states();
        std::printf("%s: gathered in %.3f s, connected %.3f s after the offers\n", GetParam().name, meeting_->gathered_s,
                    meeting_->connected_s);
    }
    IcePath& joiner() { return *meeting_->joiner; }
    IcePath& host() { return *meeting_->host; }

    std::unique_ptr<Relay> relay_;
    std::unique_ptr<Meeting> meeting_;
};

TEST_P(IceMeeting, ConnectsByTheExpectedKindAndCarriesDatagramsBothWays) {
    EXPECT_EQ(joiner().kind(), GetParam().kind);
    EXPECT_EQ(host().kind(), GetParam().kind);
    EXPECT_STREQ(path_kind_text(joiner().kind()), GetParam().name);
    for (const IcePath* path : {&joiner(), &host()}) {
        const Offer offer = path->local_offer();
        ASSERT_FALSE(offer.candidates.empty());
        for (const std::string& line : offer.candidates)
            EXPECT_NE(line.find(GetParam().relayed ? " typ relay" : " typ host"), std::string::npos) << line;
    }
    Socket a, b;
    host().deliver_to(b.port());
    EXPECT_EQ(first_across(a, joiner().bridge_port(), b, "joiner to host"), "joiner to host");
    // The joiner's bridge answers the last sender on 127.0.0.1: a.
    EXPECT_EQ(first_across(b, host().bridge_port(), a, "host to joiner"), "host to joiner");
    EXPECT_EQ(joiner().failure(), "");
}

// The game's links over the path: the host's ENet at the host path's
// delivery port, the joiner's knocking at its own path's bridge.
TEST_P(IceMeeting, CarriesAnEnetSessionOfTheGamesLinks) {
    Link hosting, joining;
    std::string error;
    ASSERT_TRUE(start_hosting(hosting, 0, error)) << error;
    host().deliver_to(link_port(hosting));
    ASSERT_TRUE(start_joining(joining, "127.0.0.1", joiner().bridge_port(), error)) << error;

    std::vector<Message> to_host, to_joiner;
    auto pump = [&](auto done) {
        for (auto until = Clock::now() + PATIENCE; Clock::now() < until && !done();)
            for (auto [link, got] : {std::pair{&hosting, &to_host}, std::pair{&joining, &to_joiner}}) {
                const LinkEvent e = poll_link(*link, 2);
                if (e.kind == LinkEvent::Kind::message) got->push_back(e.message);
            }
        return done();
    };
    ASSERT_TRUE(pump([&] { return hosting.connected && joining.connected; }));
    // Both ends agreed on the MTU every link uses, whatever a relay adds.
    EXPECT_EQ(hosting.peer->mtu, LINK_MTU);
    EXPECT_EQ(joining.peer->mtu, LINK_MTU);

    // A burst of the largest messages, reliable, several times the MTU in
    // all: ENet packs them into full datagrams, which must all come across.
    constexpr int BURST = 40;
    auto inputs = [](uint32_t first) {
        Message m{};
        m.kind = MessageKind::inputs;
        m.inputs.first = first;
        m.inputs.count = MOST_INPUTS_IN_A_MESSAGE;
        m.inputs.sender_step = first + MOST_INPUTS_IN_A_MESSAGE;
        return m;
    };
    ASSERT_GT(BURST * encode_message(inputs(0)).size(), 2 * LINK_MTU);
    for (uint32_t i = 0; i < BURST; i++) {
        ASSERT_TRUE(send_message(joining, inputs(i), true));
        ASSERT_TRUE(send_message(hosting, inputs(1000 + i), true));
    }
    ASSERT_TRUE(pump([&] { return to_host.size() >= BURST && to_joiner.size() >= BURST; }))
        << to_host.size() << " and " << to_joiner.size() << " of " << BURST;
    for (uint32_t i = 0; i < BURST; i++) {
        EXPECT_EQ(encode_message(to_host[i]), encode_message(inputs(i)));
        EXPECT_EQ(encode_message(to_joiner[i]), encode_message(inputs(1000 + i)));
    }
    close_link(joining);
    close_link(hosting);
}

// The bridge takes datagrams from 127.0.0.1 only, and answers whoever there
// sent last: a new socket of the joiner's takes over by sending.
TEST(IceBridge, TakesOnly127001AndAnswersTheLastSender) {
    Meeting meeting(loopback_settings(true), loopback_settings(false));
    ASSERT_TRUE(meeting.connected()) << meeting.states();
    Socket a, b, stranger("127.0.0.2");
    ASSERT_TRUE(stranger.bound());
    meeting.host->deliver_to(b.port());
    ASSERT_EQ(first_across(a, meeting.joiner->bridge_port(), b, "from a"), "from a");
    // Sent before a's next one, on the same socket: passed on, it would come first.
    stranger.send(meeting.joiner->bridge_port(), "from a stranger");
    a.send(meeting.joiner->bridge_port(), "from a again");
    EXPECT_EQ(b.receive(int(std::chrono::milliseconds(PATIENCE).count())), "from a again");
    // Had the stranger been taken for the last sender, a would hear nothing.
    EXPECT_EQ(first_across(b, meeting.host->bridge_port(), a, "to a"), "to a");

    Socket replacement;
    EXPECT_EQ(first_across(replacement, meeting.joiner->bridge_port(), b, "from the new socket"), "from the new socket");
    EXPECT_EQ(first_across(b, meeting.host->bridge_port(), replacement, "to the new socket"), "to the new socket");
}

// An offer like libnice's whose one candidate is 127.0.0.1 at `port`.
Offer offer_at(uint16_t port) {
    Offer o;
    o.ufrag = "Xq7v";
    o.pwd = "mB0c4e9dFgh/Jk1mN+pQrs";
    o.candidates = {"a=candidate:1 1 UDP 2015363327 127.0.0.1 " + std::to_string(port) + " typ host"};
    return o;
}

// A host told of none of the joiner's own candidates learns the joiner's
// address from its checks (peer-reflexive, as a router's mapping that was
// never offered shows up): that pair goes through a router; the joiner's
// own is direct.
TEST(IceKind, APairThroughAnAddressNeverOfferedGoesThroughARouter) {
    Socket silent;
    IcePath joiner(loopback_settings(true)), host(loopback_settings(false));
    ASSERT_TRUE(eventually([&] { return gathered(joiner) && gathered(host); }));
    Offer to_host = joiner.local_offer();
    to_host.candidates = offer_at(silent.port()).candidates;
    ASSERT_TRUE(host.set_remote(to_host));
    ASSERT_TRUE(joiner.set_remote(host.local_offer()));
    ASSERT_TRUE(eventually([&] { return joiner.state() == IceState::connected && host.state() == IceState::connected; }))
        << host.failure() << joiner.failure();
    EXPECT_EQ(host.kind(), PathKind::router);
    EXPECT_STREQ(path_kind_text(host.kind()), "through your router");
    EXPECT_EQ(joiner.kind(), PathKind::direct);
}

struct NowhereCase {
    const char* name;
    bool controlling;
    bool listening;  // a socket of the test's holds the port and never answers; else no one holds it
};
void PrintTo(const NowhereCase& c, std::ostream* os) { *os << c.name; }

class IceNowhere : public ::testing::TestWithParam<NowhereCase> {};

TEST_P(IceNowhere, FailsWithAReason) {
    Socket silent;
    const uint16_t port = GetParam().listening ? silent.port() : free_port();
    ASSERT_NE(port, 0);
    IcePath path(loopback_settings(GetParam().controlling));
    ASSERT_TRUE(eventually([&] { return gathered(path); }));
    ASSERT_EQ(path.state(), IceState::gathered) << path.failure();
    ASSERT_TRUE(path.set_remote(offer_at(port)));
    EXPECT_EQ(path.state(), IceState::checking);
    const Clock::time_point start = Clock::now();
    ASSERT_TRUE(eventually([&] { return path.state() == IceState::failed; }));
    std::printf("%s: failed %.3f s after the offer\n", GetParam().name, seconds_since(start));
    EXPECT_EQ(path.failure(), "No way through to the other player was found");
    EXPECT_EQ(path.kind(), PathKind::none);
}

INSTANTIATE_TEST_SUITE_P(Offers, IceNowhere,
                         ::testing::Values(NowhereCase{"controlling_to_a_silent_socket", true, true},
                                           NowhereCase{"controlled_to_a_silent_socket", false, true},
                                           NowhereCase{"controlling_to_no_one", true, false},
                                           NowhereCase{"controlled_to_no_one", false, false}),
                         [](const ::testing::TestParamInfo<NowhereCase>& info) { return std::string(info.param.name); });

struct GarbageCase {
    const char* name;
    Offer offer;
};
void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.name; }

Offer changed(void (*change)(Offer&)) {
    Offer o = offer_at(40000);
    change(o);
    return o;
}

class IceGarbage : public ::testing::TestWithParam<GarbageCase> {};

TEST_P(IceGarbage, IsRefusedAndNoChecksBegin) {
    IcePath path(loopback_settings(true));
    ASSERT_TRUE(eventually([&] { return gathered(path); }));
    EXPECT_FALSE(path.set_remote(GetParam().offer));
    EXPECT_EQ(path.state(), IceState::gathered);
    // The path still takes a good offer after.
    EXPECT_TRUE(path.set_remote(offer_at(40000)));
    EXPECT_EQ(path.state(), IceState::checking);
}

INSTANTIATE_TEST_SUITE_P(
    Offers, IceGarbage,
    ::testing::Values(
        GarbageCase{"empty", Offer{}},
        GarbageCase{"no_candidates", changed([](Offer& o) { o.candidates.clear(); })},
        GarbageCase{"not_a_candidate", changed([](Offer& o) { o.candidates = {"hello", "a=candidate:", ""}; })},
        GarbageCase{"port_0", changed([](Offer& o) { o.candidates = {"a=candidate:1 1 UDP 2015363327 127.0.0.1 0 typ host"}; })},
        GarbageCase{"no_address", changed([](Offer& o) { o.candidates = {"a=candidate:1 1 UDP 2015363327 nowhere 4000 typ host"}; })},
        GarbageCase{"unknown_type", changed([](Offer& o) { o.candidates = {"a=candidate:1 1 UDP 2015363327 127.0.0.1 4000 typ best"}; })},
        GarbageCase{"tcp", changed([](Offer& o) {
                        o.candidates = {"a=candidate:1 1 TCP 2015363327 127.0.0.1 4000 typ host tcptype passive"};
                    })},
        GarbageCase{"second_component",
                    changed([](Offer& o) { o.candidates = {"a=candidate:1 2 UDP 2015363327 127.0.0.1 4000 typ host"}; })},
        GarbageCase{"too_many_candidates",
                    changed([](Offer& o) { o.candidates.resize(coordinator::MOST_CANDIDATES + 1, o.candidates[0]); })},
        GarbageCase{"ufrag_too_short", changed([](Offer& o) { o.ufrag = "abc"; })},
        GarbageCase{"ufrag_too_long", changed([](Offer& o) { o.ufrag = std::string(coordinator::LARGEST_ICE_TEXT + 1, 'u'); })},
        GarbageCase{"ufrag_with_a_space", changed([](Offer& o) { o.ufrag = "ab cd"; })},
        GarbageCase{"pwd_too_short", changed([](Offer& o) { o.pwd = "short+password/21chars"; o.pwd.pop_back(); })},
        GarbageCase{"pwd_with_a_colon", changed([](Offer& o) { o.pwd[3] = ':'; })}),
    [](const ::testing::TestParamInfo<GarbageCase>& info) { return std::string(info.param.name); });

TEST(IceOffer, OnlyOneRemoteOfferIsTaken) {
    IcePath path(loopback_settings(false));
    ASSERT_TRUE(eventually([&] { return gathered(path); }));
    EXPECT_TRUE(path.set_remote(offer_at(40000)));
    EXPECT_FALSE(path.set_remote(offer_at(40001)));
    EXPECT_EQ(path.state(), IceState::checking);
}

// Where libnice is not installed, a path fails as it is made, with the
// one sentence the player reads, and takes no offer.
TEST(IceWithoutLibnice, APathFailsAtOnceSayingWhatIsMissing) {
    IceSettings s = loopback_settings(true);
    s.nice_soname = "libnice-not-there.so";
    IcePath path(s);
    EXPECT_EQ(path.state(), IceState::failed);
    EXPECT_EQ(path.failure(), "Online play by code needs libnice (the libnice10 package)");
    EXPECT_FALSE(path.set_remote(offer_at(40000)));
    EXPECT_EQ(path.state(), IceState::failed);
    EXPECT_EQ(path.bridge_port(), 0);
    EXPECT_TRUE(path.local_offer().candidates.empty());
    EXPECT_EQ(path.kind(), PathKind::none);
}

// A library that was missing is looked for again by the next path, and one
// that loaded answers only for its own name.
TEST(IceWithoutLibnice, NeitherAMissingNorALoadedLibraryStandsForAnother) {
    IceSettings missing = loopback_settings(true);
    missing.nice_soname = "libnice-not-there.so";
    EXPECT_EQ(IcePath(missing).state(), IceState::failed);
    IcePath path(loopback_settings(true));
    ASSERT_TRUE(eventually([&] { return gathered(path); })) << path.failure();
    EXPECT_EQ(IcePath(missing).state(), IceState::failed);
    EXPECT_EQ(path.state(), IceState::gathered);
}

TEST(IceRelay, ARelayThatRefusesTheCredentialsGivesNoPath) {
    if (!have_coturn()) GTEST_SKIP() << "coturn is not installed (make deps installs it)";
    Relay relay;
    IceSettings s = relay.relayed(true, "127.0.0.1");
    s.relay = relay.credentials("127.0.0.1", "another secret");
    IcePath path(s);
    ASSERT_TRUE(eventually([&] { return gathered(path); }));
    EXPECT_EQ(path.state(), IceState::failed);
    EXPECT_EQ(path.failure(), "The relay could not be reached");
    EXPECT_TRUE(path.local_offer().candidates.empty());
}

// Closing a relayed path gives its allocation back (a refresh to a
// lifetime of 0, which coturn's log notes) rather than leaving it to expire.
TEST(IceRelay, ClosingGivesTheAllocationBack) {
    if (!have_coturn()) GTEST_SKIP() << "coturn is not installed (make deps installs it)";
    Relay relay;
    Meeting meeting(relay.relayed(true, "127.0.0.1"), relay.relayed(false, "127.0.0.1"));
    ASSERT_TRUE(meeting.connected()) << meeting.states();
    auto given_back = [&] {
        const std::string log = read_all(relay.dir.file("turnserver.log"));
        int n = 0;
        for (size_t at = log.find("refreshed"); at != std::string::npos; at = log.find("refreshed", at + 1)) {
            const size_t lifetime = log.find("lifetime=", at);
            n += lifetime != std::string::npos && log.compare(lifetime, 11, "lifetime=0\n") == 0;
        }
        return n;
    };
    EXPECT_EQ(given_back(), 0);
    meeting.joiner.reset();
    meeting.host.reset();
    EXPECT_TRUE(eventually([&] { return given_back() == 2; })) << read_all(relay.dir.file("turnserver.log"));
}

// However far the path has got, closing it returns (the test would hang
// otherwise): the thread is told to stop, the agent closed.
TEST(IceClose, ClosesWhileGatheringCheckingAndConnected) {
    { IcePath just_made(loopback_settings(true)); }
    {
        IcePath checking(loopback_settings(true));
        ASSERT_TRUE(eventually([&] { return gathered(checking); }));
        ASSERT_TRUE(checking.set_remote(offer_at(free_port())));
    }
    Meeting meeting(loopback_settings(true), loopback_settings(false));
    ASSERT_TRUE(meeting.connected()) << meeting.states();
    meeting.joiner.reset();
    EXPECT_EQ(meeting.host->state(), IceState::connected);
    meeting.host.reset();
}

INSTANTIATE_TEST_SUITE_P(Paths, IceMeeting,
                         ::testing::Values(PathCase{"direct", false, PathKind::direct},
                                           PathCase{"relayed", true, PathKind::relayed}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.name); });

}  // namespace

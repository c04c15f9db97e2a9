// Meeting by code, whole: a host and a joiner meet through a loopback
// coordinator and find an ICE path on 127.0.0.1, over which datagrams go
// both ways between the host's port and the joiner's socket; a joiner of a
// code nobody hosts, or of a coordinator that is not there, fails with the
// player's sentence; a host whose joiner never gets through offers a fresh
// path, which the next joiner takes; a path that cannot even make its offer
// (no libnice, no relay) ends the meeting, hosting or joining, with its
// sentence.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "coordinator_fixtures.h"
#include "loopback_coordinator.h"
#include "coordinator/code.h"
#include "online/meeting.h"
#include "process.h"

namespace {

using namespace coordinator_test;

const std::string CODE = "K7PXM3QHAZ";

MeetingOptions on_loopback() {
    MeetingOptions o;
    o.local_addresses = {"127.0.0.1"};
    o.port_mapping = false;
    return o;
}

// A UDP socket on 127.0.0.1 standing in for a game's ENet.
struct Socket {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    uint16_t port = 0;
    Socket() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    ~Socket() { close(fd); }
    void send_to(uint16_t to, const std::string& text) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to);
        sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // What came, and from which port; "" when nothing.
    std::string take(uint16_t* from = nullptr) const {
        char buffer[1500];
        sockaddr_in a{};
        socklen_t n = sizeof a;
        const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&a), &n);
        if (got <= 0) return "";
        if (from) *from = ntohs(a.sin_port);
        return std::string(buffer, static_cast<size_t>(got));
    }
};

// Steps the meetings until done() holds, at most `seconds`; whether it did.
template <typename Done>
bool step_meetings(std::initializer_list<Meeting*> sides, Done done, double seconds = 30) {
    for (const double until = steady_ms() + seconds * 1000; steady_ms() < until;) {
        for (Meeting* side : sides) step_meeting(*side, steady_ms());
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Sends `text` from one socket to `to` until the other socket hears it (at most 10 s).
bool crosses(const Socket& from, uint16_t to, const Socket& other, const std::string& text, uint16_t* heard_from = nullptr) {
    for (const double until = steady_ms() + 10000; steady_ms() < until;) {
        from.send_to(to, text);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (std::string got = other.take(heard_from); !got.empty(); got = other.take(heard_from))
            if (got == text) return true;
    }
    return false;
}

TEST(Meeting, HostAndJoinerMeetByCodeAndTheirDatagramsCross) {
    LoopbackCoordinator coordinator(roomy_config());
    ASSERT_NE(coordinator.port(), 0);
    Socket host_enet, joiner_enet;
    Meeting host, joiner;
    start_meeting(host, true, CODE, coordinator.address(), host_enet.port, on_loopback(), steady_ms());
    ASSERT_TRUE(step_meetings({&host}, [&] { return meeting_state(host) == MeetingState::waiting; }))
        << host.failure;
    start_meeting(joiner, false, CODE, coordinator.address(), 0, on_loopback(), steady_ms());
    EXPECT_NE(meeting_state(joiner), MeetingState::connected);
    ASSERT_TRUE(step_meetings({&host, &joiner}, [&] {
        return meeting_state(host) == MeetingState::connected && meeting_state(joiner) == MeetingState::connected;
    })) << "host: " << host.failure << ", joiner: " << joiner.failure;
    EXPECT_EQ(joiner.path->kind(), PathKind::direct);
    EXPECT_EQ(host.path->kind(), PathKind::direct);
    EXPECT_EQ(host.joiners, 1);

    // The joiner's "ENet" talks to its end of the path; the host's hears it
    // on its own port and answers whoever the path hands it from.
    uint16_t bridge = 0;
    ASSERT_TRUE(crosses(joiner_enet, joiner.path->bridge_port(), host_enet, "hello from the joiner", &bridge));
    ASSERT_TRUE(crosses(host_enet, bridge, joiner_enet, "welcome from the host"));

    // The match has begun: the code is closed, and the path goes on.
    close_meeting_code(host);
    Meeting late;
    start_meeting(late, false, CODE, coordinator.address(), 0, on_loopback(), steady_ms());
    ASSERT_TRUE(step_meetings({&host, &late}, [&] { return meeting_state(late) == MeetingState::failed; }));
    EXPECT_EQ(late.failure, notice_text(Notice::unknown_code));
    EXPECT_TRUE(crosses(joiner_enet, joiner.path->bridge_port(), host_enet, "still there"));
}

TEST(Meeting, AJoinerAMomentAheadOfTheHostsRegistrationStillMeetsIt) {
    LoopbackCoordinator coordinator(roomy_config());
    ASSERT_NE(coordinator.port(), 0);
    Socket host_enet;
    Meeting host, joiner;
    // The joiner asks first: nobody waits with the code yet.
    start_meeting(joiner, false, CODE, coordinator.address(), 0, on_loopback(), steady_ms());
    ASSERT_TRUE(step_meetings({&joiner}, [&] {
        return !of_type(coordinator.said(), MessageType::notice).empty() || meeting_state(joiner) == MeetingState::failed;
    }));
    start_meeting(host, true, CODE, coordinator.address(), host_enet.port, on_loopback(), steady_ms());
    ASSERT_TRUE(step_meetings({&host, &joiner}, [&] {
        return meeting_state(host) == MeetingState::connected && meeting_state(joiner) == MeetingState::connected;
    })) << "host: " << host.failure << ", joiner: " << joiner.failure;
}

TEST(Meeting, AJoinerWhoseMeetingLeadsNowhereIsToldWhy) {
    LoopbackCoordinator coordinator(roomy_config());
    ASSERT_NE(coordinator.port(), 0);
    struct Case {
        const char* what;
        CoordinatorAddress where;
        std::string said;  // the start of the failure
    };
    const Case cases[] = {
        {"a code nobody hosts", coordinator.address(), notice_text(Notice::unknown_code)},
        {"no coordinator there", CoordinatorAddress{"127.0.0.1", free_port()}, "The coordinator at 127.0.0.1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Meeting joiner;
        start_meeting(joiner, false, CODE, c.where, 0, on_loopback(), steady_ms());
        ASSERT_TRUE(step_meetings({&joiner}, [&] { return meeting_state(joiner) == MeetingState::failed; }));
        EXPECT_EQ(joiner.failure.rfind(c.said, 0), 0u) << joiner.failure;
        EXPECT_FALSE(joiner.path && joiner.path->state() == IceState::connected);
    }
}

// Neither side can offer a path: the meeting fails with the path's own
// sentence, after that one path, and stays failed (a host does not make
// path after path for nothing).
TEST(Meeting, APathThatCannotMakeItsOfferEndsTheMeeting) {
    LoopbackCoordinator coordinator(roomy_config());
    ASSERT_NE(coordinator.port(), 0);
    struct Case {
        const char* what;
        MeetingOptions options;
        std::string said;
    };
    MeetingOptions no_libnice = on_loopback(), no_relay = on_loopback();
    no_libnice.nice_soname = "libnice-not-there.so";
    no_relay.relay_only = true;  // and the coordinator names no relay
    const Case cases[] = {
        {"no libnice", no_libnice, "Online play by code needs libnice (the libnice10 package)"},
        {"no relay", no_relay, "The relay could not be reached"},
    };
    for (const Case& c : cases) {
        for (const bool hosting : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (hosting ? ", hosting" : ", joining"));
            Socket enet;
            Meeting m;
            start_meeting(m, hosting, CODE, coordinator.address(), hosting ? enet.port : 0, c.options, steady_ms());
            ASSERT_TRUE(step_meetings({&m}, [&] { return meeting_state(m) == MeetingState::failed; })) << m.failure;
            EXPECT_EQ(m.failure, c.said);
            const IcePath* path = m.path.get();
            for (int i = 0; i < 10; i++) step_meeting(m, steady_ms());
            offer_a_new_path(m);  // as a host's session does when a direct joiner leaves
            EXPECT_EQ(m.path.get(), path);
            EXPECT_EQ(meeting_state(m), MeetingState::failed);
            EXPECT_EQ(m.joiners, 0);
        }
    }
}

TEST(Meeting, AHostWhoseJoinerNeverGetsThroughOffersAFreshPathToTheNext) {
    LoopbackCoordinator coordinator(roomy_config());
    ASSERT_NE(coordinator.port(), 0);
    Socket host_enet;
    Meeting host;
    start_meeting(host, true, CODE, coordinator.address(), host_enet.port, on_loopback(), steady_ms());
    ASSERT_TRUE(step_meetings({&host}, [&] { return meeting_state(host) == MeetingState::waiting; })) << host.failure;
    const std::string first_ufrag = host.path->local_offer().ufrag;

    // A joiner whose candidates lead to a port nobody reads: the host's
    // checks fail, and a new path is offered under the same code.
    Rendezvous stranger(coordinator.address());
    Offer nowhere;
    nowhere.ufrag = "strangerufrag";
    nowhere.pwd = "strangerpassword0123456789";
    nowhere.candidates = {"a=candidate:1 1 UDP 2015363327 127.0.0.1 " + std::to_string(free_port()) + " typ host"};
    stranger.join(code_tag(CODE), nowhere);
    ASSERT_TRUE(step_meetings({&host}, [&] {
        stranger.step(steady_ms());
        return host.joiners == 1 && meeting_state(host) == MeetingState::waiting &&
               host.path->local_offer().ufrag != first_ufrag;
    })) << host.failure;

    Meeting joiner;
    start_meeting(joiner, false, CODE, coordinator.address(), 0, on_loopback(), steady_ms());
    ASSERT_TRUE(step_meetings({&host, &joiner}, [&] {
        return meeting_state(host) == MeetingState::connected && meeting_state(joiner) == MeetingState::connected;
    })) << "host: " << host.failure << ", joiner: " << joiner.failure;
    EXPECT_EQ(host.joiners, 2);
}

}  // namespace

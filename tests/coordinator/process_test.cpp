// The coordinator itself, started and stopped by its PID on loopback: a host
// registers and a joiner finds it; the coordinator is stopped and started
// again on the same port, and the host's own keepalive makes its code
// findable again within 5 s; and the relay credentials it hands out are
// taken by a real coturn, which refuses them once expired or when signed
// with another secret.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "coordinator/turn.h"
#include "coordinator_fixtures.h"
#include "coordinator_process.h"
#include "coturn.h"
#include "process.h"
#include "scratch_dir.h"

namespace {

using namespace coordinator_test;
using Clock = std::chrono::steady_clock;

// A UDP socket on 127.0.0.1 talking to one port there.
class Peer {
public:
    explicit Peer(uint16_t port) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(port);
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Peer() { close(fd_); }
    void send_bytes(const std::vector<uint8_t>& bytes) {
        sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_);
    }
    void send(const Message& m) { send_bytes(encode_message(m)); }
    // The next datagram within `ms`, as a message (false when none came or it did not read).
    bool receive(Message& m, int ms) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return false;
        uint8_t buffer[2048];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 && decode_message(buffer, static_cast<size_t>(got), m);
    }
    // Sends `m` until an answer of type `type` comes, at most `tries` times a second apart.
    bool ask(const Message& m, MessageType type, Message& answer, int tries = 10) {
        for (int i = 0; i < tries; i++) {
            send(m);
            for (auto until = Clock::now() + std::chrono::seconds(1); Clock::now() < until;)
                if (receive(answer, 100) && answer.type == type) return true;
        }
        return false;
    }

private:
    int fd_;
    sockaddr_in to_{};
};

void write_coordinator_config(const ScratchDir& dir, uint16_t turn_port) {
    std::ofstream(dir.file("coordinator.conf")) << "turn-secret = " << COTURN_SECRET << "\n"
                                                << "turn-realm = " << COTURN_REALM << "\n"
                                                << "turn-server = 127.0.0.1:" << turn_port << "\n"
                                                << "lookup-burst = 100\n";  // host and joiner share 127.0.0.1
}

TEST(CoordinatorProcess, AHostIsFoundAgainWithin5sOfARestart) {
    ScratchDir dir("coordinator-restart");
    write_coordinator_config(dir, 3478);
    uint16_t port = 0;
    auto coordinator = start_coordinator(dir, "first", port);
    ASSERT_NE(port, 0);
    Peer host(port), joiner(port);
    const Message keepalive = host_message(tag_of(1), token_of(1), 0, sample_offer(1));
    Message answer;
    ASSERT_TRUE(host.ask(keepalive, MessageType::hosted, answer));
    const auto every = std::chrono::seconds(answer.keepalive);
    ASSERT_EQ(answer.keepalive, 2);
    ASSERT_TRUE(joiner.ask(join_message(tag_of(1), sample_offer(2)), MessageType::found, answer));
    EXPECT_EQ(answer.offer, encode_offer(sample_offer(1)));
    auto last_keepalive = Clock::now();

    EXPECT_EQ(coordinator->stop(SIGTERM), 0);  // a clean exit
    coordinator = start_coordinator(dir, "second", port);
    const auto restarted = Clock::now();
    // The host goes on as a host does, a keepalive every period (its answers
    // are of no matter here); the joiner asks twice a second.
    bool found = false;
    while (!found && Clock::now() - restarted < std::chrono::seconds(10)) {
        if (Clock::now() - last_keepalive >= every) {
            host.send(keepalive);
            last_keepalive = Clock::now();
        }
        joiner.send(join_message(tag_of(1), sample_offer(3)));
        for (auto until = Clock::now() + std::chrono::milliseconds(500); !found && Clock::now() < until;)
            found = joiner.receive(answer, 50) && answer.type == MessageType::found;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - restarted).count();
    ASSERT_TRUE(found);
    EXPECT_LT(seconds, 5.0);
    std::printf("found again %.2f s after the restart\n", seconds);
    EXPECT_EQ(coordinator->stop(SIGTERM), 0);
}

const char* TURN_CLIENT = "/usr/bin/turnutils_uclient";

// turnutils_uclient allocates a relay with the credentials and sends a few
// messages through it to a second relay of its own; its exit status.
int allocate(const ScratchDir& dir, uint16_t port, const std::string& user, const std::string& password, const std::string& name) {
    Process client({TURN_CLIENT, "-u", user, "-w", password, "-p", std::to_string(port), "-n", "2", "-m", "1", "-l", "100", "-y",
                    "-e", "127.0.0.1", "127.0.0.1"},
                   dir.file(name + ".log"));
    const int status = client.wait(60);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CoordinatorProcess, ARealCoturnTakesTheCredentialsUntilTheyExpire) {
    if (!have_coturn() || access(TURN_CLIENT, X_OK) != 0) GTEST_SKIP() << "coturn is not installed (make deps installs it)";
    ScratchDir dir("coordinator-coturn");
    const uint16_t turn_port = free_port();
    ASSERT_NE(turn_port, 0);
    auto coturn = start_coturn(dir, turn_port);
    write_coordinator_config(dir, turn_port);
    uint16_t port = 0;
    auto coordinator = start_coordinator(dir, "coordinator", port);
    Peer game(port);
    Message answer;
    ASSERT_TRUE(game.ask(plain_message(MessageType::credentials_request), MessageType::credentials, answer));
    const Credentials& c = answer.credentials;
    ASSERT_EQ(c.servers, std::vector<std::string>{"127.0.0.1:" + std::to_string(turn_port)});

    EXPECT_EQ(allocate(dir, turn_port, c.username, c.password, "granted"), 0) << read_all(dir.file("granted.log"));
    const std::string granted = read_all(dir.file("granted.log"));
    // Its last count: every message it sent through the relay came back (how
    // many it sends depends on its own timing).
    const std::regex totals("start_mclient: tot_send_msgs=([0-9]+), tot_recv_msgs=([0-9]+)");
    std::smatch last;
    for (auto it = std::sregex_iterator(granted.begin(), granted.end(), totals); it != std::sregex_iterator(); ++it)
        last = *it;
    ASSERT_FALSE(last.empty()) << granted;
    EXPECT_GT(std::stoi(last[1]), 0) << granted;
    EXPECT_EQ(last[2], last[1]) << granted;

    // Expired a minute ago, signed with the right secret: refused.
    const Credentials expired = turn_credentials(COTURN_SECRET, static_cast<uint64_t>(time(nullptr)) - 660, 600, "rd");
    EXPECT_NE(allocate(dir, turn_port, expired.username, expired.password, "expired"), 0);
    EXPECT_NE(read_all(dir.file("expired.log")).find("Cannot complete Allocation"), std::string::npos);
    // In date, signed with another secret: refused.
    EXPECT_NE(allocate(dir, turn_port, c.username, turn_password("another secret", c.username), "forged"), 0);

    EXPECT_EQ(coordinator->stop(SIGTERM), 0);
    coturn->stop(SIGTERM);
}

}  // namespace

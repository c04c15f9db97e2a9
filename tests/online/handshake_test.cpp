// The handshake against the real game: a `rotorduel --host` started by the
// test (on the test's X display) is joined over the loopback by a link of the
// test's own, speaking as another game would, with the invite code the host
// printed. Another version is refused and the host says so, and waits on;
// the same version with the code is welcomed (and the welcome proves the
// host holds the code), and a second game knocking during that match gets
// no answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "allegro_env.h"
#include "data/assets.h"
#include "online/invite.h"
#include "online/link.h"
#include "online/rollback.h"
#include "version.h"
#include "scratch_dir.h"

extern char** environ;

namespace {

// A port nobody uses now: the host takes one, reads it and lets it go.
uint16_t free_port() {
    Link probe;
    std::string error;
    if (!start_hosting(probe, 0, error)) return 0;
    const uint16_t port = link_port(probe);
    close_link(probe);
    return port;
}

// The real game hosting on a port, its standard error in a file; ended by PID.
class HostedGame {
public:
    HostedGame(uint16_t port, const std::string& log) : log_(log), out_(log + ".out") {
        const std::string game = std::string(ROTORDUEL_BUILD_DIR) + "/rotorduel";
        const std::string port_text = std::to_string(port);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // No coordinator: the test's game meets nobody beyond the loopback.
        char* argv[] = {const_cast<char*>(game.c_str()), const_cast<char*>("--host"),
                        const_cast<char*>(port_text.c_str()), const_cast<char*>("--coordinator"),
                        const_cast<char*>("none"), nullptr};
        if (posix_spawn(&pid_, game.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~HostedGame() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    bool started() const { return pid_ > 0; }
    std::string said() const { return read(log_); }
    // The key of the invite code the game printed on standard output, once
    // it has (it does as it starts waiting); waits up to 10 s for it.
    bool invite_key(SessionKey& key) const {
        for (int n = 0; n < 500; n++) {
            const std::string out = read(out_);
            const size_t at = out.find("Invite code: ");
            std::string code;
            if (at != std::string::npos && read_invite_code(out.substr(at + 13, 11), code)) {
                key = ::invite_key(code);
                return true;
            }
            usleep(20000);
        }
        return false;
    }

private:
    static std::string read(const std::string& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    pid_t pid_ = 0;
    std::string log_, out_;
};

// Polls a link until an event of the given kind comes (other kinds are
// kept in `seen`), at most `polls` times 20 ms.
LinkEvent wait_for(Link& link, LinkEvent::Kind kind, int polls, std::vector<LinkEvent>* seen = nullptr) {
    for (int n = 0; n < polls; n++) {
        const LinkEvent e = poll_link(link, 20);
        if (e.kind == kind) return e;
        if (e.kind != LinkEvent::Kind::nothing && seen) seen->push_back(e);
    }
    return LinkEvent{};
}

// Joins the game hosting on port and waits for its answer: the game needs a
// moment to open its window and load its data first.
void join_game(Link& joiner, uint16_t port) {
    std::string error;
    ASSERT_TRUE(start_joining(joiner, "127.0.0.1", port, error)) << error;
    ASSERT_EQ(wait_for(joiner, LinkEvent::Kind::connected, 500).kind, LinkEvent::Kind::connected);
}

Message hello(const char* version, uint64_t fingerprint) {
    Message m{};
    m.kind = MessageKind::hello;
    m.hello.protocol = PROTOCOL_VERSION;
    std::strncpy(m.hello.version, version, VERSION_TEXT_SIZE - 1);
    m.hello.fingerprint = fingerprint;
    return m;
}

// A hello of this protocol, sealed with key.
Message sealed_hello(const char* version, uint64_t fingerprint, const SessionKey& key) {
    Message m{};
    m.kind = MessageKind::sealed_hello;
    m.sealed_hello.hello = hello(version, fingerprint).hello;
    fresh_random(m.sealed_hello.nonce, NONCE_SIZE);
    seal_hello(m.sealed_hello, key);
    return m;
}

class Handshake : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        init_allegro_headless();
        if (!game_assets.graphics_data) load_game_data();  // the fingerprint rests on the pictures' sizes
    }
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "the game needs an X display";
    }
};

// A game whose version or logic differs is refused; the host says why and
// goes back to its menu.
TEST_F(Handshake, AnotherVersionIsRefusedAndTheHostSaysSo) {
    struct Case {
        const char* name;
        const char* version;
        uint64_t fingerprint;
        bool sealed;  // with the host's invite code, or the hello of a game from before invite codes
    } cases[] = {
        {"another version", "0.9.0", logic_fingerprint(), true},
        {"the same version, logic that computes differently", GAME_VERSION, logic_fingerprint() ^ 1, true},
        {"a game from before invite codes", GAME_VERSION, logic_fingerprint(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("rotorduel-handshake");
        const uint16_t port = free_port();
        ASSERT_NE(port, 0);
        HostedGame host(port, dir.file("host.log"));
        ASSERT_TRUE(host.started());
        SessionKey key;
        ASSERT_TRUE(host.invite_key(key));

        Link joiner;
        ASSERT_NO_FATAL_FAILURE(join_game(joiner, port));
        ASSERT_TRUE(send_message(joiner, c.sealed ? sealed_hello(c.version, c.fingerprint, key)
                                                  : hello(c.version, c.fingerprint),
                                 true));
        const LinkEvent answer = wait_for(joiner, LinkEvent::Kind::message, 250);
        ASSERT_EQ(answer.kind, LinkEvent::Kind::message);
        EXPECT_EQ(answer.message.kind, MessageKind::refuse);
        EXPECT_EQ(answer.message.refuse.reason, RefuseReason::other_version);
        for (int n = 0; n < 100 && host.said().find("tried to join") == std::string::npos; n++) poll_link(joiner, 10);
        EXPECT_NE(host.said().find("Another version of Rotor Duel tried to join"), std::string::npos) << host.said();
        close_link(joiner);

        // The host waits on: the same game with the code still gets in.
        Link invited;
        ASSERT_NO_FATAL_FAILURE(join_game(invited, port));
        ASSERT_TRUE(send_message(invited, sealed_hello(GAME_VERSION, logic_fingerprint(), key), true));
        const LinkEvent welcome = wait_for(invited, LinkEvent::Kind::message, 250);
        ASSERT_EQ(welcome.kind, LinkEvent::Kind::message);
        EXPECT_EQ(welcome.message.kind, MessageKind::sealed_welcome);
        close_link(invited);
    }
}

TEST_F(Handshake, TheSameGameIsWelcomedAndASecondOneGetsNoAnswer) {
    ScratchDir dir("rotorduel-handshake");
    const uint16_t port = free_port();
    ASSERT_NE(port, 0);
    HostedGame host(port, dir.file("host.log"));
    ASSERT_TRUE(host.started());

    SessionKey key;
    ASSERT_TRUE(host.invite_key(key));

    Link joiner;
    ASSERT_NO_FATAL_FAILURE(join_game(joiner, port));
    const Message hello = sealed_hello(GAME_VERSION, logic_fingerprint(), key);
    ASSERT_TRUE(send_message(joiner, hello, true));
    const LinkEvent welcome = wait_for(joiner, LinkEvent::Kind::message, 250);
    ASSERT_EQ(welcome.kind, LinkEvent::Kind::message);
    ASSERT_EQ(welcome.message.kind, MessageKind::sealed_welcome);
    EXPECT_TRUE(welcome_is_sealed_with(welcome.message.sealed_welcome, hello.sealed_hello.nonce, key));
    SessionKey other = key;
    other[0] ^= 1;
    EXPECT_FALSE(welcome_is_sealed_with(welcome.message.sealed_welcome, hello.sealed_hello.nonce, other));

    // Play as Player 2 for a while: the host starts its match on our first inputs.
    Rollback r;
    MatchEvents heard;
    start_rollback(r, 1, welcome.message.sealed_welcome.seed, 0, heard);
    Link second;
    second.timeout_ms = 2000;
    std::string error;
    ASSERT_TRUE(start_joining(second, "127.0.0.1", port, error)) << error;
    bool second_connected = false;
    long host_steps_seen = 0;
    for (int n = 0; n < 150; n++) {
        if (can_run_step(r)) run_rollback_step(r, 1u << SIDE_UP, heard);
        Message m{};
        m.kind = MessageKind::inputs;
        m.inputs = inputs_to_send(r);
        send_message(joiner, m, false);
        for (LinkEvent e = poll_link(joiner, 5); e.kind != LinkEvent::Kind::nothing; e = poll_link(joiner, 0))
            if (e.kind == LinkEvent::Kind::message && e.message.kind == MessageKind::inputs) {
                EXPECT_TRUE(take_remote_inputs(r, e.message.inputs));
                host_steps_seen = std::max<long>(host_steps_seen, e.message.inputs.sender_step);
            }
        if (poll_link(second, 5).kind == LinkEvent::Kind::connected) second_connected = true;
    }
    EXPECT_FALSE(second_connected) << "a second game was let in during the match";
    EXPECT_GT(host_steps_seen, 20) << "the host plays the match";
    EXPECT_GT(r.sure_until, 20);
    EXPECT_EQ(r.disagree_at, 0);
    EXPECT_NE(host.said().find("online match"), std::string::npos) << host.said();
    close_link(second);
    close_link(joiner);
}

}  // namespace

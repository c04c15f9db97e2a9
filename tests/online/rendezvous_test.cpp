// The game's side of the coordinator against a real one: the coordinator's
// own Service on a loopback socket (and, for a restart, the coordinator
// program itself). Credentials come; a host registers and every joiner
// meets it, each offer handed over once; refusals are told in the player's
// words; a coordinator that is not there, or a name that is not found,
// fails within the bound; lost requests are repeated, and waits the
// coordinator asks for are kept; strangers and garbage are ignored.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "coordinator/service.h"
#include "coordinator/turn.h"
#include "coordinator_fixtures.h"
#include "coordinator_process.h"
#include "loopback_coordinator.h"
#include "online/rendezvous.h"
#include "scratch_dir.h"

namespace {

using namespace coordinator_test;

// A joiner run until it meets a host or fails; its state then.
RendezvousState join_once(Rendezvous& joiner, std::initializer_list<Rendezvous*> others) {
    std::vector<Rendezvous*> sides(others);
    sides.push_back(&joiner);
    for (const double until = steady_ms() + 30000; steady_ms() < until;) {
        for (Rendezvous* side : sides) side->step(steady_ms());
        if (joiner.state() == RendezvousState::met || joiner.state() == RendezvousState::failed) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return joiner.state();
}

// Steps a host until its code is registered or it fails; whether it is registered.
bool registers(Rendezvous& host) {
    step_until({&host}, [&] { return host.state() != RendezvousState::starting && host.state() != RendezvousState::credentials; });
    return host.state() == RendezvousState::hosting;
}

// What a new joiner with sample_offer(offer) came to, stepped with `others`.
struct Joined {
    RendezvousState state;
    std::vector<uint8_t> offer;  // the host's, encoded, when met
    std::string failure;
};

Joined join_with(const CoordinatorAddress& at, const Tag& tag, int offer, std::initializer_list<Rendezvous*> others) {
    Rendezvous joiner(at);
    joiner.join(tag, sample_offer(offer));
    Joined j{join_once(joiner, others), {}, joiner.failure()};
    Offer got;
    if (j.state != RendezvousState::met) return j;
    EXPECT_TRUE(joiner.take_offer(got));
    EXPECT_FALSE(joiner.take_offer(got));  // once
    EXPECT_EQ(joiner.state(), RendezvousState::met);
    j.offer = encode_offer(got);
    return j;
}

TEST(Rendezvous, CoordinatorAddressesAreReadOrRefusedWithAReason) {
    struct Case {
        std::string text;
        const char* host;  // nullptr: refused...
        uint16_t port;
        const char* said;  // ...saying this
    } cases[] = {
        {"coordinator.rotorduel.net", "coordinator.rotorduel.net", coordinator::DEFAULT_PORT, nullptr},
        {"127.0.0.1:5000", "127.0.0.1", 5000, nullptr},
        {"example.org:1", "example.org", 1, nullptr},
        {"example.org:65535", "example.org", 65535, nullptr},
        {"b\xc3\xbc" "cher.example:80", "b\xc3\xbc" "cher.example", 80, nullptr},
        {"", nullptr, 0, "needs a host"},
        {":5000", nullptr, 0, "needs a host"},
        {"example.org:0", nullptr, 0, "'0' is not a port"},
        {"example.org:65536", nullptr, 0, "'65536' is not a port"},
        {"example.org:", nullptr, 0, "'' is not a port"},
        {"example.org:27x", nullptr, 0, "'27x' is not a port"},
        {"::1", nullptr, 0, "not IPv6 addresses such as '::1'"},
        {"[2001:db8::1]:27970", nullptr, 0, "not IPv6 addresses"},
        {"example org", nullptr, 0, "a space, an '@' or a control character"},
        {" example.org", nullptr, 0, "a space, an '@' or a control character"},
        {"example.org\n", nullptr, 0, "a space, an '@' or a control character"},
        {std::string("exam\0ple.org", 12), nullptr, 0, "a space, an '@' or a control character"},
        {"example.org\x7f", nullptr, 0, "a space, an '@' or a control character"},
        {"K7PXM3QHAZ@example.org", nullptr, 0, "a space, an '@' or a control character"},
        {std::string(254, 'a'), nullptr, 0, "is too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CoordinatorAddress address;
        address.host = "untouched";
        std::string error;
        const bool read = parse_coordinator(c.text, address, error);
        ASSERT_EQ(read, c.host != nullptr) << error;
        if (read) {
            EXPECT_EQ(address.host, c.host);
            EXPECT_EQ(address.port, c.port);
        } else {
            EXPECT_NE(error.find(c.said), std::string::npos) << error;
            EXPECT_EQ(address.host, "untouched");
            EXPECT_LE(error.size(), 120u) << error;
        }
    }
}

TEST(Rendezvous, EveryNoticeHasASentenceOfItsOwn) {
    std::set<std::string> texts;
    for (int n = 1; n <= 7; n++) {
        const std::string text = notice_text(static_cast<Notice>(n));
        SCOPED_TRACE(text);
        ASSERT_FALSE(text.empty());
        EXPECT_TRUE(text[0] >= 'A' && text[0] <= 'Z');
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_NE(text.back(), '.');
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), 7u);
    EXPECT_EQ(notice_text(Notice::unknown_code), "No game is waiting with that code (it may have expired)");
}

TEST(Rendezvous, CredentialsComeWithTheRelayWhenTheCoordinatorHasOne) {
    Config relayed = roomy_config();
    relayed.turn_secret = "loopback secret";
    relayed.turn_realm = "rotorduel.test";
    relayed.turn_servers = {"127.0.0.1:3478", "127.0.0.2:3479"};
    relayed.turn_lifetime = 3600;
    for (const Config& config : {relayed, roomy_config()}) {
        SCOPED_TRACE(config.turn_servers.size());
        LoopbackCoordinator coordinator(config);
        ASSERT_NE(coordinator.port(), 0);
        Rendezvous game(coordinator.address());
        EXPECT_EQ(game.state(), RendezvousState::starting);
        ASSERT_TRUE(step_until({&game}, [&] { return game.state() != RendezvousState::starting; }));
        ASSERT_EQ(game.state(), RendezvousState::credentials) << game.failure();
        const Credentials& c = game.credentials();
        EXPECT_EQ(c.servers, config.turn_servers);
        EXPECT_EQ(c.realm, config.turn_realm);
        if (config.turn_secret.empty()) {
            EXPECT_EQ(c.username, "");
            continue;
        }
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(c.username, parts, std::regex("([0-9]+):rd[0-9a-f]{8}"))) << c.username;
        const long long expiry = std::stoll(parts[1]), due = static_cast<long long>(time(nullptr)) + 3600;
        EXPECT_LE(std::llabs(expiry - due), 120) << c.username;
        EXPECT_EQ(c.password, turn_password("loopback secret", c.username));
        EXPECT_EQ(c.lifetime, 3600u);
    }
}

// The host asks before its credentials are in; the joiner's offer comes to
// the host, again in every keepalive's answer while untaken, and is handed
// out once; a later joiner reaches the host too.
TEST(Rendezvous, EveryJoinerMeetsTheHostAndEachOfferIsTakenOnce) {
    LoopbackCoordinator coordinator(roomy_config());
    Rendezvous host(coordinator.address());
    host.host(tag_of(1), sample_offer(1));
    ASSERT_TRUE(registers(host)) << host.failure();

    EXPECT_EQ(join_with(coordinator.address(), tag_of(1), 2, {&host}).offer, encode_offer(sample_offer(1)));

    // The host leaves the offer untaken until the coordinator has carried it in two answers.
    const auto carrying = [&] {
        int n = 0;
        for (const auto& d : of_type(coordinator.said(), MessageType::hosted)) n += d.message.joiner != 0;
        return n;
    };
    ASSERT_TRUE(step_until({&host}, [&] { return carrying() >= 3; }));
    EXPECT_EQ(host.state(), RendezvousState::met);
    Offer got;
    ASSERT_TRUE(host.take_offer(got));
    EXPECT_EQ(encode_offer(got), encode_offer(sample_offer(2)));
    EXPECT_FALSE(host.take_offer(got));
    EXPECT_EQ(host.state(), RendezvousState::hosting);

    EXPECT_EQ(join_with(coordinator.address(), tag_of(1), 3, {&host}).offer, encode_offer(sample_offer(1)));
    ASSERT_TRUE(step_until({&host}, [&] { return host.state() == RendezvousState::met; }));
    ASSERT_TRUE(host.take_offer(got));
    EXPECT_EQ(encode_offer(got), encode_offer(sample_offer(3)));
    // Each taken offer's joiner was named back to the coordinator, which let it go.
    const auto let_go = [&] { return carrying() > 0 && of_type(coordinator.said(), MessageType::hosted).back().message.joiner == 0; };
    ASSERT_TRUE(step_until({&host}, let_go));
    for (int n = 0; n < 100; n++) host.step(steady_ms());
    EXPECT_FALSE(host.take_offer(got));
}

TEST(Rendezvous, ANewOfferReplacesTheOldAndUnhostClosesTheCode) {
    LoopbackCoordinator coordinator(roomy_config());
    Rendezvous host(coordinator.address());
    host.host(tag_of(2), sample_offer(1));
    ASSERT_TRUE(registers(host)) << host.failure();
    host.host(tag_of(2), sample_offer(5));
    const auto heard_new = [&] {
        for (const auto& d : of_type(coordinator.heard(), MessageType::host))
            if (d.message.offer == encode_offer(sample_offer(5))) return true;
        return false;
    };
    ASSERT_TRUE(step_until({&host}, heard_new));
    EXPECT_EQ(join_with(coordinator.address(), tag_of(2), 2, {&host}).offer, encode_offer(sample_offer(5)));

    host.unhost();
    EXPECT_EQ(host.state(), RendezvousState::credentials);
    ASSERT_TRUE(step_until({&host}, [&] { return coordinator.codes() == 0; }));
    const Joined late = join_with(coordinator.address(), tag_of(2), 3, {&host});
    EXPECT_EQ(late.state, RendezvousState::failed);
    EXPECT_EQ(late.failure, notice_text(Notice::unknown_code));

    // A host that goes closes its code as it goes.
    {
        Rendezvous brief(coordinator.address());
        brief.host(tag_of(3), sample_offer(1));
        ASSERT_TRUE(registers(brief));
        EXPECT_EQ(coordinator.codes(), 1u);
    }
    ASSERT_TRUE(step_until({}, [&] { return coordinator.codes() == 0; }));
}

TEST(Rendezvous, AJoinerOfACodeNoOneHostsIsToldSo) {
    LoopbackCoordinator coordinator(roomy_config());
    const Joined joined = join_with(coordinator.address(), tag_of(9), 2, {});
    EXPECT_EQ(joined.state, RendezvousState::failed);
    EXPECT_EQ(joined.failure, notice_text(Notice::unknown_code));
}

// Each notice the coordinator may give, at each stage that may get it
// (sent from the coordinator's own socket while it answers nothing else):
// the refusals end the stage in the player's words; a notice of another
// code, an unhost's answer, and a full table or a wait for a host already
// registered change nothing.
TEST(Rendezvous, NoticesEndAStageOrAreLetPass) {
    enum class Stage { credentials, host, registered, join };
    const std::string goes_on;
    struct Case {
        Stage stage;
        Notice notice;
        int tag;              // the notice's (0: none)
        std::string failure;  // empty: the stage goes on
    } cases[] = {
        {Stage::credentials, Notice::other_version, 0, notice_text(Notice::other_version)},
        {Stage::host, Notice::code_taken, 12, notice_text(Notice::code_taken)},
        {Stage::host, Notice::full, 12, notice_text(Notice::full)},
        {Stage::host, Notice::other_version, 0, notice_text(Notice::other_version)},
        {Stage::registered, Notice::code_taken, 12, notice_text(Notice::code_taken)},
        {Stage::registered, Notice::full, 12, goes_on},
        {Stage::registered, Notice::slow_down, 12, goes_on},
        {Stage::join, Notice::unknown_code, 12, notice_text(Notice::unknown_code)},
        {Stage::join, Notice::full, 12, notice_text(Notice::full)},
        {Stage::join, Notice::other_version, 0, notice_text(Notice::other_version)},
        {Stage::join, Notice::unknown_code, 13, goes_on},
        {Stage::join, Notice::closed, 12, goes_on},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << static_cast<int>(c.stage) << ", notice " << static_cast<int>(c.notice));
        LoopbackCoordinator coordinator(roomy_config());
        Rendezvous game(coordinator.address());
        RendezvousState during = RendezvousState::starting;
        if (c.stage == Stage::registered) {
            game.host(tag_of(12), sample_offer(1));
            ASSERT_TRUE(registers(game)) << game.failure();
            during = RendezvousState::hosting;
        } else if (c.stage != Stage::credentials) {
            ASSERT_TRUE(step_until({&game}, [&] { return game.state() == RendezvousState::credentials; }));
            during = c.stage == Stage::join ? RendezvousState::joining : RendezvousState::credentials;
        }
        coordinator.lose(-1);
        const size_t heard_before = coordinator.heard().size();
        if (c.stage == Stage::host) game.host(tag_of(12), sample_offer(1));
        if (c.stage == Stage::join) game.join(tag_of(12), sample_offer(2));
        ASSERT_TRUE(step_until({&game}, [&] { return coordinator.heard().size() > heard_before; }));
        const Message notice = notice_message(c.tag ? tag_of(c.tag) : Tag{}, c.notice, 0);
        coordinator.send_from_here(coordinator.heard().back().peer, encode_message(notice));
        step_until({&game}, [&] { return game.state() == RendezvousState::failed; }, c.failure.empty() ? 0.3 : 30);
        EXPECT_EQ(game.failure(), c.failure);
        EXPECT_EQ(game.state(), c.failure.empty() ? during : RendezvousState::failed);
    }
}

// A joiner asked to slow down waits as long as it was told before asking
// again: a joiner that kept to its usual repeats would ask five or six
// times in the four seconds, each refused.
TEST(Rendezvous, AJoinerToldToSlowDownWaitsAndAsksAgain) {
    Config config = roomy_config();
    config.lookups = {0.25, 1};  // the host's registration takes the one lookup there is
    LoopbackCoordinator coordinator(config);
    Rendezvous host(coordinator.address());
    host.host(tag_of(4), sample_offer(1));
    ASSERT_TRUE(registers(host)) << host.failure();
    const Joined joined = join_with(coordinator.address(), tag_of(4), 2, {&host});
    EXPECT_EQ(joined.offer, encode_offer(sample_offer(1))) << joined.failure;
    int slow_downs = 0;
    for (const auto& d : of_type(coordinator.said(), MessageType::notice)) {
        EXPECT_EQ(d.message.notice, Notice::slow_down);
        EXPECT_GE(d.message.retry_after, 3);
        slow_downs++;
    }
    EXPECT_GE(slow_downs, 1);
    EXPECT_LE(slow_downs, 3);
}

// A joiner that finds the host busy with another joiner asks again, well
// within the coordinator's wait for the other, and meets the host once it
// has taken the other's offer.
TEST(Rendezvous, AJoinerFindingTheHostBusyAsksAgain) {
    LoopbackCoordinator coordinator(roomy_config());
    Rendezvous host(coordinator.address());
    host.host(tag_of(11), sample_offer(1));
    ASSERT_TRUE(registers(host)) << host.failure();
    EXPECT_EQ(join_with(coordinator.address(), tag_of(11), 2, {&host}).offer, encode_offer(sample_offer(1)));
    Rendezvous later(coordinator.address());
    later.join(tag_of(11), sample_offer(3));
    const auto busy = [&] {
        for (const auto& d : of_type(coordinator.said(), MessageType::notice))
            if (d.message.notice == Notice::host_busy) return true;
        return false;
    };
    ASSERT_TRUE(step_until({&host, &later}, busy));  // the host has not taken the first joiner's offer
    EXPECT_EQ(later.state(), RendezvousState::joining) << later.failure();
    Offer got;
    ASSERT_TRUE(host.take_offer(got));
    EXPECT_EQ(encode_offer(got), encode_offer(sample_offer(2)));
    ASSERT_EQ(join_once(later, {&host}), RendezvousState::met) << later.failure();
    ASSERT_TRUE(later.take_offer(got));
    EXPECT_EQ(encode_offer(got), encode_offer(sample_offer(1)));
    ASSERT_TRUE(step_until({&host}, [&] { return host.take_offer(got); }));
    EXPECT_EQ(encode_offer(got), encode_offer(sample_offer(3)));
}

// Requests lost on the way are asked again: the credentials after three
// losses, the registration and the join after two each.
TEST(Rendezvous, LostRequestsAreRepeated) {
    LoopbackCoordinator coordinator(roomy_config());
    coordinator.lose(3);
    Rendezvous host(coordinator.address());
    ASSERT_TRUE(step_until({&host}, [&] { return host.state() == RendezvousState::credentials; })) << host.failure();
    EXPECT_GE(of_type(coordinator.heard(), MessageType::credentials_request).size(), 4u);
    coordinator.lose(2);
    host.host(tag_of(5), sample_offer(1));
    ASSERT_TRUE(registers(host)) << host.failure();
    EXPECT_GE(of_type(coordinator.heard(), MessageType::host).size(), 3u);
    Rendezvous joiner(coordinator.address());
    ASSERT_TRUE(step_until({&joiner}, [&] { return joiner.state() == RendezvousState::credentials; }));
    coordinator.lose(2);
    joiner.join(tag_of(5), sample_offer(2));
    ASSERT_EQ(join_once(joiner, {}), RendezvousState::met) << joiner.failure();
    EXPECT_GE(of_type(coordinator.heard(), MessageType::join).size(), 3u);
}

// Each stage that needs an answer gives up 5 s after its first ask, by the
// clock it is stepped with: a port no one listens on (whose refusals are no
// answer), and a coordinator that answers the credentials and then nothing.
TEST(Rendezvous, AStageNoOneAnswersFailsAfterFiveSeconds) {
    enum class Stage { credentials, host, join };
    for (const Stage stage : {Stage::credentials, Stage::host, Stage::join}) {
        SCOPED_TRACE(static_cast<int>(stage));
        LoopbackCoordinator coordinator(roomy_config());
        CoordinatorAddress address = coordinator.address();
        if (stage == Stage::credentials) address.port = free_port();
        Rendezvous game(address);
        double clock = 1000;
        if (stage != Stage::credentials) {
            ASSERT_TRUE(step_until({}, [&] { return game.step(clock), game.state() == RendezvousState::credentials; }));
            coordinator.lose(-1);
            if (stage == Stage::host) game.host(tag_of(6), sample_offer(1));
            if (stage == Stage::join) game.join(tag_of(6), sample_offer(2));
        }
        const double began = clock;
        while (game.state() != RendezvousState::failed && clock < began + 10000) {
            game.step(clock);
            clock += 20;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // time for the refusals to come back
        }
        ASSERT_EQ(game.state(), RendezvousState::failed);
        EXPECT_GE(clock - 20 - began, 5000);
        EXPECT_LE(clock - 20 - began, 5100);
        EXPECT_EQ(game.failure(), "The coordinator at 127.0.0.1:" + std::to_string(address.port) + " cannot be reached");
    }
}

// Refusals while the coordinator is down count as no answer: it comes up
// on the port within the bound and the credentials come.
TEST(Rendezvous, ACoordinatorThatComesUpWithinTheBoundIsHeard) {
    const uint16_t port = free_port();
    ASSERT_NE(port, 0);
    CoordinatorAddress address{"127.0.0.1", port};
    Rendezvous game(address);
    double clock = 0;
    for (; clock < 2000; clock += 20) {
        game.step(clock);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(game.state(), RendezvousState::starting) << game.failure();
    LoopbackCoordinator coordinator(roomy_config(), port);
    ASSERT_EQ(coordinator.port(), port);
    // The clock stands still just past the next repeat, so only the answer can end the wait.
    ASSERT_TRUE(step_until({}, [&] { return game.step(2800), game.state() != RendezvousState::starting; }));
    EXPECT_EQ(game.state(), RendezvousState::credentials) << game.failure();
}

// A resolver the test holds until it lets it answer: "coordinator.test" is 127.0.0.1.
std::atomic<bool> resolver_may_answer{false};
std::atomic<int> resolver_answers{0};

std::string held_resolver(const std::string& name) {
    while (!resolver_may_answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    resolver_answers++;
    return name == "coordinator.test" ? "127.0.0.1" : "";
}

std::string no_resolver(const std::string&) { return ""; }

TEST(Rendezvous, TheNameIsLookedUpWithoutHoldingTheCaller) {
    LoopbackCoordinator coordinator(roomy_config());
    resolver_may_answer = false;
    resolver_answers = 0;
    Rendezvous game({"coordinator.test", coordinator.port()}, held_resolver);
    for (int n = 0; n < 200; n++) game.step(n * 10.0);  // two seconds of steps, none waiting on the name
    EXPECT_EQ(game.state(), RendezvousState::starting);
    resolver_may_answer = true;
    ASSERT_TRUE(step_until({}, [&] { return game.step(2000), game.state() != RendezvousState::starting; }));
    EXPECT_EQ(game.state(), RendezvousState::credentials) << game.failure();
}

TEST(Rendezvous, ANameThatIsNotFoundFails) {
    struct Case {
        Resolver resolve;
        double wait_ms;  // the stepping clock's advance before the lookup is let answer
        const char* said;
    } cases[] = {
        {no_resolver, 0, "No address was found for the coordinator's name nowhere.test"},
        {held_resolver, 20000, "The coordinator's name nowhere.test cannot be looked up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        resolver_may_answer = false;
        resolver_answers = 0;
        Rendezvous game({"nowhere.test", 27970}, c.resolve);
        for (double clock = 0; clock <= c.wait_ms; clock += 100) game.step(clock);
        resolver_may_answer = true;
        ASSERT_TRUE(step_until({}, [&] { return game.step(c.wait_ms), game.state() == RendezvousState::failed; }));
        EXPECT_EQ(game.failure(), c.said);
        if (c.resolve == held_resolver) {
            ASSERT_TRUE(step_until({}, [] { return resolver_answers == 1; }));  // its thread is done
        }
    }
}

TEST(Rendezvous, OffersThatDoNotFitTheCoordinatorsMessagesFail) {
    Offer many = sample_offer(1), long_line = sample_offer(1), no_ufrag = sample_offer(1), spaced = sample_offer(1);
    many.candidates.resize(MOST_CANDIDATES + 1, many.candidates[0]);
    long_line.candidates[0] = std::string(300, 'c');  // its length does not fit the length byte
    no_ufrag.ufrag.clear();
    spaced.pwd = "pass word 0123456789abc";
    for (const Offer& offer : {many, long_line, no_ufrag, spaced}) {
        for (const bool hosting : {true, false}) {
            Rendezvous game({"127.0.0.1", 9});
            if (hosting)
                game.host(tag_of(1), offer);
            else
                game.join(tag_of(1), offer);
            EXPECT_EQ(game.state(), RendezvousState::failed);
            EXPECT_EQ(game.failure(), "This game's network addresses do not fit in a message to the coordinator");
        }
    }
    Rendezvous fits({"127.0.0.1", 9});
    fits.host(tag_of(1), sample_offer(1));
    EXPECT_EQ(fits.state(), RendezvousState::starting);
}

// A UDP socket of the test's own on 127.0.0.1.
struct Stranger {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ~Stranger() { close(fd); }
    void send(const Endpoint& to, const std::vector<uint8_t>& bytes) const {
        sockaddr_storage address;
        const socklen_t length = endpoint_to(to, AF_INET, address);
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), length);
    }
};

Message credentials_answer(const std::string& realm) {
    Message m = plain_message(MessageType::credentials);
    m.credentials.realm = realm;
    return m;
}

// While the coordinator is silent, a stranger's answers and the
// coordinator's own garbage and misaddressed answers change nothing.
TEST(Rendezvous, StrangersAndGarbageAreIgnored) {
    Config config = roomy_config();
    config.turn_realm = "rotorduel.test";
    LoopbackCoordinator coordinator(config);
    Rendezvous host(coordinator.address());
    host.host(tag_of(7), sample_offer(1));
    ASSERT_TRUE(registers(host)) << host.failure();
    coordinator.lose(-1);
    const size_t before = coordinator.heard().size();
    Rendezvous joiner(coordinator.address());
    // Where the joiner asks from, once it has asked for `type`.
    const auto asked = [&](MessageType type) {
        const auto heard = coordinator.heard();
        for (size_t n = before; n < heard.size(); n++)
            if (heard[n].readable && heard[n].message.type == type) return heard[n].peer;
        return Endpoint{};
    };
    ASSERT_TRUE(step_until({&joiner}, [&] { return asked(MessageType::credentials_request).port != 0; }));
    const Endpoint at = asked(MessageType::credentials_request);

    Stranger stranger;
    stranger.send(at, encode_message(credentials_answer("forged")));
    std::vector<uint8_t> cut = encode_message(credentials_answer("cut"));
    cut.pop_back();
    std::vector<uint8_t> other_version = encode_message(credentials_answer("old"));
    other_version[3] = PROTOCOL_VERSION + 1;
    const std::vector<std::vector<uint8_t>> garbage = {cut, other_version, std::vector<uint8_t>(40, 0xff), {},
                                                       encode_message(plain_message(MessageType::credentials_request))};
    for (const auto& bytes : garbage) coordinator.send_from_here(at, bytes);
    step_until({&joiner}, [] { return false; }, 0.3);
    EXPECT_EQ(joiner.state(), RendezvousState::starting);
    coordinator.lose(0);
    ASSERT_TRUE(step_until({&joiner}, [&] { return joiner.state() == RendezvousState::credentials; })) << joiner.failure();
    EXPECT_EQ(joiner.credentials().realm, "rotorduel.test");

    coordinator.lose(-1);
    joiner.join(tag_of(7), sample_offer(2));
    ASSERT_TRUE(step_until({&joiner}, [&] { return asked(MessageType::join).port != 0; }));
    Message found = plain_message(MessageType::found);
    found.tag = tag_of(7);
    found.offer = encode_offer(sample_offer(66));
    stranger.send(at, encode_message(found));
    Message elsewhere = found;
    elsewhere.tag = tag_of(8);
    coordinator.send_from_here(at, encode_message(elsewhere));
    step_until({&joiner}, [] { return false; }, 0.3);
    EXPECT_EQ(joiner.state(), RendezvousState::joining);

    coordinator.lose(0);
    ASSERT_EQ(join_once(joiner, {&host}), RendezvousState::met) << joiner.failure();
    Offer got;
    ASSERT_TRUE(joiner.take_offer(got));
    EXPECT_EQ(encode_offer(got), encode_offer(sample_offer(1)));
}

// The coordinator program stopped and started again on its port while a
// host waits: the host's keepalive brings the code back, a new joiner finds
// it, and the host hears the new joiner, although the new coordinator
// counts its joiners from 1 again.
TEST(Rendezvous, AHostIsFoundAgainAfterTheCoordinatorRestarts) {
    ScratchDir dir("rendezvous-restart");
    std::ofstream(dir.file("coordinator.conf")) << "lookup-burst = 100\nrequest-burst = 1000\n";
    uint16_t port = 0;
    auto program = start_coordinator(dir, "first", port);
    ASSERT_NE(port, 0);
    const CoordinatorAddress address{"127.0.0.1", port};
    Rendezvous host(address);
    host.host(tag_of(10), sample_offer(1));
    ASSERT_TRUE(registers(host)) << host.failure();
    EXPECT_EQ(join_with(address, tag_of(10), 2, {&host}).offer, encode_offer(sample_offer(1)));
    Offer got;
    ASSERT_TRUE(step_until({&host}, [&] { return host.take_offer(got); }));
    EXPECT_EQ(encode_offer(got), encode_offer(sample_offer(2)));
    step_until({&host}, [] { return false; }, 0.5);  // the host says it has taken it, and hears it was let go

    EXPECT_EQ(program->stop(SIGTERM), 0);
    program = start_coordinator(dir, "second", port);
    const double restarted = steady_ms();
    bool found = false;
    for (int attempt = 0; attempt < 40 && !found && steady_ms() - restarted < 30000; attempt++) {
        const Joined again = join_with(address, tag_of(10), 3, {&host});
        found = again.state == RendezvousState::met;
        if (found) break;
        ASSERT_EQ(again.failure, notice_text(Notice::unknown_code));
        EXPECT_EQ(host.state(), RendezvousState::hosting);  // coordinator or not
        step_until({&host}, [] { return false; }, 0.25);
    }
    ASSERT_TRUE(found);
    std::printf("the host was found again %.2f s after the restart\n", (steady_ms() - restarted) / 1000);
    ASSERT_TRUE(step_until({&host}, [&] { return host.take_offer(got); }));
    EXPECT_EQ(encode_offer(got), encode_offer(sample_offer(3)));
    EXPECT_EQ(program->stop(SIGTERM), 0);
}

}  // namespace

// A scripted ENet peer for the end-to-end tests of a real hosting game:
// either the invited joiner (with the host's code, timing how soon it is
// let in, playing as Player 2, and saying how the host left), or one of the
// hostile peers the host must shrug off. Every line it prints is flushed at
// once, for the script reading it.
//
// Usage: rotorduel-online-peer ROLE PORT [--code CODE] [--from ADDRESS]
//        [--seconds S] [--tries N] [--freeze-after S] [--garbage-after S]
// Roles: invited, silent (connects and says nothing, again and again),
// half-open (connects that never finish), flood (32 addresses, 640 knocks a
// second, and a half-open connect every 10 s), wrong-code, old-version,
// other-version, garbage (undecodable packets).
#include <enet/enet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "allegro_env.h"
#include "data/assets.h"
#include "dogfight/match.h"
#include "online/invite.h"
#include "online/link.h"
#include "online/protocol.h"
#include "online/rollback.h"
#include "version.h"

namespace {

struct Options {
    std::string role, code, from = "127.0.0.2";
    uint16_t port = 0;
    double seconds = 10, freeze_after = -1, garbage_after = -1, disconnect_after = -1;
    int tries = 1;
};

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// One raw ENet connection from a chosen loopback address.
struct Knock {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool connected = false, gone = false;
    double since = now_ms();

    Knock(const std::string& from, uint16_t port) {
        ENetAddress local, to;
        enet_address_set_host_ip(&local, from.c_str());
        local.port = 0;
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        host = enet_host_create(&local, 1, 1, 0, 0);
        if (host) peer = enet_host_connect(host, &to, 1, 0);
        if (host) enet_host_flush(host);
    }
    ~Knock() {
        if (host) enet_host_destroy(host);
    }
    void service() {
        ENetEvent e;
        while (host && enet_host_service(host, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) gone = true;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
        }
    }
    void send(const std::vector<uint8_t>& bytes) {
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
};

Message hello_of(uint32_t protocol, const char* version, const SessionKey* key) {
    Message m{};
    HelloMessage h{};
    h.protocol = protocol;
    std::strncpy(h.version, version, VERSION_TEXT_SIZE - 1);
    h.fingerprint = logic_fingerprint();
    if (!key) {
        m.kind = MessageKind::hello;
        m.hello = h;
        return m;
    }
    m.kind = MessageKind::sealed_hello;
    m.sealed_hello.hello = h;
    fresh_random(m.sealed_hello.nonce, NONCE_SIZE);
    seal_hello(m.sealed_hello, *key);
    return m;
}

// What a hostile peer sends once connected; empty for nothing.
std::vector<uint8_t> opening_of(const Options& o, std::mt19937& dice) {
    SessionKey key{};
    std::string code;
    if (o.role == "wrong-code") {
        fresh_random(key.data(), key.size());
        return encode_message(hello_of(PROTOCOL_VERSION, GAME_VERSION, &key));
    }
    if (o.role == "other-version" && read_invite_code(o.code, code)) {
        key = invite_key(code);
        return encode_message(hello_of(PROTOCOL_VERSION, "0.9.0", &key));
    }
    if (o.role == "old-version") return encode_message(hello_of(FIRST_PROTOCOL, GAME_VERSION, nullptr));
    if (o.role == "garbage") {
        std::vector<uint8_t> junk(1 + dice() % 300);
        for (uint8_t& b : junk) b = static_cast<uint8_t>(dice());
        return junk;
    }
    return {};
}

// Hostile peers that connect and then say their piece (or nothing), and
// connect again whenever they are let go or have held on for 2.5 s: a
// squatter is always there, from its own address.
void hostile(const Options& o) {
    std::mt19937 dice(7);
    std::vector<std::unique_ptr<Knock>> held;
    const double end = now_ms() + o.seconds * 1000;
    long knocks = 0;
    double next_knock = 0;
    while (now_ms() < end) {
        if (now_ms() >= next_knock) {
            held.push_back(std::make_unique<Knock>(o.from, o.port));
            knocks++;
            next_knock = now_ms() + (o.role == "half-open" ? 1000 : 250);
        }
        for (auto& k : held) {
            if (o.role == "half-open") continue;  // never answered
            const bool was = k->connected;
            k->service();
            if (k->connected && !was) {
                const std::vector<uint8_t> b = opening_of(o, dice);
                if (!b.empty()) k->send(b);
            }
        }
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [](const std::unique_ptr<Knock>& k) { return k->gone || now_ms() - k->since > 2500; }),
                   held.end());
        usleep(5000);
    }
    say("knocked " + std::to_string(knocks) + " times");
}

// 32 addresses knocking 640 times a second in all, each knock a connect
// from a fresh port that never answers; and one connect every 10 s that
// stays half-open.
void flood(const Options& o) {
    const double end = now_ms() + o.seconds * 1000;
    long knocks = 0;
    std::vector<std::unique_ptr<Knock>> half_open;
    double next_half_open = 0;
    for (double next = now_ms(); now_ms() < end; next += 1000.0 / 640) {
        while (now_ms() < next) usleep(200);
        Knock k("127.0.0." + std::to_string(2 + knocks % 32), o.port);
        knocks++;
        if (now_ms() >= next_half_open) {
            half_open.push_back(std::make_unique<Knock>("127.0.0.40", o.port));
            next_half_open = now_ms() + 10000;
        }
    }
    say("flooded with " + std::to_string(knocks) + " knocks");
}

// One try at joining as the invited game: ms from the knock to a welcome
// that proves the host holds the code, or -1 when none came in 10 s.
double join_once(const Options& o, const SessionKey& key, Link& link, uint32_t& seed, SessionKey& secret) {
    link = Link();
    link.timeout_ms = 10000;
    std::string error;
    const double start = now_ms();
    if (!start_joining(link, "127.0.0.1", o.port, error)) return -1;
    Message hello{};
    while (now_ms() - start < 10000) {
        const LinkEvent e = poll_link(link, 5);
        if (e.kind == LinkEvent::Kind::connected) {
            hello = hello_of(PROTOCOL_VERSION, GAME_VERSION, &key);
            send_message(link, hello, true);
        } else if (e.kind == LinkEvent::Kind::lost) {
            return -1;
        } else if (e.kind == LinkEvent::Kind::message && e.message.kind == MessageKind::sealed_welcome &&
                   welcome_is_sealed_with(e.message.sealed_welcome, hello.sealed_hello.nonce, key)) {
            seed = e.message.sealed_welcome.seed;
            secret = session_secret(key, hello.sealed_hello.nonce, e.message.sealed_welcome.nonce);
            return now_ms() - start;
        }
    }
    return -1;
}

// The link cut off as a forged ENet disconnect would cut it, then a new
// connection proving the match's secret, as the game's joiner does.
void disconnect_and_resume(const Options& o, Link& link, const SessionKey& secret) {
    enet_peer_disconnect_now(link.peer, 0);
    drop_link(link);
    link = Link();
    link.timeout_ms = 10000;
    std::string error;
    if (!start_joining(link, "127.0.0.1", o.port, error)) return say("cannot connect again: " + error);
    for (int n = 0; n < 2000; n++) {
        const LinkEvent e = poll_link(link, 5);
        if (e.kind == LinkEvent::Kind::connected) {
            Message m{};
            m.kind = MessageKind::resume;
            fresh_random(m.resume.nonce, NONCE_SIZE);
            seal_resume(m.resume, secret);
            send_message(link, m, true);
            return;
        }
        if (e.kind == LinkEvent::Kind::lost) return say("not let back in");
    }
}

// Plays as Player 2 until the host leaves or the time is up; frozen (no
// traffic at all) after freeze_after seconds, sending inputs the host must
// refuse after garbage_after, or cut off and back after disconnect_after.
void play(const Options& o, Link& link, uint32_t seed, const SessionKey& secret) {
    Rollback r;
    MatchEvents heard;
    start_rollback(r, 1, seed, 2, heard);
    const double start = now_ms(), end = start + o.seconds * 1000;
    bool said_playing = false;
    double cut_ms = 0;
    long remote_at_cut = 0;
    for (double next = start; now_ms() < end; next += 1000.0 / 60) {
        while (now_ms() < next) usleep(1000);
        const double in = (now_ms() - start) / 1000;
        if (o.disconnect_after >= 0 && in > o.disconnect_after && cut_ms == 0) {
            cut_ms = now_ms();
            remote_at_cut = r.remote_until;
            disconnect_and_resume(o, link, secret);
        }
        if (cut_ms > 0 && remote_at_cut >= 0 && r.remote_until > remote_at_cut + 30) {
            std::printf("back in the match %.0f ms after the cut\n", now_ms() - cut_ms);
            std::fflush(stdout);
            remote_at_cut = -1;
        }
        if (o.freeze_after >= 0 && in > o.freeze_after) continue;  // frozen: nothing sent, nothing read
        if (can_run_step(r)) run_rollback_step(r, static_cast<SideInput>((r.steps / 30) % 2 ? 1u << SIDE_UP : 0), heard);
        Message m{};
        m.kind = MessageKind::inputs;
        m.inputs = inputs_to_send(r);
        if (o.garbage_after >= 0 && in > o.garbage_after) m.inputs.first += 100000;  // out of any window
        send_message(link, m, false);
        for (LinkEvent e = poll_link(link, 0); e.kind != LinkEvent::Kind::nothing; e = poll_link(link, 0)) {
            if (e.kind == LinkEvent::Kind::lost) return say("told: the link closed");
            if (e.kind != LinkEvent::Kind::message) continue;
            if (e.message.kind == MessageKind::leave) return say("told: the host left");
            if (e.message.kind == MessageKind::inputs) take_remote_inputs(r, e.message.inputs);
        }
        if (!said_playing && r.sure_until > 60) {
            said_playing = true;
            say("playing");
        }
        if (r.leave_at >= 0 && r.sure_until > r.leave_at) return say("told: the host left");
    }
    say("time is up");
}

void invited(const Options& o) {
    std::string code;
    if (!read_invite_code(o.code, code)) return say("no code");
    const SessionKey key = invite_key(code);
    double slowest = 0;
    int in = 0;
    for (int t = 0; t < o.tries; t++) {
        Link link;
        uint32_t seed = 0;
        SessionKey secret{};
        const double ms = join_once(o, key, link, seed, secret);
        std::printf("try %d: %s %.0f ms\n", t + 1, ms < 0 ? "not let in" : "let in after", ms);
        std::fflush(stdout);
        if (ms >= 0) {
            in++;
            slowest = std::max(slowest, ms);
        }
        if (t + 1 == o.tries && ms >= 0 && o.seconds > 0) play(o, link, seed, secret);  // --seconds 0: leave at once
        close_link(link);
        if (t + 1 < o.tries) usleep(300000);
    }
    std::printf("let in %d of %d, slowest %.0f ms\n", in, o.tries, slowest);
    std::fflush(stdout);
}

bool read_options(int argc, char** argv, Options& o) {
    if (argc < 3) return false;
    o.role = argv[1];
    o.port = static_cast<uint16_t>(std::atoi(argv[2]));
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--code") o.code = value;
        else if (name == "--from") o.from = value;
        else if (name == "--seconds") o.seconds = std::atof(value.c_str());
        else if (name == "--tries") o.tries = std::atoi(value.c_str());
        else if (name == "--freeze-after") o.freeze_after = std::atof(value.c_str());
        else if (name == "--garbage-after") o.garbage_after = std::atof(value.c_str());
        else if (name == "--disconnect-after") o.disconnect_after = std::atof(value.c_str());
        else return false;
    }
    return o.port != 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!read_options(argc, argv, o) || enet_initialize() != 0) {
        std::fprintf(stderr, "usage: rotorduel-online-peer ROLE PORT [--code CODE] [--from ADDRESS] ...\n");
        return 2;
    }
    // The logic's fingerprint rests on the pictures' sizes: the game's data
    // is loaded as the game would, without a window.
    init_allegro_headless();
    load_game_data();
    if (o.role == "invited")
        invited(o);
    else if (o.role == "flood")
        flood(o);
    else
        hostile(o);
    enet_deinitialize();
    return 0;
}

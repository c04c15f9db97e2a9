// The connection between two games in an online match, over ENet (UDP,
// IPv4): one game hosts and waits for one other to join. Everything here
// is single-threaded and never blocks longer than the caller allows.
//
// A link carries messages (protocol.h): reliable ones arrive once and in
// order; the others (the inputs, sent every step) arrive at most once, in
// any order, or not at all. Packets that do not decode, or come from
// anyone but the other game, are dropped and counted.
//
// A screening host lets anyone connect, into one of many slots, but only as
// a candidate: the session reads its hello and accepts it as the other game
// or turns it away. A candidate not accepted within CANDIDATE_WAIT_MS is
// dropped, and one address may hold only a few slots, so neither silent
// connections nor connects that never finish (nor a flood of them from many
// addresses) can keep the invited game out. Once one is accepted, datagrams
// from any other address are ignored before ENet reads them, for as long as
// the accepted one is heard from: when it has been silent PARTNER_QUIET_MS,
// candidates are let in and heard again, so that the other game can come
// back on a new path (a new address, a new connection) and be accepted in
// place of its old connection.
//
// The link times everything by the monotonic clock: ENet's own clock is
// set from it whenever the link calls into ENet, so a wall-clock step
// changes none of its timeouts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/protocol.h"

// ENet's own types, named as enet/enet.h names them, so that a user of the
// link need not include ENet's (and the system's socket) headers.
typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

// What went over the wire since the link was started, ENet's own headers,
// acknowledgements and pings included (not the UDP and IP headers).
struct LinkTraffic {
    uint64_t bytes_sent = 0;
    uint64_t bytes_received = 0;
    uint64_t datagrams_sent = 0;
    uint64_t datagrams_received = 0;
};

// The largest datagram ENet sends, on every link: room left below the
// common 1,500-byte path for the IP and UDP headers and for what a TURN
// relay or a tunnel adds, so that no datagram is ever split on the way.
constexpr uint32_t LINK_MTU = 1200;

constexpr int CANDIDATE_SLOTS = 128;        // a screening host's ENet peers
constexpr int SLOTS_PER_ADDRESS = 2;        // ...of which one IPv4 address may hold this many
constexpr double CANDIDATE_WAIT_MS = 2000;  // a candidate not accepted in this long is dropped
constexpr uint32_t PARTNER_QUIET_MS = 450;  // the accepted game silent this long: candidates are heard again

// When a candidate's slot was taken, by ENet's id for the connection.
struct CandidateClock {
    uint32_t connect_id = 0;
    double since_ms = 0;  // 0 for a free slot
};

// When the accepted game was last heard, by ENet's clock: kept by the
// screening host's intercept, which sees every datagram (ENet's own note
// of it moves only with acknowledgements).
struct PartnerHeard {
    uint32_t at = 0;
};

struct Link {
    ENetHost* host = nullptr;  // the local end: one UDP socket
    ENetPeer* peer = nullptr;  // the other game: joining, from start_joining on; hosting, once one has joined
    bool hosting = false;
    bool connected = false;    // between the connected event and the lost one (or close_link)
    // How long the other game may leave reliable traffic unanswered before
    // it counts as lost, in milliseconds; 0 keeps ENet's own (5 to 30 s).
    // Set it before start_hosting or start_joining.
    int timeout_ms = 0;
    // Hosting: connections wait as candidates (see above) rather than the
    // first to connect being the other game. Set it before start_hosting.
    bool screening = false;
    // Packets thrown away: malformed, too long, or not from the other game.
    // (ENet itself refuses those over 1 KiB, uncounted.)
    long dropped = 0;
    LinkTraffic traffic;       // folded in from ENet's counters as the link is polled
    uint32_t last_ping = 0;    // ENet's clock when the round trip was last measured
    long candidates_dropped = 0;           // screening: candidates dropped for not being accepted in time
    long candidates_garbled = 0;           // screening: candidates let go for sending what is no message
    std::vector<CandidateClock> clocks;    // screening: by slot
    // Screening: the accepted peer's user data points here.
    std::shared_ptr<PartnerHeard> partner_heard = std::make_shared<PartnerHeard>();
};

struct LinkEvent {
    enum class Kind {
        nothing,    // the wait ran out
        connected,  // the other game is there: joining, the host answered; hosting, someone joined
        message,    // a message from the other game, in message
        lost,       // the other game left, went silent past the timeout, or (joining) never answered
        candidate,  // screening: a message from a candidate, in message, its slot in from
    } kind = Kind::nothing;
    Message message{};
    int from = -1;  // candidate: the slot, for accept_candidate or turn_away
};

// Waits for one other game on the port, on every local address. A second
// game knocking while one is connected gets no answer (and, in time, a
// lost event on its side). After a lost event the host waits again.
// Port 0 takes any free port (see link_port). False with a reason in error.
bool start_hosting(Link& link, uint16_t port, std::string& error);

// Knocks on host:port, host a name or a dotted IPv4 address; the answer
// comes as a connected (or a lost) event from poll_link. False with a
// reason in error, such as "cannot find host NAME".
bool start_joining(Link& link, const std::string& host, uint16_t port, std::string& error);

// Sends what is queued, receives and waits for up to wait_ms milliseconds
// for one event; 0 only looks. Call it often (every frame): ENet's
// acknowledgements, retransmissions and pings happen in here.
LinkEvent poll_link(Link& link, int wait_ms);

// Screening: the candidate in slot `from` becomes the other game (the link
// is then connected), in place of the one before, whose connection is
// dropped. False when that slot holds no connection.
bool accept_candidate(Link& link, int from);

// Screening: the candidate in slot `from` is sent answer (when not null),
// reliably, and disconnected after it.
void turn_away(Link& link, int from, const Message* answer);

// Sends a message to the other game at once: reliable ones on ENet's
// channel 0, in order; the others unsequenced, which may be lost but never
// wait for anything. False (nothing sent) while not connected.
bool send_message(Link& link, const Message& message, bool reliable);

// ENet's running mean of the round trip to the other game, in milliseconds;
// 0 while not connected.
int round_trip_ms(const Link& link);

// The local UDP port of the link (the one a host listens on), 0 when closed.
uint16_t link_port(const Link& link);

// The traffic so far, ENet's counters included up to this moment.
LinkTraffic link_traffic(const Link& link);

// Ends the link: the other game hears of it (after whatever was sent before
// it, such as a leave message) if it answers within 200 ms; then the socket
// is closed. Safe to call on a closed link. traffic and dropped remain.
void close_link(Link& link);

// Ends the link without waiting: the other game is told once, unanswered
// (a leave message sent before goes in the same flush).
void drop_link(Link& link);

// This machine's addresses to give the other player: IPv4 first, then
// IPv6 (shown for what they are: the link itself speaks IPv4 only), then
// loopback addresses. Link-local IPv6 addresses are left out.
std::vector<std::string> local_addresses();

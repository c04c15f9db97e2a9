// The link over ENet: one host with room for one peer on each side (many
// for a screening host), one channel, no compression and no checksums, so
// that an inputs message costs its own bytes plus ENet's 2-byte datagram
// header and 8-byte command.
#include "online/link.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Messages are small; anything much larger is refused by ENet itself
// before it is gathered, so that no one can make us hold megabytes.
constexpr size_t LARGEST_PACKET = 1024;
static_assert(LARGEST_MESSAGE < LARGEST_PACKET, "oversized messages still reach the decoder, which counts them");

// ENet measures the round trip only on reliable traffic, and pings only
// when nothing has come in for a while, which during a match is never; so
// the link pings on its own this often.
constexpr uint32_t PING_EVERY_MS = 1000;

// How long close_link waits for the other game to hear it.
constexpr uint32_t CLOSE_WAIT_MS = 200;

// Ignored events (dropped packets) one poll may go through before it gives
// up for this call, so that a flood cannot keep it from returning.
constexpr int MOST_IGNORED_EVENTS = 1024;

// ENet's clock is milliseconds in 32 bits, which wrap.
bool earlier(enet_uint32 a, enet_uint32 b) { return static_cast<int32_t>(a - b) < 0; }

double monotonic_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// ENet reads the wall clock (gettimeofday) less the base enet_time_set
// gives it; setting the base before each call into ENet makes its clock
// the monotonic one, in 32-bit milliseconds as ENet expects.
void steady_enet_clock() {
    enet_time_set(static_cast<enet_uint32>(static_cast<uint64_t>(monotonic_ms())));
}

// Whether the accepted peer has said nothing for PARTNER_QUIET_MS.
bool quiet(const ENetPeer& p) {
    const auto* heard = static_cast<const PartnerHeard*>(p.data);
    return static_cast<int32_t>(enet_time_get() - heard->at) > static_cast<int32_t>(PARTNER_QUIET_MS);
}

// A screening host with a peer accepted (the one whose user data is set)
// reads datagrams from that peer's address only, noting when they came;
// the rest are dropped before ENet parses them, so no one else gets an
// answer or a slot, unless the accepted peer has gone quiet.
int ENET_CALLBACK only_the_accepted(ENetHost* host, ENetEvent*) {
    for (size_t i = 0; i < host->peerCount; i++) {
        const ENetPeer& p = host->peers[i];
        if (p.data == nullptr) continue;
        if (p.address.host == host->receivedAddress.host && p.address.port == host->receivedAddress.port) {
            static_cast<PartnerHeard*>(p.data)->at = enet_time_get();
            return 0;
        }
        return quiet(p) ? 0 : 1;
    }
    return 0;
}

bool start_enet() {
    static const bool started = [] {
        if (enet_initialize() != 0) return false;
        std::atexit(enet_deinitialize);
        return true;
    }();
    return started;
}

ENetHost* make_host(const ENetAddress* address, bool screening) {
    // One peer (or a screening host's slots), one channel, no bandwidth
    // limits (ENet then never holds back our unreliable packets to fit one).
    ENetHost* host = enet_host_create(address, screening ? CANDIDATE_SLOTS : 1, 1, 0, 0);
    if (host == nullptr) return nullptr;
    host->maximumPacketSize = LARGEST_PACKET;
    // A joiner's MTU goes in its connect, which the host takes for the
    // connection; the host's own stands for its side of the answer. ENet
    // gave every peer the default already.
    host->mtu = LINK_MTU;
    for (size_t i = 0; i < host->peerCount; i++) host->peers[i].mtu = LINK_MTU;
    if (screening) {
        host->duplicatePeers = SLOTS_PER_ADDRESS;
        host->intercept = only_the_accepted;
    }
    return host;
}

int slot_of(const Link& link, const ENetPeer* peer) { return static_cast<int>(peer - link.host->peers); }

// Screening: candidates that have held a slot too long without being
// accepted are dropped, whatever state their connection is in (one that
// never finished connecting is never an event at all).
void drop_slow_candidates(Link& link) {
    if (!link.screening) return;
    link.clocks.resize(link.host->peerCount);
    const double now = monotonic_ms();
    for (size_t i = 0; i < link.host->peerCount; i++) {
        ENetPeer* p = &link.host->peers[i];
        CandidateClock& c = link.clocks[i];
        if (p->state == ENET_PEER_STATE_DISCONNECTED || p == link.peer) {
            c = CandidateClock{};
        } else if (c.since_ms == 0 || c.connect_id != p->connectID) {
            c.connect_id = p->connectID;
            c.since_ms = now;
        } else if (now - c.since_ms > CANDIDATE_WAIT_MS) {
            enet_peer_reset(p);
            c = CandidateClock{};
            link.candidates_dropped++;
        }
    }
}

// Settings for the peer once it is there.
void set_up_peer(const Link& link, ENetPeer* peer) {
    if (link.timeout_ms > 0) {
        const enet_uint32 t = static_cast<enet_uint32>(link.timeout_ms);
        enet_peer_timeout(peer, 0, t, t);
    }
    // ENet drops a share of unreliable packets when the round trip grows;
    // every inputs message repeats what the last ones carried, so losing
    // them on purpose only makes a slow line slower.
    peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
    peer->packetThrottleDeceleration = 0;
}

// ENet's 32-bit counters move into the link's 64-bit ones.
void fold_traffic(Link& link) {
    if (link.host == nullptr) return;
    link.traffic.bytes_sent += link.host->totalSentData;
    link.traffic.bytes_received += link.host->totalReceivedData;
    link.traffic.datagrams_sent += link.host->totalSentPackets;
    link.traffic.datagrams_received += link.host->totalReceivedPackets;
    link.host->totalSentData = link.host->totalReceivedData = 0;
    link.host->totalSentPackets = link.host->totalReceivedPackets = 0;
}

// Turns one ENet event into the link's; false for one to ignore.
bool take_event(Link& link, const ENetEvent& event, LinkEvent& out) {
    switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
        if (link.screening) return false;  // a candidate: heard from when it says something
        if (link.peer != nullptr && event.peer != link.peer) return false;
        link.peer = event.peer;
        link.connected = true;
        link.last_ping = enet_time_get();
        set_up_peer(link, event.peer);
        out.kind = LinkEvent::Kind::connected;
        return true;
    case ENET_EVENT_TYPE_DISCONNECT:
        event.peer->data = nullptr;
        if (event.peer != link.peer) return false;
        link.peer = nullptr;
        link.connected = false;
        out.kind = LinkEvent::Kind::lost;
        return true;
    case ENET_EVENT_TYPE_RECEIVE: {
        const bool ours = event.peer == link.peer && link.connected;
        const bool candidate =
            link.screening && event.peer != link.peer && (link.peer == nullptr || quiet(*link.peer));
        const bool read =
            (ours || candidate) && decode_message(event.packet->data, event.packet->dataLength, out.message);
        enet_packet_destroy(event.packet);
        if (!read) {
            link.dropped++;
            if (candidate && event.peer->state == ENET_PEER_STATE_CONNECTED) {  // no game: let go at once
                enet_peer_disconnect(event.peer, 0);
                link.candidates_garbled++;
            }
            return false;
        }
        out.kind = ours ? LinkEvent::Kind::message : LinkEvent::Kind::candidate;
        out.from = ours ? -1 : slot_of(link, event.peer);
        return true;
    }
    case ENET_EVENT_TYPE_NONE:
        break;
    }
    return false;
}

}  // namespace

// Whether a link may be opened: it is not open yet and ENet has started.
static bool ready_to_open(const Link& link, std::string& error) {
    if (link.host != nullptr) {
        error = "the link is already open";
        return false;
    }
    if (!start_enet()) {
        error = "cannot start the network";
        return false;
    }
    return true;
}

bool start_hosting(Link& link, uint16_t port, std::string& error) {
    if (!ready_to_open(link, error)) return false;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    link.host = make_host(&address, link.screening);
    if (link.host == nullptr) {
        error = "cannot listen on port " + std::to_string(port) + " (is another program using it?)";
        return false;
    }
    link.hosting = true;
    link.peer = nullptr;
    link.connected = false;
    return true;
}

bool start_joining(Link& link, const std::string& host, uint16_t port, std::string& error) {
    if (!ready_to_open(link, error)) return false;
    ENetAddress address;
    if (host.empty() || enet_address_set_host(&address, host.c_str()) != 0) {
        error = "cannot find host " + host;
        return false;
    }
    address.port = port;
    if (port == 0) {
        error = "cannot join port 0";
        return false;
    }
    link.screening = false;
    link.host = make_host(nullptr, false);
    if (link.host == nullptr) {
        error = "cannot open a network socket";
        return false;
    }
    steady_enet_clock();
    link.peer = enet_host_connect(link.host, &address, 1, 0);
    if (link.peer == nullptr) {
        enet_host_destroy(link.host);
        link.host = nullptr;
        error = "cannot connect to " + host;
        return false;
    }
    // The knock itself times out as the connection would.
    if (link.timeout_ms > 0) {
        const enet_uint32 t = static_cast<enet_uint32>(link.timeout_ms);
        enet_peer_timeout(link.peer, 0, t, t);
    }
    link.hosting = false;
    link.connected = false;
    enet_host_flush(link.host);
    return true;
}

LinkEvent poll_link(Link& link, int wait_ms) {
    LinkEvent out;
    if (link.host == nullptr) return out;
    steady_enet_clock();
    drop_slow_candidates(link);
    if (link.connected && enet_time_get() - link.last_ping >= PING_EVERY_MS) {
        enet_peer_ping(link.peer);
        link.last_ping = enet_time_get();
    }
    const enet_uint32 deadline = enet_time_get() + static_cast<enet_uint32>(std::max(wait_ms, 0));
    for (int ignored = 0; ignored < MOST_IGNORED_EVENTS; ignored++) {
        steady_enet_clock();
        const enet_uint32 now = enet_time_get();
        const enet_uint32 left = earlier(now, deadline) ? deadline - now : 0;
        ENetEvent event;
        if (enet_host_service(link.host, &event, left) <= 0) break;
        if (take_event(link, event, out)) break;
        // A packet was thrown away: look again, but wait no longer than asked.
        out = LinkEvent{};
    }
    fold_traffic(link);
    return out;
}

bool accept_candidate(Link& link, int from) {
    if (link.host == nullptr || !link.screening || from < 0 || static_cast<size_t>(from) >= link.host->peerCount)
        return false;
    ENetPeer* peer = &link.host->peers[from];
    if (peer->state != ENET_PEER_STATE_CONNECTED) return false;
    if (link.peer != nullptr && link.peer != peer) {  // the old connection of the same game
        link.peer->data = nullptr;
        enet_peer_reset(link.peer);
    }
    link.peer = peer;
    link.connected = true;
    steady_enet_clock();
    link.partner_heard->at = enet_time_get();
    peer->data = link.partner_heard.get();
    link.last_ping = enet_time_get();
    set_up_peer(link, peer);
    return true;
}

namespace {

bool send_to(ENetHost* host, ENetPeer* peer, const Message& message, bool reliable) {
    const std::vector<uint8_t> bytes = encode_message(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(),
                                            reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (packet == nullptr) return false;
    if (enet_peer_send(peer, 0, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    // Out now rather than at the next poll: a step's inputs should not
    // wait a frame.
    steady_enet_clock();
    enet_host_flush(host);
    return true;
}

}  // namespace

void turn_away(Link& link, int from, const Message* answer) {
    if (link.host == nullptr || from < 0 || static_cast<size_t>(from) >= link.host->peerCount) return;
    ENetPeer* peer = &link.host->peers[from];
    if (peer == link.peer || peer->state != ENET_PEER_STATE_CONNECTED) return;
    if (answer != nullptr) send_to(link.host, peer, *answer, true);
    enet_peer_disconnect_later(peer, 0);
}

bool send_message(Link& link, const Message& message, bool reliable) {
    if (link.host == nullptr || link.peer == nullptr || !link.connected) return false;
    return send_to(link.host, link.peer, message, reliable);
}

int round_trip_ms(const Link& link) {
    if (link.peer == nullptr || !link.connected) return 0;
    return static_cast<int>(link.peer->roundTripTime);
}

uint16_t link_port(const Link& link) {
    if (link.host == nullptr) return 0;
    ENetAddress address;
    if (enet_socket_get_address(link.host->socket, &address) != 0) return 0;
    return address.port;
}

LinkTraffic link_traffic(const Link& link) {
    LinkTraffic t = link.traffic;
    if (link.host != nullptr) {
        t.bytes_sent += link.host->totalSentData;
        t.bytes_received += link.host->totalReceivedData;
        t.datagrams_sent += link.host->totalSentPackets;
        t.datagrams_received += link.host->totalReceivedPackets;
    }
    return t;
}

// The socket closed, the counters kept.
static void destroy_host(Link& link) {
    fold_traffic(link);
    enet_host_destroy(link.host);
    link.host = nullptr;
    link.peer = nullptr;
    link.connected = false;
}

void close_link(Link& link) {
    if (link.host == nullptr) return;
    if (link.peer != nullptr && link.connected) {
        // After what is already queued (a leave message, say) has been
        // acknowledged, then the disconnection itself, answered in turn.
        steady_enet_clock();
        enet_peer_disconnect_later(link.peer, 0);
        const enet_uint32 deadline = enet_time_get() + CLOSE_WAIT_MS;
        bool done = false;
        while (!done) {
            steady_enet_clock();
            const enet_uint32 now = enet_time_get();
            if (!earlier(now, deadline)) break;
            ENetEvent event;
            const int got = enet_host_service(link.host, &event, deadline - now);
            if (got < 0) break;
            if (got == 0) continue;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
            if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == link.peer) done = true;
        }
        if (!done) {
            // No answer in time: say it once more without waiting, and go.
            enet_peer_disconnect(link.peer, 0);
            enet_host_flush(link.host);
            enet_peer_reset(link.peer);
        }
    } else if (link.peer != nullptr) {
        enet_peer_reset(link.peer);  // a knock not yet answered
    }
    destroy_host(link);
}

void drop_link(Link& link) {
    if (link.host == nullptr) return;
    steady_enet_clock();
    if (link.peer != nullptr) {
        if (link.connected) enet_peer_disconnect(link.peer, 0);  // queued after anything already sent
        enet_host_flush(link.host);
        enet_peer_reset(link.peer);
    }
    destroy_host(link);
}

std::vector<std::string> local_addresses() {
    std::vector<std::string> v4, v6, loopback;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        if (a->ifa_addr == nullptr || !(a->ifa_flags & IFF_UP)) continue;
        char text[INET6_ADDRSTRLEN] = {};
        const bool is_loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        if (a->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
            if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) == nullptr) continue;
            (is_loopback ? loopback : v4).push_back(text);
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            // Link-local addresses need an interface named with them to be of use.
            if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) continue;
            if (inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text) == nullptr) continue;
            (is_loopback ? loopback : v6).push_back(text);
        }
    }
    freeifaddrs(list);
    std::vector<std::string> all;
    for (const std::vector<std::string>* group : {&v4, &v6, &loopback})
        for (const std::string& s : *group)
            if (std::find(all.begin(), all.end(), s) == all.end()) all.push_back(s);
    return all;
}

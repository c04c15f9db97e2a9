// The online path over ICE (ice.h): a libnice agent and the loopback bridge,
// both run by a GLib main loop on the path's own thread. The caller's thread
// reads the path's state under a lock and hands the other side's offer to
// that thread; it never waits on libnice, and libnice never waits on it.
// libnice and GLib are called through the table the first path loads
// (nice_library.h), never linked.
#include "online/ice.h"

#include <arpa/inet.h>
#include <glib-unix.h>
#include <netdb.h>
#include <netinet/in.h>
#include <nice/agent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "online/ice_offer.h"
#include "online/nice_library.h"

namespace {

// libnice waits 200 ms for a router's UPnP-IGD answer unless told; routers
// in the network lab took up to 300 ms to map a port. Behind a router
// without UPnP the whole wait runs out before the offer can go, and it is
// most of a joiner's time to the match there: 300 ms, and no more.
constexpr guint UPNP_TIMEOUT_MS = 300;
// How long closing waits for the relay to hear its allocation let go.
constexpr guint CLOSE_WAIT_MS = 1000;
// Beyond CLOSE_WAIT_MS, how long the destructor waits for the path's thread
// before leaving it to finish alone: only the lookup of a relay's name can
// hold it that long.
constexpr int FINISH_SLACK_MS = 2000;
constexpr size_t LARGEST_DATAGRAM = 65536;
// Datagrams the bridge reads at one wake, so that a flood cannot keep the
// loop from libnice's own work.
constexpr int MOST_DATAGRAMS_A_WAKE = 256;
constexpr guint COMPONENT = 1;

const char* const TEXT_NO_WAY = "No way through to the other player was found";
const char* const TEXT_NO_ADDRESS = "This computer has no network address to play over";
const char* const TEXT_NO_RELAY = "The relay could not be reached";
const char* const TEXT_NO_SET_UP = "The network path could not be set up";
const char* const TEXT_NO_LIBNICE = "Online play by code needs libnice (the libnice10 package)";

sockaddr_in loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Everything the path's thread and the caller share. The thread holds it
// too, so that a thread left to finish alone still has what it works on.
// Without libnice (lib null) it holds only the failure.
struct IceCore {
    IceCore(const IceSettings& s, const NiceLibrary* l);
    ~IceCore();

    const IceSettings settings;
    const NiceLibrary* const lib;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    NiceAgent* agent = nullptr;
    guint stream = 0;
    int bridge = -1;
    GSource* bridge_source = nullptr;
    uint16_t bridge_port = 0;              // set before the thread starts
    std::vector<uint8_t> buffer;           // the path's thread's: one datagram
    std::atomic<uint16_t> deliver_port{0};
    std::atomic<bool> open{false};         // a pair works: the bridge passes datagrams on
    std::atomic<bool> closing{false};
    bool closed = false;                   // the path's thread's: the agent has closed

    mutable std::mutex mutex;              // guards what follows
    std::condition_variable finished_changed;
    bool finished = false;                 // the path's thread is done with libnice
    bool gathered = false, remote = false, connected = false, failed = false;
    std::string failure;
    coordinator::Offer offer;
    PathKind kind = PathKind::none;
};

IceCore::IceCore(const IceSettings& s, const NiceLibrary* l) : settings(s), lib(l), buffer(LARGEST_DATAGRAM) {
    if (lib == nullptr) return;
    context = lib->g_main_context_new();
    loop = lib->g_main_loop_new(context, FALSE);
}

IceCore::~IceCore() {
    if (lib == nullptr) return;  // nothing was made
    if (agent != nullptr) lib->g_object_unref(agent);
    if (bridge_source != nullptr) {
        lib->g_source_destroy(bridge_source);
        lib->g_source_unref(bridge_source);
    }
    if (bridge >= 0) close(bridge);
    lib->g_main_loop_unref(loop);
    lib->g_main_context_unref(context);
}

}  // namespace

struct IcePath::Agent {
    std::shared_ptr<IceCore> core;
    std::thread thread;
};

namespace {

// The path has failed for good; the first reason given stays.
void fail(IceCore& c, const char* why) {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.failed) c.failure = why;
    c.failed = true;
    c.open = false;
}

// Runs f(data) on the path's thread, at its loop's next turn; free(data)
// after, or when the loop is gone without running it.
void post(IceCore& c, GSourceFunc f, gpointer data, GDestroyNotify free) {
    GSource* source = c.lib->g_idle_source_new();
    c.lib->g_source_set_callback(source, f, data, free);
    c.lib->g_source_attach(source, c.context);
    c.lib->g_source_unref(source);
}

gboolean quit_loop(gpointer data) {
    const IceCore& c = *static_cast<IceCore*>(data);
    c.lib->g_main_loop_quit(c.loop);
    return G_SOURCE_REMOVE;
}

// ---- the bridge, on the path's thread ----

// ENet (or whoever on 127.0.0.1) sent the bridge datagrams: over the path
// with them, once a pair works. The last sender is the one answered.
gboolean on_bridge(gint fd, GIOCondition, gpointer data) {
    IceCore& c = *static_cast<IceCore*>(data);
    for (int n = 0; n < MOST_DATAGRAMS_A_WAKE; n++) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t got =
            recvfrom(fd, c.buffer.data(), c.buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
        if (got < 0) break;
        if (from.sin_family != AF_INET || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)) continue;
        c.deliver_port = ntohs(from.sin_port);
        if (got > 0 && c.open)
            c.lib->nice_agent_send(c.agent, c.stream, COMPONENT, static_cast<guint>(got),
                                   reinterpret_cast<gchar*>(c.buffer.data()));
    }
    return G_SOURCE_CONTINUE;
}

// A datagram from the other side: to whoever the bridge hands to.
void on_received(NiceAgent*, guint, guint, guint length, gchar* bytes, gpointer data) {
    IceCore& c = *static_cast<IceCore*>(data);
    const uint16_t port = c.deliver_port;
    if (port == 0) return;
    const sockaddr_in to = loopback(port);
    sendto(c.bridge, bytes, length, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

bool open_bridge(IceCore& c) {
    c.bridge = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (c.bridge < 0) return false;
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    if (bind(c.bridge, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(c.bridge, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return false;
    // Room for a burst of ENet's datagrams while the loop is busy.
    const int room = 1 << 20;
    setsockopt(c.bridge, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    c.bridge_port = ntohs(a.sin_port);
    c.bridge_source = c.lib->g_unix_fd_source_new(c.bridge, G_IO_IN);
    c.lib->g_source_set_callback(c.bridge_source, G_SOURCE_FUNC(on_bridge), &c, nullptr);
    c.lib->g_source_attach(c.bridge_source, c.context);
    return true;
}

// ---- libnice's signals, on the path's thread ----

PathKind kind_of(NiceCandidateType local, NiceCandidateType remote) {
    if (local == NICE_CANDIDATE_TYPE_RELAYED || remote == NICE_CANDIDATE_TYPE_RELAYED) return PathKind::relayed;
    if (local == NICE_CANDIDATE_TYPE_HOST && remote == NICE_CANDIDATE_TYPE_HOST) return PathKind::direct;
    return PathKind::router;
}

void note_pair(IceCore& c) {
    NiceCandidate* local = nullptr;
    NiceCandidate* remote = nullptr;
    if (!c.lib->nice_agent_get_selected_pair(c.agent, c.stream, COMPONENT, &local, &remote)) return;
    const PathKind kind = kind_of(local->type, remote->type);
    std::lock_guard<std::mutex> lock(c.mutex);
    c.kind = kind;
}

void on_pair(NiceAgent*, guint, guint, gchar*, gchar*, gpointer data) { note_pair(*static_cast<IceCore*>(data)); }

void on_state(NiceAgent*, guint, guint, guint state, gpointer data) {
    IceCore& c = *static_cast<IceCore*>(data);
    if (state == NICE_COMPONENT_STATE_FAILED) return fail(c, TEXT_NO_WAY);
    if (state != NICE_COMPONENT_STATE_CONNECTED && state != NICE_COMPONENT_STATE_READY) return;
    note_pair(c);
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.failed) return;
    c.connected = true;
    c.open = true;
}

// This side's credentials and candidates, as the offer carries them.
coordinator::Offer offer_of(const IceCore& c) {
    NiceAgent* const agent = c.agent;
    const guint stream = c.stream;
    gchar* ufrag = nullptr;
    gchar* pwd = nullptr;
    if (!c.lib->nice_agent_get_local_credentials(agent, stream, &ufrag, &pwd)) return {};
    std::vector<CandidateLine> lines;
    GSList* list = c.lib->nice_agent_get_local_candidates(agent, stream, COMPONENT);
    for (GSList* i = list; i != nullptr; i = i->next) {
        NiceCandidate* candidate = static_cast<NiceCandidate*>(i->data);
        gchar* line = c.lib->nice_agent_generate_local_candidate_sdp(agent, candidate);
        if (line != nullptr) lines.push_back({candidate->priority, line});
        c.lib->g_free(line);
    }
    c.lib->g_slist_free_full(list, reinterpret_cast<GDestroyNotify>(c.lib->nice_candidate_free));
    coordinator::Offer offer = choose_offer(ufrag, pwd, std::move(lines));
    c.lib->g_free(ufrag);
    c.lib->g_free(pwd);
    return offer;
}

void on_gathered(NiceAgent*, guint, gpointer data) {
    IceCore& c = *static_cast<IceCore*>(data);
    coordinator::Offer offer = offer_of(c);
    if (offer.candidates.empty()) return fail(c, c.settings.relay_only ? TEXT_NO_RELAY : TEXT_NO_ADDRESS);
    std::lock_guard<std::mutex> lock(c.mutex);
    c.offer = std::move(offer);
    c.gathered = true;
}

}  // namespace

// ---- setting up, on the caller's thread ----

namespace {

bool add_local_addresses(IceCore& c) {
    for (const std::string& text : c.settings.local_addresses) {
        NiceAddress address;
        c.lib->nice_address_init(&address);
        if (!c.lib->nice_address_set_from_string(&address, text.c_str()) ||
            !c.lib->nice_agent_add_local_address(c.agent, &address))
            return false;
    }
    return true;
}

// g_signal_connect, through the table: the handler gets the core.
void connect(IceCore& c, const char* signal, GCallback handler) {
    c.lib->g_signal_connect_data(c.agent, signal, handler, &c, nullptr, GConnectFlags(0));
}

bool make_agent(IceCore& c) {
    c.agent = c.lib->nice_agent_new_full(c.context, NICE_COMPATIBILITY_RFC5245, NICE_AGENT_OPTION_NONE);
    if (c.agent == nullptr) return false;
    // No STUN server: the relay's answer to the allocation already says how
    // the world sees this side, and libnice would take a STUN answer from
    // the relay's own port for TURN traffic and wait for it in vain.
    c.lib->g_object_set(c.agent, "controlling-mode", gboolean(c.settings.controlling), "upnp",
                        gboolean(c.settings.port_mapping), "upnp-timeout", UPNP_TIMEOUT_MS, "ice-tcp", FALSE,
                        "force-relay", gboolean(c.settings.relay_only), nullptr);
    if (!add_local_addresses(c)) return false;
    c.stream = c.lib->nice_agent_add_stream(c.agent, 1);
    if (c.stream == 0) return false;
    connect(c, "candidate-gathering-done", G_CALLBACK(on_gathered));
    connect(c, "component-state-changed", G_CALLBACK(on_state));
    connect(c, "new-selected-pair", G_CALLBACK(on_pair));
    return c.lib->nice_agent_attach_recv(c.agent, c.stream, COMPONENT, c.context, on_received, &c);
}

// ---- the path's thread ----

// A relay's "HOST:PORT" as libnice takes it: a dotted IPv4 address (a name
// looked up) and the port. False for a server that cannot be used.
bool relay_address(const std::string& server, std::string& ip, guint& port) {
    const size_t colon = server.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    const std::string host = server.substr(0, colon), digits = server.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
    port = static_cast<guint>(std::stoul(digits));
    if (port == 0 || port > 65535) return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    if (ok) ip = text;
    return ok;
}

void add_relays(IceCore& c) {
    const coordinator::Credentials& relay = c.settings.relay;
    size_t added = 0;
    for (const std::string& server : relay.servers) {
        if (c.closing || added == coordinator::MOST_TURN_SERVERS) return;
        std::string ip;
        guint port = 0;
        if (!relay_address(server, ip, port)) continue;
        if (c.lib->nice_agent_set_relay_info(c.agent, c.stream, COMPONENT, ip.c_str(), port, relay.username.c_str(),
                                             relay.password.c_str(), NICE_RELAY_TYPE_TURN_UDP))
            added++;
    }
}

void on_closed(GObject*, GAsyncResult*, gpointer data) {
    IceCore& c = *static_cast<IceCore*>(data);
    c.closed = true;
    c.lib->g_main_loop_quit(c.loop);
}

// Lets the relay allocation go, waiting at most CLOSE_WAIT_MS, and frees the agent.
void close_agent(IceCore& c) {
    c.lib->nice_agent_close_async(c.agent, on_closed, &c);
    GSource* timeout = c.lib->g_timeout_source_new(CLOSE_WAIT_MS);
    c.lib->g_source_set_callback(timeout, quit_loop, &c, nullptr);
    c.lib->g_source_attach(timeout, c.context);
    if (!c.closed) c.lib->g_main_loop_run(c.loop);
    c.lib->g_source_destroy(timeout);
    c.lib->g_source_unref(timeout);
    c.lib->g_object_unref(c.agent);
    c.agent = nullptr;
}

void run_path(std::shared_ptr<IceCore> core) {
    IceCore& c = *core;
    c.lib->g_main_context_push_thread_default(c.context);
    add_relays(c);
    if (!c.closing && !c.lib->nice_agent_gather_candidates(c.agent, c.stream)) fail(c, TEXT_NO_SET_UP);
    c.lib->g_main_loop_run(c.loop);  // until the destructor's quit
    // What ENet sent last (a goodbye, say) may still wait in the bridge: it
    // goes over the path before the path closes.
    if (c.bridge >= 0) on_bridge(c.bridge, G_IO_IN, &c);
    close_agent(c);
    c.lib->g_main_context_pop_thread_default(c.context);
    std::lock_guard<std::mutex> lock(c.mutex);
    c.finished = true;
    c.finished_changed.notify_all();
}

// The other side's offer, read on the caller's thread, for the path's.
struct RemoteOffer {
    IceCore* core;
    std::string ufrag, pwd;
    GSList* candidates;
};

void free_remote(gpointer data) {
    RemoteOffer* r = static_cast<RemoteOffer*>(data);
    const NiceLibrary& lib = *r->core->lib;
    lib.g_slist_free_full(r->candidates, reinterpret_cast<GDestroyNotify>(lib.nice_candidate_free));
    delete r;
}

gboolean apply_remote(gpointer data) {
    const RemoteOffer& r = *static_cast<RemoteOffer*>(data);
    IceCore& c = *r.core;
    if (!c.lib->nice_agent_set_remote_credentials(c.agent, c.stream, r.ufrag.c_str(), r.pwd.c_str()) ||
        c.lib->nice_agent_set_remote_candidates(c.agent, c.stream, COMPONENT, r.candidates) <= 0)
        fail(c, TEXT_NO_WAY);
    // libnice says failed once every pair's checks have run out (some 7 s).
    return G_SOURCE_REMOVE;
}

// The lines libnice reads as UDP candidates of our one component.
GSList* read_candidates(IceCore& c, const std::vector<std::string>& lines) {
    GSList* candidates = nullptr;
    for (const std::string& line : lines) {
        if (line.size() > coordinator::LARGEST_CANDIDATE) continue;
        NiceCandidate* candidate = c.lib->nice_agent_parse_remote_candidate_sdp(c.agent, c.stream, line.c_str());
        if (candidate == nullptr) continue;
        if (candidate->component_id != COMPONENT || candidate->transport != NICE_CANDIDATE_TRANSPORT_UDP ||
            c.lib->nice_address_get_port(&candidate->addr) == 0) {
            c.lib->nice_candidate_free(candidate);
            continue;
        }
        candidates = c.lib->g_slist_append(candidates, candidate);
    }
    return candidates;
}

}  // namespace

const char* path_kind_text(PathKind kind) {
    switch (kind) {
    case PathKind::direct: return "direct";
    case PathKind::router: return "through your router";
    case PathKind::relayed: return "relayed";
    case PathKind::none: break;
    }
    return "";
}

IcePath::IcePath(const IceSettings& settings) : agent_(std::make_unique<Agent>()) {
    // libnice is loaded by the first path, not at start (nice_library.h).
    const NiceLoad load = load_nice(settings.nice_soname);
    agent_->core = std::make_shared<IceCore>(settings, load.library);
    IceCore& c = *agent_->core;
    if (load.library == nullptr) {
        std::fprintf(stderr, "rotorduel: %s\n", load.why.c_str());
        fail(c, TEXT_NO_LIBNICE);
        return;
    }
    if (!open_bridge(c) || !make_agent(c)) {
        fail(c, TEXT_NO_SET_UP);
        return;
    }
    agent_->thread = std::thread(run_path, agent_->core);
}

IcePath::~IcePath() {
    IceCore& c = *agent_->core;
    if (!agent_->thread.joinable()) return;
    c.closing = true;
    post(c, quit_loop, &c, nullptr);
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        finished = c.finished_changed.wait_for(lock, std::chrono::milliseconds(CLOSE_WAIT_MS + FINISH_SLACK_MS),
                                               [&c] { return c.finished; });
    }
    // A thread still looking a relay up finishes on its own, with its share of the core.
    if (finished) agent_->thread.join();
    else agent_->thread.detach();
}

IceState IcePath::state() const {
    const IceCore& c = *agent_->core;
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.failed) return IceState::failed;
    if (c.connected) return IceState::connected;
    if (c.gathered) return c.remote ? IceState::checking : IceState::gathered;
    return IceState::gathering;
}

std::string IcePath::failure() const {
    const IceCore& c = *agent_->core;
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.failed ? c.failure : std::string();
}

coordinator::Offer IcePath::local_offer() const {
    const IceCore& c = *agent_->core;
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.offer;
}

bool IcePath::set_remote(const coordinator::Offer& offer) {
    IceCore& c = *agent_->core;
    if (!agent_->thread.joinable() || !ice_credentials(offer) || offer.candidates.size() > coordinator::MOST_CANDIDATES)
        return false;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        if (c.remote) return false;
    }
    GSList* candidates = read_candidates(c, offer.candidates);
    if (candidates == nullptr) return false;
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.remote = true;
    }
    post(c, apply_remote, new RemoteOffer{&c, offer.ufrag, offer.pwd, candidates}, free_remote);
    return true;
}

uint16_t IcePath::bridge_port() const { return agent_->core->bridge_port; }

void IcePath::deliver_to(uint16_t port) { agent_->core->deliver_port = port; }

PathKind IcePath::kind() const {
    const IceCore& c = *agent_->core;
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.connected && !c.failed ? c.kind : PathKind::none;
}

// The loopback coordinator's socket loop and its records.
#include "loopback_coordinator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

using namespace coordinator;

double steady_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

coordinator::Config roomy_config() {
    coordinator::Config c;
    c.lookups = {100, 100};
    c.requests = {1000, 1000};
    c.keepalive_seconds = 1;
    return c;
}

std::vector<LoopbackCoordinator::Datagram> of_type(const std::vector<LoopbackCoordinator::Datagram>& all,
                                                  coordinator::MessageType type) {
    std::vector<LoopbackCoordinator::Datagram> some;
    // Unreadable datagrams are skipped before their type is looked at, or junk would be counted
    // under whatever type its message was left with.
    for (const auto& d : all)
        if (d.readable && d.message.type == type) some.push_back(d);
    return some;
}

namespace {

// Spans are measured on the steady clock, cut to whole milliseconds; the Unix seconds come from
// the wall clock, which may jump.
Now now() {
    Now n;
    n.steady_ms = static_cast<uint64_t>(steady_ms());
    n.unix_s = static_cast<uint64_t>(time(nullptr));
    return n;
}

LoopbackCoordinator::Datagram record(const uint8_t* data, size_t size, const Endpoint& peer) {
    LoopbackCoordinator::Datagram d;
    d.readable = decode_message(data, size, d.message);
    d.peer = peer;
    return d;
}

}  // namespace

// On any failure this returns early with port_ still 0 and no thread. The thread starts last, so
// serve() finds service_, fd_ and port_ already set.
LoopbackCoordinator::LoopbackCoordinator(const Config& config, uint16_t port) {
    uint8_t key[32];
    if (sodium_init() < 0) return;
    randombytes_buf(key, sizeof key);
    service_ = std::make_unique<Service>(config, key);
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    // With port 0 the system picks one at bind, and getsockname is how it is learned.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackCoordinator::~LoopbackCoordinator() {
    // The thread must be joined before the socket closes, since serve() reads from fd_ until it
    // sees stop_.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
}

CoordinatorAddress LoopbackCoordinator::address() const {
    CoordinatorAddress a;
    a.host = "127.0.0.1";
    a.port = port_;
    return a;
}

void LoopbackCoordinator::serve() {
    uint64_t last_tick = now().steady_ms;
    while (!stop_) {
        pollfd waiting{fd_, POLLIN, 0};
        // The wait is bounded so that stop_ and the tick below are looked at even when no requests
        // come.
        poll(&waiting, 1, 20);
        // One byte more than a request may have: a longer datagram is cut to REQUEST_BYTES + 1, so
        // it still shows as too long.
        uint8_t buffer[REQUEST_BYTES + 1];
        for (;;) {
            sockaddr_storage from_address;
            socklen_t from_length = sizeof from_address;
            const ssize_t got = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from_address), &from_length);
            // The socket does not block, so a negative result ends the drain. An empty datagram
            // gives 0 and is still answered.
            if (got < 0) break;
            Endpoint from;
            if (endpoint_from(reinterpret_cast<sockaddr*>(&from_address), from)) answer(buffer, static_cast<size_t>(got), from);
        }
        const Now n = now();
        if (n.steady_ms - last_tick >= 1000) {
            const std::lock_guard<std::mutex> hold(lock_);
            service_->tick(n);
            last_tick = n.steady_ms;
        }
    }
}

void LoopbackCoordinator::answer(const uint8_t* data, size_t size, const Endpoint& from) {
    const std::lock_guard<std::mutex> hold(lock_);
    // Recorded before the loss is decided, so heard() lists lost requests too.
    heard_.push_back(record(data, size, from));
    if (lose_ != 0) {
        heard_.back().lost = true;
        // After lose(2) the count goes 2, 1, 0 and the third request is answered; -1 is never
        // counted down, so the loss lasts until lose() is called again.
        if (lose_ > 0) lose_--;
        return;
    }
    std::vector<Outgoing> out;
    service_->handle(data, size, from, now(), out);
    for (const Outgoing& o : out) {
        sockaddr_storage to;
        const socklen_t length = endpoint_to(o.to, AF_INET, to);
        if (length != 0) sendto(fd_, o.bytes.data(), o.bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), length);
        said_.push_back(record(o.bytes.data(), o.bytes.size(), o.to));
    }
}

void LoopbackCoordinator::lose(int requests) {
    const std::lock_guard<std::mutex> hold(lock_);
    lose_ = requests;
}

std::vector<LoopbackCoordinator::Datagram> LoopbackCoordinator::heard() const {
    // A copy is made under the lock, as the serving thread may be appending meanwhile.
    const std::lock_guard<std::mutex> hold(lock_);
    return heard_;
}

std::vector<LoopbackCoordinator::Datagram> LoopbackCoordinator::said() const {
    const std::lock_guard<std::mutex> hold(lock_);
    return said_;
}

size_t LoopbackCoordinator::codes() const {
    const std::lock_guard<std::mutex> hold(lock_);
    // There is no service if libsodium failed to start, hence the 0.
    return service_ ? service_->registry().codes() : 0;
}

// Goes out from the coordinator's own port but bypasses the service, and is not added to said_.
void LoopbackCoordinator::send_from_here(const Endpoint& to, const std::vector<uint8_t>& bytes) {
    sockaddr_storage address;
    const socklen_t length = endpoint_to(to, AF_INET, address);
    if (length != 0) sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), length);
}

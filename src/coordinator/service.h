// The coordinator's answers: one datagram in, the datagrams it makes out,
// with the rate limits, the codes and the relay credentials. No sockets and
// no clock of its own (server.h has those), so every rule can be tried with
// made-up addresses and times.
#pragma once

#include <cstdint>
#include <vector>

#include "coordinator/config.h"
#include "coordinator/endpoint.h"
#include "coordinator/rate_limit.h"
#include "coordinator/registry.h"

namespace coordinator {

struct Now {
    uint64_t steady_ms = 0;  // any steady clock
    uint64_t unix_s = 0;     // wall-clock time, for the relay credentials' expiry
};

struct Outgoing {
    Endpoint to;
    std::vector<uint8_t> bytes;
};

class Service {
public:
    // `key`: 32 random bytes for the tables' hashes.
    Service(const Config& config, const uint8_t* key);

    // Appends to `out` what to send for the datagram `data` from `from`.
    // Datagrams that are malformed, answers, or over the sender's rate get
    // nothing back.
    void handle(const uint8_t* data, size_t size, const Endpoint& from, const Now& now, std::vector<Outgoing>& out);
    // Drops what has waited too long; call every second or so.
    void tick(const Now& now) { registry_.expire(now.steady_ms / 1000); }

    const Registry& registry() const { return registry_; }

private:
    Message hosted(const Tag& tag, const Waiting& waiting) const;
    void host(const Message& m, const Endpoint& from, const Now& now, std::vector<Outgoing>& out);
    void join(const Message& m, const Endpoint& from, const Now& now, std::vector<Outgoing>& out);
    void credentials(const Endpoint& from, const Now& now, std::vector<Outgoing>& out) const;

    Config config_;
    RateLimiter limiter_;
    Registry registry_;
};

// A notice answer.
Message notice_message(const Tag& tag, Notice notice, uint16_t retry_after);

}  // namespace coordinator

// The codes the coordinator holds: for each tag, the waiting host's token,
// address and offer, and at most one joiner's offer the host has not yet
// taken. Bounded: at most max_codes codes and max_pending joiners' offers,
// each offer at most LARGEST_OFFER bytes. Time is handed in (seconds of a
// steady clock), so nothing here sleeps or reads a clock.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "coordinator/endpoint.h"
#include "coordinator/protocol.h"

namespace coordinator {

struct RegistryLimits {
    uint32_t idle_seconds = 600;       // a host silent this long is dropped
    uint32_t join_wait_seconds = 30;   // a joiner's offer the host has not taken in this long is dropped
    uint64_t max_codes = 100000;
    uint64_t max_pending = 10000;
};

// A joiner's offer, waiting for its host to say it has it.
struct Joiner {
    uint32_t id = 0;  // never 0
    uint64_t since = 0;
    Endpoint from;
    std::vector<uint8_t> offer;
};

struct Waiting {
    Token token{};
    Endpoint host;
    uint64_t last_heard = 0;
    std::vector<uint8_t> offer;
    std::unique_ptr<Joiner> joiner;
};

enum class HostResult { held, new_code, taken, full };
enum class JoinResult { joined, unknown, busy, full };

class Registry {
public:
    Registry(RegistryLimits limits, const uint8_t* hash_key);

    // A host's registration or keepalive: holds the code for the token (a
    // new one when `may_add`), moves it to `from`, keeps its offer, and
    // drops the joiner it says it has seen. `waiting` points at the entry on
    // held and new_code.
    HostResult host(const Tag& tag, const Token& token, const Endpoint& from, uint32_t joiner_seen,
                    const std::vector<uint8_t>& offer, uint64_t now, bool may_add, const Waiting** waiting);
    // Whether a host message for this tag would add a code (for the rate limit).
    bool holds(const Tag& tag) const { return codes_.count(tag) != 0; }
    // A joiner asks for the host of `tag`: its offer waits for the host; the
    // same joiner asking again is the same join. `waiting` as for host();
    // on busy, `retry_after` says when the host's current joiner times out.
    JoinResult join(const Tag& tag, const Endpoint& from, const std::vector<uint8_t>& offer, uint64_t now,
                    const Waiting** waiting, uint16_t& retry_after);
    // Closes the code when the token is its own; false when it is another's.
    bool unhost(const Tag& tag, const Token& token);
    // Drops the codes and the joiners that have waited too long.
    void expire(uint64_t now);

    size_t codes() const { return codes_.size(); }
    size_t pending() const { return pending_; }

private:
    struct TagHash {
        uint8_t key[16];
        size_t operator()(const Tag& tag) const;
    };
    static TagHash keyed(const uint8_t* key);
    void drop_joiner(Waiting& waiting);

    RegistryLimits limits_;
    std::unordered_map<Tag, Waiting, TagHash> codes_;
    size_t pending_ = 0;
    uint32_t next_joiner_ = 1;
};

}  // namespace coordinator

// How often each address may ask: a token bucket per sending site (an IPv4
// address, an IPv6 /64), for every datagram and, more tightly, for lookups:
// joins, the one request that could find a code by guessing, and
// registrations of a code not yet held, which could fill the table. The
// buckets are a fixed table indexed by a keyed hash of the site, so the
// memory is the same whoever sends; sites that share a bucket share its
// rate, which only ever makes the limit tighter, and the random key keeps
// anyone from choosing whom they share with.
#pragma once

#include <cstdint>
#include <vector>

#include "coordinator/endpoint.h"

namespace coordinator {

struct Rate {
    double per_second = 0;  // tokens added each second
    double burst = 0;       // the most a bucket holds (and starts with)
};

enum class Bucket { request, lookup };

class RateLimiter {
public:
    // `slots`: the table's size, rounded up to a power of two. `key`: 16 bytes for the site hash.
    RateLimiter(Rate requests, Rate lookups, size_t slots, const uint8_t* key);

    // Takes one token from the site's bucket of that kind, at `now_ms` (any
    // steady clock in milliseconds); false when it is empty.
    bool take(const Endpoint& from, Bucket bucket, uint64_t now_ms);
    // Seconds until the site's bucket has a token again (at least 1).
    uint16_t wait_seconds(const Endpoint& from, Bucket bucket, uint64_t now_ms);
    size_t memory_bytes() const { return slots_.size() * sizeof(Slot); }

private:
    struct Slot {
        double tokens[2];
        uint64_t stamp_ms;  // when tokens were last brought up to date
    };
    Slot& refill(const Endpoint& from, uint64_t now_ms);

    Rate rates_[2];
    std::vector<Slot> slots_;
    uint8_t key_[16];
};

}  // namespace coordinator

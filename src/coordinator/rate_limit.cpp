// The per-site token buckets (SipHash from libsodium picks a site's slot).
#include "coordinator/rate_limit.h"

#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace coordinator {

// The bucket count doubles from 1 until it reaches `slots`, because refill() picks an index with a
// mask that needs a power of two: 1000 gives 1024, and 0 gives 1.
RateLimiter::RateLimiter(Rate requests, Rate lookups, size_t slots, const uint8_t* key) : rates_{requests, lookups} {
    size_t size = 1;
    while (size < slots) size <<= 1;
    Slot full{};
    full.tokens[0] = requests.burst;
    full.tokens[1] = lookups.burst;
    // A zero stamp makes the first refill see a long gap, but the cap at burst keeps the bucket
    // merely full.
    full.stamp_ms = 0;
    slots_.assign(size, full);
    std::memcpy(key_, key, sizeof key_);
}

RateLimiter::Slot& RateLimiter::refill(const Endpoint& from, uint64_t now_ms) {
    static_assert(crypto_shorthash_KEYBYTES == 16, "the site hash takes a 16-byte key");
    const auto site = from.site();
    uint8_t hash[crypto_shorthash_BYTES];
    crypto_shorthash(hash, site.data(), site.size(), key_);
    uint64_t index = 0;
    std::memcpy(&index, hash, sizeof index);
    Slot& slot = slots_[index & (slots_.size() - 1)];
    // A time at or before the stamp changes nothing, which also keeps the unsigned subtraction
    // from wrapping.
    if (now_ms > slot.stamp_ms) {
        const double seconds = static_cast<double>(now_ms - slot.stamp_ms) / 1000.0;
        for (int i = 0; i < 2; i++)
            slot.tokens[i] = std::min(rates_[i].burst, slot.tokens[i] + seconds * rates_[i].per_second);
        slot.stamp_ms = now_ms;
    }
    return slot;
}

bool RateLimiter::take(const Endpoint& from, Bucket bucket, uint64_t now_ms) {
    Slot& slot = refill(from, now_ms);
    double& tokens = slot.tokens[bucket == Bucket::request ? 0 : 1];
    // Refills add fractions, so a bucket at 0.9 still refuses, and a refusal costs nothing.
    if (tokens < 1.0) return false;
    tokens -= 1.0;
    return true;
}

uint16_t RateLimiter::wait_seconds(const Endpoint& from, Bucket bucket, uint64_t now_ms) {
    const int i = bucket == Bucket::request ? 0 : 1;
    // With 0.25 tokens at 0.5 per second, 0.75 is missing, which takes 1.5 seconds and is rounded
    // up to 2.
    const double missing = 1.0 - refill(from, now_ms).tokens[i];
    if (missing <= 0 || rates_[i].per_second <= 0) return 1;
    return static_cast<uint16_t>(std::clamp(std::ceil(missing / rates_[i].per_second), 1.0, 3600.0));
}

}  // namespace coordinator

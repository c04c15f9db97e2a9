// The table of waiting hosts and their joiners.
#include "coordinator/registry.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace coordinator {

size_t Registry::TagHash::operator()(const Tag& tag) const {
    // Keyed: tags come from strangers, who must not be able to pick ones
    // that fall into the same bucket.
    uint8_t hash[crypto_shorthash_BYTES];
    crypto_shorthash(hash, tag.data(), tag.size(), key);
    size_t value = 0;
    std::memcpy(&value, hash, sizeof value);
    return value;
}

Registry::TagHash Registry::keyed(const uint8_t* key) {
    TagHash hash;
    std::memcpy(hash.key, key, sizeof hash.key);
    return hash;
}

// The keyed hasher is handed to the map here because a default-made TagHash would leave its key
// unset.
Registry::Registry(RegistryLimits limits, const uint8_t* hash_key) : limits_(limits), codes_(0, keyed(hash_key)) {}

// The one place where pending_ goes down. It has to run before an entry is erased, or the count
// would keep a joiner that no longer exists.
void Registry::drop_joiner(Waiting& waiting) {
    if (!waiting.joiner) return;
    waiting.joiner.reset();
    pending_--;
}

// The token is compared before anything is written, so a host with the wrong token cannot move the
// code or replace its offer. The pointer handed back stays good until the entry is erased; adding
// other codes does not move it.
HostResult Registry::host(const Tag& tag, const Token& token, const Endpoint& from, uint32_t joiner_seen,
                          const std::vector<uint8_t>& offer, uint64_t now, bool may_add, const Waiting** waiting) {
    auto found = codes_.find(tag);
    HostResult result = HostResult::held;
    if (found == codes_.end()) {
        // Two refusals share this result: no room, and a caller that did not allow an addition.
        // The caller tells them apart by its own `may_add`.
        if (codes_.size() >= limits_.max_codes || !may_add) return HostResult::full;
        found = codes_.emplace(tag, Waiting{}).first;
        found->second.token = token;
        result = HostResult::new_code;
    } else if (found->second.token != token) {
        return HostResult::taken;
    }
    Waiting& w = found->second;
    w.host = from;
    w.last_heard = now;
    if (w.offer != offer) {
        w.offer = offer;
        w.offer.shrink_to_fit();
    }
    // The ids must match, so a late keepalive naming joiner 4 leaves joiner 5 waiting. A
    // `joiner_seen` of 0 matches none, as ids skip 0.
    if (w.joiner && joiner_seen == w.joiner->id) drop_joiner(w);
    *waiting = &w;
    return result;
}

JoinResult Registry::join(const Tag& tag, const Endpoint& from, const std::vector<uint8_t>& offer, uint64_t now,
                          const Waiting** waiting, uint16_t& retry_after) {
    auto found = codes_.find(tag);
    if (found == codes_.end()) return JoinResult::unknown;
    Waiting& w = found->second;
    // The same address with the same offer is a repeat: it keeps its id and its start time, so
    // asking again does not extend the wait.
    if (w.joiner && !(w.joiner->from == from && w.joiner->offer == offer)) {
        const uint64_t age = now - w.joiner->since;
        if (age < limits_.join_wait_seconds) {
            // With a 30 second limit and a joiner 12 seconds old, the advice is 18. It is at least
            // 1, because age is below the limit here.
            retry_after = static_cast<uint16_t>(limits_.join_wait_seconds - age);
            return JoinResult::busy;
        }
        drop_joiner(w);  // the host never took it: this joiner has its turn
    }
    if (!w.joiner) {
        // Checked after a timed-out joiner is dropped, so the replacement can use the place just
        // freed.
        if (pending_ >= limits_.max_pending) return JoinResult::full;
        w.joiner = std::make_unique<Joiner>();
        w.joiner->id = next_joiner_;
        next_joiner_ = next_joiner_ == UINT32_MAX ? 1 : next_joiner_ + 1;
        w.joiner->since = now;
        w.joiner->from = from;
        w.joiner->offer = offer;
        pending_++;
    }
    *waiting = &w;
    return JoinResult::joined;
}

bool Registry::unhost(const Tag& tag, const Token& token) {
    auto found = codes_.find(tag);
    // An unknown tag counts as closed, so a host that repeats its unhost gets the same answer.
    if (found == codes_.end()) return true;
    if (found->second.token != token) return false;
    drop_joiner(found->second);
    codes_.erase(found);
    return true;
}

void Registry::expire(uint64_t now) {
    for (auto it = codes_.begin(); it != codes_.end();) {
        Waiting& w = it->second;
        if (now - w.last_heard >= limits_.idle_seconds) {
            drop_joiner(w);
            // erase() returns the next entry, so the loop must skip its own increment.
            it = codes_.erase(it);
            continue;
        }
        if (w.joiner && now - w.joiner->since >= limits_.join_wait_seconds) drop_joiner(w);
        ++it;
    }
}

}  // namespace coordinator

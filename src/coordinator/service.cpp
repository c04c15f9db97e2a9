// What the coordinator answers to each request.
#include "coordinator/service.h"

#include <sodium.h>

#include <cstdio>

#include "coordinator/turn.h"

namespace coordinator {

namespace {

RegistryLimits limits_of(const Config& c) {
    RegistryLimits limits;
    limits.idle_seconds = c.idle_seconds;
    limits.join_wait_seconds = c.join_wait_seconds;
    limits.max_codes = c.max_codes;
    limits.max_pending = c.max_pending;
    return limits;
}

// Nothing tells when a full table will have room, so the advice is a fixed wait.
constexpr uint16_t FULL_RETRY_SECONDS = 60;

void send(std::vector<Outgoing>& out, const Endpoint& to, const Message& m) { out.push_back({to, encode_message(m)}); }

}  // namespace

Message notice_message(const Tag& tag, Notice notice, uint16_t retry_after) {
    Message m;
    m.type = MessageType::notice;
    m.tag = tag;
    m.notice = notice;
    m.retry_after = retry_after;
    return m;
}

// `key` must hold 32 bytes: the first 16 key the limiter's site hash and the next 16 the
// registry's tag hash, so the two tables do not share a key.
Service::Service(const Config& config, const uint8_t* key)
    : config_(config),
      limiter_(config.requests, config.lookups, config.rate_slots, key),
      registry_(limits_of(config), key + 16) {}

// Serves both the answer to a host's keepalive and the message pushed to the host when someone
// joins. Without a joiner, the id stays 0 and the offer empty.
Message Service::hosted(const Tag& tag, const Waiting& waiting) const {
    Message m;
    m.type = MessageType::hosted;
    m.tag = tag;
    m.keepalive = config_.keepalive_seconds;
    if (waiting.joiner) {
        m.joiner = waiting.joiner->id;
        m.offer = waiting.joiner->offer;
    }
    return m;
}

void Service::handle(const uint8_t* data, size_t size, const Endpoint& from, const Now& now, std::vector<Outgoing>& out) {
    // The request token is taken before the bytes are looked at, so malformed datagrams use up the
    // allowance too. A sender over the limit gets silence here, not a notice.
    if (!limiter_.take(from, Bucket::request, now.steady_ms)) return;
    const int version = datagram_version(data, size);
    if (version < 0) return;
    // The tag is zero because a request of another version is never decoded, so its tag is not
    // known.
    const Message refusal = notice_message(Tag{}, Notice::other_version, 0);
    if (version != PROTOCOL_VERSION) {
        // Told in this version's words, which every version can read; never
        // more bytes than came.
        std::vector<uint8_t> bytes = encode_message(refusal);
        if (bytes.size() <= size) out.push_back({from, std::move(bytes)});
        return;
    }
    Message m;
    // A well-formed answer type is dropped as well, so a coordinator's own kind of message never
    // draws a reply.
    if (!decode_message(data, size, m) || !is_request(m.type)) return;
    switch (m.type) {
    case MessageType::credentials_request: credentials(from, now, out); break;
    case MessageType::host: host(m, from, now, out); break;
    case MessageType::join: join(m, from, now, out); break;
    case MessageType::unhost:
        // A tag that is not held also yields closed; code_taken means the tag is held under a
        // different token.
        send(out, from, notice_message(m.tag, registry_.unhost(m.tag, m.token) ? Notice::closed : Notice::code_taken, 0));
        break;
    default: break;
    }
}

// The lookup token is taken only when the tag is not held, since || stops at the first true.
// Keepalives for a held code therefore cost just the request token taken in handle(), and still
// work when the site's lookup bucket is empty.
void Service::host(const Message& m, const Endpoint& from, const Now& now, std::vector<Outgoing>& out) {
    // A code the table does not hold yet (a new one, or one the host holds
    // again after a restart) costs a lookup.
    const bool may_add = registry_.holds(m.tag) || limiter_.take(from, Bucket::lookup, now.steady_ms);
    const Waiting* waiting = nullptr;
    // The registry counts in whole seconds while the limiter uses milliseconds, so the same steady
    // clock is divided by 1000 here.
    switch (registry_.host(m.tag, m.token, from, m.joiner, m.offer, now.steady_ms / 1000, may_add, &waiting)) {
    case HostResult::held:
    case HostResult::new_code: send(out, from, hosted(m.tag, *waiting)); break;
    case HostResult::taken: send(out, from, notice_message(m.tag, Notice::code_taken, 0)); break;
    case HostResult::full:
        // Separates a full table from a sender out of lookups. When both hold, the sender is told
        // to slow down, with the wait worked out from its own bucket.
        if (may_add)
            send(out, from, notice_message(m.tag, Notice::full, FULL_RETRY_SECONDS));
        else
            send(out, from, notice_message(m.tag, Notice::slow_down, limiter_.wait_seconds(from, Bucket::lookup, now.steady_ms)));
        break;
    }
}

// The lookup is paid before the registry is asked, so a wrong tag costs as much as a right one,
// and so does a repeat of a join already waiting.
void Service::join(const Message& m, const Endpoint& from, const Now& now, std::vector<Outgoing>& out) {
    if (!limiter_.take(from, Bucket::lookup, now.steady_ms)) {
        send(out, from, notice_message(m.tag, Notice::slow_down, limiter_.wait_seconds(from, Bucket::lookup, now.steady_ms)));
        return;
    }
    const Waiting* waiting = nullptr;
    uint16_t retry_after = 0;
    switch (registry_.join(m.tag, from, m.offer, now.steady_ms / 1000, &waiting, retry_after)) {
    case JoinResult::joined: {
        Message found;
        found.type = MessageType::found;
        found.tag = m.tag;
        // This is the host's offer as of its latest message, while hosted() below carries the
        // joiner's, so one join gives each side the other's description.
        found.offer = waiting->offer;
        send(out, from, found);
        send(out, waiting->host, hosted(m.tag, *waiting));  // at once; again in every keepalive's answer until taken
        break;
    }
    case JoinResult::unknown: send(out, from, notice_message(m.tag, Notice::unknown_code, 0)); break;
    case JoinResult::busy: send(out, from, notice_message(m.tag, Notice::host_busy, retry_after)); break;
    case JoinResult::full: send(out, from, notice_message(m.tag, Notice::full, FULL_RETRY_SECONDS)); break;
    }
}

// Without a TURN secret the request is still answered, with an empty user name, password and
// server list.
void Service::credentials(const Endpoint& from, const Now& now, std::vector<Outgoing>& out) const {
    Message m;
    m.type = MessageType::credentials;
    if (!config_.turn_secret.empty()) {
        // A name of its own for each grant, so that coturn's per-user quota
        // counts one game's allocations, not everyone's of that second.
        char name[16];
        // "rd" and eight hex digits take 10 characters and a terminator, which fits in 16.
        std::snprintf(name, sizeof name, "rd%08x", randombytes_random());
        // Uses the wall clock, not the steady one, because the expiry inside the user name is in
        // Unix seconds.
        m.credentials = turn_credentials(config_.turn_secret, now.unix_s, config_.turn_lifetime, name);
        // Servers and realm are set after this assignment because it replaces the whole
        // Credentials value.
        m.credentials.servers = config_.turn_servers;
    }
    m.credentials.realm = config_.turn_realm;
    send(out, from, m);
}

}  // namespace coordinator

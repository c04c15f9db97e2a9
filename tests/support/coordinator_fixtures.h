// Small makings the coordinator's tests share: offers like libnice's,
// messages of each request type, tags and tokens from a number.
#pragma once

#include <sodium.h>

#include <string>
#include <vector>

#include "coordinator/endpoint.h"
#include "coordinator/protocol.h"

namespace coordinator_test {

using namespace coordinator;

// An offer with host, server-reflexive and relayed candidates, told apart by `n`.
inline Offer sample_offer(int n) {
    Offer o;
    o.ufrag = "uf" + std::to_string(n);
    o.pwd = "pwd0123456789abcdefghij" + std::to_string(n);
    const std::string port = std::to_string(40000 + n);
    o.candidates = {
        "a=candidate:1 1 UDP 2015363327 127.168.1.20 " + port + " typ host",
        "a=candidate:2 1 UDP 2015363071 2001:db8:20:1::20 " + port + " typ host",
        "a=candidate:3 1 UDP 1679819007 127.0.113.7 " + port + " typ srflx raddr 127.168.1.20 rport " + port,
        "a=candidate:4 1 UDP 8388607 127.51.100.3 " + port + " typ relay raddr 127.0.113.7 rport " + port,
    };
    return o;
}

inline Tag tag_of(int n) {
    Tag t{};
    t[0] = static_cast<uint8_t>(n);
    t[1] = static_cast<uint8_t>(n >> 8);
    t[2] = static_cast<uint8_t>(n >> 16);
    t[15] = 0x5a;
    return t;
}

inline Token token_of(int n) {
    Token t{};
    t.fill(static_cast<uint8_t>(n));
    t[0] = static_cast<uint8_t>(n >> 8);
    return t;
}

inline Message host_message(const Tag& tag, const Token& token, uint32_t joiner_seen, const Offer& offer) {
    Message m;
    m.type = MessageType::host;
    m.tag = tag;
    m.token = token;
    m.joiner = joiner_seen;
    m.offer = encode_offer(offer);
    return m;
}

inline Message join_message(const Tag& tag, const Offer& offer) {
    Message m;
    m.type = MessageType::join;
    m.tag = tag;
    m.offer = encode_offer(offer);
    return m;
}

inline Message plain_message(MessageType type) {
    Message m;
    m.type = type;
    return m;
}

// 32 fixed bytes for the tables' hash keys (any will do in a test).
inline const uint8_t* test_key() {
    static uint8_t key[32];
    if (sodium_init() < 0) return nullptr;
    for (int i = 0; i < 32; i++) key[i] = static_cast<uint8_t>(i * 7 + 1);
    return key;
}

inline Endpoint player(int n, uint16_t port = 50000) { return endpoint_v4(0x7f336400u + static_cast<uint32_t>(n), port); }

}  // namespace coordinator_test

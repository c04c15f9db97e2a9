// The coordinator's settings, as its configuration file gives them: one
// "key = value" a line, '#' starting a comment (see
// packaging/rotorduel-coordinator.conf for every key and its default).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coordinator/endpoint.h"
#include "coordinator/protocol.h"
#include "coordinator/rate_limit.h"

namespace coordinator {

struct Config {
    Endpoint listen = endpoint_v4(0, DEFAULT_PORT);
    std::string turn_secret;                 // shared with the TURN servers; empty: no relay offered
    std::string turn_realm;
    std::vector<std::string> turn_servers;   // "HOST:PORT" each
    uint32_t turn_lifetime = 4 * 3600;       // seconds the credentials last: a wait and a long match
    uint32_t idle_seconds = 600;             // a code whose host says nothing this long is dropped
    uint16_t keepalive_seconds = 2;          // how often a host says it still waits
    uint32_t join_wait_seconds = 30;         // how long a joiner's offer waits for the host to take it
    uint64_t max_codes = 100000;
    uint64_t max_pending = 10000;            // joiners' offers waiting for their hosts, at most
    Rate requests{20, 40};                   // every datagram, per site
    Rate lookups{1, 5};                      // joins and new registrations, per site
    uint64_t rate_slots = 65536;             // buckets in the rate table
};

// Reads the settings in `text` over the defaults in `config`; false with
// "line N: what is wrong" in `error`.
bool parse_config(const std::string& text, Config& config, std::string& error);

// The settings of the file at `path`, then the TURN secret from
// `credentials_dir`/turn-secret (systemd's LoadCredential) when the file
// names none and that exists; false with the reason in `error`.
bool load_config(const std::string& path, const std::string& credentials_dir, Config& config, std::string& error);

}  // namespace coordinator

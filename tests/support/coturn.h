// A real TURN server for a test: coturn's turnserver on 127.0.0.1, taking
// REST-API credentials (use-auth-secret) signed with COTURN_SECRET, started
// by the test and ended by its PID.
#pragma once

#include <cstdint>
#include <memory>

#include "process.h"
#include "scratch_dir.h"

constexpr const char* TURNSERVER = "/usr/bin/turnserver";
constexpr const char* COTURN_SECRET = "loopback secret";
constexpr const char* COTURN_REALM = "rotorduel.test";

// Whether coturn is installed here (make deps installs it).
bool have_coturn();

// coturn on 127.0.0.1:port, its files in dir, once it answers a STUN
// binding request (a test failure is added when it does not).
std::unique_ptr<Process> start_coturn(const ScratchDir& dir, uint16_t port);

// The path between two games that meet through the coordinator: an ICE
// session (libnice) that tries every way the two machines can reach each
// other (their own addresses, the addresses their routers show the world,
// ports mapped on their routers by UPnP-IGD, and a TURN relay)
// and keeps the best pair of candidates that works.
//
// ENet runs the match on top, unchanged: it talks to a "bridge", a UDP
// socket of this path's on 127.0.0.1, and the path carries each datagram
// across. libnice runs on a GLib main loop on a thread of the path's own;
// ENet stays on the caller's thread, which only reads the path's state.
// The first path loads libnice; where it is not installed, every path
// fails at once, saying so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coordinator/protocol.h"

// How the chosen pair of candidates goes, for the line the match shows.
enum class PathKind {
    none,     // no pair chosen yet
    direct,   // both sides' own addresses
    router,   // through an address or a port a router gave (punched or mapped)
    relayed,  // through the TURN relay
};

// The soname of the libnice the game is built for (Debian's libnice10).
constexpr const char* NICE_SONAME = "libnice.so.10";

// "direct", "through your router", "relayed"; "" for none.
const char* path_kind_text(PathKind kind);

enum class IceState {
    gathering,  // finding this side's candidates
    gathered,   // local_offer() is ready; waiting for the other side's
    checking,   // both offers in: pairs are being tried
    connected,  // a pair works: ENet may start (the path may still change pair)
    failed,     // no pair works, or the path could not be set up (failure() says why)
};

struct IceSettings {
    // The side that decides the pair: the joiner, which starts the checks.
    bool controlling = false;
    // TURN servers ("HOST:PORT", IPv4 or a name) and their short-lived
    // credentials, from the coordinator; none: no relayed candidates.
    coordinator::Credentials relay;
    // Ask the player's router for a port mapping over UPnP-IGD (libnice
    // speaks no NAT-PMP).
    bool port_mapping = true;
    // Only these local addresses give host candidates; empty: every one.
    // Tests keep the path on 127.0.0.1 with it.
    std::vector<std::string> local_addresses;
    // Only relayed candidates (the relay carries everything): for tests,
    // and for trying the relay on its own.
    bool relay_only = false;
    // The libnice the first path loads, by soname: tests name one that is
    // not there.
    std::string nice_soname = NICE_SONAME;
};

class IcePath {
public:
    explicit IcePath(const IceSettings& settings);
    // Closes the path: the relay allocation is let go, waiting a bounded
    // moment for the relay to hear it.
    ~IcePath();
    IcePath(const IcePath&) = delete;
    IcePath& operator=(const IcePath&) = delete;

    IceState state() const;
    // Why the path failed, one short sentence; "" otherwise.
    std::string failure() const;

    // This side's ICE user fragment, password and candidates, once
    // state() has reached gathered.
    coordinator::Offer local_offer() const;
    // The other side's offer: the checks begin. False for an offer libnice
    // cannot use (no candidate it can read, or credentials that are no ICE
    // user fragment and password), and for a second offer: one path, one
    // other side.
    bool set_remote(const coordinator::Offer& offer);

    // The bridge: the 127.0.0.1 port ENet sends to, to reach the other side.
    uint16_t bridge_port() const;
    // Where the bridge hands what comes from the other side: 127.0.0.1 at
    // this port, until a datagram from 127.0.0.1 reaches the bridge, whose
    // sender is then the one handed to (so a joiner's new ENet socket takes
    // over by sending).
    void deliver_to(uint16_t port);

    // The chosen pair, once connected.
    PathKind kind() const;

private:
    struct Agent;
    std::unique_ptr<Agent> agent_;
};

// Looking up a host's name without holding up the game: the system's
// resolver runs on a thread of its own while the caller polls. A lookup
// given up on (the player pressed Esc, or the game quits) is let go: its
// thread ends on its own once the resolver answers, touching nothing but
// what it shares with the lookup.
#pragma once

#include <memory>
#include <string>

// What a lookup asks: a name's first IPv4 address, dotted, or "" for none.
using Resolver = std::string (*)(const std::string& name);

// The system's resolver (getaddrinfo), IPv4 only.
std::string system_resolver(const std::string& name);

class HostLookup {
public:
    // Starts looking up name's IPv4 address with resolve, on a thread; a
    // dotted IPv4 address is taken at once, without one.
    explicit HostLookup(const std::string& name, Resolver resolve = system_resolver);
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // Whether the answer is in; then found() says whether there is an
    // address, and address() gives it, dotted.
    bool done() const;
    bool found() const;
    std::string address() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

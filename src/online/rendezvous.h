// The game's side of the coordinator (src/coordinator/): meeting the other
// game by invite code. The coordinator is told only the code's tag; it
// hands out relay credentials and passes each side's ICE offer to the
// other, nothing more: no game traffic goes through it.
//
// A host asks for credentials, then registers its offer under the tag and
// repeats it every keepalive period, so a coordinator that restarts has it
// back within one period; the joiner's offer comes back in an answer. A
// joiner asks for credentials, then joins until the host's offer comes or
// the coordinator says why not. One UDP socket, never blocking; the
// coordinator's name is looked up off the caller's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "coordinator/protocol.h"
#include "online/lookup.h"

// The coordinator the game uses unless told otherwise (--coordinator, or
// the settings file's "coordinator" line).
constexpr const char* DEFAULT_COORDINATOR = "coordinator.rotorduel.net";

struct CoordinatorAddress {
    std::string host;  // a name or a dotted IPv4 address
    uint16_t port = coordinator::DEFAULT_PORT;
};

// Reads HOST[:PORT]; false with a short reason in error.
bool parse_coordinator(const std::string& text, CoordinatorAddress& address, std::string& error);

enum class RendezvousState {
    starting,     // looking the coordinator up, asking for credentials
    credentials,  // credentials() in: host() or join() may be called
    hosting,      // registered; waiting for a joiner
    joining,      // asking for the host
    met,          // the other side's offer is in (take_offer)
    failed,       // failure() says why, in one sentence
};

class Rendezvous {
public:
    explicit Rendezvous(const CoordinatorAddress& address, Resolver resolve = system_resolver);
    ~Rendezvous();
    Rendezvous(const Rendezvous&) = delete;
    Rendezvous& operator=(const Rendezvous&) = delete;

    // Sends what is due and reads what came; call every step.
    void step(double now_ms);

    RendezvousState state() const;
    std::string failure() const;
    // The relay and its credentials (no servers when the coordinator has
    // no relay), from state credentials on.
    const coordinator::Credentials& credentials() const;

    // Hosting under the tag with this side's offer (again, with a new offer,
    // to replace it); registered once the coordinator answers.
    void host(const coordinator::Tag& tag, const coordinator::Offer& offer);
    // Joining the host of the tag with this side's offer.
    void join(const coordinator::Tag& tag, const coordinator::Offer& offer);
    // The other side's offer once met; true once per offer. A host that
    // takes one stays registered (and goes on hearing of new joiners) until
    // unhost().
    bool take_offer(coordinator::Offer& offer);
    // Hosting: the code is closed (the match has begun or the host gave up).
    void unhost();

private:
    struct Client;
    std::unique_ptr<Client> client_;
};

// One sentence for a coordinator's notice, as the player reads it.
std::string notice_text(coordinator::Notice notice);

// A coordinator for the game's side to meet: the coordinator's own Service
// behind a UDP socket on 127.0.0.1, answering on a thread of its own as the
// coordinator program does. It keeps what it heard and what it said for
// the test to look at, and can lose requests on the way.
#pragma once

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "coordinator/config.h"
#include "coordinator/endpoint.h"
#include "coordinator/protocol.h"
#include "coordinator/service.h"
#include "online/rendezvous.h"

// A steady clock in milliseconds, the one both sides are stepped with.
double steady_ms();

// A coordinator's settings with rates for a test: host and joiners all send
// from 127.0.0.1, which the rate limits count as one site; keepalives every second.
coordinator::Config roomy_config();

class LoopbackCoordinator {
public:
    // Listens on 127.0.0.1:port (0: any free one); port() is 0 when it cannot.
    explicit LoopbackCoordinator(const coordinator::Config& config, uint16_t port = 0);
    ~LoopbackCoordinator();
    LoopbackCoordinator(const LoopbackCoordinator&) = delete;
    LoopbackCoordinator& operator=(const LoopbackCoordinator&) = delete;

    uint16_t port() const { return port_; }
    CoordinatorAddress address() const;

    // The next `requests` requests are lost on the way in (-1: every one from now on; 0: none).
    void lose(int requests);

    struct Datagram {
        coordinator::Message message;  // type credentials_request with `readable` false when it did not decode
        bool readable = false;
        coordinator::Endpoint peer;    // who sent it, or whom it went to
        bool lost = false;             // a request dropped unanswered
    };
    std::vector<Datagram> heard() const;
    std::vector<Datagram> said() const;
    size_t codes() const;
    // Bytes sent from the coordinator's own socket, as if it had said them.
    void send_from_here(const coordinator::Endpoint& to, const std::vector<uint8_t>& bytes);

private:
    void serve();
    void answer(const uint8_t* data, size_t size, const coordinator::Endpoint& from);

    int fd_ = -1;
    uint16_t port_ = 0;
    std::unique_ptr<coordinator::Service> service_;
    mutable std::mutex lock_;
    int lose_ = 0;
    std::vector<Datagram> heard_, said_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The datagrams of one type among those heard or said.
std::vector<LoopbackCoordinator::Datagram> of_type(const std::vector<LoopbackCoordinator::Datagram>& all,
                                                  coordinator::MessageType type);

// Steps the sides with steady_ms() until done() holds, at most `seconds`; whether it did.
template <typename Done>
bool step_until(std::initializer_list<Rendezvous*> sides, Done done, double seconds = 30) {
    for (const double until = steady_ms() + seconds * 1000; steady_ms() < until;) {
        for (Rendezvous* side : sides) side->step(steady_ms());
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

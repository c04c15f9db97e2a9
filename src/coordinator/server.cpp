// The coordinator's socket loop: one thread, a non-blocking UDP socket and a
// signalfd for SIGTERM and SIGINT, polled together with a one-second tick
// that drops what has waited too long.
#include "coordinator/server.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "coordinator/service.h"

namespace coordinator {

namespace {

constexpr int DATAGRAMS_PER_WAKE = 256;  // then the tick and the signals get their turn

Now now() {
    timespec steady{};
    clock_gettime(CLOCK_MONOTONIC, &steady);
    Now n;
    n.steady_ms = static_cast<uint64_t>(steady.tv_sec) * 1000 + static_cast<uint64_t>(steady.tv_nsec / 1000000);
    n.unix_s = static_cast<uint64_t>(time(nullptr));
    return n;
}

// A bound socket of the listening address's family, or -1 with the reason printed.
int open_socket(const Endpoint& listen, int& family) {
    family = listen.is_v4() ? AF_INET : AF_INET6;
    const int fd = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::fprintf(stderr, "rotorduel-coordinator: no socket: %s\n", std::strerror(errno));
        return -1;
    }
    const int zero = 0;
    if (family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);  // IPv4 too on [::]
    sockaddr_storage address;
    const socklen_t length = endpoint_to(listen, family, address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        std::fprintf(stderr, "rotorduel-coordinator: cannot listen on %s: %s\n", listen.text().c_str(), std::strerror(errno));
        close(fd);
        return -1;
    }
    return fd;
}

// The SIGTERM and SIGINT that ask the coordinator to stop, as a descriptor
// to poll; the signals are blocked so that they wait there.
int stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    return signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
}

void answer_datagrams(int fd, int family, Service& service) {
    uint8_t buffer[REQUEST_BYTES + 1];  // one byte more: an oversized datagram shows as one
    std::vector<Outgoing> out;
    for (int i = 0; i < DATAGRAMS_PER_WAKE; i++) {
        sockaddr_storage from_address;
        socklen_t from_length = sizeof from_address;
        const ssize_t got = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from_address), &from_length);
        if (got < 0) return;  // EAGAIN: all read; anything else: the next poll tries again
        Endpoint from;
        if (!endpoint_from(reinterpret_cast<sockaddr*>(&from_address), from)) continue;
        out.clear();
        service.handle(buffer, static_cast<size_t>(got), from, now(), out);
        for (const Outgoing& o : out) {
            sockaddr_storage to;
            const socklen_t length = endpoint_to(o.to, family, to);
            if (length != 0) sendto(fd, o.bytes.data(), o.bytes.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), length);
        }
    }
}

}  // namespace

int serve(const Config& config) {
    int family = 0;
    const int fd = open_socket(config.listen, family);
    if (fd < 0) return 1;
    const int signals = stop_signals();
    sockaddr_storage bound;
    socklen_t bound_length = sizeof bound;
    Endpoint where = config.listen;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bound_length) == 0)
        endpoint_from(reinterpret_cast<sockaddr*>(&bound), where);
    uint8_t key[32];
    randombytes_buf(key, sizeof key);
    Service service(config, key);
    std::printf("rotorduel-coordinator: listening on %s, %s\n", where.text().c_str(),
                config.turn_servers.empty() ? "no relay" : "relay credentials for the TURN servers");
    std::fflush(stdout);

    uint64_t last_tick = now().steady_ms;
    for (;;) {
        pollfd waiting[2] = {{fd, POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(waiting, 2, 1000) < 0 && errno != EINTR) break;
        if (waiting[1].revents & POLLIN) break;
        if (waiting[0].revents & POLLIN) answer_datagrams(fd, family, service);
        const Now n = now();
        if (n.steady_ms - last_tick >= 1000) {
            service.tick(n);
            last_tick = n.steady_ms;
        }
    }
    std::printf("rotorduel-coordinator: stopped, %zu codes held\n", service.registry().codes());
    close(signals);
    close(fd);
    return 0;
}

}  // namespace coordinator

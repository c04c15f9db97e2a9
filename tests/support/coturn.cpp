// Starting coturn on the loopback for a test, and waiting until it answers.
#include "coturn.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

bool have_coturn() { return access(TURNSERVER, X_OK) == 0; }

namespace {

void write_config(const ScratchDir& dir, uint16_t port) {
    std::ofstream(dir.file("turnserver.conf")) << "listening-ip=127.0.0.1\nrelay-ip=127.0.0.1\n"
                                               << "listening-port=" << port << "\n"
                                               << "use-auth-secret\nstatic-auth-secret=" << COTURN_SECRET << "\n"
                                               << "realm=" << COTURN_REALM << "\n"
                                               << "no-tls\nno-dtls\nno-cli\nfingerprint\n"
                                               << "verbose\n"  // sessions and their refreshes in the log
                                               << "allow-loopback-peers\n"  // the test's relays talk over loopback
                                               << "pidfile=" << dir.file("turnserver.pid") << "\n"
                                               << "userdb=" << dir.file("turndb") << "\n"
                                               << "log-file=" << dir.file("turnserver.log") << "\nsimple-log\nno-stdout-log\n";
}

// Whether something answers a STUN binding request on 127.0.0.1:port within 20 s.
bool answers_stun(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A STUN binding request: type 1, no attributes, the magic cookie, a transaction id.
    const uint8_t binding[20] = {0, 1, 0, 0, 0x21, 0x12, 0xa4, 0x42, 'r', 'o', 't', 'o', 'r', 'd', 'u', 'e', 'l', 't', 's', 't'};
    bool up = false;
    for (int i = 0; i < 200 && !up; i++) {
        sendto(fd, binding, sizeof binding, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        pollfd w{fd, POLLIN, 0};
        up = poll(&w, 1, 100) == 1;
    }
    close(fd);
    return up;
}

}  // namespace

std::unique_ptr<Process> start_coturn(const ScratchDir& dir, uint16_t port) {
    write_config(dir, port);
    auto p = std::make_unique<Process>(std::vector<std::string>{TURNSERVER, "-c", dir.file("turnserver.conf")},
                                       dir.file("turnserver.out"));
    if (!answers_stun(port)) ADD_FAILURE() << "coturn did not answer: " << read_all(dir.file("turnserver.out"));
    return p;
}

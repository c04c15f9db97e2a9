// The connected UDP socket: socket(), connect(), send() and recv(), all
// without waiting.
#include "online/connected_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Errors recv() may give before the datagrams that wait behind them: kept
// for an earlier datagram, or a signal.
constexpr int MOST_ERRORS_IN_A_ROW = 8;

}  // namespace

ConnectedSocket::~ConnectedSocket() {
    if (fd_ >= 0) close(fd_);
}

bool ConnectedSocket::open(const std::string& address, uint16_t port, std::string& error) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) {
        error = "not an IPv4 address";
        return false;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        error = std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    return true;
}

void ConnectedSocket::send(const std::vector<uint8_t>& bytes) {
    if (fd_ < 0) return;
    // A refusal kept for an earlier datagram is reported in this one's
    // place, which is then not sent: once more.
    for (int tries = 0; tries < 2; tries++)
        if (::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0 || errno != ECONNREFUSED) return;
}

bool ConnectedSocket::receive(std::vector<uint8_t>& datagram, size_t most) {
    if (fd_ < 0) return false;
    datagram.resize(most + 1);
    for (int errors = 0; errors < MOST_ERRORS_IN_A_ROW; errors++) {
        const ssize_t got = recv(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT);
        if (got >= 0) {
            datagram.resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ECONNREFUSED && errno != EINTR) break;  // EAGAIN: nothing waits
    }
    datagram.clear();
    return false;
}

// A non-blocking IPv4 UDP socket connect()ed to one address and port: the
// system hands it only datagrams from there, and what it sends goes there.
// Errors the system keeps for earlier datagrams (a refusal by ICMP, read as
// ECONNREFUSED) are read and let go: to the caller they are no answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ConnectedSocket {
public:
    ConnectedSocket() = default;
    ~ConnectedSocket();
    ConnectedSocket(const ConnectedSocket&) = delete;
    ConnectedSocket& operator=(const ConnectedSocket&) = delete;

    // Opens the socket towards a dotted IPv4 address; false with the
    // system's reason in error.
    bool open(const std::string& address, uint16_t port, std::string& error);
    bool is_open() const { return fd_ >= 0; }
    // Sends one datagram if the system takes it now; nothing is retried.
    void send(const std::vector<uint8_t>& bytes);
    // The next waiting datagram, at most `most` bytes of it (a longer one
    // comes cut to most + 1, so the caller sees it is too long); false when
    // none waits.
    bool receive(std::vector<uint8_t>& datagram, size_t most);

private:
    int fd_ = -1;
};

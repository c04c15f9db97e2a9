// Programs started with posix_spawn and ended by PID; free loopback ports.
#include "process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;
}

Process::Process(const std::vector<std::string>& argv, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open of descriptor 1: standard error then shares that file and its offset,
    // so the two streams do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    // The pointers borrow argv's strings, which outlive the spawn call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // args[0] is used as a path, without a search of PATH. On failure pid_ becomes -1, which turns
    // stop() into a no-op.
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

Process::~Process() { stop(SIGKILL); }

int Process::stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = -1;
    // With WNOHANG, waitpid gives 0 while the program still runs; the loop ends once it is reaped
    // or the call fails, which leaves status at -1.
    for (auto until = Clock::now() + std::chrono::seconds(20); waitpid(pid_, &status, WNOHANG) == 0;) {
        if (Clock::now() > until) kill(pid_, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A reaped PID can be reused by the system, so it is forgotten here and the destructor signals
    // nothing.
    pid_ = -1;
    return status;
}

int Process::wait(int seconds) {
    int status = -1;
    for (auto until = Clock::now() + std::chrono::seconds(seconds); waitpid(pid_, &status, WNOHANG) == 0;) {
        if (Clock::now() > until) return stop(SIGKILL), -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    return status;
}

uint16_t free_port() {
    for (int attempt = 0; attempt < 50; attempt++) {
        const int udp = socket(AF_INET, SOCK_DGRAM, 0), tcp = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // Port 0 lets the kernel pick a free UDP port; getsockname writes it into a, and the TCP
        // bind then tries that same number.
        bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(udp, reinterpret_cast<sockaddr*>(&a), &length);
        const bool tcp_free = bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(udp);
        close(tcp);
        if (tcp_free) return ntohs(a.sin_port);
    }
    return 0;
}

std::string read_all(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

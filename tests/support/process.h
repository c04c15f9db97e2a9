// Programs a test starts and ends by their PID, and the small things that go
// with them: a free loopback port, a file's text.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// A program started with its output (standard output and error) in a file,
// ended by its PID at the latest when this goes.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& output);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    // Sends `signal` and waits (at most 20 s, then SIGKILL) for the exit; the wait status.
    int stop(int signal);
    // Waits for the exit, at most `seconds`; the wait status, or -1 (the program then ended).
    int wait(int seconds);

private:
    pid_t pid_ = -1;
};

// A port no one on 127.0.0.1 holds just now, UDP and TCP; 0 when none was found.
uint16_t free_port();

// The whole text of a file ("" when it cannot be read).
std::string read_all(const std::string& path);

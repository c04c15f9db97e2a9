// Programs a test starts and ends by their PID, with their output in a
// file; a file's whole text; a loopback port no one holds.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// A program started with its standard output and error in a file, ended
// by its PID (SIGKILL at the latest when the Process goes).
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& output);
    ~Process() { stop(SIGKILL); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    pid_t pid() const { return pid_; }
    // Sends `signal` and waits (at most 20 s, then SIGKILL) for the exit; the wait status.
    int stop(int signal = SIGTERM);
    // Waits for the exit, at most `seconds`; the wait status, or -1 (the program then ended).
    int wait(int seconds);

private:
    pid_t pid_ = -1;
};

// The text of a file ("" when there is none).
std::string read_all(const std::string& path);

// A port no one on loopback holds just now, UDP and TCP.
uint16_t free_port();

// Starting the coordinator and waiting for the line that says where it listens.
#include "coordinator_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

const char* COORDINATOR = ROTORDUEL_BUILD_DIR "/rotorduel-coordinator";

}  // namespace

std::unique_ptr<Process> start_coordinator(const ScratchDir& dir, const std::string& name, uint16_t& port) {
    using Clock = std::chrono::steady_clock;
    const std::string log = dir.file(name + ".log");
    const std::vector<std::string> argv = {COORDINATOR, "--config", dir.file("coordinator.conf"), "--listen",
                                           "127.0.0.1:" + std::to_string(port)};
    auto p = std::make_unique<Process>(argv, log);
    // Polls the log every 20 ms, rereading it whole each time, since the program's output reaches
    // the test only through that file.
    for (auto until = Clock::now() + std::chrono::seconds(20); Clock::now() < until;) {
        const std::string text = read_all(log);
        const size_t at = text.find("listening on 127.0.0.1:");
        if (at != std::string::npos && text.find(',', at) != std::string::npos) {
            port = static_cast<uint16_t>(std::stoi(text.substr(at + 23)));
            return p;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the coordinator did not start: " << read_all(log);
    return p;
}

// The coordinator program the build made, started on 127.0.0.1 by a test
// and ended by its PID.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "process.h"
#include "scratch_dir.h"

// The coordinator with the settings in dir's coordinator.conf on
// 127.0.0.1:port (0: any), once it says where it listens (at most 20 s);
// its port in `port`. Its output goes to dir's NAME.log.
std::unique_ptr<Process> start_coordinator(const ScratchDir& dir, const std::string& name, uint16_t& port);

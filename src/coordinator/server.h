// The coordinator on a UDP socket: binds the configured address, says where
// on standard output, and answers datagrams until SIGTERM or SIGINT.
#pragma once

#include <string>

#include "coordinator/config.h"

namespace coordinator {

// Runs until asked to stop: 0 then; 1 with the reason on standard error
// when the socket cannot be had.
int serve(const Config& config);

}  // namespace coordinator

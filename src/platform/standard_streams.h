// The three standard descriptors, made safe before anything else runs.
#pragma once

// Which standard descriptors were closed when the game started, as bits.
constexpr int STDIN_WAS_CLOSED = 1;   // descriptor 0
constexpr int STDOUT_WAS_CLOSED = 2;  // descriptor 1
constexpr int STDERR_WAS_CLOSED = 4;  // descriptor 2

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// the first file or connection the game (or a library under it) opens cannot
// take one of them: the X connection on descriptor 2 would receive every
// message meant for the terminal. Returns the bits of those that were closed.
// Call it first thing in main, before anything opens a file.
int open_standard_streams();

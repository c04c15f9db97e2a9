// The last word on a quit signal: the game is given a moment to shut down
// cleanly, and if something holds it up (a sound device that takes no more
// data, a lock held by a blocked thread), the process ends at once.
#pragma once

// Time a quit signal leaves for the clean shutdown, milliseconds.
constexpr int QUIT_GRACE_MS = 1500;

// Starts the watchdog thread, which sleeps until arm_quit_watchdog wakes it.
// Call it before the quit signals are caught; calls after the first do nothing.
void start_quit_watchdog();

// From a signal handler (it is async-signal-safe): the process is to end
// QUIT_GRACE_MS from now with status 128 + sig unless it has ended by then.
// The first signal's number is the one used. Nothing before start_quit_watchdog.
void arm_quit_watchdog(int sig);

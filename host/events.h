// One place where the foreground thread sleeps.  Everything that can give the
// program something to do (a key, a mouse change, bytes from a line, a script
// step, an exit request) calls notify(); a loop with nothing to do reads
// activity(), checks its sources, and sleeps in wait_activity() until the count
// moves or its time limit passes.  Nothing ever spins.
#pragma once

#include <cstdint>

namespace host {
uint64_t activity();
void notify();
// Returns true when activity() differs from `seen` (at once if it already
// does), false when timeout_ms passed first.  timeout_ms < 0 waits for ever.
bool wait_activity(uint64_t seen, int timeout_ms);

// An orderly end asked for from outside the main loop (a script's `exit`, the
// window being closed).  The main loop checks it each pass.
void request_exit(int status);
bool exit_requested(int* status);
// Forgets an exit request (for a program that declined it, and for tests).
void clear_exit_request();
}  // namespace host

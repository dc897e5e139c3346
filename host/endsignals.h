// SIGTERM and SIGHUP (a system shutting down, the terminal the program was
// started from going away) end the program through its normal shutdown: they
// become an exit request (host/events.h) that the main loop and every modal
// loop see.
#pragma once

namespace host {
// Catches both signals from now on; a request made by either has status 0.
void catch_end_signals();
// The name of the signal that asked the program to end ("SIGTERM"), or null.
const char* end_signal();
}  // namespace host

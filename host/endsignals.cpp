#include "host/endsignals.h"

#include <signal.h>

#include <atomic>

#include "host/events.h"
#include "host/sigwatch.h"

namespace {

std::atomic<int> g_signal{0};

// On the signal watcher's thread: the first end signal is the one named, and
// each one asks for the exit.
void on_end_signal(int sig) {
  int expected = 0;
  g_signal.compare_exchange_strong(expected, sig);
  host::request_exit(0);
}

}  // namespace

namespace host {

void catch_end_signals() {
  watch_signal(SIGTERM, on_end_signal);
  watch_signal(SIGHUP, on_end_signal);
}

const char* end_signal() {
  switch (g_signal.load()) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return nullptr;
  }
}

}  // namespace host

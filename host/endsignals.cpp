#include "host/endsignals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "host/events.h"

namespace {

int g_pipe[2] = {-1, -1};
std::atomic<int> g_signal{0};

extern "C" void on_end_signal(int sig) {
  int saved = errno;
  char c = static_cast<char>(sig);
  ssize_t r = write(g_pipe[1], &c, 1);
  (void)r;
  errno = saved;
}

// Sleeps on the pipe; a signal becomes an exit request on this thread,
// where locking is allowed.
void watcher() {
  for (;;) {
    pollfd p{g_pipe[0], POLLIN, 0};
    int r = poll(&p, 1, -1);
    if (r < 0 && errno != EINTR) return;
    if (r > 0) {
      char buf[16];
      if (read(g_pipe[0], buf, sizeof buf) > 0) {
        int expected = 0;
        g_signal.compare_exchange_strong(expected, buf[0]);
        host::request_exit(0);
      }
    }
  }
}

}  // namespace

namespace host {

void catch_end_signals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    std::thread(watcher).detach();
    struct sigaction sa {};
    sa.sa_handler = on_end_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
  });
}

const char* end_signal() {
  switch (g_signal.load()) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return nullptr;
  }
}

}  // namespace host

#include "host/sigwatch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// Signal numbers go through the pipe as one byte each.
constexpr int kMaxSignal = 128;

int g_pipe[2] = {-1, -1};
std::atomic<void (*)(int)> g_calls[kMaxSignal];

// The only thing a caught signal does: one byte, its number, into the pipe.
extern "C" void on_caught(int sig) {
  int saved = errno;
  unsigned char c = static_cast<unsigned char>(sig);
  ssize_t r = write(g_pipe[1], &c, 1);
  (void)r;
  errno = saved;
}

// Sleeps on the pipe and calls the function of each signal read from it.
void watcher() {
  for (;;) {
    pollfd p{g_pipe[0], POLLIN, 0};
    int r = poll(&p, 1, -1);
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) continue;
    unsigned char buf[64];
    ssize_t n;
    while ((n = read(g_pipe[0], buf, sizeof buf)) > 0)
      for (ssize_t i = 0; i < n; ++i)
        if (void (*call)(int) = g_calls[buf[i] % kMaxSignal].load()) call(buf[i]);
  }
}

bool start_watcher() {
  static bool started = [] {
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    try {
      std::thread(watcher).detach();
    } catch (const std::system_error&) {
      close(g_pipe[0]);
      close(g_pipe[1]);
      g_pipe[0] = g_pipe[1] = -1;
      return false;
    }
    return true;
  }();
  return started;
}

}  // namespace

namespace host {

bool watch_signal(int sig, void (*on_signal)(int)) {
  if (sig <= 0 || sig >= kMaxSignal || !start_watcher()) return false;
  static std::mutex m;
  std::lock_guard<std::mutex> lock(m);
  if (g_calls[sig].exchange(on_signal) != nullptr) return true;  // caught already
  struct sigaction sa {};
  sa.sa_handler = on_caught;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  if (sigaction(sig, &sa, nullptr) == 0) return true;
  g_calls[sig].store(nullptr);
  return false;
}

}  // namespace host

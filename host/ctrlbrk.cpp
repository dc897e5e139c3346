// Ctrl-Break: the window's Ctrl+Pause and SIGINT set a pending flag; the
// handler runs later on the foreground thread (run_pending_break).
#include "host/ctrlbrk.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include "host/events.h"
#include "host/input.h"

namespace {

std::atomic<bool> g_pending{false};
std::atomic<int (*)()> g_handler{nullptr};
std::atomic<int> g_cbrk{1};

// The SIGINT side: the signal handler may only touch these two.
volatile std::sig_atomic_t g_sigint = 0;
int g_pipe[2] = {-1, -1};

extern "C" void on_sigint(int) {
  int saved = errno;
  g_sigint = 1;
  if (g_pipe[1] >= 0) {
    char c = 1;
    ssize_t r = write(g_pipe[1], &c, 1);
    (void)r;
  }
  errno = saved;
}

// Sleeps on the pipe and turns each SIGINT into raise_break(), which wakes
// whatever the foreground is waiting in.
void sigint_watcher() {
  for (;;) {
    pollfd p{g_pipe[0], POLLIN, 0};
    int r = poll(&p, 1, -1);
    if (r < 0 && errno != EINTR) return;
    if (r > 0) {
      char buf[64];
      while (read(g_pipe[0], buf, sizeof buf) > 0) {
      }
      if (g_sigint) {
        g_sigint = 0;
        host::raise_break();
      }
    }
  }
}

void install_sigint() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    std::thread(sigint_watcher).detach();
    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
  });
}

}  // namespace

void ctrlbrk(int (*handler)()) {
  g_handler.store(handler);
  install_sigint();
}

// There is no DOS break checking here; the setting is kept and returned.
int setcbrk(int cbrkvalue) {
  g_cbrk.store(cbrkvalue ? 1 : 0);
  return cbrkvalue;
}

namespace host {

void raise_break() {
  g_pending.store(true);
  notify();
}

bool run_pending_break() {
  if (!g_pending.load(std::memory_order_relaxed)) return false;
  if (!g_pending.exchange(false)) return false;
  int (*h)() = g_handler.load();
  if (!h) return false;  // no handler: the break is ignored
  // As with the DOS call-back, a handler returning 0 asks to end the program.
  if (h() == 0) request_exit(1);
  return true;
}

}  // namespace host

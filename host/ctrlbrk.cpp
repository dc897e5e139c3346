// Ctrl-Break: the window's Ctrl+Pause and SIGINT set a pending flag; the
// handler runs later on the foreground thread (run_pending_break).
#include "host/ctrlbrk.h"

#include <signal.h>

#include <atomic>

#include "host/events.h"
#include "host/input.h"
#include "host/sigwatch.h"

namespace {

std::atomic<bool> g_pending{false};
std::atomic<int (*)()> g_handler{nullptr};
std::atomic<int> g_cbrk{1};

// On the signal watcher's thread: SIGINT is a break like the window's, and
// raise_break() wakes whatever the foreground is waiting in.
void on_sigint(int) { host::raise_break(); }

}  // namespace

void ctrlbrk(int (*handler)()) {
  g_handler.store(handler);
  host::watch_signal(SIGINT, on_sigint);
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

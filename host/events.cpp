// The activity counter and the one condition variable the foreground sleeps on.
#include "host/events.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace host {
namespace {

struct Activity {
  std::mutex m;
  std::condition_variable cv;
  std::atomic<uint64_t> count{0};
  std::atomic<bool> exit_asked{false};
  std::atomic<int> exit_status{0};
};

// Built on first use, so producers running during static construction
// (the global mouse, for one) find it ready, and never destroyed: the
// signal watcher is a detached thread that may post an exit request while
// the main thread returns from main and runs the static destructors.
Activity& act() {
  static Activity& a = *new Activity;
  return a;
}

}  // namespace

uint64_t activity() { return act().count.load(std::memory_order_acquire); }

void notify() {
  Activity& a = act();
  {
    std::lock_guard<std::mutex> lk(a.m);
    a.count.fetch_add(1, std::memory_order_acq_rel);
  }
  a.cv.notify_all();
}

bool wait_activity(uint64_t seen, int timeout_ms) {
  Activity& a = act();
  auto moved = [&] { return a.count.load(std::memory_order_acquire) != seen; };
  std::unique_lock<std::mutex> lk(a.m);
  if (timeout_ms < 0) {
    a.cv.wait(lk, moved);
    return true;
  }
  return a.cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), moved);
}

void request_exit(int status) {
  Activity& a = act();
  if (!a.exit_asked.exchange(true)) a.exit_status.store(status);
  notify();
}

bool exit_requested(int* status) {
  Activity& a = act();
  if (!a.exit_asked.load()) return false;
  if (status) *status = a.exit_status.load();
  return true;
}

void clear_exit_request() {
  Activity& a = act();
  a.exit_status.store(0);
  a.exit_asked.store(false);
}

}  // namespace host

// Caught signals: each goes to its own function on the watcher thread;
// Ctrl-Break's SIGINT and the end signals share that one watcher.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "host/ctrlbrk.h"
#include "host/endsignals.h"
#include "host/events.h"
#include "host/sigwatch.h"

namespace {

struct Seen {
  std::atomic<int> sig{0};
  std::atomic<int> calls{0};
  std::atomic<bool> on_raiser{false};
};
Seen g_usr1, g_usr2;
std::thread::id g_raiser;

void note(Seen& s, int sig) {
  s.sig.store(sig);
  s.on_raiser.store(std::this_thread::get_id() == g_raiser);
  s.calls.fetch_add(1);
  host::notify();
}
void on_usr1(int sig) { note(g_usr1, sig); }
void on_usr2(int sig) { note(g_usr2, sig); }

// Sleeps on the activity count until `done` holds.
template <class Pred>
void wait_for(Pred done) {
  uint64_t seen = host::activity();
  while (!done()) {
    host::wait_activity(seen, -1);
    seen = host::activity();
  }
}

TEST(PlatformSignals, EachSignalReachesItsOwnFunctionOffTheRaisingThread) {
  g_raiser = std::this_thread::get_id();
  ASSERT_TRUE(host::watch_signal(SIGUSR1, on_usr1));
  ASSERT_TRUE(host::watch_signal(SIGUSR2, on_usr2));
  struct Case {
    int sig;
    Seen* target;
    Seen* other;
  } cases[] = {{SIGUSR1, &g_usr1, &g_usr2}, {SIGUSR2, &g_usr2, &g_usr1}, {SIGUSR1, &g_usr1, &g_usr2}};
  for (const Case& c : cases) {
    int before = c.target->calls.load();
    int other_before = c.other->calls.load();
    std::raise(c.sig);
    wait_for([&] { return c.target->calls.load() > before; });
    EXPECT_EQ(c.target->calls.load(), before + 1) << c.sig;
    EXPECT_EQ(c.target->sig.load(), c.sig);
    EXPECT_FALSE(c.target->on_raiser.load()) << "the handler itself must not call out";
    EXPECT_EQ(c.other->calls.load(), other_before) << c.sig;
  }
}

TEST(PlatformSignals, WatchingAgainChangesTheFunction) {
  g_raiser = std::this_thread::get_id();
  ASSERT_TRUE(host::watch_signal(SIGUSR1, on_usr1));
  ASSERT_TRUE(host::watch_signal(SIGUSR1, on_usr2));
  int usr1 = g_usr1.calls.load(), usr2 = g_usr2.calls.load();
  std::raise(SIGUSR1);
  wait_for([&] { return g_usr2.calls.load() > usr2; });
  EXPECT_EQ(g_usr2.sig.load(), SIGUSR1);
  EXPECT_EQ(g_usr1.calls.load(), usr1);
}

TEST(PlatformSignals, NumbersOutsideTheTableAreRefused) {
  for (int sig : {0, -1, 128, 1000}) EXPECT_FALSE(host::watch_signal(sig, on_usr1)) << sig;
}

std::atomic<int> g_breaks{0};
int counts_break() {
  ++g_breaks;
  return 1;   // go on running
}

TEST(PlatformSignals, BreakAndEndSignalsWorkSideBySide) {
  host::clear_exit_request();
  host::run_pending_break();
  g_breaks = 0;
  ctrlbrk(counts_break);
  host::catch_end_signals();
  ASSERT_EQ(host::end_signal(), nullptr);

  // SIGTERM: an exit request with status 0 and its name; no break.
  std::raise(SIGTERM);
  int status = -1;
  wait_for([&] { return host::exit_requested(&status); });
  EXPECT_EQ(status, 0);
  ASSERT_NE(host::end_signal(), nullptr);
  EXPECT_STREQ(host::end_signal(), "SIGTERM");
  EXPECT_FALSE(host::run_pending_break());
  EXPECT_EQ(g_breaks.load(), 0);

  // SIGINT after it still reaches the break handler on the foreground's poll,
  // and leaves the request be.
  std::raise(SIGINT);
  wait_for([] { return host::run_pending_break(); });
  EXPECT_EQ(g_breaks.load(), 1);
  ASSERT_TRUE(host::exit_requested(&status));
  EXPECT_EQ(status, 0);

  // SIGHUP asks again; the first end signal stays the one named.
  host::clear_exit_request();
  std::raise(SIGHUP);
  wait_for([&] { return host::exit_requested(&status); });
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(host::end_signal(), "SIGTERM");
  EXPECT_FALSE(host::run_pending_break());
  EXPECT_EQ(g_breaks.load(), 1);
  host::clear_exit_request();
}

}  // namespace

// Sleeping waits: wait_activity, delay, the clock, exit requests.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "host/clock.h"
#include "host/events.h"

namespace {


TEST(PlatformEvents, WaitWakesOnNotify) {
  // The count is read before the thread starts, so a notify that lands before the wait begins
  // still differs from it and is not lost.
  uint64_t seen = host::activity();
  std::thread t([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    host::notify();
  });
  EXPECT_TRUE(host::wait_activity(seen, 5000));
  t.join();
  EXPECT_NE(host::activity(), seen);
}

TEST(PlatformEvents, WaitReturnsAtOnceWhenActivityMoved) {
  uint64_t seen = host::activity();
  host::notify();
  // A zero timeout leaves no time to sleep, so true here comes from the count having moved past
  // the snapshot.
  EXPECT_TRUE(host::wait_activity(seen, 0));
  EXPECT_TRUE(host::wait_activity(seen, 5000));
}

TEST(PlatformEvents, WaitTimesOutAfterItsTime) {
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(host::wait_activity(host::activity(), 100));
  auto wall = std::chrono::steady_clock::now() - t0;
  // Only a lower bound is checked, with 5 ms of slack; a loaded machine may wake later.
  EXPECT_GE(wall, std::chrono::milliseconds(95));
}

TEST(PlatformEvents, DelayWaitsAndMillisFollows) {
  uint32_t m0 = millis();
  delay(120);
  // Unsigned subtraction stays right if the counter wraps: from 0xFFFFFFF0 to 0x68 is 120.
  uint32_t elapsed = millis() - m0;
  EXPECT_GE(elapsed, 119u);
  delay(0);
}

TEST(PlatformEvents, LocalTimeIsToday) {
  std::tm t = host::local_time();
  std::time_t now = std::time(nullptr);
  std::tm ref{};
  localtime_r(&now, &ref);
  EXPECT_EQ(t.tm_year, ref.tm_year);
  EXPECT_EQ(t.tm_yday, ref.tm_yday);
}

TEST(PlatformEvents, FirstExitRequestWins) {
  int status = -1;
  host::clear_exit_request();
  EXPECT_FALSE(host::exit_requested(&status));
  // Taken before the requests, so the zero-timeout wait below shows that asking for exit also
  // wakes a sleeper.
  uint64_t seen = host::activity();
  host::request_exit(7);
  host::request_exit(3);
  EXPECT_TRUE(host::wait_activity(seen, 0));
  ASSERT_TRUE(host::exit_requested(&status));
  EXPECT_EQ(status, 7);
  host::clear_exit_request();
  EXPECT_FALSE(host::exit_requested(&status));
}

}  // namespace

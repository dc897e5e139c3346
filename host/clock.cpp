// The millisecond clock, sleeping pauses and the calendar.
#include "host/clock.h"

#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point start_time() {
  static const Clock::time_point start = Clock::now();
  return start;
}
// Takes the start during static initialisation, so millis() counts from
// program start even when its first caller comes later.
const Clock::time_point g_start_taken = start_time();
}  // namespace

uint32_t millis() { return static_cast<uint32_t>(host::micros() / 1000); }

void delay(unsigned ms) {
  if (ms == 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace host {
uint64_t micros() {
  auto d = Clock::now() - start_time();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
}

std::tm local_time() {
  std::time_t now = std::time(nullptr);
  std::tm out{};
  localtime_r(&now, &out);
  return out;
}
}  // namespace host

// VyxTerm with nothing to do: the share of one processor core it uses while
// idle, headless and in a window (under Xvfb when there is no display).
// Brief by default (2 s each); VYX_BENCH_FULL=1 measures 10 s each.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/idle_child.h"

namespace {

// The line's program: swallows the greeting, reports, then stays silent.
const char* kLine = "--com1=exec:printf '\\033[6n'; head -c 6 >/dev/null; echo ready >\"$READY\"; exec cat >/dev/null";

bool measure(const char* what, const std::vector<std::string>& args,
             const std::vector<std::string>& env, double seconds) {
  bench::Child c = bench::start_vyxterm(args, env);
  // Start-up includes the six-second logo before the greeting.
  if (!bench::wait_ready(c, 20000)) {
    std::printf("idle %-9s: did not start\n", what);
    bench::stop(c);
    return false;
  }
  // A second for the last frames of the start-up to reach the window.
  struct timespec settle{1, 0};
  nanosleep(&settle, nullptr);
  double cpu0 = bench::cpu_seconds(c.pid), t0 = bench::wall_seconds();
  struct timespec ts{static_cast<time_t>(seconds),
                     static_cast<long>((seconds - static_cast<long>(seconds)) * 1e9)};
  nanosleep(&ts, nullptr);
  double cpu1 = bench::cpu_seconds(c.pid), t1 = bench::wall_seconds();
  bench::stop(c);
  double share = (cpu1 - cpu0) / (t1 - t0);
  std::printf("idle %-9s: %.3f%% of one core over %.1f s (%.4f s processor time)%s\n", what,
              share * 100.0, t1 - t0, cpu1 - cpu0, share < 0.01 ? "" : "  [above 1%]");
  return true;
}

}  // namespace

int main() {
  const char* full = std::getenv("VYX_BENCH_FULL");
  double seconds = (full && std::string(full) == "1") ? 10.0 : 2.0;

  measure("headless", {"--headless", kLine}, {}, seconds);

  std::string display;
  pid_t xvfb = bench::start_xvfb(display);
  if (display.empty()) {
    std::printf("idle window  : skipped (no display and no Xvfb)\n");
  } else {
    measure("window", {kLine}, {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"}, seconds);
  }
  bench::stop_pid(xvfb);
  return 0;  // timings never fail the run
}

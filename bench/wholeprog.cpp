// The whole program as a terminal: VyxTerm, headless, receives the terminal
// benchmark's stream of remote output through an exec:cat line until its last
// byte is drawn.  The figure is its rate as a ratio against the decoder
// alone (term_bench's text plane writing the same bytes), measured in the
// same run.  Brief by default (1 MiB); VYX_BENCH_FULL=1 uses 16 MiB.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench/idle_child.h"

namespace {

// The stream ends with a mark the script waits for; the colour reset first
// closes whatever sequence the cut left open.
const char* kEndMark = "\r\n\x1b[0m\r\nWHOLEPROG-END-MARK\r\n";

std::string run_capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace

int main() {
  const char* full = std::getenv("VYX_BENCH_FULL");
  const size_t bytes = (full && std::strcmp(full, "1") == 0) ? (16u << 20) : (1u << 20);
  const char* bin = std::getenv("VYX_BINARY_DIR");
  const std::string term_bench = std::string(bin ? bin : "..") + "/bench/term_bench";

  char tmpl[] = "/tmp/vyxwholeXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string stream = dir + "/stream.bin", script = dir + "/run.vs";
  const std::string n = std::to_string(bytes);
  run_capture(term_bench + " --stream bbs --bytes " + n + " --write-stream " + stream);
  {
    std::ofstream(stream, std::ios::binary | std::ios::app) << kEndMark;
    std::ofstream(script) << "waitfor WHOLEPROG-END-MARK 900000\ntype k\nwait 2000\nexit 0\n";
  }

  // The decoder alone, on the same bytes.
  std::string alone = run_capture(term_bench + " --stream bbs --bytes " + n + " --reps 1 --no-peer");
  const char* key = "decoder_bytes_per_sec ";
  size_t at = alone.find(key);
  double decoder = at == std::string::npos ? 0 : std::atof(alone.c_str() + at + std::strlen(key));

  // The whole program: the line's program waits for the greeting, says it
  // starts, sends the stream, and says so again once the script's key shows
  // that the end mark was drawn.
  std::string line = "--com1=exec:printf '\\033[6n'; head -c 6 >/dev/null; echo r >\"$READY\"; cat '" + stream +
                     "'; head -c 1 >/dev/null; echo d >\"$READY\"; exec cat >/dev/null";
  bench::Child c = bench::start_vyxterm({"--headless", line, "--script=" + script}, {});
  double rate = 0, cpu = 0, wall = 0;
  if (bench::wait_ready(c, 30000)) {
    double t0 = bench::wall_seconds(), c0 = bench::cpu_seconds(c.pid);
    if (bench::wait_ready(c, 900000)) {
      wall = bench::wall_seconds() - t0;
      cpu = bench::cpu_seconds(c.pid) - c0;
      rate = static_cast<double>(bytes) / wall;
    }
  }
  bench::stop(c);
  std::remove(stream.c_str());
  std::remove(script.c_str());
  std::remove(dir.c_str());

  std::printf("whole program: %zu bytes through exec:cat, headless\n", bytes);
  if (rate <= 0) {
    std::printf("whole program: did not finish\n");
    return 0;
  }
  std::printf("whole program: %.2f MB/s (%.2f s, %.2f s processor time)\n", rate / 1e6, wall, cpu);
  if (decoder > 0) {
    std::printf("decoder alone: %.2f MB/s\n", decoder / 1e6);
    std::printf("ratio whole program / decoder alone: %.2f\n", rate / decoder);
  } else {
    std::printf("decoder alone: not measured (term_bench missing)\n");
  }
  return 0;  // timings never fail the run
}

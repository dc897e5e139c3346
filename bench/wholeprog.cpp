// The whole program as a terminal: VyxTerm, headless, receives the terminal
// benchmark's stream of remote output through an exec:cat line until its last
// byte is drawn.  The figure is its rate as a ratio against the decoder
// alone (term_bench's text plane writing the same bytes), measured in the
// same run: decoder and program runs in turn, each program run against the
// decoder runs on either side of it, with the medians of both rates and of
// the rounds' ratios.  Brief by default (1 MiB, one round); VYX_BENCH_FULL=1
// uses 16 MiB and fifteen rounds.
//
// The line's program knows when the last byte is drawn without any help
// from a script: after the stream it asks for the terminal's status
// (ESC [5n), which the window answers once everything before the question
// is on the screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/idle_child.h"

namespace {

// The stream ends with a colour reset that closes whatever sequence the cut
// left open, then the status request.
const char* kEnd = "\r\n\x1b[0m\r\n\x1b[5n";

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

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

struct Round {
  double rate = 0, wall = 0, cpu = 0;
};

// One run of the whole program over the stream file.  The line's program
// waits for the answer to a cursor-position request (the main loop runs),
// says it starts, sends the stream and the status request, and says so again
// when the answer (ESC [0n, four bytes) has come back.
Round whole_program(const std::string& stream, size_t bytes) {
  std::string line = "--com1=exec:printf '\\033[6n'; head -c 6 >/dev/null; echo r >\"$READY\"; cat '" + stream +
                     "'; head -c 4 >/dev/null; echo d >\"$READY\"; exec cat >/dev/null";
  bench::Child c = bench::start_vyxterm({"--headless", line}, {});
  Round r;
  if (bench::wait_ready(c, 30000)) {
    double t0 = bench::wall_seconds(), c0 = bench::cpu_seconds(c.pid);
    if (bench::wait_ready(c, 900000)) {
      r.wall = bench::wall_seconds() - t0;
      r.cpu = bench::cpu_seconds(c.pid) - c0;
      r.rate = static_cast<double>(bytes) / r.wall;
    }
  }
  bench::stop(c);
  return r;
}

}  // namespace

int main() {
  const char* full = std::getenv("VYX_BENCH_FULL");
  const bool is_full = full && std::strcmp(full, "1") == 0;
  const size_t bytes = is_full ? (16u << 20) : (1u << 20);
  const int rounds = is_full ? 15 : 1;
  const char* bin = std::getenv("VYX_BINARY_DIR");
  const std::string term_bench = std::string(bin ? bin : "..") + "/bench/term_bench";

  char tmpl[] = "/tmp/vyxwholeXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string stream = dir + "/stream.bin";
  const std::string n = std::to_string(bytes);
  run_capture(term_bench + " --stream bbs --bytes " + n + " --write-stream " + stream);
  std::ofstream(stream, std::ios::binary | std::ios::app) << kEnd;

  std::printf("whole program: %zu bytes through exec:cat, headless, %d round%s\n", bytes, rounds,
              rounds == 1 ? "" : "s");
  // This machine's speed drifts from one second to the next, so each
  // program run is set against the decoder runs just before and just after
  // it (their geometric mean): decoder, program, decoder, program, ...
  auto decoder_alone = [&]() {
    std::string alone = run_capture(term_bench + " --stream bbs --bytes " + n + " --reps 1 --no-peer");
    const char* key = "decoder_bytes_per_sec ";
    size_t at = alone.find(key);
    return at == std::string::npos ? 0.0 : std::atof(alone.c_str() + at + std::strlen(key));
  };
  std::vector<double> decoders, programs, ratios;
  double before = decoder_alone();
  if (before > 0) decoders.push_back(before);
  for (int k = 0; k < rounds; ++k) {
    Round r = whole_program(stream, bytes);
    const double after = decoder_alone();
    if (after > 0) decoders.push_back(after);
    if (r.rate <= 0) {
      std::printf("round %d: the whole program did not finish\n", k + 1);
      before = after;
      continue;
    }
    std::printf("round %d: whole program %.2f MB/s (%.2f s, %.2f s processor time)", k + 1, r.rate / 1e6, r.wall,
                r.cpu);
    programs.push_back(r.rate);
    if (before > 0 && after > 0) {
      const double decoder = std::sqrt(before * after);
      std::printf("   decoder alone %.2f / %.2f MB/s   ratio %.2f", before / 1e6, after / 1e6, r.rate / decoder);
      ratios.push_back(r.rate / decoder);
    }
    std::printf("\n");
    before = after;
  }
  std::remove(stream.c_str());
  std::remove(dir.c_str());

  if (programs.empty()) {
    std::printf("whole program: did not finish\n");
    return 0;
  }
  std::printf("whole program: %.2f MB/s (median)\n", median(programs) / 1e6);
  if (decoders.empty()) {
    std::printf("decoder alone: not measured (term_bench missing)\n");
    return 0;
  }
  std::printf("decoder alone: %.2f MB/s (median)\n", median(decoders) / 1e6);
  std::printf("ratio whole program / decoder alone: %.2f (median of the rounds)\n", median(ratios));
  return 0;  // timings never fail the run
}

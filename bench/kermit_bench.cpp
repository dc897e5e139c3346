// Kermit in both directions, ours against gkermit, set against gkermit
// talking to gkermit through the same line simulator with the same file and
// the same packet length (94, what our side negotiates; gkermit is told
// -e 94, and -S so that it waits for each acknowledgement as we do):
// throughput on an unlimited line, and line efficiency (file bytes over
// what the line could carry) at 115200 bits per second.  Both are taken
// over the steady part of the transfer (5% to 95% of the bytes in the
// data's direction), which leaves out the fixed waits at the start and end.
//
// With --noise, instead: runs through a line that drops bytes and flips
// bits, from fixed seeds, counting the runs that ended with the file whole,
// the runs that failed, and the runs that reported success with a damaged
// file, ours next to gkermit-to-gkermit.
//
// Brief by default; VYX_BENCH_FULL=1 runs every case at full size.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/span.h"
#include "comm/commport.h"
#include "comm/portlines.h"
#include "xfer/fltrstat.h"
#include "xfer/kermit.h"

namespace {

namespace fs = std::filesystem;


std::string slurp(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

const char* kSend = "gkermit -q -i -P -e 94 -S -s src.bin";
const char* kRecv = "gkermit -q -i -P -e 94 -S -r";

std::string sim_opts(long rate, const std::string& span, const std::string& noise) {
  std::string o = "--span '" + span + "' --time-limit 120 " + noise;
  if (rate > 0) o += " --rate " + std::to_string(rate);
  return o;
}

// gkermit on both ends: the sender on side A, the receiver on side B.
// Returns whether gkermit said the transfer went well.
bool run_peers(const std::string& dir, long rate, const std::string& noise, Span& s) {
  std::string span = dir + "/span.peer";
  fs::remove_all(dir + "/out");
  fs::create_directories(dir + "/out");
  std::string cmd = "cd '" + dir + "' && unset GKERMIT && '" VYX_LINESIM "' " +
                    sim_opts(rate, span, noise) + " -a '" + kSend + " 2>/dev/null' -b 'cd out && " +
                    kRecv + " 2>/dev/null' 2>/dev/null";
  bool ok = std::system(cmd.c_str()) == 0;
  s = read_span(span, "a>b");
  return ok;
}

// Ours against gkermit; returns whether our side said the file was done.
bool run_ours(bool send, const std::string& dir, long rate, const std::string& noise, Span& s) {
  std::string span = dir + "/span.ours";
  fs::remove_all(dir + "/out");
  fs::create_directories(dir + "/out");
  std::string peer = send ? std::string("cd out && ") + kRecv : std::string(kSend);
  set_port_line(1, "exec:cd '" + dir + "' && unset GKERMIT && '" VYX_LINESIM "' " +
                       sim_opts(rate, span, noise) + " -b '" + peer + " 2>/dev/null' 2>/dev/null");
  DEFAULTS d;
  std::snprintf(d.DLPath, sizeof d.DLPath, "%s/out/", dir.c_str());
  FlTrStat::trail().clear();
  {
    commport port(1, 2400, 0, 8, 1);
    if (send)
      SendKermit(port, d, dir + "/src.bin");
    else
      RecvKermit(port, d);
  }
  s = read_span(span, send ? "a>b" : "b>a");
  const char* done = send ? "File Done!" : "File Done.";
  for (const std::string& t : FlTrStat::trail())
    if (t == done) return true;
  return false;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void make(const std::string& dir, std::size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (auto& ch : s) ch = static_cast<char>(g());
  std::ofstream(dir + "/src.bin", std::ios::binary).write(s.data(), static_cast<std::streamsize>(s.size()));
}

void speed(const std::string& dir, bool full) {
  const std::size_t fast_size = full ? 2u << 20 : 128u << 10;
  const std::size_t slow_size = full ? 128u << 10 : 16u << 10;
  const long rate = 115200;
  const int reps = full ? 5 : 1;
  std::printf("unthrottled: median of %d runs each; packets of 94\n", reps);
  std::printf("%-4s | %10s %12s %6s | %8s %8s %7s\n", "dir", "ours KB/s", "gkermit KB/s", "ratio",
              "ours eff", "gk eff", "diff");
  for (bool send : {true, false}) {
    if (!full && !send) continue;
    bool all = true;
    auto kbs = [](const Span& s, std::size_t file) {
      return s.ok() ? 0.9 * static_cast<double>(file) / (s.t95 - s.t5) / 1024.0 : 0.0;
    };
    make(dir, fast_size, 42);
    std::vector<double> ov, pv;
    for (int i = 0; i < reps; ++i) {
      Span s;
      all = run_ours(send, dir, 0, "", s) && all;
      ov.push_back(kbs(s, fast_size));
      run_peers(dir, 0, "", s);
      pv.push_back(kbs(s, fast_size));
    }
    make(dir, slow_size, 43);
    Span os, ps;
    all = run_ours(send, dir, rate, "", os) && all;
    run_peers(dir, rate, "", ps);
    auto eff = [&](const Span& s) {
      return s.ok() ? 0.9 * static_cast<double>(slow_size) / ((s.t95 - s.t5) * rate / 10.0) : 0.0;
    };
    double ko = median(ov), kp = median(pv), eo = eff(os), ep = eff(ps);
    std::printf("%-4s | %10.0f %12.0f %6.2f | %7.1f%% %7.1f%% %+6.1f%s\n", send ? "send" : "recv", ko, kp,
                kp > 0 ? ko / kp : 0.0, eo * 100, ep * 100, (eo - ep) * 100,
                all ? "" : "  (a transfer failed)");
    std::fflush(stdout);
  }
}

void noise(const std::string& dir, bool full) {
  const std::size_t size = 24u << 10;
  const int seeds = full ? 10 : 2;
  std::printf("noise: %zu-byte file, %d seeds per line (drop and flip each at P per byte);\n"
              "whole / failed / damaged but reported done, median seconds a run\n",
              size, seeds);
  std::printf("%-8s | %-24s | %-24s | %-24s\n", "P", "ours -> gkermit", "gkermit -> ours",
              "gkermit -> gkermit");
  for (const char* p : {"0.00001", "0.0001", "0.001"}) {
    int c[3][3] = {};
    std::vector<double> secs[3];
    for (int seed = 1; seed <= seeds; ++seed) {
      make(dir, size, static_cast<unsigned>(seed));
      const std::string want = slurp(dir + "/src.bin");
      const std::string opts = std::string("--seed ") + std::to_string(seed) + " --flip " + p + " --drop " + p;
      Span s;
      for (int k = 0; k < 3; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        bool said = k < 2 ? run_ours(k == 0, dir, 0, opts, s) : run_peers(dir, 0, opts, s);
        secs[k].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        bool whole = slurp(dir + "/out/src.bin") == want;
        ++c[k][whole ? 0 : said ? 2 : 1];
      }
    }
    std::printf("%-8s |", p);
    for (int k = 0; k < 3; ++k)
      std::printf(" %3d / %3d / %3d  %5.1f s |", c[k][0], c[k][1], c[k][2], median(secs[k]));
    std::printf("\n");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* f = std::getenv("VYX_BENCH_FULL");
  const bool full = f && std::string(f) == "1";
  char tmpl[] = "/tmp/vyx-kbench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  kermit::set_trace(nullptr);
  const bool want_noise = argc > 1 && std::strcmp(argv[1], "--noise") == 0;
  if (want_noise)
    noise(dir, full);
  else
    speed(dir, full);
  fs::remove_all(dir);
  return 0;
}

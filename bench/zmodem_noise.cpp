// Zmodem through a damaged line: bits flipped and bytes dropped at a given
// rate (each per byte, both directions), fixed seeds.  For each rate and
// direction, ours against lrzsz and lrzsz against lrzsz on the same line
// with the same file: how many runs ended with the file whole, how many
// ended with a failure, and how many claimed success with a damaged file
// (which must be none), with the median time of a run.
//
// Brief by default; VYX_BENCH_FULL=1 runs every rate with several seeds.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "comm/commport.h"
#include "comm/portlines.h"
#include "xfer/fltrstat.h"
#include "xfer/zrecv.h"
#include "xfer/zsend.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Tally {
  int whole = 0, failed = 0, damaged = 0;
  std::vector<double> secs;
  void add(bool claimed, bool same, double s) {
    if (claimed && same) ++whole;
    else if (claimed) ++damaged;
    else ++failed;
    secs.push_back(s);
  }
  double median() const {
    if (secs.empty()) return 0;
    std::vector<double> v = secs;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }
};

double since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::string sim(double rate, int seed, int limit) {
  char b[160];
  std::snprintf(b, sizeof b, "--seed %d --flip %g --drop %g --time-limit %d", seed, rate, rate, limit);
  return b;
}

}  // namespace

int main() {
  const bool full = std::getenv("VYX_BENCH_FULL") && std::string(std::getenv("VYX_BENCH_FULL")) == "1";
  char tmpl[] = "/tmp/vyx-znoise-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  const std::vector<double> rates = full ? std::vector<double>{1e-5, 1e-4, 1e-3} : std::vector<double>{1e-4};
  const int seeds = full ? 5 : 1;
  const int limit = 60;
  const std::size_t size = full ? 48 * 1024 : 16 * 1024;

  fs::create_directories(dir + "/up");
  {
    std::mt19937 g(43);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(g());
    std::ofstream(dir + "/up/noisy.dat", std::ios::binary).write(s.data(), static_cast<std::streamsize>(s.size()));
  }
  const std::string data = read_all(dir + "/up/noisy.dat");
  const std::string pre = "LD_PRELOAD=" VYX_PEERDELAY " ";

  std::printf("Zmodem, %zu-byte file, bit flips and dropped bytes at each rate, %d seeds, %d s limit\n", size,
              seeds, limit);
  std::printf("%-6s %-5s | %-22s | %-22s\n", "rate", "dir", "ours whole/fail/bad  s", "lrzsz whole/fail/bad  s");
  for (double rate : rates) {
    for (bool send : {true, false}) {
      Tally ours, peer;
      for (int seed = 1; seed <= seeds; ++seed) {
        const std::string opts = sim(rate, seed * 101 + (send ? 0 : 7), limit);
        // Ours, with lrzsz on the other side.
        fs::remove_all(dir + "/down");
        fs::create_directories(dir + "/down");
        auto t0 = std::chrono::steady_clock::now();
        bool claimed = false;
        {
          DEFAULTS d;
          std::snprintf(d.ULPath, sizeof d.ULPath, "%s/up/", dir.c_str());
          std::snprintf(d.DLPath, sizeof d.DLPath, "%s/down/", dir.c_str());
          std::string cmd = send ? "cd '" + dir + "/down' && " + pre + "rz -q 2>/dev/null"
                                 : "cd '" + dir + "/up' && " + pre + "sz -q noisy.dat 2>/dev/null";
          set_port_line(1, "exec:'" VYX_LINESIM "' " + opts + " -b '" + cmd + "' 2>/dev/null");
          commport port(1, 2400, 0, 8, 1);
          FlTrStat::trail().clear();
          if (send) {
            int all = 0;
            sndzmodem(port, d, "noisy.dat", &all);
            claimed = all == 1;
          } else {
            recvzmodem(port, d);
            for (const std::string& t : FlTrStat::trail())
              if (t == "Batch Done!") claimed = true;
          }
        }
        ours.add(claimed, read_all(dir + "/down/noisy.dat") == data, since(t0));
        // lrzsz on both ends; success is both exiting 0.
        fs::remove_all(dir + "/down");
        fs::create_directories(dir + "/down");
        t0 = std::chrono::steady_clock::now();
        std::string cmd = "'" VYX_LINESIM "' " + opts + " -a 'cd \"" + dir + "/up\" && " + pre +
                          "sz -q noisy.dat 2>/dev/null' -b 'cd \"" + dir + "/down\" && " + pre +
                          "rz -q 2>/dev/null' 2>/dev/null";
        int st = std::system(cmd.c_str());
        peer.add(st == 0, read_all(dir + "/down/noisy.dat") == data, since(t0));
      }
      std::printf("%-6g %-5s | %5d %4d %4d %6.1f | %5d %4d %4d %6.1f\n", rate, send ? "send" : "recv", ours.whole,
                  ours.failed, ours.damaged, ours.median(), peer.whole, peer.failed, peer.damaged, peer.median());
      std::fflush(stdout);
    }
  }
  fs::remove_all(dir);
  return 0;
}

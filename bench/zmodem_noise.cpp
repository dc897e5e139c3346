// Zmodem through a damaged line: bits flipped and bytes dropped at a given
// rate (each per byte, both directions), fixed seeds, on a line of 115200
// bits/s with the port at the same rate.  For each error rate, both
// directions of ours against lrzsz (our sender to rz, sz to our receiver)
// and lrzsz against lrzsz with the data going the same way through a
// simulator with the same settings and seed: how many runs ended with the
// file whole and success reported, how many with a failure reported, and
// how many reported success with a damaged file (which must be none).
// Times: the median of when the last byte crossed the simulated line (the
// protocol's own time: our window's closing tones and two-second pause
// are left out), and the longest run from start to the end of the
// program's call, which shows every run ends.  lrzsz's runs go at the same
// time as ours, each on its own simulated line.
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
#include <thread>
#include <vector>

#include "comm/commport.h"
#include "comm/portlines.h"
#include "xfer/fltrstat.h"
#include "xfer/zrecv.h"
#include "xfer/zsend.h"

namespace {

namespace fs = std::filesystem;

constexpr long kLineRate = 115200;

std::string read_all(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Tally {
  int whole = 0, failed = 0, damaged = 0;
  std::vector<double> wire, secs;
  void add(bool claimed, bool same, double w, double s) {
    if (claimed && same) ++whole;
    else if (claimed) ++damaged;
    else ++failed;
    wire.push_back(w);
    secs.push_back(s);
  }
  double median() const {
    if (wire.empty()) return 0;
    std::vector<double> v = wire;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  }
  double longest() const { return secs.empty() ? 0 : *std::max_element(secs.begin(), secs.end()); }
};

// When the last byte went through the simulator: the time of the last line
// of its trace.
double last_byte(const std::string& trace) {
  std::ifstream f(trace);
  std::string line;
  double t = 0;
  while (std::getline(f, line)) {
    double v = 0;
    if (std::sscanf(line.c_str(), "%lf", &v) == 1) t = v;
  }
  return t;
}

double since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

std::string sim(double rate, unsigned seed, int limit) {
  char b[200];
  std::snprintf(b, sizeof b, "--rate %ld --seed %u --flip %g --drop %g --time-limit %d", kLineRate, seed, rate,
                rate, limit);
  return b;
}

// A scratch directory with the file to send in up/ and an empty down/.
struct Run {
  std::string dir;
  Run(const std::string& base, const std::string& name, const std::string& data) : dir(base + "/" + name) {
    fs::remove_all(dir);
    fs::create_directories(dir + "/up");
    fs::create_directories(dir + "/down");
    std::ofstream(dir + "/up/noisy.dat", std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
  }
  bool same(const std::string& data) const { return read_all(dir + "/down/noisy.dat") == data; }
};

const std::string kPre = "LD_PRELOAD=" VYX_PEERDELAY " ";

// Ours against lrzsz; success is what our side reported.
bool ours(const Run& r, bool send, const std::string& opts) {
  DEFAULTS d;
  std::snprintf(d.ULPath, sizeof d.ULPath, "%s/up/", r.dir.c_str());
  std::snprintf(d.DLPath, sizeof d.DLPath, "%s/down/", r.dir.c_str());
  std::string cmd = send ? "cd '" + r.dir + "/down' && " + kPre + "rz -q 2>/dev/null"
                         : "cd '" + r.dir + "/up' && " + kPre + "sz -q noisy.dat 2>/dev/null";
  set_port_line(1, "exec:'" VYX_LINESIM "' " + opts + " --trace '" + r.dir + "/trace' -b '" + cmd + "' 2>/dev/null");
  commport port(1, static_cast<int16_t>(kLineRate & 0xFFFF), 0, 8, 1);
  FlTrStat::trail().clear();
  if (send) {
    int all = 0;
    sndzmodem(port, d, "noisy.dat", &all);
    return all == 1;
  }
  recvzmodem(port, d);
  for (const std::string& t : FlTrStat::trail())
    if (t == "Batch Done!") return true;
  return false;
}

// lrzsz on both ends, the sender on our side of the simulator when ours
// sends and on the far side when ours receives; success is both exiting 0.
bool theirs(const Run& r, bool send, const std::string& opts) {
  const std::string snd = "cd \"" + r.dir + "/up\" && " + kPre + "sz -q noisy.dat 2>/dev/null";
  const std::string rcv = "cd \"" + r.dir + "/down\" && " + kPre + "rz -q 2>/dev/null";
  const std::string& a = send ? snd : rcv;
  const std::string& b = send ? rcv : snd;
  std::string cmd = "'" VYX_LINESIM "' " + opts + " --trace '" + r.dir + "/trace' -a '" + a + "' -b '" + b +
                    "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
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

  std::string data(size, '\0');
  {
    std::mt19937 g(43);
    for (auto& c : data) c = static_cast<char>(g());
  }

  std::printf("Zmodem, %zu-byte file, %ld bits/s line and port, bit flips and dropped bytes at each rate,\n"
              "%d seeds, %d s limit; success: our window's \"Batch Done!\" / both lrzsz programs exit 0\n",
              size, kLineRate, seeds, limit);
  std::printf("%-6s %-15s | %4s %6s %6s %7s | %8s %9s\n", "rate", "transfer", "runs", "intact", "failed",
              "damaged", "wire s", "longest s");
  for (double rate : rates) {
    for (bool send : {true, false}) {
      Tally us, peer;
      for (int seed = 1; seed <= seeds; ++seed) {
        const std::string opts = sim(rate, static_cast<unsigned>(seed * 101 + (send ? 0 : 7)), limit);
        Run mine(dir, "ours", data), other(dir, "lrzsz", data);
        bool their_claim = false;
        double their_secs = 0;
        std::thread t([&] {
          auto t0 = std::chrono::steady_clock::now();
          their_claim = theirs(other, send, opts);
          their_secs = since(t0);
        });
        auto t0 = std::chrono::steady_clock::now();
        bool claimed = ours(mine, send, opts);
        double secs = since(t0);
        t.join();
        us.add(claimed, mine.same(data), last_byte(mine.dir + "/trace"), secs);
        peer.add(their_claim, other.same(data), last_byte(other.dir + "/trace"), their_secs);
      }
      auto row = [&](const char* what, const Tally& x) {
        std::printf("%-6g %-15s | %4d %6d %6d %7d | %8.1f %9.1f\n", rate, what, seeds, x.whole, x.failed,
                    x.damaged, x.median(), x.longest());
      };
      row(send ? "ours -> rz" : "sz -> ours", us);
      row("sz -> rz", peer);
      std::fflush(stdout);
    }
  }
  fs::remove_all(dir);
  return 0;
}

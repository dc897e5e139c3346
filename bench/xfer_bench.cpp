// Xmodem, Ymodem and Zmodem in both directions, ours against lrzsz talking to lrzsz
// through the same line simulator with the same file: throughput on an
// unlimited line, and line efficiency (file bytes over what the line could
// carry) at 2400, 9600 and 115200 bits per second.  No lrzsz receiver asks
// for streaming, so our Ymodem-G sender and sb both send to a G receiver of
// the benchmark's own (grecv).  Both are taken over the steady part of
// the transfer (from 5% to 95% of the bytes in the data's direction), so the
// fixed waits at the start and end of a file (the peers' and ours) are left
// out of the figures.
//
// Unthrottled figures swing with the machine's load from one run to the
// next, lrzsz's own as much as ours, so each side is run several times,
// alternately, and the medians are compared.
//
// Brief by default; VYX_BENCH_FULL=1 runs every case at full size.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/span.h"
#include "comm/commport.h"
#include "comm/portlines.h"
#include "xfer/xyrecv.h"
#include "xfer/xysend.h"
#include "xfer/zrecv.h"
#include "xfer/zsend.h"

namespace {

namespace fs = std::filesystem;

enum Proto { X128, X1K, YM, YG, ZM };
const char* proto_name(Proto p) {
  return p == X128 ? "Xmodem" : p == X1K ? "Xmodem-1k" : p == YM ? "Ymodem" : p == YG ? "Ymodem-G" : "Zmodem";
}

struct Case {
  bool send;  // our side sends
  Proto proto;
};

// The port's rate for a line of `rate` bits/s (0: unthrottled): waits for
// answers are timed from when the bytes can have crossed at the port's
// rate; 57600 is the fastest the port offers.
int port_rate(long rate) {
  long r = rate <= 0 || rate > 57600 ? 57600 : rate;
  return static_cast<int16_t>(r & 0xFFFF);
}

std::string sim_opts(long rate, const std::string& span) {
  std::string o = "--span '" + span + "' --time-limit 60";
  if (rate > 0) o += " --rate " + std::to_string(rate);
  return o;
}

// lrzsz on both ends: the sender on side A, the receiver on side B.
Span run_lrzsz(const Case& c, const std::string& dir, long rate) {
  std::string span = dir + "/span.peer";
  std::string snd = c.proto == X128 ? "sx -q src.bin" : c.proto == X1K ? "sx -q -k src.bin"
                    : c.proto == ZM ? "sz -q src.bin" : "sb -q -k src.bin";
  std::string rcv = c.proto == X128 || c.proto == X1K ? "rx -q -c out/got.bin"
                    : c.proto == ZM ? "rz -q" : c.send && c.proto == YG ? VYX_GRECV : "rb -q";
  fs::remove_all(dir + "/out");
  fs::create_directories(dir + "/out");
  // Both peers get a moment to send their last bytes before they put their
  // terminals back (see the tests' peer delay library).
  std::string pre = "LD_PRELOAD=" VYX_PEERDELAY " ";
  std::string into = c.proto == X128 || c.proto == X1K ? "" : "cd out && ";
  std::string cmd = "cd '" + dir + "' && '" VYX_LINESIM "' " + sim_opts(rate, span) + " -a '" + pre + snd +
                    " 2>/dev/null' -b '" + into + pre + rcv + " 2>/dev/null' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "lrzsz run failed: %s\n", cmd.c_str());
  return read_span(span, "a>b");
}

Span run_ours(const Case& c, const std::string& dir, long rate, int& result) {
  std::string span = dir + "/span.ours";
  fs::remove_all(dir + "/out");
  fs::create_directories(dir + "/out");
  std::string peer, into;
  if (c.send && (c.proto == YM || c.proto == YG || c.proto == ZM)) into = "cd out && ";
  if (c.send)
    peer = c.proto == YM ? "rb -q" : c.proto == YG ? VYX_GRECV : c.proto == ZM ? "rz -q" : "rx -q -c out/got.bin";
  else
    peer = c.proto == X128 ? "sx -q src.bin" : c.proto == X1K ? "sx -q -k src.bin"
           : c.proto == ZM ? "sz -q src.bin" : "sb -q -k src.bin";
  set_port_line(1, "exec:cd '" + dir + "' && '" VYX_LINESIM "' " + sim_opts(rate, span) + " -b '" + into + "LD_PRELOAD=" VYX_PEERDELAY " " + peer +
                       " 2>/dev/null' 2>/dev/null");
  DEFAULTS d;
  std::snprintf(d.DLPath, sizeof d.DLPath, "%s/out/", dir.c_str());
  {
    commport port(1, port_rate(rate), 0, 8, 1);
    if (c.proto == ZM) {
      int all = 0;
      result = c.send ? (sndzmodem(port, d, dir + "/src.bin", &all) == 1 && all == 1 ? 1 : 0)
                      : recvzmodem(port, d);
    } else if (c.send) {
      result = c.proto == YM || c.proto == YG ? SendY(port, d, dir + "/src.bin")
                             : SendX(port, c.proto == X1K ? 1 : 0, d, dir + "/src.bin");
    } else {
      result = c.proto == X128 || c.proto == X1K ? RecvX(port, 1, d, dir + "/out/got.bin")
                                                : RecvY(port, c.proto == YG ? 2 : 1, d);
    }
  }
  // The simulator has written its figures: closing the line ended it.
  return read_span(span, c.send ? "a>b" : "b>a");
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

// An argument picks the cases whose "dir protocol" holds it ("send Xmodem").
int main(int argc, char** argv) {
  const bool full = std::getenv("VYX_BENCH_FULL") && std::string(std::getenv("VYX_BENCH_FULL")) == "1";
  char tmpl[] = "/tmp/vyx-xbench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;

  std::vector<Case> cases;
  if (full) {
    for (Proto p : {X128, X1K, YM, YG, ZM}) cases.push_back({true, p});
    for (Proto p : {X128, X1K, YM, YG, ZM}) cases.push_back({false, p});
  } else {
    cases = {{true, X1K}, {true, YG}, {true, ZM}, {false, ZM}};
  }
  const std::size_t fast_size = full ? 4u << 20 : 256u << 10;
  // Rates for the efficiency, each with a file that takes some 20 s there.
  struct Rate {
    long bps;
    std::size_t size;
  };
  std::vector<Rate> rates = {{2400, 4u << 10}, {9600, 16u << 10}, {115200, 128u << 10}};
  if (!full) rates = {{115200, 16u << 10}};
  const int reps = full ? 7 : 1;

  auto make = [&](std::size_t n) {
    std::mt19937 g(42);
    std::string s(n, '\0');
    for (auto& ch : s) ch = static_cast<char>(g());
    std::ofstream(dir + "/src.bin", std::ios::binary).write(s.data(), static_cast<std::streamsize>(s.size()));
  };

  std::printf("unthrottled: median of %d runs each; efficiency: one run at each rate\n", reps);
  std::printf("%-4s %-10s | %10s %10s %6s |", "dir", "protocol", "ours KB/s", "lrzsz KB/s", "ratio");
  for (const Rate& r : rates) std::printf(" %6ld: ours  lrzsz  diff |", r.bps);
  std::printf("\n");
  for (const Case& c : cases) {
    std::string label = std::string(c.send ? "send " : "recv ") + proto_name(c.proto);
    if (argc > 1 && label.find(argv[1]) == std::string::npos) continue;
    bool failed = false;
    auto kbs = [](const Span& s) { return s.ok() ? 0.9 * s.bytes / (s.t95 - s.t5) / 1024.0 : 0.0; };
    make(fast_size);
    std::vector<double> ov, pv;
    for (int i = 0; i < reps; ++i) {
      int r = 0;
      ov.push_back(kbs(run_ours(c, dir, 0, r)));
      if (r != 1) failed = true;
      // No lrzsz receiver asks for streaming: our Ymodem-G receiver is set
      // against Ymodem; our G sender and sb both send to grecv.
      pv.push_back(kbs(run_lrzsz(c, dir, 0)));
    }
    double ko = median(ov), kp = median(pv);
    std::printf("%-4s %-10s | %10.0f %10.0f %6.2f |", c.send ? "send" : "recv", proto_name(c.proto), ko,
                kp, kp > 0 ? ko / kp : 0.0);
    std::fflush(stdout);
    for (const Rate& rt : rates) {
      make(rt.size);
      int r = 0;
      Span os = run_ours(c, dir, rt.bps, r);
      if (r != 1) failed = true;
      Span ps = run_lrzsz(c, dir, rt.bps);
      auto eff = [&](const Span& s) {
        return s.ok() ? 0.9 * static_cast<double>(rt.size) / ((s.t95 - s.t5) * rt.bps / 10.0) : 0.0;
      };
      double eo = eff(os), ep = eff(ps);
      std::printf(" %6.1f%% %6.1f%% %+5.1f |", eo * 100, ep * 100, (eo - ep) * 100);
      std::fflush(stdout);
    }
    std::printf("%s\n", failed ? "  (a transfer failed)" : "");
    std::fflush(stdout);
  }
  fs::remove_all(dir);
  return 0;
}

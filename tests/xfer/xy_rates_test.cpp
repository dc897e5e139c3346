// Xmodem, Xmodem-1k, Ymodem and Ymodem-G through the line simulator at the
// rates users run them at, both directions, against lrzsz and (for the
// streaming sender, which lrzsz cannot receive) a receiver of the tests'
// own; and on a line that drops bytes, against what lrzsz manages on its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/xfer/xy_peer.h"
#include "xfer/xyrecv.h"
#include "xfer/xysend.h"

namespace {

using namespace xt;
namespace fs = std::filesystem;

enum Proto { X128, X1K, YM, YG };
const char* proto_name(Proto p) {
  return p == X128 ? "Xmodem" : p == X1K ? "Xmodem1k" : p == YM ? "Ymodem" : "YmodemG";
}

// The fastest rate the port offers stands in for 115200 bits/s.
long port_rate(long line) { return line > 57600 ? 57600 : line; }

// Bytes the simulator moved in direction `dir` ("a>b": from our side).
long span_bytes(const std::string& path, const char* dir) {
  std::ifstream f(path);
  std::string d;
  long n = 0, got = -1;
  double a, b;
  while (f >> d >> n >> a >> b)
    if (d == dir) got = n;
  return got;
}

// The peer through the simulator on our exec line; its exit status goes to
// peer.status in `dir`.
std::string through_sim(const std::string& dir, const std::string& sim, const std::string& cmd) {
  return "exec:cd '" + dir + "' && '" VYX_LINESIM "' " + sim + " -b \"LD_PRELOAD='" VYX_PEERDELAY
         "' " + cmd + " 2>>peer.log; echo \\$? >peer.status\"";
}

int peer_status(const std::string& dir) {
  std::ifstream f(dir + "/peer.status");
  int s = -1;
  f >> s;
  return s;
}

// What our sender puts on the line for one file of `size` bytes in 1k mode
// with CRCs, each block once: its blocks, and for Ymodem the header and the
// end of the batch.
long bytes_once(Proto p, std::size_t size) {
  long k = p == X128 ? 0 : static_cast<long>(size / 1024);
  long s = static_cast<long>((size - 1024 * static_cast<std::size_t>(k) + 127) / 128);
  long crc = p == X128 ? 1 : 2;
  long n = k * (1027 + crc) + s * (131 + crc) + 1;  // and one EOT
  if (p == YM || p == YG) n += 2 * 133;
  return n;
}

struct RateCase {
  Proto proto;
  bool send;  // our side sends
  long rate;
};

std::size_t file_size(long rate) {
  return rate <= 1200 ? 1100 : rate <= 2400 ? 2200 : rate <= 9600 ? 8 * 1024 : 64 * 1024;
}

class Rates : public ::testing::TestWithParam<RateCase> {};

TEST_P(Rates, FileArrivesWholeAndBothSidesReportSuccess) {
  const RateCase c = GetParam();
  TempDir t;
  fs::create_directories(t / "up");
  fs::create_directories(t / "dl");
  const std::size_t size = file_size(c.rate);
  const std::string data = random_bytes(size, static_cast<unsigned>(c.rate + c.proto));
  write_file(t / "up/f.bin", data);
  const std::string sim = "--rate " + std::to_string(c.rate) + " --time-limit 120 --span '" +
                          t / "span" + "'";
  const bool xm = c.proto == X128 || c.proto == X1K;
  DEFAULTS d;
  std::snprintf(d.DLPath, sizeof d.DLPath, "%s", (t / "dl/").c_str());
  FlTrStat::trail().clear();
  int r = 0;
  std::string got;

  if (c.send && c.proto == YG) {
    // No lrzsz receiver asks for streaming: one of the tests' own does.
    std::vector<Block> blocks;
    {
      SimPair line(sim);
      ASSERT_FALSE(line.a.empty());
      auto port = open_port(line.a, port_rate(c.rate));
      Far far(line.b);
      // Long enough for a 1k block at the line's rate.
      int wait = 4000 + static_cast<int>(2 * 1029 * 10 * 1000 / c.rate);
      std::thread peer([&] { blocks = record(far, 'G', true, wait); });
      r = SendY(*port, d, t / "up/f.bin");
      peer.join();
    }
    for (const Block& b : blocks) {
      EXPECT_TRUE(b.check_ok);
      if (b.type != EOT && b.num != 0) got += b.data;
    }
    ASSERT_GE(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].data, header("f.bin" + std::string(1, '\0') + std::to_string(size)));
    EXPECT_EQ(blocks.back().data, std::string(128, '\0'));
    EXPECT_TRUE(got == padded(data));
  } else {
    std::string cmd, dir = t / "dl";
    if (c.send)
      cmd = xm ? std::string("rx -q ") + (c.proto == X1K ? "-c " : "") + "got.bin" : "rb -q";
    else
      cmd = std::string(xm ? "sx -q " : "sb -q ") + (c.proto == X1K ? "-k " : "") + "f.bin",
      dir = t / "up";
    {
      auto port = open_port(through_sim(dir, sim, cmd), port_rate(c.rate));
      ASSERT_EQ(port->Active, 1);
      if (c.send)
        r = xm ? SendX(*port, c.proto == X1K ? 1 : 0, d, t / "up/f.bin") : SendY(*port, d, t / "up/f.bin");
      else
        r = xm ? RecvX(*port, c.proto == X1K ? 1 : 0, d, "got.bin") : RecvY(*port, c.proto == YG ? 2 : 1, d);
    }
    EXPECT_EQ(peer_status(dir), 0);
    got = read_file(t / (xm ? "dl/got.bin" : "dl/f.bin"));
    EXPECT_TRUE(got == (xm ? padded(data) : data));
  }
  EXPECT_EQ(r, 1);
  EXPECT_FALSE(in_trail("Tmot ACK"));
  EXPECT_FALSE(in_trail("Timeout"));
  // At the program's default rate every 1k block crosses once: no wait for
  // an answer ends before the block could have arrived.
  if (c.send && c.rate == 2400 && c.proto != X128) {
    long moved = span_bytes(t / "span", "a>b");
    EXPECT_GE(moved, bytes_once(c.proto, size));
    EXPECT_LE(moved, bytes_once(c.proto, size) + 3);  // an EOT or two again
  }
}

std::vector<RateCase> rate_cases() {
  std::vector<RateCase> v;
  for (Proto p : {X128, X1K, YM, YG})
    for (bool send : {true, false})
      for (long rate : {1200L, 2400L, 9600L, 115200L}) v.push_back({p, send, rate});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, Rates, ::testing::ValuesIn(rate_cases()), [](const auto& i) {
  const RateCase& c = i.param;
  return std::string(c.send ? "send_" : "recv_") + proto_name(c.proto) + "_" + std::to_string(c.rate);
});

// ---- a line that drops bytes ---------------------------------------------------------

// Five seeds of drops at 1e-4 on an unthrottled line: our sender reaches rx
// and rb whole at least as often as lrzsz's own sx and sb do.
class Drops : public ::testing::TestWithParam<Proto> {};

TEST_P(Drops, OurSenderIsWholeAtLeastAsOftenAsLrzsz) {
  const Proto p = GetParam();
  const std::string data = random_bytes(32 * 1024, 99);
  const std::string want = p == YM ? data : padded(data);
  const char* rcv = p == YM ? "rb -q" : "rx -q -c got.bin";
  const char* got_name = p == YM ? "f.bin" : "got.bin";
  auto sim = [](int seed) {
    return "--seed " + std::to_string(seed) + " --drop 0.0001 --time-limit 60";
  };
  const int seeds = 5;

  // lrzsz against itself, in the background while ours run.
  std::atomic<int> theirs{0};
  std::thread lrzsz([&] {
    for (int seed = 1; seed <= seeds; ++seed) {
      TempDir t;
      write_file(t / "f.bin", data);
      fs::create_directories(t / "dl");
      std::string snd = p == YM ? "sb -q f.bin" : "sx -q -k f.bin";
      std::string cmd = "cd '" + t.path + "' && '" VYX_LINESIM "' " + sim(seed) + " -a 'LD_PRELOAD=" +
                        VYX_PEERDELAY + " " + snd + " 2>/dev/null' -b 'cd dl && LD_PRELOAD=" +
                        VYX_PEERDELAY + " " + rcv + " 2>/dev/null' 2>/dev/null";
      if (std::system(cmd.c_str()) == 0 && read_file(t / "dl/" + got_name) == want) ++theirs;
    }
  });

  int ours = 0;
  for (int seed = 1; seed <= seeds; ++seed) {
    TempDir t;
    write_file(t / "f.bin", data);
    fs::create_directories(t / "dl");
    DEFAULTS d;
    int r;
    {
      auto port = open_port(through_sim(t / "dl", sim(seed), rcv));
      r = p == YM ? SendY(*port, d, t / "f.bin") : SendX(*port, 1, d, t / "f.bin");
    }
    bool whole = read_file(t / "dl/" + got_name) == want;
    // Success is never reported for a file that did not arrive.
    EXPECT_TRUE(r != 1 || whole) << "seed " << seed;
    if (whole) ++ours;
  }
  lrzsz.join();
  std::fprintf(stderr, "%s whole: ours %d of %d, lrzsz %d of %d\n", proto_name(p), ours, seeds,
               theirs.load(), seeds);
  EXPECT_GE(ours, theirs.load());
}

INSTANTIATE_TEST_SUITE_P(Peers, Drops, ::testing::Values(X1K, YM),
                         [](const auto& i) { return std::string(i.param == YM ? "rb" : "rx"); });

}  // namespace

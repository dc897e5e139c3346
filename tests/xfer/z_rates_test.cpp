// Zmodem through the line simulator at the rates users run it at, the port
// set to the same rate: against lrzsz in both directions, and our sender
// against a receiver of the tests' own that records every frame, so that a
// header sent again (a wait for an answer that ran out while the data were
// still crossing the line) shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xfer/xy_peer.h"
#include "tests/xfer/zpeer.h"
#include "xfer/zrecv.h"
#include "xfer/zsend.h"

namespace {

using namespace zp;
namespace fs = std::filesystem;

struct RateCase {
  bool send;  // our side sends
  long rate;
};

// A file that takes some ten seconds at the rate, and more than a second's
// worth of the line even at 115200.
std::size_t file_size(long rate) {
  return rate <= 1200 ? 1500 : rate <= 2400 ? 3000 : rate <= 9600 ? 12 * 1024 : 96 * 1024;
}

std::string sim_opts(long rate) { return "--rate " + std::to_string(rate) + " --time-limit 200"; }

// Statuses that only a lost, late or damaged frame brings.
const char* const kTroubles[] = {"NAK received", "Garbled header", "Bad ZEOF", "Bad ZDATA position",
                                 "Bad data subpacket", "ZNAK received"};

void PrintTo(const RateCase& c, std::ostream* os) { *os << (c.send ? "send " : "recv ") << c.rate; }

class ZRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(ZRates, FileArrivesWholeWithoutATroubleOnTheWay) {
  const RateCase c = GetParam();
  xt::TempDir t;
  fs::create_directories(t / "up");
  fs::create_directories(t / "dl");
  const std::string data = xt::random_bytes(file_size(c.rate), static_cast<unsigned>(c.rate));
  xt::write_file(t / "up/f.dat", data);
  FlTrStat::trail().clear();
  int r = 0, all = 0;
  {
    auto port = c.send ? xt::open_port("exec:" + xt::through_sim(t / "dl", sim_opts(c.rate), "rz -q"), c.rate)
                       : xt::open_port("exec:" + xt::through_sim(t / "up", sim_opts(c.rate), "sz -q f.dat"), c.rate);
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = xt::settings(t / "up/", t / "dl/");
    if (c.send) {
      r = sndzmodem(*port, s, "f.dat", &all);
    } else {
      r = recvzmodem(*port, s);
      all = xt::in_trail("Batch Done!") ? 1 : 0;
    }
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(all, 1);
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  EXPECT_TRUE(xt::read_file(t / "dl/f.dat") == data);
  for (const char* s : kTroubles) EXPECT_FALSE(xt::in_trail(s)) << s;
}

std::vector<RateCase> rate_cases() {
  std::vector<RateCase> v;
  for (bool send : {true, false})
    for (long rate : {1200L, 2400L, 9600L, 115200L}) v.push_back({send, rate});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, ZRates, ::testing::ValuesIn(rate_cases()), [](const auto& i) {
  return std::string(i.param.send ? "send_" : "recv_") + std::to_string(i.param.rate);
});

// Every frame once: one ZFILE, the data as the receiver's announcement asks
// for them, one ZEOF.  The waits for ZRPOS, for each ZACK and for the ZRINIT
// after ZEOF count from when what was sent can have crossed the line.
struct FramesCase {
  const char* name;
  long rate;
  std::size_t size;
  uint32_t zrinit;
  const char* frames;
};

void PrintTo(const FramesCase& c, std::ostream* os) { *os << c.name; }

class ZFramesOnce : public ::testing::TestWithParam<FramesCase> {};

TEST_P(ZFramesOnce, NoHeaderGoesOutTwice) {
  const FramesCase& c = GetParam();
  xt::TempDir t;
  const std::string data = xt::random_bytes(c.size, 77);
  xt::write_file(t / "f.dat", data);
  FlTrStat::trail().clear();
  Seen seen;
  int r = 0, all = 0;
  {
    xt::SimPair line(sim_opts(c.rate));
    ASSERT_FALSE(line.a.empty());
    ASSERT_FALSE(line.b.empty());
    auto port = xt::open_port(line.a, c.rate);
    ASSERT_EQ(port->Active, 1);
    xt::Far far(line.b);
    Receiver rcv;
    rcv.zrinit = c.zrinit;
    std::thread peer([&] { seen = rcv.run(far); });
    DEFAULTS d = xt::settings(t.path + "/", "");
    r = sndzmodem(*port, d, "f.dat", &all);
    peer.join();
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(all, 1);
  expect_one_file(seen, "f.dat", data, c.frames);
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, ZFramesOnce,
    ::testing::Values(FramesCase{"stream_1200", 1200, 1500, flags(3), "D0 i1024 h476 E1500"},
                      FramesCase{"stream_2400", 2400, 3000, flags(3), "D0 i1024 i1024 h952 E3000"},
                      FramesCase{"buffer_2400", 2400, 3000, flags(3) | 2048,
                                 "D0 k1024 D1024 k1024 D2048 h952 E3000"},
                      FramesCase{"stream_9600", 9600, 12000, flags(3),
                                 "D0 i1024 i1024 i1024 i1024 i1024 i1024 i1024 i1024 i1024 i1024 i1024 h736 "
                                 "E12000"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

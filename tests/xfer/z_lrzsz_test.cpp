// Zmodem against lrzsz (rz, sz) on pseudo-terminals, also through the line
// simulator with damaged and lost bytes.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/xfer/xfer_support.h"
#include "xfer/zrecv.h"
#include "xfer/zsend.h"

namespace {

using xt::peer;
using xt::TempDir;
using xt::through_sim;

using xt::settings;

struct Dirs {
  TempDir t;
  std::string up = t / "up";
  std::string down = t / "down";
  Dirs() {
    xt::fs::create_directories(up);
    xt::fs::create_directories(down);
  }
};

// ---- our sender, rz receiving ----------------------------------------------------

class SendZToRz : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SendZToRz, FileArrivesWhole) {
  const std::size_t size = GetParam();
  Dirs d;
  std::string data = xt::random_bytes(size, static_cast<unsigned>(size + 1));
  xt::write_file(d.up + "/f.dat", data);
  FlTrStat::trail().clear();
  int r = 0, all = 0;
  {
    auto port = xt::open_port("exec:" + peer(d.down, "rz -q"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings(d.up + "/", "");
    r = sndzmodem(*port, s, "f.dat", &all);
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(all, 1);
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  EXPECT_TRUE(xt::read_file(d.down + "/f.dat") == data);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SendZToRz,
                         ::testing::Values(0, 1, 1023, 1024, 1025, 3 * 1024 * 1024 + 17),
                         [](const auto& i) { return "size" + std::to_string(i.param); });

TEST(SendZToRz, BatchOfEveryMatchArrivesWithNamesWhole) {
  Dirs d;
  std::vector<std::pair<std::string, std::string>> files = {
      {"empty.dat", ""},
      {"ReadMe.TXT", "Mixed case stays as it is.\r\n"},
      {std::string(146, 'n') + ".dat", xt::random_bytes(5000, 3)},
      {"big.bin", xt::random_bytes(700 * 1024, 4)},
  };
  for (auto& f : files) xt::write_file(d.up + "/" + f.first, f.second);
  int r = 0, all = 0;
  {
    auto port = xt::open_port("exec:" + peer(d.down, "rz -q"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings(d.up + "/", "");
    r = sndzmodem(*port, s, "*.*", &all);
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(all, 1);
  for (auto& f : files) EXPECT_TRUE(xt::read_file(d.down + "/" + f.first) == f.second) << f.first;
}

// ---- sz sending, our receiver ----------------------------------------------------

class SzToRecvZ : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SzToRecvZ, FileArrivesWhole) {
  const std::size_t size = GetParam();
  Dirs d;
  std::string data = xt::random_bytes(size, static_cast<unsigned>(size + 2));
  xt::write_file(d.up + "/f.dat", data);
  FlTrStat::trail().clear();
  int r = 0;
  {
    auto port = xt::open_port("exec:" + peer(d.up, "sz -q f.dat"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings("", d.down + "/");
    r = recvzmodem(*port, s);
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  EXPECT_TRUE(xt::read_file(d.down + "/f.dat") == data);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SzToRecvZ,
                         ::testing::Values(0, 1, 1023, 1024, 1025, 3 * 1024 * 1024 + 17),
                         [](const auto& i) { return "size" + std::to_string(i.param); });

TEST(SzToRecvZ, BatchArrivesWithNamesWhole) {
  Dirs d;
  std::vector<std::pair<std::string, std::string>> files = {
      {"empty.dat", ""},
      {"ReadMe.TXT", "Mixed case stays as it is.\r\n"},
      {std::string(146, 'n') + ".dat", xt::random_bytes(5000, 5)},
      {"big.bin", xt::random_bytes(700 * 1024, 6)},
  };
  std::string names;
  for (auto& f : files) {
    xt::write_file(d.up + "/" + f.first, f.second);
    names += " '" + f.first + "'";
  }
  int r = 0;
  {
    auto port = xt::open_port("exec:" + peer(d.up, "sz -q" + names));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings("", d.down + "/");
    r = recvzmodem(*port, s);
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  for (auto& f : files) EXPECT_TRUE(xt::read_file(d.down + "/" + f.first) == f.second) << f.first;
}

// A file already there with the same length is skipped; a different one
// keeps the file there and arrives under a free name.
TEST(SzToRecvZ, ExistingFilesAreSkippedOrKept) {
  Dirs d;
  std::string same = xt::random_bytes(3000, 7), other = xt::random_bytes(4000, 8);
  xt::write_file(d.up + "/same.dat", same);
  xt::write_file(d.up + "/other.dat", other);
  std::string mine(3000, 'm');
  xt::write_file(d.down + "/same.dat", mine);
  xt::write_file(d.down + "/other.dat", "local");
  {
    auto port = xt::open_port("exec:" + peer(d.up, "sz -q same.dat other.dat"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings("", d.down + "/");
    EXPECT_EQ(recvzmodem(*port, s), 1);
  }
  EXPECT_TRUE(xt::read_file(d.down + "/same.dat") == mine);
  EXPECT_EQ(xt::read_file(d.down + "/other.dat"), "local");
  EXPECT_TRUE(xt::read_file(d.down + "/other.dat.1") == other);
  EXPECT_FALSE(xt::exists(d.down + "/same.dat.1"));
}

// ---- crash recovery ------------------------------------------------------------

// A download cut short leaves what arrived; sz -r then sends only the rest.
// The part on disk is overwritten with marks first: they stay, so only the
// bytes after them came the second time.
TEST(Resume, SzDashRGoesOnAtTheLengthOnDisk) {
  Dirs d;
  std::string data = xt::random_bytes(200 * 1024, 9);
  xt::write_file(d.up + "/big.dat", data);
  {
    // 115200 bits a second and a two-second limit: the line ends half-way.
    auto port = xt::open_port("exec:" + through_sim(d.up, "--rate 115200 --time-limit 2", "sz -q big.dat"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings("", d.down + "/");
    recvzmodem(*port, s);
  }
  EXPECT_TRUE(xt::in_trail("Too many errors."));
  std::string part = xt::read_file(d.down + "/big.dat");
  ASSERT_GT(part.size(), 0u);
  ASSERT_LT(part.size(), data.size());
  EXPECT_TRUE(part == data.substr(0, part.size()));
  std::string marked(part.size(), 'X');
  xt::write_file(d.down + "/big.dat", marked);
  FlTrStat::trail().clear();
  {
    auto port = xt::open_port("exec:" + peer(d.up, "sz -q -r big.dat"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings("", d.down + "/");
    EXPECT_EQ(recvzmodem(*port, s), 1);
  }
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  EXPECT_TRUE(xt::read_file(d.down + "/big.dat") == marked + data.substr(part.size()));
}

// rz -r asks our sender for the rest of a file it holds part of.  (With
// lrzsz the receiver decides: sz -r asks it to, rz -r does it anyway.)
TEST(Resume, OurSenderGoesOnWhereRzDashRAsks) {
  Dirs d;
  std::string data = xt::random_bytes(100 * 1024, 10);
  xt::write_file(d.up + "/big.dat", data);
  std::string marked(37 * 1024 + 5, 'X');
  xt::write_file(d.down + "/big.dat", marked);
  int all = 0;
  {
    auto port = xt::open_port("exec:" + peer(d.down, "rz -q -r"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings(d.up + "/", "");
    EXPECT_EQ(sndzmodem(*port, s, "big.dat", &all), 1);
  }
  EXPECT_EQ(all, 1);
  // rz asks for the data from the last whole kilobyte it holds.
  const std::size_t at = 37 * 1024;
  EXPECT_TRUE(xt::read_file(d.down + "/big.dat") == marked.substr(0, at) + data.substr(at));
}

// ---- through a damaged line ------------------------------------------------------

struct NoisyCase {
  const char* rate;  // bit flips and dropped bytes, each per byte
  int seed;
};

// A line of 115200 bits/s with the port at the same rate, damaged in both
// directions.
constexpr long kNoisyRate = 115200;
std::string noisy_sim(const NoisyCase& c) {
  return "--rate " + std::to_string(kNoisyRate) + " --seed " + std::to_string(c.seed) + " --flip " + c.rate +
         " --drop " + c.rate + " --time-limit 100";
}

void PrintTo(const NoisyCase& c, std::ostream* os) { *os << c.rate << " seed " << c.seed; }

class Noisy : public ::testing::TestWithParam<NoisyCase> {};

// Whatever the line does, the transfer ends, and it reports success only
// with the file intact; otherwise its window says why it failed.
TEST_P(Noisy, OurSenderToRzIsWholeOrFails) {
  Dirs d;
  std::string data = xt::random_bytes(48 * 1024, 41);
  xt::write_file(d.up + "/noisy.dat", data);
  FlTrStat::trail().clear();
  int r = 0, all = 0;
  {
    auto port = xt::open_port("exec:" + through_sim(d.down, noisy_sim(GetParam()), "rz -q"), kNoisyRate);
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings(d.up + "/", "");
    r = sndzmodem(*port, s, "noisy.dat", &all);
  }
  const bool whole = xt::read_file(d.down + "/noisy.dat") == data;
  const bool said = xt::in_trail("Error handshaking.") || xt::in_trail("Too Many Errors") ||
                    xt::in_trail("Transfer aborted.") || xt::in_trail("Aborted!") || xt::in_trail("Cancelled");
  EXPECT_TRUE((r == 1 && all == 1 && whole) || (all == 0 && said)) << r << " " << all;
  std::fprintf(stderr, "outcome %s\n", all == 1 ? "whole" : "failed");
}

TEST_P(Noisy, SzToOurReceiverIsWholeOrFails) {
  Dirs d;
  std::string data = xt::random_bytes(48 * 1024, 42);
  xt::write_file(d.up + "/noisy.dat", data);
  FlTrStat::trail().clear();
  {
    auto port = xt::open_port("exec:" + through_sim(d.up, noisy_sim(GetParam()), "sz -q noisy.dat"), kNoisyRate);
    ASSERT_EQ(port->Active, 1);
    DEFAULTS s = settings("", d.down + "/");
    recvzmodem(*port, s);
  }
  const bool done = xt::in_trail("Batch Done!");
  const bool present = xt::exists(d.down + "/noisy.dat");
  const bool whole = xt::read_file(d.down + "/noisy.dat") == data;
  const bool said = xt::in_trail("Too many errors.") || xt::in_trail("Batch Aborted.") ||
                    xt::in_trail("Error handshaking") || xt::in_trail("Aborted.");
  // A batch that ends well holds the file whole; a cut one keeps what came
  // whole (for a resume), a start of the data and never anything else.
  EXPECT_TRUE((done && whole) || (!done && said)) << done << " " << whole;
  if (present) {
    std::string got = xt::read_file(d.down + "/noisy.dat");
    EXPECT_TRUE(got == data.substr(0, got.size()));
  }
  std::fprintf(stderr, "outcome %s\n", done ? "whole" : "failed");
}

INSTANTIATE_TEST_SUITE_P(Lines, Noisy,
                         ::testing::Values(NoisyCase{"0.00001", 5}, NoisyCase{"0.00001", 15},
                                           NoisyCase{"0.00001", 25}, NoisyCase{"0.0001", 6},
                                           NoisyCase{"0.0001", 16}, NoisyCase{"0.0001", 26},
                                           NoisyCase{"0.001", 7}, NoisyCase{"0.001", 17},
                                           NoisyCase{"0.001", 27}),
                         [](const auto& i) {
                           std::string r = i.param.rate;
                           return "rate1e" + std::to_string(r.size() - 2) + "_seed" + std::to_string(i.param.seed);
                         });

}  // namespace

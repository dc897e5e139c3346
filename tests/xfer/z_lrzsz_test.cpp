// Zmodem against lrzsz (rz, sz) on pseudo-terminals, also through the line
// simulator with damaged and lost bytes.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/xfer/xfer_support.h"
#include "xfer/zsend.h"

namespace {

using xt::peer;
using xt::TempDir;
using xt::through_sim;

DEFAULTS settings(const std::string& ul, const std::string& dl) {
  DEFAULTS d;
  snprintf(d.ULPath, sizeof d.ULPath, "%s", ul.c_str());
  snprintf(d.DLPath, sizeof d.DLPath, "%s", dl.c_str());
  return d;
}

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

}  // namespace

// Xmodem and Ymodem against lrzsz (rx, sx, rb, sb) on pseudo-terminals, also
// through the line simulator with damaged and lost bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xfer/xfer_support.h"
#include "xfer/xyrecv.h"
#include "xfer/xysend.h"

namespace {

using xt::TempDir;

using xt::peer;
using xt::through_sim;

DEFAULTS settings(const std::string& ul, const std::string& dl) {
  DEFAULTS d;
  snprintf(d.ULPath, sizeof d.ULPath, "%s", ul.c_str());
  snprintf(d.DLPath, sizeof d.DLPath, "%s", dl.c_str());
  return d;
}

// ---- Xmodem: our sender, rx receiving ----------------------------------------

struct SendXCase {
  std::size_t size;
  int type;   // 0 128-byte blocks, 1 1k blocks
  bool crc;   // rx asks for CRC (-c) or checksums
};

class SendXToRx : public ::testing::TestWithParam<SendXCase> {};

TEST_P(SendXToRx, FileArrivesPaddedToWholeBlocks) {
  const SendXCase c = GetParam();
  TempDir t;
  std::string data = xt::random_bytes(c.size, static_cast<unsigned>(c.size * 7 + c.type));
  xt::write_file(t / "src.bin", data);
  FlTrStat::trail().clear();
  int r;
  {
    auto port = xt::open_port("exec:" + peer(t.path, std::string("rx -q ") + (c.crc ? "-c " : "") + "got.bin"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings("", "");
    r = SendX(*port, c.type, d, t / "src.bin");
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::in_trail("File Complt."));
  // A checksum receiver turns a 1k request into plain Xmodem.
  EXPECT_EQ(xt::in_trail("Drpg to X"), c.type == 1 && !c.crc);
  EXPECT_TRUE(xt::read_file(t / "got.bin") == xt::padded(data));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SendXToRx,
                         ::testing::Values(SendXCase{1, 0, false}, SendXCase{128, 1, false},
                                           SendXCase{1000, 0, true}, SendXCase{2049, 1, true},
                                           SendXCase{300 * 1024, 1, true}),
                         [](const auto& i) {
                           const SendXCase& c = i.param;
                           return "size" + std::to_string(c.size) + (c.type ? "_1k" : "_128") +
                                  (c.crc ? "_crc" : "_checksum");
                         });

// ---- Xmodem: sx sending, our receiver ------------------------------------------

struct RecvXCase {
  std::size_t size;
  bool k;     // sx sends 1k blocks
  int type;   // 0 checksums, 1 CRC
};

class SxToRecvX : public ::testing::TestWithParam<RecvXCase> {};

TEST_P(SxToRecvX, FileArrivesPaddedToWholeBlocks) {
  const RecvXCase c = GetParam();
  TempDir t;
  std::string data = xt::random_bytes(c.size, static_cast<unsigned>(c.size * 3 + c.k));
  xt::write_file(t / "src.bin", data);
  int r;
  {
    auto port = xt::open_port("exec:" + peer(t.path, std::string("sx -q ") + (c.k ? "-k " : "") + "src.bin"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings("", "");
    r = RecvX(*port, c.type, d, t / "got.bin");
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::read_file(t / "got.bin") == xt::padded(data));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SxToRecvX,
                         ::testing::Values(RecvXCase{127, false, 0}, RecvXCase{129, true, 1},
                                           RecvXCase{1024, false, 1},
                                           RecvXCase{300 * 1024, true, 1}),
                         [](const auto& i) {
                           const RecvXCase& c = i.param;
                           return "size" + std::to_string(c.size) + (c.k ? "_1k" : "_128") +
                                  (c.type ? "_crc" : "_checksum");
                         });

// ---- Ymodem batches --------------------------------------------------------------

struct Batch {
  std::vector<std::pair<std::string, std::string>> files;  // name, content
};

Batch make_batch(const std::string& dir, const std::vector<std::size_t>& sizes,
                 const std::vector<std::string>& long_names) {
  Batch b;
  for (std::size_t s : sizes)
    b.files.push_back({"f" + std::to_string(s) + ".dat", xt::random_bytes(s, static_cast<unsigned>(s + 11))});
  for (const std::string& n : long_names) b.files.push_back({n, xt::random_bytes(300, 5)});
  for (auto& f : b.files) xt::write_file(dir + "/" + f.first, f.second);
  return b;
}

TEST(YmodemToRb, BatchOfEveryWildcardMatchArrivesWhole) {
  TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  // A name that fills a 128-byte header, and one that needs a 1k header.
  Batch b = make_batch(t / "up", {0, 127, 1024, 300 * 1024},
                       {std::string(100, 'n') + ".long", std::string(150, 'm') + ".longer"});
  // Neither hidden files nor directories go out.
  xt::write_file(t / "up/.hidden", "secret");
  xt::fs::create_directories(t / "up/sub.dir");
  int r;
  {
    auto port = xt::open_port("exec:" + peer(t / "down", "rb -q"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings(t / "up/", "");
    r = SendY(*port, d, "*.*");
  }
  EXPECT_EQ(r, 1);
  for (auto& f : b.files) EXPECT_TRUE(xt::read_file(t / "down/" + f.first) == f.second) << f.first;
  EXPECT_FALSE(xt::exists(t / "down/.hidden"));
  EXPECT_FALSE(xt::exists(t / "down/sub.dir"));
}

class SbToRecvY : public ::testing::TestWithParam<int> {};

TEST_P(SbToRecvY, BatchArrivesCutToItsLengths) {
  const int type = GetParam();  // 1 Ymodem, 2 Ymodem-G
  TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  // sb cuts names to what fits a 128-byte header: 100 characters do.
  Batch b = type == 1 ? make_batch(t / "up", {0, 1, 128, 2049, 300 * 1024}, {std::string(100, 'n') + ".long"})
                      : make_batch(t / "up", {0, 1000, 300 * 1024}, {});
  std::string names;
  for (auto& f : b.files) names += " '" + f.first + "'";
  int r;
  {
    auto port = xt::open_port("exec:" + peer(t / "up", "sb -q" + names));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings("", t / "down/");
    r = RecvY(*port, type, d);
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  for (auto& f : b.files) EXPECT_TRUE(xt::read_file(t / "down/" + f.first) == f.second) << f.first;
}

INSTANTIATE_TEST_SUITE_P(Modes, SbToRecvY, ::testing::Values(1, 2),
                         [](const auto& i) { return std::string(i.param == 1 ? "Ymodem" : "YmodemG"); });

// ---- through a damaged line ------------------------------------------------------

struct NoisyCase {
  const char* sim;  // line simulator options
};

class Noisy : public ::testing::TestWithParam<NoisyCase> {};

// Whatever the line does, a transfer that reports success has the file intact.
TEST_P(Noisy, SendYToRbIsWholeOrFails) {
  TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  std::string data = xt::random_bytes(24 * 1024, 77);
  xt::write_file(t / "up/noisy.dat", data);
  int r;
  {
    auto port = xt::open_port("exec:" + through_sim(t / "down", GetParam().sim, "rb -q"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings("", "");
    r = SendY(*port, d, t / "up/noisy.dat");
  }
  if (r == 1) {
    EXPECT_TRUE(xt::read_file(t / "down/noisy.dat") == data);
  }
  std::fprintf(stderr, "outcome %d\n", r);
}

TEST_P(Noisy, SbToRecvYIsWholeOrFails) {
  TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  std::string data = xt::random_bytes(24 * 1024, 78);
  xt::write_file(t / "up/noisy.dat", data);
  int r;
  {
    auto port = xt::open_port("exec:" + through_sim(t / "up", GetParam().sim, "sb -q noisy.dat"));
    ASSERT_EQ(port->Active, 1);
    port->settmot(5);
    DEFAULTS d = settings("", t / "down/");
    r = RecvY(*port, 1, d);
  }
  if (r == 1) {
    EXPECT_TRUE(xt::read_file(t / "down/noisy.dat") == data);
  }
  std::fprintf(stderr, "outcome %d\n", r);
}

TEST_P(Noisy, SxToRecvXIsWholeOrFails) {
  TempDir t;
  std::string data = xt::random_bytes(20 * 1024, 79);
  xt::write_file(t / "src.bin", data);
  int r;
  {
    auto port = xt::open_port("exec:" + through_sim(t.path, GetParam().sim, "sx -q -k src.bin"));
    ASSERT_EQ(port->Active, 1);
    port->settmot(5);
    DEFAULTS d = settings("", "");
    r = RecvX(*port, 1, d, t / "got.bin");
  }
  if (r == 1) {
    EXPECT_TRUE(xt::read_file(t / "got.bin") == xt::padded(data));
  }
  std::fprintf(stderr, "outcome %d\n", r);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Noisy,
    ::testing::Values(NoisyCase{"--seed 3 --flip 0.0002 --drop 0.0002 --time-limit 8"}),
    [](const auto& i) { return "case" + std::to_string(i.index); });

}  // namespace

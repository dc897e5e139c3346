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

using xt::settings;

// ---- Xmodem: our sender, rx receiving ----------------------------------------

struct SendXCase {
  std::size_t size;
  int type;   // 0 128-byte blocks, 1 1k blocks
  bool crc;   // rx asks for CRC (-c) or checksums
};

// Runs the real rx on the far end of the port and checks SendX from both sides: by its return
// value and trail, and by the bytes rx wrote to got.bin.
class SendXToRx : public ::testing::TestWithParam<SendXCase> {};

TEST_P(SendXToRx, FileArrivesPaddedToWholeBlocks) {
  const SendXCase c = GetParam();
  TempDir t;
  // The seed comes from the case itself, so each run repeats the same bytes while cases differ:
  // size 128 with type 1 gives seed 897.
  std::string data = xt::random_bytes(c.size, static_cast<unsigned>(c.size * 7 + c.type));
  xt::write_file(t / "src.bin", data);
  // The trail is static and outlives a test, so an entry left by an earlier case could satisfy the
  // checks below.
  FlTrStat::trail().clear();
  int r;
  {
    // The port lives only in this inner block, so it is destroyed before got.bin is read.
    auto port = xt::open_port("exec:" + peer(t.path, std::string("rx -q ") + (c.crc ? "-c " : "") + "got.bin"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings("", "");
    r = SendX(*port, c.type, d, t / "src.bin");
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::in_trail("File Complt."));
  // A checksum receiver turns a 1k request into plain Xmodem.
  EXPECT_EQ(xt::in_trail("Drpg to X"), c.type == 1 && !c.crc);
  // Xmodem carries no file length, so the receiver can't cut off the filler of the last block and
  // the expected file is the padded one. Comparing inside EXPECT_TRUE keeps a mismatch from
  // printing up to 300 KiB of binary data.
  EXPECT_TRUE(xt::read_file(t / "got.bin") == xt::padded(data));
}

// The sizes sit at block edges: 1 byte is nearly all filler, 128 fills one short block, 2049 is
// one byte more than two 1k blocks. 300 KiB takes 300 blocks of 1k, so the one-byte block number
// wraps from 255 to 0 on the way. The 128-byte case is the one that asks for 1k from a checksum
// receiver.
INSTANTIATE_TEST_SUITE_P(Sizes, SendXToRx,
                         ::testing::Values(SendXCase{1, 0, false}, SendXCase{128, 1, false},
                                           SendXCase{1000, 0, true}, SendXCase{2049, 1, true},
                                           SendXCase{300 * 1024, 1, true}),
                         [](const auto& i) {
                           const SendXCase& c = i.param;
                           // gtest wants unique names of letters, digits and underscores, so a new
                           // case must differ from the others in size, block type or check.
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
    // Xmodem sends no file name, so the receiver is given the full target path and the download
    // directory stays empty.
    r = RecvX(*port, c.type, d, t / "got.bin");
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::read_file(t / "got.bin") == xt::padded(data));
}

// 127 and 129 lie on either side of a 128-byte block, 1024 bytes in short blocks is exactly eight
// of them, and 300 KiB makes the block number wrap again.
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

// Writes the files into dir and returns their names and contents, which the tests later compare
// with what arrived. Names are built from the sizes, so a size given twice would write the same
// file twice.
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
  // Both sides use the same file names, so sender and receiver need separate directories.
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  // A name that fills a 128-byte header, and one that needs a 1k header.
  Batch b = make_batch(t / "up", {0, 127, 1024, 300 * 1024},
                       {std::string(100, 'n') + ".long", std::string(150, 'm') + ".longer"});
  // Neither hidden files nor directories go out.
  xt::write_file(t / "up/.hidden", "secret");
  // The dot in the name makes the directory fit *.* as well, so the pattern alone would not keep
  // it out.
  xt::fs::create_directories(t / "up/sub.dir");
  int r;
  {
    auto port = xt::open_port("exec:" + peer(t / "down", "rb -q"));
    ASSERT_EQ(port->Active, 1);
    // The pattern passed to SendY names no directory; the upload directory set here supplies it.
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
  // The names go through a shell command line, hence the quotes; they are relative because sb is
  // started in up.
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

enum class Way { SendYToRb, SbToRecvY, SxToRecvX };

struct NoisyCase {
  Way way;
  const char* sim;  // line simulator options
};

class Noisy : public ::testing::TestWithParam<NoisyCase> {};

// Whatever the line does, the transfer ends with success or failure, and
// success means the file arrived intact.  Our own receivers keep nothing of
// a failed file; rb may keep a part, and may even have the whole file when
// only the last answer was lost.
TEST_P(Noisy, WholeOrFailed) {
  const NoisyCase& c = GetParam();
  TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  const std::string data = xt::random_bytes(24 * 1024, 77);
  xt::write_file(t / "up/noisy.dat", data);
  const std::string got = t / "down/noisy.dat";
  // Neither outcome of a transfer, so the range check after the block fails if no branch sets it.
  int r = -1;
  {
    // The lrzsz program runs on its own side of the transfer: rb writes into down, while sb and sx
    // read from up.
    std::string dir = c.way == Way::SendYToRb ? t / "down" : t / "up";
    const char* peer = c.way == Way::SendYToRb   ? "rb -q"
                       : c.way == Way::SbToRecvY ? "sb -q noisy.dat"
                                                 : "sx -q -k noisy.dat";
    auto port = xt::open_port("exec:" + through_sim(dir, c.sim, peer));
    ASSERT_EQ(port->Active, 1);
    port->settmot(5);
    DEFAULTS d = settings("", t / "down/");
    switch (c.way) {
      // The full path is needed here because the upload directory is empty; the file still arrives
      // in down as noisy.dat.
      case Way::SendYToRb: r = SendY(*port, d, t / "up/noisy.dat"); break;
      case Way::SbToRecvY: r = RecvY(*port, 1, d); break;
      case Way::SxToRecvX: r = RecvX(*port, 1, d, got); break;
    }
  }
  ASSERT_TRUE(r == 0 || r == 1) << r;
  if (c.way == Way::SendYToRb) {
    // This holds in one direction only: a reported failure passes whatever rb left behind, but a
    // reported success needs identical bytes.
    EXPECT_TRUE(r == 0 || xt::read_file(got) == data) << "reported whole, arrived damaged";
  } else {
    const std::string want = c.way == Way::SxToRecvX ? xt::padded(data) : data;
    // For our own receivers the file must exist exactly when success was reported, so a leftover
    // part and a missing file both fail.
    EXPECT_EQ(xt::exists(got), r == 1) << "outcome " << r;
    EXPECT_TRUE(xt::read_file(got) == (r == 1 ? want : std::string()))
        << "outcome " << r << ", " << xt::read_file(got).size() << " bytes kept";
  }
}

std::string noisy_name(const ::testing::TestParamInfo<NoisyCase>& i) {
  // Indexed by the value of Way, so the order must match the enum. The suffix numbers the noise
  // setting and relies on the cases being listed in groups of three, one per way: index 4 gives 4
  // / 3 = 1, hence SbToRecvY_1. A fourth way would need a new divisor.
  static const char* const ways[] = {"SendYToRb", "SbToRecvY", "SxToRecvX"};
  return std::string(ways[static_cast<int>(i.param.way)]) + "_" + std::to_string(i.index / 3);
}

// The fixed seed belongs to the case, and the whole string is handed to the simulator as its
// options.
constexpr const char* kNoise1 = "--seed 3 --flip 0.0002 --drop 0.0002 --time-limit 8";
constexpr const char* kNoise2 = "--seed 11 --flip 0.0005 --drop 0.0005 --time-limit 8";

INSTANTIATE_TEST_SUITE_P(
    Lines, Noisy,
    ::testing::Values(NoisyCase{Way::SendYToRb, kNoise1}, NoisyCase{Way::SbToRecvY, kNoise1},
                      NoisyCase{Way::SxToRecvX, kNoise1}, NoisyCase{Way::SendYToRb, kNoise2},
                      NoisyCase{Way::SbToRecvY, kNoise2}, NoisyCase{Way::SxToRecvX, kNoise2}),
    noisy_name);

}  // namespace

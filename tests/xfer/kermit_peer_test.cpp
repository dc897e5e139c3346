// Kermit against gkermit and C-Kermit on pseudo-terminals, in both
// directions, on 8- and 7-bit line settings, and through the line simulator
// with damaged and lost bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/xfer/xfer_support.h"
#include "xfer/kermit.h"

namespace {

using xt::TempDir;

// The files every transfer moves: the lengths around one data field, runs
// of equal bytes for the repeat prefix, every byte value, text, and a few
// hundred KiB of random bytes.
std::vector<std::pair<std::string, std::string>> fixture_files() {
  std::vector<std::pair<std::string, std::string>> f;
  for (std::size_t n : {0u, 1u, 93u, 94u, 95u, 1000u})
    f.push_back({"r" + std::to_string(n) + ".bin", xt::random_bytes(n, static_cast<unsigned>(n + 3))});
  std::string runs;
  for (int len : {200, 94, 95, 3, 4, 5, 1, 188}) {
    runs.append(static_cast<std::size_t>(len), static_cast<char>('A' + len % 26));
    runs.append(static_cast<std::size_t>(len), '\0');
    runs.append(static_cast<std::size_t>(len), '~');
    runs.append(static_cast<std::size_t>(len), static_cast<char>(0xFF));
  }
  f.push_back({"runs.bin", runs});
  std::string every;
  for (int rep = 0; rep < 3; ++rep)
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  f.push_back({"every.bin", every});
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += "Line " + std::to_string(i) + " of a text file, with # & ~ prefixes.\r\n";
  f.push_back({"text.txt", text});
  f.push_back({"big.bin", xt::random_bytes(300 * 1024, 99)});
  return f;
}

DEFAULTS settings(const std::string& ul, const std::string& dl, int DataB) {
  DEFAULTS d;
  snprintf(d.ULPath, sizeof d.ULPath, "%s", ul.c_str());
  snprintf(d.DLPath, sizeof d.DLPath, "%s", dl.c_str());
  d.DataB = DataB;
  return d;
}

// The peer in `dir`, its messages kept off the line.
std::string peer(const std::string& dir, const std::string& cmd) {
  return "cd '" + dir + "' && unset GKERMIT && " + cmd + " 2>>peer.log";
}

// The trace of one transfer, kept in a file of the test's directory.
struct Trace {
  std::string path;
  std::FILE* f;
  explicit Trace(const std::string& p) : path(p), f(std::fopen(p.c_str(), "w")) {
    kermit::set_trace(f);
  }
  ~Trace() {
    kermit::set_trace(stderr);
    if (f) std::fclose(f);
  }
  std::string text() {
    std::fflush(f);
    return xt::read_file(path);
  }
};

// Whether any packet we sent held a byte above 127 (the trace shows it as
// \xHH, and a backslash as two).
bool sent_high_bytes(const std::string& trace) {
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Send: ", 0) != 0) continue;
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
      if (line[i] == '\\' && line[++i] == 'x') return true;
  }
  return false;
}

struct PeerCase {
  const char* name;
  const char* recv;  // the peer receiving
  std::string send;  // the peer sending FILES
  int DataB;
  int chk_ours;      // the block check reached when we send
  int chk_theirs;    // and when the peer sends
};

class KermitPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(KermitPeer, OurBatchArrivesWhole) {
  const PeerCase c = GetParam();
  TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  auto files = fixture_files();
  for (auto& f : files) xt::write_file(t / "up/" + f.first, f.second);
  FlTrStat::trail().clear();
  Trace tr(t / "trace.txt");
  int r;
  {
    auto port = xt::open_port("exec:" + peer(t / "down", c.recv));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings(t / "up/", "", c.DataB);
    r = SendKermit(*port, d, "*");
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  for (auto& f : files) EXPECT_TRUE(xt::read_file(t / "down/" + f.first) == f.second) << f.first;
  std::string trace = tr.text();
  EXPECT_NE(trace.find("CrcType = " + std::to_string(c.chk_ours)), std::string::npos);
  // Bytes above 127 go out raw on an 8-bit line, behind the eighth-bit
  // prefix on a 7-bit one.
  EXPECT_EQ(sent_high_bytes(trace), c.DataB == 8);
}

TEST_P(KermitPeer, PeerBatchArrivesWhole) {
  const PeerCase c = GetParam();
  TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  auto files = fixture_files();
  std::string names;
  for (auto& f : files) {
    xt::write_file(t / "up/" + f.first, f.second);
    names += (names.empty() ? "" : " ") + f.first;
  }
  FlTrStat::trail().clear();
  Trace tr(t / "trace.txt");
  int r;
  {
    std::string cmd = c.send;
    cmd.replace(cmd.find("FILES"), 5, names);
    auto port = xt::open_port("exec:" + peer(t / "up", cmd));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings("", t / "down/", c.DataB);
    r = RecvKermit(*port, d);
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  for (auto& f : files) EXPECT_TRUE(xt::read_file(t / "down/" + f.first) == f.second) << f.first;
  // Nothing else was left in the download directory.
  std::size_t n = 0;
  for (auto& e : xt::fs::directory_iterator(t / "down")) n += e.path().filename() != "peer.log";
  EXPECT_EQ(n, files.size());
  EXPECT_NE(tr.text().find("CrcType = " + std::to_string(c.chk_theirs)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, KermitPeer,
    // We ask for check type 3 and both peers agree; gkermit asks for 3
    // when it sends, C-Kermit is made to ask for 2 or 1 (and to keep the
    // names as they are).  C-Kermit's sending time-out is made fixed: its
    // dynamic one learns the pseudo-terminal's round trip of a millisecond
    // and then gives up on a receiver slowed down by a loaded machine.
    ::testing::Values(
        PeerCase{"gkermit8", "gkermit -q -i -P -r", "gkermit -q -i -P -s FILES", 8, 3, 3},
        PeerCase{"gkermit7", "gkermit -q -i -P -p e -r", "gkermit -q -i -P -p e -s FILES", 7, 3, 3},
        PeerCase{"ckermit8", "kermit -Y -q -i -r",
                 "kermit -Y -q -i -C 'set send timeout 10 fixed, set file names literal, set block-check 2, msend FILES, exit'",
                 8, 3, 2},
        PeerCase{"ckermit7", "kermit -Y -q -i -p e -r",
                 "kermit -Y -q -i -C 'set send timeout 10 fixed, set parity even, set file names literal, set block-check 1, "
                 "msend FILES, exit'",
                 7, 3, 1}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// ---- through a damaged line --------------------------------------------------------

// The peer behind the line simulator, which relays between our line and the
// peer's own pseudo-terminal, damaging and dropping bytes from its seed.
std::string through_sim(const std::string& dir, const std::string& sim, const std::string& cmd) {
  return "cd '" + dir + "' && unset GKERMIT && '" VYX_LINESIM "' " + sim + " -b \"" + cmd +
         " 2>>peer.log\"";
}

struct NoisyCase {
  const char* name;
  const char* sim;  // line simulator options
};

class KermitNoisy : public ::testing::TestWithParam<NoisyCase> {};

// The texts that end a file in failure, on either side.
bool failure_shown() {
  for (const char* s : {"Bad Xfr", "Bad Xfr.", "Err Waiting", "Cancelled", "File Error"})
    if (xt::in_trail(s)) return true;
  return false;
}

// Whatever the line does, the transfer ends; when it says the file is done,
// the file is whole, and when it is not whole, a failure was shown.
TEST_P(KermitNoisy, OurSenderToGkermit) {
  TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  std::string data = xt::random_bytes(24 * 1024, 77) + std::string(2000, 'r');
  xt::write_file(t / "up/noisy.dat", data);
  FlTrStat::trail().clear();
  kermit::set_trace(nullptr);
  {
    auto port = xt::open_port("exec:" + through_sim(t / "down", GetParam().sim, "gkermit -q -i -P -r"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings("", "", 8);
    SendKermit(*port, d, t / "up/noisy.dat");
  }
  kermit::set_trace(stderr);
  const bool whole = xt::read_file(t / "down/noisy.dat") == data;
  const bool done = xt::in_trail("File Done!");
  EXPECT_TRUE(!done || whole);
  EXPECT_TRUE(done || failure_shown());
  std::fprintf(stderr, "outcome: %s\n", done ? "done" : "failed");
}

TEST_P(KermitNoisy, GkermitToOurReceiver) {
  TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  std::string data = xt::random_bytes(24 * 1024, 78) + std::string(2000, 'r');
  xt::write_file(t / "up/noisy.dat", data);
  FlTrStat::trail().clear();
  kermit::set_trace(nullptr);
  {
    auto port =
        xt::open_port("exec:" + through_sim(t / "up", GetParam().sim, "gkermit -q -i -P -s noisy.dat"));
    ASSERT_EQ(port->Active, 1);
    DEFAULTS d = settings("", t / "down/", 8);
    RecvKermit(*port, d);
  }
  kermit::set_trace(stderr);
  const bool done = xt::in_trail("File Done.");
  const bool whole = xt::read_file(t / "down/noisy.dat") == data;
  EXPECT_EQ(done, whole);
  EXPECT_TRUE(done || failure_shown());
  // A file that did not come whole leaves nothing behind.
  EXPECT_TRUE(done || xt::fs::is_empty(t / "down") ||
              (std::distance(xt::fs::directory_iterator(t / "down"), {}) == 1 &&
               xt::exists(t / "down/peer.log")));
  std::fprintf(stderr, "outcome: %s\n", done ? "done" : "failed");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KermitNoisy,
    ::testing::Values(NoisyCase{"p1e5_seed1", "--seed 1 --flip 0.00001 --drop 0.00001 --time-limit 150"},
                      NoisyCase{"p1e4_seed2", "--seed 2 --flip 0.0001 --drop 0.0001 --time-limit 150"},
                      NoisyCase{"p1e4_seed3", "--seed 3 --flip 0.0001 --drop 0.0001 --time-limit 150"},
                      NoisyCase{"p1e3_seed4", "--seed 4 --flip 0.001 --drop 0.001 --time-limit 150"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

// What a receive leaves in the download directory and outside it when the
// sender is hostile or unlucky: names that meet links, FIFOs, directories
// and files already there, settings files, a sender that stops half-way, a
// header that promises more than comes.  Each case runs against a Ymodem
// sender of the test's own and, where they can produce it, sb and sx; the
// whole tree is compared byte for byte afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/xfer/xy_peer.h"
#include "xfer/xyrecv.h"

namespace {

using namespace xt;
namespace fs = std::filesystem;

// The tree without the sender's side and the peer's messages.
std::map<std::string, std::string> snapshot(const std::string& root) {
  return xt::snapshot(root, [](const std::string& rel) {
    return rel.rfind("up", 0) == 0 || fs::path(rel).filename() == "peer.log";
  });
}

enum class Peer { own, sb, sx };
enum class Sender { whole, stops, short_data };

struct Case {
  const char* name;
  const char* file;     // the name the sender sends
  const char* before;   // what dl/ holds under that name: "", "file", "link", "dangling", "fifo", "dir"
  Sender sender;
  const char* stored;   // where the data end up ("" nowhere)
  bool dl_is_cwd;       // the download directory is the current one (DLPath empty)
};

struct Trial {
  Case c;
  Peer peer;
};

const std::string kOld = "old contents that must survive";

void prepare(const TempDir& t, const Case& c) {
  fs::create_directories(t / "dl");
  fs::create_directories(t / "out");
  fs::create_directories(t / "up");
  write_file(t / "out/target", "outside");
  std::string at = t / "dl/" + c.file;
  std::string b = c.before;
  if (b == "file") write_file(at, kOld);
  if (b == "link") fs::create_symlink("../out/target", at);
  if (b == "dangling") fs::create_symlink("../out/new", at);
  if (b == "fifo") {
    ASSERT_EQ(mkfifo(at.c_str(), 0644), 0);
  }
  if (b == "dir") fs::create_directories(at);
}

std::string peer_cmd(const TempDir& t, const Trial& r, const std::string& data) {
  std::string up = t / "up";
  write_file(up + "/" + r.c.file, data);
  std::string prog = r.peer == Peer::sb ? "sb -q " : "sx -q -k ";
  std::string cmd = "LD_PRELOAD='" VYX_PEERDELAY "' " + prog + "'" + r.c.file + "' 2>>peer.log";
  if (r.c.sender == Sender::stops)  // the line goes away a few KiB into the file
    return "exec:cd '" + up + "' && '" VYX_LINESIM "' --rate 38400 --time-limit 2 -b \"" + cmd + "\"";
  return "exec:cd '" + up + "' && " + cmd;
}

void PrintTo(const Trial& r, std::ostream* os) { *os << r.c.name; }

class HostileReceive : public ::testing::TestWithParam<Trial> {};

TEST_P(HostileReceive, NothingOutsideIsTouchedAndOnlyWholeFilesAppear) {
  const Trial r = GetParam();
  const Case& c = r.c;
  TempDir t;
  prepare(t, c);
  auto before = snapshot(t.path);
  const bool stops = c.sender != Sender::whole;
  std::string data = random_bytes(stops && r.peer != Peer::own ? 200 * 1024 : 20 * 1024, 21);
  std::string cwd = fs::current_path();
  if (c.dl_is_cwd) fs::current_path(t / "dl");
  DEFAULTS d;
  std::snprintf(d.DLPath, sizeof d.DLPath, "%s", c.dl_is_cwd ? "" : (t / "dl/").c_str());
  int result;
  FlTrStat::trail().clear();
  if (r.peer == Peer::own) {
    // Made before the rig, so that it outlives the peer thread the rig joins.
    std::string fields = std::string(c.file) + '\0' +
                         std::to_string(c.sender == Sender::short_data ? data.size() + 3000
                                                                       : data.size());
    Rig rig;
    rig.port->settmot(3);
    rig.run([&](Far& f) { ysend(f, fields, data, false, 0, c.sender == Sender::stops ? 10 : 0); });
    result = RecvY(*rig.port, 1, d);
  } else {
    auto port = open_port(peer_cmd(t, r, data));
    ASSERT_EQ(port->Active, 1);
    port->settmot(3);
    result = r.peer == Peer::sb ? RecvY(*port, 1, d) : RecvX(*port, 1, d, c.file);
  }
  fs::current_path(cwd);

  auto expect = before;
  if (*c.stored) expect["dl/" + std::string(c.stored)] =
      "file " + (r.peer == Peer::sx ? padded(data) : data);
  EXPECT_EQ(snapshot(t.path), expect);
  EXPECT_EQ(result, *c.stored ? 1 : 0);
}

const Case kCases[] = {
    {"LinkToOutside", "f.bin", "link", Sender::whole, "f.bin.1", false},
    {"DanglingLink", "f.bin", "dangling", Sender::whole, "f.bin.1", false},
    {"Fifo", "f.bin", "fifo", Sender::whole, "f.bin.1", false},
    {"Directory", "f.bin", "dir", Sender::whole, "f.bin.1", false},
    {"ExistingFile", "f.bin", "file", Sender::whole, "f.bin.1", false},
    {"SettingsFile", "VYXTRM.DEF", "file", Sender::whole, "VYXTRM.DEF.1", true},
    {"KeyTable", "ANSI.KEY", "file", Sender::whole, "ANSI.KEY.1", true},
    {"SenderStopsHalfWay", "f.bin", "file", Sender::stops, "", false},
    {"LengthBeyondData", "f.bin", "", Sender::short_data, "", false},
};

std::vector<Trial> runs() {
  std::vector<Trial> v;
  for (const Case& c : kCases) {
    v.push_back({c, Peer::own});
    if (c.sender == Sender::short_data) continue;  // lrzsz sends true lengths
    v.push_back({c, Peer::sb});
    if (!c.dl_is_cwd) v.push_back({c, Peer::sx});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileReceive, ::testing::ValuesIn(runs()), [](const auto& i) {
  const Trial& r = i.param;
  return std::string(r.c.name) + (r.peer == Peer::own ? "_own" : r.peer == Peer::sb ? "_sb" : "_sx");
});

}  // namespace

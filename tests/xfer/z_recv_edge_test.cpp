// The Zmodem receiver against a sender of the test's own on the far side of
// a pseudo-terminal: hostile names and lengths, the answers it gives to each
// kind of subpacket and position, the sender's file-management options, and
// how it ends when the sender misbehaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xfer/xy_peer.h"
#include "tests/xfer/zpeer.h"
#include "xfer/zrecv.h"
#include "xfer/zsend.h"

namespace {

using xt::Far;
using xt::Rig;
using xt::TempDir;
using namespace zp;

struct Dl {
  TempDir t;
  std::string down = t / "down";
  Dl() { xt::fs::create_directories(down); }
  DEFAULTS settings() const {
    DEFAULTS d;
    snprintf(d.DLPath, sizeof d.DLPath, "%s/", down.c_str());
    return d;
  }
  std::vector<std::string> listing(const std::string& dir) const {
    std::vector<std::string> v;
    for (auto& e : xt::fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
};

// The sender's side of one exchange, step by step; every wait is bounded.
struct Snd {
  Far& f;
  Reader r;
  std::string log;  // headers received, as text
  explicit Snd(Far& far) : f(far), r(far) {}
  Hdr next() {
    Hdr h = r.header();
    log += std::to_string(h.type) + "@" + std::to_string(h.pos) + " ";
    return h;
  }
  // The receiver announces itself at once.
  bool start() { return next().type == RINIT; }
  Hdr offer(const std::string& info, int zf0 = 1, int zf1 = 0) {
    f.send(binhdr(FILE_, flags(zf0, zf1)) + subpacket(info, 'k'));
    return next();
  }
  // The data from `from` in subpackets of 1024 ending with ZCRCG, the last
  // with ZCRCE, then ZEOF; the answer to the ZEOF.
  Hdr stream(const std::string& data, uint32_t from) {
    std::string s = binhdr(DATA, from);
    std::size_t i = from;
    do {
      std::string part = data.substr(std::min(i, data.size()), 1024);
      i += 1024;
      s += subpacket(part, i >= data.size() ? 'h' : 'i');
    } while (i < data.size());
    f.send(s + hexhdr(EOF_, static_cast<uint32_t>(data.size())));
    return next();
  }
  void finish() {
    f.send(hexhdr(FIN, 0));
    if (next().type == FIN) f.send("OO");
  }
  // One whole file: offer, data from where asked, end.
  bool file(const std::string& info, const std::string& data, int zf0 = 1, int zf1 = 0) {
    Hdr h = offer(info, zf0, zf1);
    if (h.type == SKIP) return true;
    if (h.type != RPOS) return false;
    return stream(data, h.pos).type == RINIT;
  }
};

std::string zinfo(const std::string& name, const std::string& rest) { return name + '\0' + rest + '\0'; }

// ---- names and lengths from the line --------------------------------------------

struct NameCase {
  const char* label;
  std::string name;
  std::string saved;  // the file that appears in the download directory; "" none
};

class HostileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostileNames, NothingIsWrittenOutsideTheDownloadDirectory) {
  const NameCase& c = GetParam();
  Dl d;
  Rig rig;
  const std::string data = "contents";
  rig.run([&](Far& f) {
    Snd s(f);
    if (!s.start()) return;
    if (s.file(zinfo(c.name, "8"), data)) s.finish();
  });
  DEFAULTS cur = d.settings();
  EXPECT_EQ(recvzmodem(*rig.port, cur), 1);
  rig.peer.join();
  std::vector<std::string> in_down = d.listing(d.down);
  if (!c.saved.empty()) {
    EXPECT_EQ(in_down, std::vector<std::string>{c.saved});
    EXPECT_EQ(xt::read_file(d.down + "/" + c.saved), data);
    EXPECT_TRUE(xt::in_trail("Batch Done!"));
  } else {
    EXPECT_TRUE(in_down.empty());
    EXPECT_FALSE(xt::in_trail("Batch Done!"));
  }
  // Beside the download directory nothing new.
  EXPECT_EQ(d.listing(d.t.path), std::vector<std::string>{"down"});
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNames,
    ::testing::Values(NameCase{"parent", "../evil.txt", "evil.txt"},
                      NameCase{"absolute", "/tmp/evil.txt", "evil.txt"},
                      NameCase{"deep", "a/b/../../c.txt", "c.txt"},
                      NameCase{"dotdot", "..", ""},
                      NameCase{"dot", ".", ""},
                      NameCase{"empty", "", ""},
                      NameCase{"trailing_slash", "dir/", ""},
                      NameCase{"control", "bad\x01name", ""},
                      NameCase{"escape", "bad\x1b[2Jname", ""},
                      // Cut to the longest name the file system takes.
                      NameCase{"too_long_for_the_disk", std::string(600, 'n'), std::string(255, 'n')}),
    [](const auto& i) { return std::string(i.param.label); });

// A refused name ends the batch with the file error, and the sender hears it.
TEST(HostileNames, RefusalIsTheFileErrorAndTheSenderIsTold) {
  Dl d;
  Rig rig;
  Hdr answer;
  rig.run([&](Far& f) {
    Snd s(f);
    if (s.start()) answer = s.offer(zinfo("..", "8"));
    f.drain(500);
  });
  DEFAULTS cur = d.settings();
  recvzmodem(*rig.port, cur);
  rig.peer.join();
  EXPECT_EQ(answer.type, FERR);
  EXPECT_TRUE(xt::in_trail("Error writing file."));
}

// A name longer than one subpacket can hold never gets a file.
TEST(HostileNames, NameOfFourThousandBytesEndsWithoutAFile) {
  Dl d;
  Rig rig;
  rig.run([&](Far& f) {
    Snd s(f);
    if (!s.start()) return;
    for (int i = 0; i < 6; ++i) {
      s.offer(zinfo(std::string(4096, 'x'), "8"));
    }
    f.drain(1500);
  });
  DEFAULTS cur = d.settings();
  recvzmodem(*rig.port, cur);
  rig.peer.join();
  EXPECT_TRUE(d.listing(d.down).empty());
  EXPECT_TRUE(xt::in_trail("Too many errors."));
}

struct LengthCase {
  const char* label;
  const char* field;
};

class HostileLengths : public ::testing::TestWithParam<LengthCase> {};

// Whatever the length says, the file is the data that came.
TEST_P(HostileLengths, FileIsTheDataThatCame) {
  Dl d;
  Rig rig;
  const std::string data = xt::random_bytes(3000, 31);
  rig.run([&](Far& f) {
    Snd s(f);
    if (!s.start()) return;
    if (s.file(zinfo("f.dat", GetParam().field), data)) s.finish();
  });
  DEFAULTS cur = d.settings();
  EXPECT_EQ(recvzmodem(*rig.port, cur), 1);
  rig.peer.join();
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  EXPECT_TRUE(xt::read_file(d.down + "/f.dat") == data);
}

INSTANTIATE_TEST_SUITE_P(Lengths, HostileLengths,
                         ::testing::Values(LengthCase{"negative", "-5 0 0"},
                                           LengthCase{"not_a_number", "lots"},
                                           LengthCase{"missing", ""},
                                           LengthCase{"huge", "999999999999999999999999"},
                                           LengthCase{"more_than_sent", "50000 0 0 0"},
                                           LengthCase{"zero", "0"}),
                         [](const auto& i) { return std::string(i.param.label); });

// ---- answers ----------------------------------------------------------------------

// ZCRCW and ZCRCQ are answered with ZACK at the new position; ZCRCG is not.
TEST(ReceiverAnswers, OnlyAnsweredFrameEndsGetAnAck) {
  Dl d;
  Rig rig;
  std::string log;
  const std::string a(1024, 'a'), b(1000, 'b'), c(24, 'c');
  rig.run([&](Far& f) {
    Snd s(f);
    if (!s.start() || s.offer(zinfo("f.dat", "2048")).type != RPOS) return;
    f.send(binhdr(DATA, 0) + subpacket(a, 'i') + subpacket(b, 'j'));
    Hdr ack1 = s.next();
    f.send(subpacket(c, 'k'));
    Hdr ack2 = s.next();
    log = std::to_string(ack1.type) + "@" + std::to_string(ack1.pos) + " " + std::to_string(ack2.type) +
          "@" + std::to_string(ack2.pos);
    f.send(hexhdr(EOF_, 2048));
    if (s.next().type == RINIT) s.finish();
  });
  DEFAULTS cur = d.settings();
  EXPECT_EQ(recvzmodem(*rig.port, cur), 1);
  rig.peer.join();
  EXPECT_EQ(log, "3@2024 3@2048");
  EXPECT_EQ(xt::read_file(d.down + "/f.dat"), a + b + c);
}

// Data at the wrong position are refused with a ZRPOS where the file stands.
TEST(ReceiverAnswers, DataAtTheWrongPlaceAskForTheRightOne) {
  Dl d;
  Rig rig;
  Hdr asked;
  const std::string data = xt::random_bytes(3000, 32);
  rig.run([&](Far& f) {
    Snd s(f);
    if (!s.start() || s.offer(zinfo("f.dat", "3000")).type != RPOS) return;
    f.send(binhdr(DATA, 0) + subpacket(data.substr(0, 1024), 'k'));
    s.next();  // the ZACK
    f.send(binhdr(DATA, 2048) + subpacket(data.substr(2048), 'h'));
    asked = s.next();
    if (s.stream(data, asked.pos).type == RINIT) s.finish();
  });
  DEFAULTS cur = d.settings();
  EXPECT_EQ(recvzmodem(*rig.port, cur), 1);
  rig.peer.join();
  EXPECT_EQ(asked.type, RPOS);
  EXPECT_EQ(asked.pos, 1024u);
  EXPECT_TRUE(xt::in_trail("Bad ZDATA position"));
  EXPECT_TRUE(xt::read_file(d.down + "/f.dat") == data);
}

// A damaged subpacket: the attention string from ZSINIT, then a ZRPOS at the
// last good position.
TEST(ReceiverAnswers, DamagedSubpacketSendsAttentionAndAsksAgain) {
  Dl d;
  Rig rig;
  std::string between;
  Hdr asked;
  const std::string data = xt::random_bytes(4096, 33);
  rig.run([&](Far& f) {
    Snd s(f);
    if (!s.start()) return;
    f.send(binhdr(SINIT, 0) + subpacket(std::string("ATTN!") + '\0', 'k'));
    if (s.next().type != ACK) return;
    if (s.offer(zinfo("f.dat", "4096")).type != RPOS) return;
    std::string bad = subpacket(data.substr(1024, 1024), 'i');
    bad[100] ^= 0x01;
    f.send(binhdr(DATA, 0) + subpacket(data.substr(0, 1024), 'i') + bad);
    // What comes before the header: the attention string (after the XON
    // that ended the ZACK).
    std::string raw = f.read_n(6, 3000);
    for (char ch : raw)
      if (ch != 0x11) between += ch;
    asked = s.next();
    if (s.stream(data, asked.pos).type == RINIT) s.finish();
  });
  DEFAULTS cur = d.settings();
  EXPECT_EQ(recvzmodem(*rig.port, cur), 1);
  rig.peer.join();
  EXPECT_EQ(between, "ATTN!");
  EXPECT_EQ(asked.type, RPOS);
  EXPECT_EQ(asked.pos, 1024u);
  EXPECT_TRUE(xt::in_trail("Bad data subpacket"));
  EXPECT_TRUE(xt::read_file(d.down + "/f.dat") == data);
}

// ---- files already there ------------------------------------------------------------

struct ManageCase {
  const char* label;
  int zf0, zf1;
  std::size_t local_len;   // of the file already there (its bytes 'L')
  std::size_t sent_len;    // of the file offered (random bytes)
  bool local_is_prefix;    // the local file is the start of the offered one
  const char* outcome;     // skip, replace, append, keep, resume
};

class Management : public ::testing::TestWithParam<ManageCase> {};

TEST_P(Management, ExistingFileIsHandledAsTheSenderAsks) {
  const ManageCase& c = GetParam();
  Dl d;
  const std::string data = xt::random_bytes(c.sent_len, 34);
  const std::string local = c.local_is_prefix ? data.substr(0, c.local_len) : std::string(c.local_len, 'L');
  xt::write_file(d.down + "/f.dat", local);
  Rig rig;
  Hdr first;
  rig.run([&](Far& f) {
    Snd s(f);
    if (!s.start()) return;
    first = s.offer(zinfo("f.dat", std::to_string(data.size())), c.zf0, c.zf1);
    if (first.type == CRC) {
      unsigned long crc = 0xFFFFFFFFUL;
      for (unsigned char b : data) crc = UpdateCrc32(b, crc);
      f.send(hexhdr(CRC, static_cast<uint32_t>(~crc)));
      first = s.next();
    }
    if (first.type == RPOS) s.stream(data, first.pos);
    s.finish();
  });
  DEFAULTS cur = d.settings();
  EXPECT_EQ(recvzmodem(*rig.port, cur), 1);
  rig.peer.join();
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
  const std::string now = xt::read_file(d.down + "/f.dat");
  const std::string o = c.outcome;
  if (o == "skip") {
    EXPECT_EQ(first.type, SKIP);
    EXPECT_TRUE(now == local);
  } else if (o == "replace") {
    EXPECT_TRUE(now == data);
  } else if (o == "append") {
    EXPECT_TRUE(now == local + data);
  } else if (o == "resume") {
    EXPECT_EQ(first.pos, c.local_len);
    EXPECT_TRUE(now == data);
  } else {  // keep
    EXPECT_TRUE(now == local);
    EXPECT_TRUE(xt::read_file(d.down + "/f.dat.1") == data);
  }
  EXPECT_EQ(o == "keep", xt::exists(d.down + "/f.dat.1"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, Management,
    ::testing::Values(
        ManageCase{"default_same_length_skipped", 0, 0, 3000, 3000, false, "skip"},
        ManageCase{"default_other_length_kept", 0, 0, 100, 3000, false, "keep"},
        ManageCase{"newer_longer_replaces", 1, 1, 100, 3000, false, "replace"},
        ManageCase{"newer_not_longer_skipped", 1, 1, 3000, 3000, false, "skip"},
        ManageCase{"crc_same_skipped", 1, 2, 3000, 3000, true, "skip"},
        ManageCase{"crc_different_replaces", 1, 2, 3000, 3000, false, "replace"},
        ManageCase{"append", 1, 3, 700, 3000, false, "append"},
        ManageCase{"clobber", 1, 4, 5000, 3000, false, "replace"},
        ManageCase{"new_only_skipped", 1, 5, 10, 3000, false, "skip"},
        ManageCase{"different_same_length_skipped", 1, 6, 3000, 3000, false, "skip"},
        ManageCase{"different_replaces", 1, 6, 10, 3000, false, "replace"},
        ManageCase{"protected_skipped", 1, 7, 10, 3000, false, "skip"},
        ManageCase{"resume_at_local_length", 3, 0, 10000, 25000, true, "resume"}),
    [](const auto& i) { return std::string(i.param.label); });

// ---- senders that misbehave: every case ends ----------------------------------------

struct SenderFault {
  const char* name;
  std::function<void(Far&)> peer;
  int result;
  const char* status;
};

class ReceiverEnds : public ::testing::TestWithParam<SenderFault> {};

TEST_P(ReceiverEnds, WithItsFailureStatus) {
  const SenderFault& c = GetParam();
  Dl d;
  Rig rig;
  rig.run(c.peer);
  DEFAULTS cur = d.settings();
  EXPECT_EQ(recvzmodem(*rig.port, cur), c.result);
  rig.peer.join();
  ASSERT_FALSE(FlTrStat::trail().empty());
  EXPECT_EQ(FlTrStat::trail().back(), c.status);
  EXPECT_FALSE(xt::in_trail("Batch Done!"));
}

INSTANTIATE_TEST_SUITE_P(
    Senders, ReceiverEnds,
    ::testing::Values(
        SenderFault{"silent", [](Far& f) { f.drain(2000); }, 0, "Error handshaking"},
        SenderFault{"echoes_the_receiver",
                    [](Far& f) {
                      for (int i = 0; i < 3; ++i) f.send(f.read_n(20, 3000));
                      f.drain(1000);
                    },
                    0, "Error handshaking"},
        SenderFault{"noise_only",
                    [](Far& f) {
                      std::string n = xt::random_bytes(600 * 1024, 35);
                      for (char& ch : n)
                        if (ch == '*') ch = '+';
                      f.send(n);
                      f.drain(1000);
                    },
                    0, "Error handshaking"},
        SenderFault{"silent_after_zfile",
                    [](Far& f) {
                      Snd s(f);
                      if (s.start()) s.offer(zinfo("f.dat", "100"));
                      f.drain(2000);
                    },
                    1, "Too many errors."},
        SenderFault{"vanishes_mid_data",
                    [](Far& f) {
                      Snd s(f);
                      if (!s.start() || s.offer(zinfo("f.dat", "9000")).type != RPOS) return;
                      f.send(binhdr(DATA, 0) + subpacket(std::string(1024, 'v'), 'i'));
                      f.drain(2000);
                    },
                    1, "Too many errors."},
        SenderFault{"aborts_mid_data",
                    [](Far& f) {
                      Snd s(f);
                      if (!s.start() || s.offer(zinfo("f.dat", "9000")).type != RPOS) return;
                      f.send(binhdr(DATA, 0) + subpacket(std::string(1024, 'v'), 'h') + hexhdr(ABORT, 0));
                      f.drain(1000);
                    },
                    1, "Batch Aborted."},
        SenderFault{"repeats_useless_headers",
                    [](Far& f) {
                      Snd s(f);
                      if (!s.start() || s.offer(zinfo("f.dat", "9000")).type != RPOS) return;
                      for (int i = 0; i < 80; ++i) f.send(hexhdr(ACK, 0));
                      f.drain(1000);
                    },
                    1, "Too many errors."}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- the start seen by the main loop --------------------------------------------------

// Right after our own sender, a start of a download is its echo: no receiver.
TEST(AutoStart, OwnSendersEchoStartsNoReceiver) {
  Dl d;
  {
    // A line that answers nothing at first and then echoes what it got.
    auto port = xt::open_port("exec:sleep 6; cat");
    ASSERT_EQ(port->Active, 1);
    DEFAULTS cur = d.settings();
    EXPECT_EQ(sndzmodem(*port, cur, "nothing.dat"), 0);
    FlTrStat::trail().clear();
    EXPECT_EQ(autorecvzmodem(*port, cur), 0);
    EXPECT_TRUE(FlTrStat::trail().empty());
  }
}

}  // namespace

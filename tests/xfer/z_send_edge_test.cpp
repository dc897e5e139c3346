// The Zmodem sender against a receiver of the test's own on the far side of
// a pseudo-terminal: the frames it chooses for each kind of receiver, how it
// follows requests to go back, and how it ends when the receiver misbehaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/xfer/xy_peer.h"
#include "tests/xfer/zpeer.h"
#include "xfer/zframe.h"
#include "xfer/zsend.h"

namespace {

using xt::Far;
using xt::Rig;
using xt::TempDir;
using namespace zp;

DEFAULTS settings(const std::string& ul) {
  DEFAULTS d;
  snprintf(d.ULPath, sizeof d.ULPath, "%s", ul.c_str());
  return d;
}

struct Layout {
  const char* name;
  std::size_t size;
  uint32_t zrinit;
  const char* frames;
};

class SenderLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(SenderLayout, FramesFollowTheReceiversAnnouncement) {
  const Layout& c = GetParam();
  TempDir t;
  std::string data = xt::random_bytes(c.size, 21);
  xt::write_file(t / "ReadMe.TXT", data);
  Rig rig;
  Receiver rcv;
  rcv.zrinit = c.zrinit;
  Seen seen;
  rig.run([&](Far& f) { seen = rcv.run(f); });
  DEFAULTS d = settings(t.path + "/");
  int all = 0;
  EXPECT_EQ(sndzmodem(*rig.port, d, "ReadMe.TXT", &all), 1);
  rig.peer.join();
  EXPECT_EQ(all, 1);
  expect_one_file(seen, "ReadMe.TXT", data, c.frames);
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, SenderLayout,
    ::testing::Values(
        Layout{"streaming", 3000, flags(3), "D0 i1024 i1024 h952 E3000"},
        Layout{"exact_blocks", 2048, flags(3), "D0 i1024 i1024 h0 E2048"},
        Layout{"empty", 0, flags(3), "D0 h0 E0"},
        Layout{"buffer_2048", 3000, flags(3) | 2048, "D0 k1024 D1024 k1024 D2048 h952 E3000"},
        Layout{"half_duplex", 2100, flags(0), "D0 k1024 D1024 k1024 D2048 h52 E2100"},
        // ESCCTL: every control byte escaped; the data still come through.
        Layout{"escape_all", 1500, flags(0x43), "D0 i1024 h476 E1500"}),
    [](const auto& i) { return std::string(i.param.name); });

// A ZRPOS in the middle of a stream: the sender drains the line, ends the
// frame with an empty ZCRCE and starts again at the position asked for.
TEST(SenderResync, ZrposMidStreamResendsFromThere) {
  TempDir t;
  std::string data = xt::random_bytes(40000, 22);
  xt::write_file(t / "f.dat", data);
  Rig rig;
  Receiver rcv;
  rcv.during = [](Far& f, const std::string& got) {
    if (got.size() < 8192) return false;
    f.send(hexhdr(RPOS, 5000));
    return true;
  };
  Seen seen;
  rig.run([&](Far& f) { seen = rcv.run(f); });
  DEFAULTS d = settings(t.path + "/");
  int all = 0;
  EXPECT_EQ(sndzmodem(*rig.port, d, "f.dat", &all), 1);
  rig.peer.join();
  EXPECT_EQ(all, 1);
  // After the request: more of the stream, then the empty end and a new frame at 5000.
  std::size_t bar = seen.frames.find("| ");
  ASSERT_NE(bar, std::string::npos) << seen.frames;
  std::size_t restart = seen.frames.find("h0 D5000 ", bar);
  EXPECT_NE(restart, std::string::npos) << seen.frames;
  EXPECT_TRUE(seen.data == data);
}

// More than ten stray bytes on the way back turn one subpacket into ZCRCW;
// the stream goes on after its answer.
TEST(SenderResync, JunkOnTheBackChannelAsksForOneAnswer) {
  TempDir t;
  std::string data = xt::random_bytes(400 * 1024, 23);
  xt::write_file(t / "f.dat", data);
  Rig rig;
  Receiver rcv;
  rcv.during = [](Far& f, const std::string& got) {
    if (got.size() < 2048) return false;
    f.send("junk-junk-junk");
    return true;
  };
  Seen seen;
  rig.run([&](Far& f) { seen = rcv.run(f); });
  DEFAULTS d = settings(t.path + "/");
  EXPECT_EQ(sndzmodem(*rig.port, d, "f.dat"), 1);
  rig.peer.join();
  std::size_t k = seen.frames.find("k1024 D");
  EXPECT_NE(k, std::string::npos) << seen.frames;
  EXPECT_NE(seen.frames.find("i1024", k), std::string::npos) << seen.frames;
  EXPECT_TRUE(seen.data == data);
}

TEST(SenderFiles, CrcRequestIsAnsweredWithTheFilesCrc) {
  TempDir t;
  xt::write_file(t / "check", "123456789");
  Rig rig;
  Receiver rcv;
  rcv.answer_crc = true;
  rig.run([&](Far& f) { rcv.run(f); });
  DEFAULTS d = settings(t.path + "/");
  EXPECT_EQ(sndzmodem(*rig.port, d, "check"), 1);
  rig.peer.join();
  EXPECT_EQ(rcv.crc_seen, 0xCBF43926u);
}

// A wildcard that matches nothing still ends the batch properly.
TEST(SenderFiles, NoMatchStillEndsTheBatch) {
  TempDir t;
  Rig rig;
  Receiver rcv;
  Seen seen;
  rig.run([&](Far& f) { seen = rcv.run(f); });
  DEFAULTS d = settings(t.path + "/");
  int all = 1;
  EXPECT_EQ(sndzmodem(*rig.port, d, "*.zip", &all), 1);
  rig.peer.join();
  EXPECT_TRUE(seen.oo);
  EXPECT_EQ(seen.frames, "");
  EXPECT_TRUE(xt::in_trail("Batch Done!"));
}

// A skipped file is left out and the next one goes.
TEST(SenderFiles, SkippedFileIsPassedOver) {
  TempDir t;
  xt::write_file(t / "a.dat", "first");
  xt::write_file(t / "b.dat", "second");
  Rig rig;
  std::string infos, frames;
  rig.run([&](Far& f) {
    Reader r(f);
    f.send(hexhdr(RINIT, flags(3)));
    int files = 0;
    for (;;) {
      Hdr h = r.header();
      if (h.type < 0) return;
      std::string d;
      if (h.type == FILE_) {
        r.data(d);
        infos += d.substr(0, d.find('\0')) + " ";
        f.send(hexhdr(++files == 1 ? SKIP : RPOS, 0));
      } else if (h.type == DATA) {
        r.data(d);
        frames += d;
      } else if (h.type == EOF_) {
        f.send(hexhdr(RINIT, flags(3)));
      } else if (h.type == FIN) {
        f.send(hexhdr(FIN, 0));
        return;
      }
    }
  });
  DEFAULTS d = settings(t.path + "/");
  EXPECT_EQ(sndzmodem(*rig.port, d, "*.dat"), 1);
  rig.peer.join();
  EXPECT_EQ(infos, "a.dat b.dat ");
  EXPECT_EQ(frames, "second");
}

// ---- receivers that misbehave: every case ends, with its status --------------------

struct Misbehaviour {
  const char* name;
  std::function<void(Far&)> peer;
  int result;          // of sndzmodem
  const char* status;  // the last status shown
};

class SenderEnds : public ::testing::TestWithParam<Misbehaviour> {};

TEST_P(SenderEnds, WithItsFailureStatus) {
  const Misbehaviour& c = GetParam();
  TempDir t;
  xt::write_file(t / "f.dat", xt::random_bytes(64 * 1024, 24));
  Rig rig;
  rig.run(c.peer);
  DEFAULTS d = settings(t.path + "/");
  int all = 1;
  EXPECT_EQ(sndzmodem(*rig.port, d, "f.dat", &all), c.result);
  EXPECT_EQ(all, 0);
  ASSERT_FALSE(FlTrStat::trail().empty());
  EXPECT_EQ(FlTrStat::trail().back(), c.status);
  EXPECT_FALSE(xt::in_trail("Batch Done!"));
}

void silent(Far& f) { f.drain(2000); }

void answers_zfile_with(Far& f, const std::string& answer, int times) {
  Reader r(f);
  f.send(hexhdr(RINIT, flags(3)));
  for (int n = 0; n < times;) {
    Hdr h = r.header();
    if (h.type < 0) return;
    if (h.type != FILE_) continue;
    std::string d;
    r.data(d);
    f.send(answer);
    ++n;
  }
  f.drain(3000);
}

// Answers up to the data: ZRINIT, the ZFILE taken, ZRPOS at 0.
void asks_for_data(Far& f) {
  Reader r(f);
  f.send(hexhdr(RINIT, flags(3)));
  Hdr h;
  do h = r.header(); while (h.type >= 0 && h.type != FILE_);
  std::string d;
  r.data(d);
  f.send(hexhdr(RPOS, 0));
}

// Takes the first part of the stream, then stops reading and answering.
void vanishes(Far& f) {
  asks_for_data(f);
  f.read_n(4000, 3000);
  std::this_thread::sleep_for(std::chrono::seconds(10));
}

// Asks for the same position again and again.
void keeps_asking(Far& f) {
  Reader r(f);
  f.send(hexhdr(RINIT, flags(3)));
  for (;;) {
    Hdr h = r.header();
    if (h.type < 0) return;
    if (h.type == FILE_ || h.type == DATA || h.type == EOF_) f.send(hexhdr(RPOS, 0));
  }
}

void cancels(Far& f) {
  asks_for_data(f);
  f.read_n(3000, 3000);
  f.send(std::string(8, '\x18') + std::string(8, '\b'));
  f.drain(3000);
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, SenderEnds,
    ::testing::Values(
        Misbehaviour{"silent", silent, 0, "Error handshaking."},
        Misbehaviour{"zfile_unanswered", [](Far& f) { answers_zfile_with(f, "", 1); }, 1, "Too Many Errors"},
        Misbehaviour{"zfile_garbled", [](Far& f) { answers_zfile_with(f, "*\x18" "Bzz\r\n", 6); }, 1,
                     "Too Many Errors"},
        Misbehaviour{"zfile_zcan", [](Far& f) { answers_zfile_with(f, hexhdr(CAN_, 0), 1); }, 1, "Cancelled"},
        Misbehaviour{"zfile_zabort", [](Far& f) { answers_zfile_with(f, hexhdr(ABORT, 0), 1); }, 1, "Aborted!"},
        Misbehaviour{"vanishes", vanishes, 1, "Error handshaking."},
        Misbehaviour{"keeps_asking", keeps_asking, 1, "Error handshaking."},
        Misbehaviour{"cancels_in_data", cancels, 1, "Transfer aborted."}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

// Xmodem and Ymodem cases that lrzsz does not produce, against a peer of the
// test's own on the far side of a pseudo-terminal.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/input.h"
#include "tests/xfer/xy_peer.h"
#include "xfer/crc.h"
#include "xfer/xyrecv.h"
#include "xfer/xysend.h"

namespace {

using namespace xt;
using xt::Far;
using xt::TempDir;

DEFAULTS settings(const std::string& dl) {
  DEFAULTS d;
  snprintf(d.DLPath, sizeof d.DLPath, "%s", dl.c_str());
  return d;
}

struct LayoutCase {
  std::size_t size;
  int type;     // SendX type; -1: SendY
  char start;
  const char* blocks;
};

class SenderLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SenderLayout, BlocksSizesFillAndChecks) {
  const LayoutCase c = GetParam();
  TempDir t;
  std::string data = xt::random_bytes(c.size, 3);
  xt::write_file(t / "f.bin", data);
  std::vector<Block> got;
  int r;
  {
    Rig rig;
    rig.run([&](Far& f) {
      got = record(f, c.start, c.type < 0 && c.start != NAK);
      // A checksum receiver's call for the end of the batch: nothing goes out.
      if (c.type < 0 && c.start == NAK) f.send(NAK);
    });
    DEFAULTS d = settings("");
    r = c.type < 0 ? SendY(*rig.port, d, t / "f.bin") : SendX(*rig.port, c.type, d, t / "f.bin");
  }
  EXPECT_EQ(r, 1);
  EXPECT_EQ(layout(got), c.blocks);
  // The data blocks carry the file, the last one filled with SUB.
  std::string carried;
  for (const Block& b : got)
    if (b.type != EOT && b.num != 0) carried += b.data;
  EXPECT_EQ(carried, xt::padded(data));
  if (c.type < 0 && c.start != NAK) {
    EXPECT_EQ(got[0].data, header("f.bin" + std::string(1, '\0') + std::to_string(c.size)));
    EXPECT_EQ(got.back().data, std::string(128, '\0'));
  }
  EXPECT_EQ(xt::in_trail("Drpg to X"), c.start == NAK && c.type != 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SenderLayout,
    ::testing::Values(LayoutCase{1000, 0, 'C', "s1 s2 s3 s4 s5 s6 s7 s8 E "},
                      LayoutCase{2048, 1, 'C', "S1 S2 E "},
                      LayoutCase{2049, 1, 'C', "S1 S2 s3 E "},
                      LayoutCase{2049, 1, NAK, "s1 s2 s3 s4 s5 s6 s7 s8 s9 s10 s11 s12 s13 s14 s15 s16 s17 E "},
                      LayoutCase{0, 0, NAK, "E "},
                      LayoutCase{0, -1, 'C', "s0 E s0 "},
                      LayoutCase{300, -1, NAK, "s1 s2 s3 E "},
                      LayoutCase{3000, -1, 'G', "s0 S1 S2 s3 s4 s5 s6 s7 s8 s9 s10 E s0 "}),
    [](const auto& i) {
      const LayoutCase& c = i.param;
      return "size" + std::to_string(c.size) + (c.type < 0 ? "_ymodem" : c.type ? "_1k" : "_128") +
             (c.start == NAK ? "_nak" : c.start == 'G' ? "_g" : "_c");
    });

TEST(SenderEdges, BatchWithNoMatchSendsNothing) {
  TempDir t;
  Rig rig;
  std::string seen;
  rig.run([&](Far& f) {
    f.send('C');
    seen = f.drain(600);
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(SendY(*rig.port, d, t / "*.none"), 0);
  rig.peer.join();
  EXPECT_EQ(seen, "");
  EXPECT_TRUE(FlTrStat::trail().empty());
}

struct AnswerCase {
  std::string answer;  // to the first block
  int result;
  const char* status;
};

class SenderAnswers : public ::testing::TestWithParam<AnswerCase> {};

std::string answer_name(std::size_t i) {
  static const char* const names[] = {"CanCan", "SingleCan", "Nak", "Silence"};
  return names[i];
}

// CAN CAN ends the transfer; a single CAN is a rejection and the block goes
// out again, and so it does when no answer comes at all (a receiver that
// threw the block away unread).
TEST_P(SenderAnswers, CancelOrRetry) {
  const AnswerCase c = GetParam();
  TempDir t;
  xt::write_file(t / "f.bin", xt::random_bytes(100, 1));
  int blocks = 0;
  long gap = 0;  // from the first copy to the second
  Rig rig;
  rig.run([&](Far& f) {
    f.send('C');
    if (f.read_n(133, 3000).size() == 133) ++blocks;
    long first = xt::now_ms();
    f.send(c.answer);
    if (c.result == 1) {
      if (f.read_n(1, 10000).size() == 1) gap = xt::now_ms() - first;
      if (f.read_n(132, 3000).size() == 132) ++blocks;
      f.send(ACK);
      if (f.get(3000) == EOT) f.send(ACK);
    }
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(SendX(*rig.port, 0, d, t / "f.bin"), c.result);
  rig.peer.join();
  EXPECT_TRUE(xt::in_trail(c.status));
  EXPECT_EQ(blocks, c.result == 1 ? 2 : 1);
  // After silence the block goes out again only once a receiver that still
  // waited for a lost byte of it has given up (two seconds for lrzsz's).
  if (c.answer.empty()) {
    EXPECT_GE(gap, 2000);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SenderAnswers,
                         ::testing::Values(AnswerCase{std::string(2, CAN), 0, "Cancelled"},
                                           AnswerCase{std::string(1, CAN), 1, "File Complt."},
                                           AnswerCase{std::string(1, NAK), 1, "Recvr NAK"},
                                           AnswerCase{std::string(), 1, "Tmot ACK"}),
                         [](const auto& i) { return answer_name(i.index); });

// A receiver that took the block for noise reads on until the line has been
// quiet for a second, then answers NAK; the block must not go out again
// before that answer, or it is read as more noise.
TEST(SenderEdges, ReceiverThatWaitsForQuietBeforeItsNakGetsTheBlockAgain) {
  TempDir t;
  xt::write_file(t / "f.bin", xt::random_bytes(100, 1));
  int copies = 0;
  std::string during;
  Rig rig;
  rig.run([&](Far& f) {
    f.send('C');
    if (f.read_n(133, 3000).size() == 133) ++copies;
    // On a slow line the end of the block arrives a while after its start.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    during = f.drain(1000);
    f.send(NAK);
    if (f.read_n(133, 3000).size() == 133) ++copies;
    f.send(ACK);
    if (f.get(3000) == EOT) f.send(ACK);
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(SendX(*rig.port, 0, d, t / "f.bin"), 1);
  rig.peer.join();
  EXPECT_EQ(during, "");
  EXPECT_EQ(copies, 2);
}

// A receiver that never answers a block gets it on every attempt, and the
// transfer then ends as timed out.
TEST(SenderEdges, SilentReceiverEndsTheTransferAfterTheLastAttempt) {
  TempDir t;
  xt::write_file(t / "f.bin", xt::random_bytes(100, 1));
  int copies = 0;
  Rig rig;
  rig.port->settmot(2);
  rig.run([&](Far& f) {
    f.send('C');
    while (f.read_n(133, 1500).size() == 133) ++copies;
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(SendX(*rig.port, 0, d, t / "f.bin"), 0);
  rig.peer.join();
  EXPECT_EQ(copies, 9);
  EXPECT_EQ(FlTrStat::trail().back(), "Tmot ACK");
  EXPECT_FALSE(xt::in_trail("Too Many Err"));
}

TEST(SenderEdges, EscBetweenBlocksCancelsOnTheLine) {
  TempDir t;
  xt::write_file(t / "f.bin", xt::random_bytes(1000, 1));
  std::string tail;
  Rig rig;
  rig.run([&](Far& f) {
    f.send('C');
    f.read_n(133, 3000);
    host::push_key(27);
    f.send(ACK);
    tail = f.read_n(12, 5000);
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(SendX(*rig.port, 0, d, t / "f.bin"), 0);
  rig.peer.join();
  EXPECT_TRUE(xt::in_trail("Aborted"));
  EXPECT_EQ(tail, std::string(6, CAN) + std::string(6, '\b'));
}

TEST(SenderEdges, EscWhileWaitingForTheReceiver) {
  TempDir t;
  xt::write_file(t / "f.bin", "x");
  std::string seen;
  Rig rig;
  rig.run([&](Far& f) {
    seen = f.read_n(1, 300);
    host::push_key(27);
    seen += f.drain(1500);
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(SendX(*rig.port, 0, d, t / "f.bin"), 0);
  rig.peer.join();
  EXPECT_TRUE(xt::in_trail("Tmot Start"));
  EXPECT_EQ(seen, "");
}

// A streaming receiver that cancels after 10 KiB of a 1 MiB file: the sender
// stops with "Cancelled" and the batch ends there; what crosses the line
// after the cancel is only what the port and the line already held.
TEST(SenderEdges, StreamStopsOnTheReceiversCancel) {
  TempDir t;
  xt::write_file(t / "big.bin", xt::random_bytes(1 << 20, 5));
  xt::write_file(t / "next.bin", "never sent");
  std::size_t after = 0;
  std::string got;
  long took = 0;
  Rig rig;
  rig.run([&](Far& f) {
    f.send('G');
    if (f.read_n(133, 3000).size() != 133) return;
    f.send('G');
    got = f.read_n(10 * 1024, 5000);
    f.send(std::string(2, CAN));
    long t0 = xt::now_ms(), last = t0;
    while (xt::now_ms() - last < 1500) {
      std::size_t k = f.read_n(4096, 20).size();
      if (k) last = xt::now_ms();
      after += k;
    }
    took = last - t0;
  });
  DEFAULTS d = settings("");
  long t0 = xt::now_ms();
  EXPECT_EQ(SendY(*rig.port, d, t / "*.bin"), 0);
  long whole = xt::now_ms() - t0;
  rig.peer.join();
  EXPECT_EQ(got.size(), 10u * 1024);
  EXPECT_LT(after, 64u * 1024);
  EXPECT_EQ(FlTrStat::trail().back(), "Cancelled");
  EXPECT_FALSE(xt::in_trail("Completed!"));
  std::fprintf(stderr, "after the cancel: %zu bytes, last one %ld ms later; SendY %ld ms\n", after,
               took, whole);
}

// A three-file batch whose second file the receiver refuses: the batch ends
// there with the failure, the third file and the end of the batch never go
// out, and no "Completed!".
TEST(SenderEdges, FailedFileEndsTheBatch) {
  TempDir t;
  for (const char* n : {"a.bin", "b.bin", "c.bin"}) xt::write_file(t / n, xt::random_bytes(300, 6));
  std::string firstfile;  // what a.bin's transfer carried: header, three blocks, EOT
  std::string later;
  Rig rig;
  rig.run([&](Far& f) {
    f.send('C');
    firstfile = f.read_n(133, 3000);
    f.send(ACK);
    f.send('C');
    for (int i = 0; i < 3; ++i) {
      firstfile += f.read_n(133, 3000);
      f.send(ACK);
    }
    firstfile += f.read_n(1, 3000);
    f.send(ACK);
    f.send('C');
    if (f.read_n(133, 3000).size() != 133) return;  // b.bin's header
    f.send(std::string(2, CAN));
    later = f.drain(3000);
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(SendY(*rig.port, d, t / "*.bin"), 0);
  rig.peer.join();
  ASSERT_EQ(firstfile.size(), 4u * 133 + 1);
  EXPECT_EQ(firstfile.back(), EOT);
  EXPECT_EQ(later, "");
  EXPECT_TRUE(xt::in_trail("Cancelled"));
  EXPECT_FALSE(xt::in_trail("Completed!"));
}

// ---- the receiver --------------------------------------------------------------

TEST(ReceiverEdges, SenderThatNeverAnswersCIsCalledWithNakAfterFiveCalls) {
  TempDir t;
  std::string data = xt::random_bytes(300, 8);
  std::string calls;
  Rig rig;
  rig.port->settmot(2);
  rig.run([&](Far& f) {
    for (;;) {
      int c = f.get(3000);
      if (c < 0) return;
      calls += static_cast<char>(c);
      if (c == NAK) break;
    }
    std::string p = xt::padded(data);
    for (int i = 0; i < 3; ++i) {
      f.send(block(i + 1, p.substr(i * 128, 128), false));
      if (f.get(2000) != ACK) return;
    }
    f.send(EOT);
    if (f.get(2000) == NAK) f.send(EOT);
    f.get(2000);
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(RecvX(*rig.port, 1, d, t / "got.bin"), 1);
  rig.peer.join();
  EXPECT_EQ(calls, "CCCCC" + std::string(1, NAK));
  EXPECT_EQ(xt::read_file(t / "got.bin"), xt::padded(data));
}

// A block sent again after a lost ACK is acknowledged and not written twice,
// also across the wrap of the block number after 255.  Block 256 carries the
// number 0 like the header, but its repeat gets the ACK alone: a start
// character after it would be read as the answer to the next block.
TEST(ReceiverEdges, RepeatedBlocksAcrossTheWrapAreWrittenOnce) {
  TempDir t;
  std::string data = xt::random_bytes(257 * 128, 9);
  Rig rig;
  rig.port->settmot(2);
  rig.run([&](Far& f) {
    if (f.get(3000) != 'C') return;
    for (int n = 1; n <= 257; ++n) {
      std::string b = block(n, data.substr((n - 1) * 128, 128));
      f.send(b);
      if (f.get(3000) != ACK) return;
      if (n == 1 || n == 255 || n == 256) {
        f.send(b);  // as if the ACK had been lost
        if (f.get(3000) != ACK) return;
      }
    }
    f.send(EOT);
    if (f.get(2000) == NAK) f.send(EOT);
    f.get(2000);
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(RecvX(*rig.port, 1, d, t / "got.bin"), 1);
  rig.peer.join();
  EXPECT_TRUE(xt::in_trail("Rpt Blk Num"));
  EXPECT_TRUE(xt::read_file(t / "got.bin") == data);
}

// A lone EOT (a damaged block start looks like one) is refused once; the
// transfer goes on with the block sent again.
TEST(ReceiverEdges, LoneEotIsRefusedUntilRepeated) {
  TempDir t;
  std::string data = xt::random_bytes(256, 10);
  std::string answers;
  Rig rig;
  rig.run([&](Far& f) {
    if (f.get(3000) != 'C') return;
    f.send(block(1, data.substr(0, 128)));
    answers += static_cast<char>(f.get(2000));
    f.send(EOT);
    answers += static_cast<char>(f.get(2000));
    f.send(block(2, data.substr(128)));
    answers += static_cast<char>(f.get(2000));
    f.send(EOT);
    answers += static_cast<char>(f.get(2000));
    f.send(EOT);
    answers += static_cast<char>(f.get(2000));
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(RecvX(*rig.port, 1, d, t / "got.bin"), 1);
  rig.peer.join();
  EXPECT_EQ(answers, (std::string{ACK, NAK, ACK, NAK, ACK}));
  EXPECT_TRUE(xt::read_file(t / "got.bin") == data);
}

TEST(ReceiverEdges, CanCanEndsTheReceive) {
  TempDir t;
  Rig rig;
  rig.run([&](Far& f) {
    if (f.get(3000) != 'C') return;
    f.send(std::string(2, CAN));
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(RecvX(*rig.port, 1, d, t / "got.bin"), 0);
}

TEST(ReceiverEdges, EscWhileCallingTheSender) {
  TempDir t;
  Rig rig;
  rig.run([&](Far& f) {
    f.get(2000);
    host::push_key(27);
  });
  DEFAULTS d = settings("");
  EXPECT_EQ(RecvX(*rig.port, 1, d, t / "got.bin"), 0);
  rig.peer.join();
  EXPECT_TRUE(xt::in_trail("Tmot Waiting"));
}

// Random bytes without end instead of a sender: the receiver gives up after
// its attempts (every wait for a quiet line is bounded) or at Esc, and
// cancels on the line either way.
struct GarbageCase {
  const char* name;
  bool batch;  // RecvY, else RecvX
  bool esc;    // Esc two seconds in
  const char* status;
};

class ReceiverUnderGarbage : public ::testing::TestWithParam<GarbageCase> {};

TEST_P(ReceiverUnderGarbage, EndsAndCancels) {
  const GarbageCase c = GetParam();
  TempDir t;
  xt::fs::create_directories(t / "dl");
  std::atomic<bool> done{false};
  std::string answers;
  long esc_at = 0;
  Rig rig;
  rig.run([&](Far& f) {
    std::mt19937 g(17);
    long start = xt::now_ms();
    while (!done.load()) {
      // About a line at 57600 bits/s, never two CAN in a row.
      std::string junk(256, 0);
      for (char& b : junk) {
        b = static_cast<char>(g() & 0xFF);
        if (b == CAN) b = 0x55;
      }
      f.send(junk);
      answers += f.read_n(4096, 40);
      if (c.esc && !esc_at && xt::now_ms() - start >= 2000) {
        esc_at = xt::now_ms();
        host::push_key(27);
      }
    }
    answers += f.drain(300);
  });
  DEFAULTS d = settings(t / "dl/");
  long t0 = xt::now_ms();
  int r = c.batch ? RecvY(*rig.port, 1, d) : RecvX(*rig.port, 1, d, "got.bin");
  long end = xt::now_ms();
  done.store(true);
  rig.peer.join();
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(xt::in_trail(c.status));
  EXPECT_NE(answers.find(std::string(2, CAN)), std::string::npos);
  EXPECT_TRUE(xt::fs::is_empty(t / "dl"));
  std::fprintf(stderr, "ended %ld ms after the start, %ld ms after Esc\n", end - t0,
               esc_at ? end - esc_at : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiverUnderGarbage,
                         ::testing::Values(GarbageCase{"Xmodem", false, false, "Bad Xfr."},
                                           GarbageCase{"Ymodem", true, false, "Bad Xfr."},
                                           GarbageCase{"XmodemEsc", false, true, "Aborted"},
                                           GarbageCase{"YmodemEsc", true, true, "Aborted"}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- headers from the line ---------------------------------------------------------

struct HeaderCase {
  std::string fields;  // name, zero, length ...
  const char* created; // "" when refused
  std::size_t size;    // of the created file
};

class ReceivedHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ReceivedHeaders, NameAndLengthFromTheHeader) {
  const HeaderCase c = GetParam();
  TempDir t;
  xt::fs::create_directories(t / "dl");
  std::string data = xt::random_bytes(2048, 12);
  int r;
  {
    Rig rig;
    rig.port->settmot(3);
    rig.run([&](Far& f) { ysend(f, c.fields, data); });
    DEFAULTS d = settings(t / "dl/");
    r = RecvY(*rig.port, 1, d);
  }
  std::vector<std::string> made;
  for (auto& e : xt::fs::recursive_directory_iterator(t.path))
    if (e.is_regular_file()) made.push_back(e.path().string());
  if (*c.created) {
    EXPECT_EQ(r, 1);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], t / "dl/" + c.created);
    EXPECT_TRUE(xt::read_file(made[0]) == data.substr(0, c.size));
  } else {
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(made.empty());
    EXPECT_TRUE(xt::in_trail("File Error"));
  }
}

const std::string Z(1, '\0');
const char* const kHeaderCaseNames[] = {"LengthCuts", "PathDropped", "NoLength", "DotDotRefused",
                                        "ControlRefused"};
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceivedHeaders,
    ::testing::Values(HeaderCase{"FOO.TXT" + Z + "1234 0 0" + Z, "FOO.TXT", 1234},
                      HeaderCase{"../../up.bin" + Z + "2048", "up.bin", 2048},
                      // Without a length every byte is kept, as Xmodem does.
                      HeaderCase{"nolen.bin" + Z, "nolen.bin", 2048},
                      HeaderCase{".." + Z + "10", "", 0},
                      HeaderCase{"bad\x01name" + Z + "10", "", 0}),
    [](const auto& i) { return std::string(kHeaderCaseNames[i.index]); });

// Streaming: a block whose check fails cannot be sent again, so the receiver
// cancels and reports the failure; the part that did arrive is not kept.
TEST(ReceiverEdges, StreamingBadCheckCancels) {
  TempDir t;
  xt::fs::create_directories(t / "dl");
  std::string data = xt::random_bytes(4096, 13);
  std::string after;
  int r;
  {
    Rig rig;
    rig.run([&](Far& f) {
      ysend(f, "g.bin" + Z + "4096", data, true, 2);
      after = f.drain(500);
    });
    DEFAULTS d = settings(t / "dl/");
    r = RecvY(*rig.port, 2, d);
  }
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(xt::in_trail("Bad CRC"));
  EXPECT_NE(after.find(std::string(2, CAN)), std::string::npos);
  EXPECT_TRUE(xt::fs::is_empty(t / "dl"));
}

TEST(ReceiverEdges, StreamingBatchArrivesWithoutAnswers) {
  TempDir t;
  xt::fs::create_directories(t / "dl");
  std::string data = xt::random_bytes(3000, 14);
  int r;
  {
    Rig rig;
    rig.run([&](Far& f) { ysend(f, "s.bin" + Z + "3000", data, true); });
    DEFAULTS d = settings(t / "dl/");
    r = RecvY(*rig.port, 2, d);
  }
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::read_file(t / "dl/s.bin") == data);
}

}  // namespace

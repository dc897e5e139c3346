// The port's ring, time-outs, token readers and sending, over a real
// pseudo-terminal whose far side the test holds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "comm/commport.h"
#include "comm/portlines.h"
#include "tests/comm/peer.h"

using testpeer::fdpeer;
using testpeer::now_ms;
using testpeer::wait_for;

namespace {

struct PortOnPty : ::testing::Test {
  std::unique_ptr<commport> port;
  fdpeer far;
  void SetUp() override {
    set_port_line(1, "pty");
    ::testing::internal::CaptureStderr();
    port = std::make_unique<commport>(1, 9600, 0, 8, 1);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(port->Active, 1) << port->lasterror();
    ASSERT_TRUE(far.open_tty(port->linename()));
  }
  bool received(unsigned n, int ms = 3000) {
    return wait_for([&] { return port->COMM_Buffer_Size.load() >= n; }, ms);
  }
};

std::string pattern(std::size_t n) {
  std::string s(n, 0);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

}  // namespace

TEST_F(PortOnPty, FullRingHoldsBackTheNextByteUntilThereIsRoom) {
  const std::string data = pattern(5118 + 40);
  ASSERT_TRUE(far.write_all(data));
  ASSERT_TRUE(received(5118));
  // The bytes beyond 5118 stay with the line, not in the ring, and are kept.
  EXPECT_FALSE(wait_for([&] { return port->COMM_Buffer_Size.load() > 5118; }, 150));
  EXPECT_EQ(port->COMM_Buffer_Size.load(), 5118u);
  EXPECT_EQ(port->COMM_Buffer[1], data[0]) << "the first byte goes to index 1";
  EXPECT_EQ(port->portstatus() & 0x01, 0x01) << "bytes are waiting on the line";

  char c = 0;
  *port >> c;
  EXPECT_EQ(c, data[0]);
  ASSERT_TRUE(wait_for([&] { return port->COMM_Buffer_Size.load() == 5118; }, 2000))
      << "after one read the next byte is stored again";
  EXPECT_EQ(port->COMM_Buffer_Tail, 0u);
  EXPECT_EQ(port->COMM_Buffer[0], data[5118]) << "the 5119th byte wraps to index 0";

  std::string got(1, c);
  while (got.size() < data.size()) {
    *port >> c;
    ASSERT_EQ(port->TimeOut, 0) << "after " << got.size();
    got += c;
  }
  EXPECT_EQ(got, data);
  EXPECT_EQ(port->bufferempty(), 1);
}

TEST_F(PortOnPty, ReadOnEmptyRingTimesOutAfterTheInterval) {
  ASSERT_EQ(port->TimeOutInt, 10);
  char c = 'q';
  long t0 = now_ms();
  *port >> c;
  long took = now_ms() - t0;
  EXPECT_EQ(port->TimeOut, 1);
  EXPECT_EQ(c, 'q') << "argument unchanged";
  EXPECT_GT(took, 1000);
  EXPECT_EQ(port->portstatus() & 0x80, 0x80);
  EXPECT_NE(port->bad(), 0);

  port->settmot(2);
  t0 = now_ms();
  EXPECT_EQ(port->peek(), 0);
  took = now_ms() - t0;
  EXPECT_EQ(port->TimeOut, 1);
  EXPECT_GT(took, 200);

  // A byte arriving during the wait ends it at once.
  ASSERT_TRUE(far.write_all("z"));
  *port >> c;
  EXPECT_EQ(port->TimeOut, 0);
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(port->portstatus() & 0x80, 0);
}

TEST_F(PortOnPty, PeekLeavesTheByteForTheNextRead) {
  ASSERT_TRUE(far.write_all("AB"));
  ASSERT_TRUE(received(2));
  EXPECT_EQ(port->peek(), 'A');
  EXPECT_EQ(port->TimeOut, 0);
  EXPECT_EQ(port->COMM_Buffer_Size.load(), 2u);
  char c = 0;
  *port >> c;
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(port->peek(), 'B');
  *port >> c;
  EXPECT_EQ(c, 'B');
  EXPECT_EQ(port->bufferempty(), 1);
}

TEST_F(PortOnPty, FlushDiscardsTheRingAndReceivingGoesOn) {
  ASSERT_TRUE(far.write_all("old bytes"));
  ASSERT_TRUE(received(9));
  port->flush();
  EXPECT_EQ(port->bufferempty(), 1);
  EXPECT_EQ(port->COMM_Buffer_Head, 0u);
  // The ring starts again at its beginning: the first byte after the flush
  // is stored at index 1.  (The stored end belongs to the reader thread, so
  // it is looked at once the byte is in, not while the reader may store.)
  ASSERT_TRUE(far.write_all("N"));
  ASSERT_TRUE(received(1));
  EXPECT_EQ(port->COMM_Buffer_Tail, 1u);
  EXPECT_EQ(port->COMM_Buffer[1], 'N');
  char c = 0;
  *port >> c;
  EXPECT_EQ(c, 'N');
  EXPECT_EQ(port->COMM_Buffer_Head, 1u);
}

TEST_F(PortOnPty, RunReadTakesWhatArrivesAcrossTheWrapAndStopsWhenTheLineIsQuiet) {
  const std::string data = pattern(9000);
  ASSERT_TRUE(far.write_all(data.substr(0, 5000)));
  std::string got(3000, '\0');
  ASSERT_EQ(port->readrun(got.data(), 3000), 3000u);
  EXPECT_EQ(port->TimeOut, 0);
  // The rest arrives in two pieces while the read waits, and wraps the ring.
  std::thread later([&] {
    far.write_all(data.substr(5000, 2000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    far.write_all(data.substr(7000));
  });
  std::string rest(6000, '\0');
  EXPECT_EQ(port->readrun(rest.data(), 6000), 6000u);
  later.join();
  EXPECT_EQ(port->TimeOut, 0);
  EXPECT_EQ(got + rest, data);

  port->settmot(2);
  ASSERT_TRUE(far.write_all("0123456789"));
  char buf[20];
  long t0 = now_ms();
  EXPECT_EQ(port->readrun(buf, 20), 10u);
  long took = now_ms() - t0;
  EXPECT_EQ(port->TimeOut, 1);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  EXPECT_GT(took, 200);
}

TEST_F(PortOnPty, RunLargerThanTheCollectionArrivesWhole) {
  const std::string data = pattern(100000);
  std::string got;
  std::thread reader([&] { got = far.read_n(data.size(), 5000); });
  port->sendrun(data.data(), data.size());
  EXPECT_EQ(port->TimeOut, 0);
  reader.join();
  EXPECT_EQ(got, data);
}

// After waiting for answers itself, the foreground may stop reading for a
// while, as the terminal's loop does between keys: what arrives then still
// reaches the ring by itself.
TEST_F(PortOnPty, BytesStillReachTheRingAfterTheForegroundStopsWaiting) {
  port->settmot(1);
  for (int i = 0; i < 20; ++i) {
    *port << 'q';
    ASSERT_EQ(far.read_n(1, 1000), "q");
    ASSERT_TRUE(far.write_all("w"));
    char c = 0;
    *port >> c;
    ASSERT_EQ(c, 'w');
  }
  char c = 0;
  *port << 'q';
  *port >> c;  // one wait for an answer that never comes
  ASSERT_EQ(far.read_n(1, 1000), "q");
  EXPECT_EQ(port->TimeOut, 1);
  ASSERT_TRUE(far.write_all("late"));
  EXPECT_TRUE(received(4, 500));
  EXPECT_EQ(port->bufferempty(), 0);
  char buf[4];
  EXPECT_EQ(port->readrun(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "late");
}

struct IntCase { const char* text; int value; const char* rest; };

TEST_F(PortOnPty, NumberReadersTakeTheirTextAndLeaveTheRest) {
  port->settmot(1);
  const IntCase cases[] = {
      {"-1234x", -1234, "x"},
      {"123456789", static_cast<int16_t>(12345678 & 0xFFFF), "9"},  // 8 characters, low 16 bits
      {"  \t\r\n+77 ", 77, " "},
      {"-32768;", -32768, ";"},
      {"abc", 0, "abc"},
  };
  for (const IntCase& k : cases) {
    port->flush();
    std::string text = k.text;
    ASSERT_TRUE(far.write_all(text));
    ASSERT_TRUE(received(static_cast<unsigned>(text.size())));
    int v = 999;
    *port >> v;
    EXPECT_EQ(v, k.value) << k.text;
    std::string rest;
    while (!port->bufferempty()) {
      char c;
      *port >> c;
      rest += c;
    }
    EXPECT_EQ(rest, k.rest) << k.text;
  }

  port->flush();
  ASSERT_TRUE(far.write_all("-2147483648 123456789012345678 6.25e-3x"));
  ASSERT_TRUE(received(39));
  long l = 0, l2 = 0;
  double d = 0;
  *port >> l >> l2;
  EXPECT_EQ(l, -2147483648L);
  // 15 characters at most, giving 32 bits.
  EXPECT_EQ(l2, static_cast<int32_t>(static_cast<uint32_t>(123456789012345LL & 0xFFFFFFFF)));
  EXPECT_EQ(port->peek(), '6');
  port->flush();
  ASSERT_TRUE(far.write_all(" 6.25e-3x"));
  ASSERT_TRUE(received(9));
  *port >> d;
  EXPECT_DOUBLE_EQ(d, 6.25e-3);
  EXPECT_EQ(port->peek(), 'x');
}

TEST_F(PortOnPty, TokenReaderStopsAtSpaceCapacityOrTimeOut) {
  port->settmot(1);
  ASSERT_TRUE(far.write_all("  first second"));
  ASSERT_TRUE(received(14));
  char tok[8];
  port->readtoken(tok, sizeof tok);
  EXPECT_STREQ(tok, "first");
  EXPECT_EQ(port->peek(), ' ');
  port->readtoken(tok, 4);  // capacity 4: three bytes and the NUL
  EXPECT_STREQ(tok, "sec");
  port->readtoken(tok, sizeof tok);  // the rest, ended by the time-out
  EXPECT_STREQ(tok, "ond");
  EXPECT_EQ(port->TimeOut, 1);
  char big[commport::TokenMax];
  *port >> big;
  EXPECT_STREQ(big, "");
}

TEST_F(PortOnPty, SendFormsReachTheFarSide) {
  int i = -42;
  long l = 123456789L;
  double d = 3.14159265;
  char cr = '\r';
  char text[] = "AT";
  *port << text << "Z" << cr << '\n' << i << ' ' << l << ' ' << d << ' ' << 0.5 << ' ' << 1e-20;
  const std::string want = "ATZ\r\n-42 123456789 3.141593 0.5 1e-20";
  EXPECT_EQ(far.read_n(want.size(), 2000), want);

  // An empty string sends nothing and leaves the flag alone.
  port->TimeOut = 1;
  char empty[] = "";
  *port << empty;
  EXPECT_EQ(port->TimeOut, 1);
}

TEST_F(PortOnPty, CollectedBytesGoOutByThemselves) {
  // Nothing else is called after the send: the port writes them by itself.
  char c = 'k';
  *port << c;
  EXPECT_EQ(far.read_n(1, 1000), "k");
  // Many sends in a row arrive whole and in order.
  const std::string data = pattern(100000);
  std::string got;
  std::size_t sent = 0;
  while (got.size() < data.size()) {
    for (int k = 0; k < 5000 && sent < data.size(); ++k) *port << data[sent++];
    ASSERT_EQ(port->TimeOut, 0);
    got += far.read_n(sent - got.size(), 100);
  }
  EXPECT_EQ(got, data);
}

TEST_F(PortOnPty, ByteThatCannotGoOutWithinTheTimeOutIsDropped) {
  port->settmot(1);
  // Nobody reads the far side: the line fills up, then a byte times out.
  long blocked = 0;
  std::size_t accepted = 0;
  std::string sent;
  for (int k = 0; k < 1 << 20; ++k) {
    char c = static_cast<char>('a' + k % 26);
    long t0 = now_ms();
    *port << c;
    if (port->TimeOut) {
      blocked = now_ms() - t0;
      break;
    }
    sent += c;
    ++accepted;
  }
  ASSERT_EQ(port->TimeOut, 1);
  EXPECT_GT(blocked, 100);
  // Everything that was accepted arrives, in order, once the far side reads.
  EXPECT_EQ(far.read_n(accepted, 5000), sent);
  char c = '!';
  *port << c;
  EXPECT_EQ(port->TimeOut, 0);
  EXPECT_EQ(far.read_n(1, 2000), "!");
}

TEST(CommPort, FailedOpenLeavesThePortClosed) {
  set_port_line(3, "/nonexistent/ttyQ9");
  ::testing::internal::CaptureStderr();
  commport p(3, 2400, 0, 8, 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.Active, 0);
  EXPECT_EQ(p.lasterror(), "COM3 /nonexistent/ttyQ9: no such device");
  EXPECT_EQ(err, "COM3 /nonexistent/ttyQ9: no such device\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(p.portstatus(), 0xFFFF);
  EXPECT_EQ(p.bad(), 0x9E);
  EXPECT_EQ(p.bufferempty(), 1);
  // Nothing is received; a read waits for its time-out.
  p.settmot(1);
  char c = 'u';
  long t0 = now_ms();
  p >> c;
  EXPECT_GT(now_ms() - t0, 100);
  EXPECT_EQ(p.TimeOut, 1);
  EXPECT_EQ(c, 'u');
  // Sending on it gives up at once.
  p << "ATZ\r\n";
  EXPECT_EQ(p.TimeOut, 1);
  // Line settings on a closed port are kept for the next open.
  p.chgsettings(2, 7, 2);
  p.chgbaud(300);
  p.setdsr(1);
  EXPECT_EQ(p.modstatus(), 0);
  EXPECT_EQ(static_cast<unsigned char>(p.COMM_PortSettings), 0x0E);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the reason is shown once, at the open";
}

TEST(CommPort, PortOutsideOneToFourUsesComOnesLine) {
  set_port_line(1, "pty");
  ::testing::internal::CaptureStderr();
  commport p(7, 2400, 0, 8, 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(p.Active, 1);
  EXPECT_EQ(p.COMM_Port, 7);
  EXPECT_EQ(p.COMM_PortBase, 0x3F8u);
  EXPECT_EQ(p.COMM_PortINT, 4);
  EXPECT_EQ(p.COMM_PortIRQ, 0x0C);
  EXPECT_EQ(err.rfind("COM1 is /dev/", 0), 0u) << err;
  EXPECT_EQ(port_line(7), port_line(1));
}

TEST(CommPort, TablesGiveDivisorsAndLineControlBytes) {
  struct { int baud; unsigned div; } rates[] = {
      {300, 384}, {1200, 96}, {2400, 48}, {9600, 12}, {19200, 6},
      {static_cast<int16_t>(0x9600), 3}, {static_cast<int16_t>(0xE100), 2},
      {38400, 3}, {57600, 2}, {4800, 48}, {0, 48}, {110, 48}};
  for (auto& r : rates) EXPECT_EQ(commport::divisor(r.baud), r.div) << r.baud;
  struct { int par, data, stop; unsigned lcr; } lc[] = {
      {0, 8, 1, 0x03}, {1, 7, 1, 0x1A}, {2, 7, 2, 0x0E}, {3, 8, 1, 0x2B},
      {4, 5, 1, 0x38}, {0, 6, 0, 0x01}, {9, 8, 1, 0x03}};
  for (auto& k : lc)
    EXPECT_EQ(commport::linecontrol(k.par, k.data, k.stop), k.lcr) << k.par << k.data << k.stop;
}

// A line whose far end has gone: every read gives up at once, after the
// bytes the far end sent before it went, instead of waiting out the port's
// time-out.  The time-out here is fifty minutes, far past the test's own
// limit, so a read that waited for it fails the test.
TEST(CommPort, ReadsOnALineThatHasEndedGiveUpAtOnce) {
  enum Form { Byte, Peek, Run, Token };
  struct Case {
    const char* program;
    bool ended_first;  // the line is down before the reads begin
    Form form;
  };
  const Case cases[] = {
      {"exec:printf AB", true, Byte},           {"exec:printf AB", true, Peek},
      {"exec:printf AB", true, Run},            {"exec:printf AB", true, Token},
      {"exec:printf AB; sleep 0.3", false, Byte}, {"exec:printf AB; sleep 0.3", false, Run},
      {"exec:printf AB; sleep 0.3", false, Token}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.program) + " form " + std::to_string(k.form));
    set_port_line(1, k.program);
    commport p(1, 9600, 0, 8, 1);
    ASSERT_EQ(p.Active, 1) << p.lasterror();
    p.settmot(30000);
    if (k.ended_first) {
      ASSERT_TRUE(wait_for([&] { return p.linedown() != 0; }, 10000));
    }
    char c = 0;
    std::string got;
    switch (k.form) {
      case Byte:
        for (int i = 0; i < 3; ++i) {
          p >> c;
          if (!p.TimeOut) got += c;
        }
        break;
      case Peek:
        ASSERT_EQ(p.peek(), 'A');
        p >> c;
        ASSERT_EQ(p.peek(), 'B');
        p >> c;
        EXPECT_EQ(p.peek(), 0);
        got = "AB";
        break;
      case Run: {
        char buf[8] = {};
        got.assign(buf, p.readrun(buf, sizeof buf));
        break;
      }
      case Token: {
        char tok[16] = {};
        p >> tok;
        got = tok;
        break;
      }
    }
    EXPECT_EQ(got, "AB");
    EXPECT_EQ(p.TimeOut, 1);
    EXPECT_EQ(p.portstatus() & 0x80, 0x80);
    EXPECT_EQ(p.linedown(), 1);
    // Later reads give up at once too.
    p >> c;
    EXPECT_EQ(p.TimeOut, 1);
  }
}

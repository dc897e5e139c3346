// The dialer against a Hayes modem of the tests' own on a pseudo-terminal:
// every outcome, answers split across reads and across the wrap of the
// answer buffer, the 40-second limit on a clock the test moves, keys ending
// an attempt, and the manual dial's redialing.
#include <gtest/gtest.h>

#include <atomic>

#include "comm/commport.h"
#include "comm/portlines.h"
#include "dial/dialer.h"
#include "gui/keyboard.h"
#include "host/events.h"
#include "host/graphics.h"
#include "host/input.h"
#include "tests/dial/hayessim.h"

using namespace testpeer;

namespace {

// Runs Try_Dial and Dial_Manual on a commport whose far end is the simulated modem, and judges
// them by the return value, last_dial_outcome() and the bytes the modem received. A test first
// scripts the answers and sets its on_dial callback, then calls the dialer, which blocks the
// test's thread while the simulator answers from its own. Keys meant to fall within an attempt are
// therefore pushed from on_dial, after the dial command has been read. Time comes from g_now,
// which stays at 0 unless a test moves it.
constexpr int kPort = 3;

std::atomic<uint32_t> g_now{0};
uint32_t test_clock() { return g_now.load(); }

// The time is stored before the notify, so whatever that call wakes already reads the new value.
// g_now is atomic because the limit test moves it from another thread.
void set_clock(uint32_t ms) {
  g_now = ms;
  host::notify();
}

struct Dialer : ::testing::Test {
  void SetUp() override {
    host::clear_keys();
    while (keyhit()) getkey();
    // The port opens its device in the constructor, so the line has to name the pseudo-terminal
    // before the port is made.
    set_port_line(kPort, sim.slave());
    port = std::make_unique<commport>(kPort, 2400, 0, 8, 1);
    ASSERT_EQ(port->Active, 1) << port->lasterror();
    g_now = 0;
    set_dial_clock(test_clock);
  }
  void TearDown() override {
    set_dial_clock(nullptr);
    port.reset();
    host::clear_keys();
  }
  hayessim sim;
  std::unique_ptr<commport> port;
};

std::string filler(std::size_t n) { return std::string(n, '.'); }

// Outcomes 0 to 3 are connect, busy, no dial tone and no carrier, and the result is 1 for outcome
// 0 alone; OK and ERROR are passed over. After CR LF and 509 dots the B of BUSY is byte 511, the
// last place of the buffer, and USY goes on at 0. With 507 dots B, U and S take 509 to 511 and Y
// wraps.
TEST_F(Dialer, EachAnswerGivesItsOutcome) {
  struct Case { answer a; int result, outcome; };
  const Case cases[] = {
      {{{"\r\nCONNECT 2400\r\n"}}, 1, 0},
      {{{"\r\nBUSY\r\n"}}, 0, 1},
      {{{"\r\nNO DIALTONE\r\n"}}, 0, 2},
      {{{"\r\nNO CARRIER\r\n"}}, 0, 3},
      {{{"\r\nCO", 0}, {"NN", 100}, {"ECT\r\n", 100}}, 1, 0},    // across reads
      {{{"\r\nOK\r\n"}, {"\r\nERROR\r\n", 100}, {"\r\nBUSY\r\n", 100}}, 0, 1},
      // Split by the wrap of the 512-byte buffer: after the first letter,
      // and before the last.
      {{{"\r\n" + filler(509) + "BUSY"}}, 0, 1},
      {{{"\r\n" + filler(507) + "BUSY"}}, 0, 1},
      {{{"\r\n" + filler(509) + "NO DIALTONE"}}, 0, 2},
      {{{"\r\n" + filler(507) + "NO CARRIER"}}, 0, 3},
      {{{"\r\n" + filler(2000) + "\r\nCONNECT\r\n"}}, 1, 0},  // more than the buffer holds
  };
  for (const Case& c : cases) {
    sim.script({c.a});
    int before = sim.dials();
    EXPECT_EQ(Try_Dial(port.get(), "5551234", "Test BBS"), c.result);
    EXPECT_EQ(last_dial_outcome(), c.outcome);
    EXPECT_EQ(sim.dials(), before + 1);
  }
  std::string sent = sim.received();
  EXPECT_NE(sent.find("ATDT5551234\n\r"), std::string::npos);
  // A failed attempt clears the line and puts the modem on hook.
  EXPECT_NE(sent.find("\n\rath0\n\r"), std::string::npos);
}

TEST_F(Dialer, EchoedDialCommandIsNotTakenForAnAnswer) {
  sim.echo(true);
  sim.script({{{"\r\nCONNECT 9600\r\n", 200}}});
  EXPECT_EQ(Try_Dial(port.get(), "555 1234", "Echo"), 1);
  EXPECT_EQ(last_dial_outcome(), 0);
}

// NO ANSWER ends nothing, so the attempt waits on. 40999 ms still lies within the limit, 41000
// lies past it, and outcome 5 stands for that.
TEST_F(Dialer, NoAnswerRunsToTheFortySecondLimit) {
  std::atomic<bool> running_at_40{false};
  sim.script({{{"\r\nNO ANSWER\r\n"}}});
  std::atomic<bool> done{false};
  sim.on_dial([&](int) {
    // A thread of its own, because on_dial runs before the answer is written and sleeping in it
    // would hold the answer back. running_at_40 is stored before the clock reaches 41000, so it is
    // set by the time the limit lets Try_Dial return.
    std::thread([&] {
      set_clock(20000);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      set_clock(40999);  // 40 seconds have not passed the limit yet
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      running_at_40 = !done.load();
      set_clock(41000);
    }).detach();
  });
  EXPECT_EQ(Try_Dial(port.get(), "5551234", "Nobody"), 0);
  done = true;
  EXPECT_EQ(last_dial_outcome(), 5);
  EXPECT_TRUE(running_at_40.load());
  EXPECT_NE(sim.received().find("ath0\n\r"), std::string::npos);
}

// The banner comes in the same write as CONNECT, so the dialer must stop reading at the end of
// that line. The 22 bytes are 20 characters of text and CR LF.
TEST_F(Dialer, WhatFollowsTheConnectLineIsKeptForTheTerminal) {
  sim.script({{{"\r\nCONNECT 2400\r\nWelcome to the board\r\n"}}});
  EXPECT_EQ(Try_Dial(port.get(), "5551234", "Banner"), 1);
  EXPECT_EQ(read_text(*port, 22), "Welcome to the board\r\n");
}

TEST_F(Dialer, AnyKeyEndsTheAttemptAndStaysForTheCaller) {
  sim.script({{}});
  sim.on_dial([](int) { host::push_key('x'); });
  EXPECT_EQ(Try_Dial(port.get(), "5551234", "Keyed"), 0);
  EXPECT_EQ(last_dial_outcome(), 4);
  ASSERT_TRUE(keyhit());
  EXPECT_EQ(getkey(), 'x');
  EXPECT_NE(sim.received().find("ath0\n\r"), std::string::npos);
}

// If a and b were kept, they would end the attempt before CONNECT arrives 100 ms later.
TEST_F(Dialer, KeysTypedBeforeTheAttemptAreDiscarded) {
  host::push_key('a');
  host::push_key('b');
  sim.script({{{"\r\nCONNECT\r\n", 100}}});
  EXPECT_EQ(Try_Dial(port.get(), "1", "Typed ahead"), 1);
  EXPECT_FALSE(keyhit());
}

TEST_F(Dialer, ManualDialRedialsUntilItConnects) {
  sim.script({{{"\r\nBUSY\r\n"}}, {}, {{"\r\nCONNECT\r\n"}}});
  // The second attempt gets no answer; a key other than Escape ends it.
  sim.on_dial([](int n) {
    if (n == 2) host::push_key('q');
  });
  for (char c : std::string("555-0101")) host::push_key(c);
  host::push_key(13);
  Dial_Manual(port.get());
  EXPECT_EQ(sim.dials(), 3);
  EXPECT_EQ(last_dial_outcome(), 0);
  std::string sent = sim.received();
  std::size_t first = sent.find("ATDT555-0101\n\r");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(sent.find("ATDT555-0101\n\r", first + 1), std::string::npos);
}

// A second silent answer is ready, so a redial would show up as a second dial.
TEST_F(Dialer, EscapeDuringAManualAttemptStopsTheRedialing) {
  sim.script({{}, {}});
  sim.on_dial([](int) { host::push_key(27); });
  for (char c : std::string("42")) host::push_key(c);
  host::push_key(13);
  Dial_Manual(port.get());
  EXPECT_EQ(sim.dials(), 1);
  EXPECT_EQ(last_dial_outcome(), 4);
  EXPECT_NE(sim.received().find("ATDT42\n\r\n\rath0\n\r"), std::string::npos);
}

TEST_F(Dialer, ManualDialWithAnEmptyNumberAndEscapeInTheField) {
  sim.script({{{"\r\nCONNECT\r\n"}}});
  host::push_key(13);
  Dial_Manual(port.get());
  EXPECT_NE(sim.received().find("ATDT\n\r"), std::string::npos);

  int before = sim.dials();
  host::push_key('9');
  host::push_key(27);
  Dial_Manual(port.get());
  EXPECT_EQ(sim.dials(), before);
}

TEST_F(Dialer, TheWindowLeavesTheScreenAsItWas) {
  setfillstyle(SOLID_FILL, 1);
  bar(0, 0, 639, 479);
  sim.script({{{"\r\nBUSY\r\n", 300}}});
  EXPECT_EQ(Try_Dial(port.get(), "5", "Board"), 0);
  int blue = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) blue += gfx::pixels()[y * 640 + x] == 1;
  EXPECT_EQ(blue, 640 * 480);
}

}  // namespace

// drain(): what was sent is handed to the line, and the port tells when the
// last byte can have crossed it at its rate, counting what is still queued.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "comm/commport.h"
#include "comm/portlines.h"
#include "host/clock.h"
#include "tests/comm/peer.h"

using testpeer::fdpeer;
using testpeer::ptypair;

namespace {

std::unique_ptr<commport> open_line(int n, const std::string& line) {
  set_port_line(n, line);
  ::testing::internal::CaptureStderr();
  auto p = std::make_unique<commport>(n, 9600, 0, 8, 1);
  ::testing::internal::GetCapturedStderr();
  return p;
}

struct Format {
  int baud, parity, data, stop;
  std::size_t bytes;
  uint32_t line_ms;  // the bytes' time on the line: bytes x bits / rate
};

// Start bit, data bits, parity bit, stop bits.
const Format kFormats[] = {
    {2400, 0, 8, 1, 240, 1000},   // 10 bits a character
    {1200, 1, 7, 2, 120, 1100},   // 7E2: 11 bits
    {300, 0, 5, 1, 30, 700},      // 5N1: 7 bits
    {19200, 3, 8, 2, 1920, 1200}, // 8M2: 12 bits
};

// The line is busy from the write (between the two readings of the clock,
// or once the previous case's bytes are through) for the bytes' time.
void check_formats(commport& port, fdpeer& far) {
  uint32_t prev = 0;
  for (const Format& f : kFormats) {
    SCOPED_TRACE(testing::Message() << f.baud << " baud, parity " << f.parity << ", "
                                    << f.data << " data, " << f.stop << " stop");
    port.chgbaud(f.baud);
    port.chgsettings(f.parity, f.data, f.stop);
    const std::string data(f.bytes, 'x');
    const uint32_t before = millis();
    port << data;
    const uint32_t done = port.drain();
    const uint32_t after = millis();
    EXPECT_EQ(port.TimeOut, 0);
    EXPECT_GE(done, std::max(before, prev) + f.line_ms);
    EXPECT_LE(done, std::max(after, prev) + f.line_ms + 1);
    EXPECT_EQ(far.read_n(f.bytes, 3000), data);
    prev = done;
  }
}

}  // namespace

TEST(Drain, CountsEachFormatsCharacterTimeOnAPty) {
  auto port = open_line(1, "pty");
  ASSERT_EQ(port->Active, 1) << port->lasterror();
  fdpeer far;
  ASSERT_TRUE(far.open_tty(port->linename()));
  check_formats(*port, far);
}

TEST(Drain, CountsEachFormatsCharacterTimeOnADevice) {
  ptypair pair;
  ASSERT_FALSE(pair.slave.empty());
  auto port = open_line(2, pair.slave);
  ASSERT_EQ(port->Active, 1) << port->lasterror();
  fdpeer far(dup(pair.master));
  check_formats(*port, far);
}

// Bytes handed over while earlier ones are still crossing the line queue
// behind them; a drain with nothing new sent answers the same moment.
TEST(Drain, BytesStillQueuedAreCounted) {
  auto port = open_line(1, "pty");
  ASSERT_EQ(port->Active, 1) << port->lasterror();
  fdpeer far;
  ASSERT_TRUE(far.open_tty(port->linename()));
  port->chgbaud(2400);  // 8N1: 96 bytes take 400 ms
  const std::string block(96, 'q');
  port->sendrun(block.data(), block.size());
  const uint32_t first = port->drain();
  const uint32_t before_second = millis();
  *port << block;
  const uint32_t second = port->drain();
  // The second block queues behind the first while that is still crossing.
  EXPECT_GE(second, std::max(first, before_second) + 400);
  EXPECT_EQ(port->drain(), second);
  EXPECT_EQ(far.read_n(2 * block.size(), 3000), block + block);
}

TEST(Drain, NothingSentIsNow) {
  auto port = open_line(1, "pty");
  ASSERT_EQ(port->Active, 1) << port->lasterror();
  const uint32_t before = millis();
  const uint32_t t = port->drain();
  EXPECT_GE(t, before);
  EXPECT_LE(t, millis() + 1);
  EXPECT_EQ(port->TimeOut, 0);
}

TEST(Drain, ClosedPortIsNow) {
  set_port_line(4, "/nonexistent/ttyQ9");
  ::testing::internal::CaptureStderr();
  commport port(4, 2400, 0, 8, 1);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(port.Active, 0);
  const uint32_t before = millis();
  const uint32_t t = port.drain();
  EXPECT_GE(t, before);
  EXPECT_LE(t, millis());
}

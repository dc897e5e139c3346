// The window's title names the line the program is on.
#include <gtest/gtest.h>

#include "app/wintitle.h"

namespace {

// Builds line descriptions and compares each whole title. Device and pty titles end in rate, data
// bits, parity letter and stop bits; the exec:, tcp: and modem: ones leave these out, though the
// same fields are set.
TEST(WindowTitle, NamesTheLineAndItsSettings) {
  struct Case {
    TitleLine t;
    const char* want;
  };
  // Leaves far_end and open at their defaults, so a case that needs another value sets it
  // afterwards.
  auto line = [](int port, std::string l, int baud, int parity, int data, int stop) {
    TitleLine t;
    t.port = port;
    t.line = std::move(l);
    t.baud = baud;
    t.parity = parity;
    t.data = data;
    t.stop = stop;
    return t;
  };
  TitleLine pty = line(2, "pty", 9600, 1, 7, 2);
  pty.far_end = "/dev/pts/7";
  TitleLine modem_idle = line(1, "modem:", 2400, 0, 8, 1);
  TitleLine modem_up = modem_idle;
  modem_up.far_end = "connected to bbs.example:23";
  TitleLine closed = line(1, "exec:sh", 2400, 0, 8, 1);
  closed.open = false;
  // Rates above 16 bits are given as their low 16 bits, yet the title must show the full rate:
  // 921600 - 14 * 65536 = 4096, which is 0x1000.
  const Case cases[] = {
      {line(1, "/dev/ttyUSB0", static_cast<int16_t>(0xC200), 0, 8, 1),
       "VyxTerm - COM1 /dev/ttyUSB0 115200 8N1"},
      {line(3, "/dev/ttyS2", static_cast<int16_t>(0x9600), 2, 8, 1), "VyxTerm - COM3 /dev/ttyS2 38400 8O1"},
      {line(4, "/dev/ttyACM0", 0x1000, 3, 8, 1), "VyxTerm - COM4 /dev/ttyACM0 921600 8M1"},
      {pty, "VyxTerm - COM2 pty /dev/pts/7 9600 7E2"},
      {line(1, "exec:stty sane; exec /bin/sh", 2400, 0, 8, 1), "VyxTerm - COM1 exec: stty sane; exec /bin/sh"},
      {line(1, "tcp:bbs.example:23", 2400, 0, 8, 1), "VyxTerm - COM1 tcp:bbs.example:23"},
      {modem_idle, "VyxTerm - COM1 modem:"},
      {modem_up, "VyxTerm - COM1 modem: connected to bbs.example:23"},
      {closed, "VyxTerm - COM1 exec: sh (closed)"},
  };
  for (const Case& c : cases) EXPECT_EQ(window_title(c.t), c.want);
}

}  // namespace

// The window's title names the line the program is on:
// "VyxTerm - COM1 /dev/ttyUSB0 115200 8N1", "VyxTerm - COM2 tcp:bbs.example:23".
#pragma once

#include <string>

struct TitleLine {
  int port = 1;            // COM1..COM4
  std::string line;        // as given: a device path, "pty", "exec:...", "tcp:...", "modem:..."
  std::string far_end;     // a pty's name ("/dev/pts/7"), else empty
  std::string state;       // what the line itself says ("connected to host:23"), else empty
  bool open = true;
  int baud = 2400;         // as the settings record holds it (a 16-bit pattern)
  int parity = 0, data = 8, stop = 1;
};

std::string window_title(const TitleLine& t);
// The rate a settings record's 16-bit rate pattern stands for.
long rate_of_pattern(int baud);

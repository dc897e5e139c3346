// The command line: the one classic argument (a port number 1 to 4, or "?"
// for the usage text) and our own options, which start with "--".
#pragma once

#include <string>
#include <vector>

struct Options {
  bool usage = false;      // "?" or a number above 4: the usage text, exit 255
  int port = 0;            // 1..4 from the command line, else 0
  bool help = false;
  bool version = false;
  bool headless = false;
  int ems_pages = -1;      // -1: the default store size
  long rate = 0;           // --rate=N for this run, else 0
  std::string com[4];      // lines of COM1..COM4; empty: the default
  std::string script;
  std::string modem_aliases;  // the built-in modem's alias file; empty: none
  std::string error;       // a malformed option; the program stops with it
};

Options parse_options(int argc, const char* const* argv);

// The classic usage text, line by line, for the program named `argv0`.
std::vector<std::string> usage_lines(const char* argv0);
// The --help text.
std::string help_text(const char* argv0);

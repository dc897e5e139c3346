// Real programs under a pseudo-terminal of 80 by 55 with TERM=ansi and
// TERM=vt100: their bytes are captured at test time, fed to our decoder and
// to libvterm, and the screens compared cell by cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "vtcompare.h"

namespace {

using vtcompare::Step;

struct Item {
  const char* name;
  std::string command;
  std::vector<Step> steps;
  // The program writes into column 80 and goes on: under TERM=ansi the
  // screen differs from libvterm's on purpose, since ANSI.SYS wraps right
  // after the last column and libvterm waits for the next character (the
  // terminal description "ansi" says so: automatic margins without the
  // VT100's deferred wrap).
  bool fills_last_column = false;
};

// A text file of a few hundred lines for the pagers and the editor.
std::string sample_file() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/vyxcorpusXXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string p = dir + "/sample.txt";
    std::ofstream f(p);
    for (int i = 1; i <= 400; ++i) {
      f << "line " << i << ": the quick brown fox jumps over the lazy dog";
      if (i % 7 == 0) f << " and runs on past the right edge of an eighty-column screen, wrapping";
      if (i % 11 == 0) f << "\ttab\tseparated\tfields";
      f << "\n";
    }
    return p;
  }();
  return path;
}

std::vector<Item> items() {
  const std::string file = sample_file();
  return {
      {"ls --color", "ls --color=always -l /usr/bin | head -60", {}},
      {"clear", "ls /usr/bin | head -80; clear", {}},
      {"dialog", "dialog --title Hello --msgbox 'A message box of dialog, with a frame and a button.' 10 50",
       {{1500, "\r"}}},
      {"whiptail", "whiptail --title Question --yesno 'Go on with the test?' 10 40", {{1500, "\t"}, {300, "\r"}}},
      {"vim opening and scrolling", "vim -u NONE -N -i NONE '" + file + "'",
       {{1200, "\x06"}, {300, "\x06"}, {300, "\x04"}, {300, "\x02"}, {300, "G"}, {300, "gg"}, {300, "jjjjj"},
        {300, ":q!\r"}}},
      {"less forward and back", "less '" + file + "'", {{800, " "}, {300, " "}, {300, "b"}, {300, "G"}, {300, "q"}}},
      {"top -b", "top -b -n 1 -w 80 | head -50", {}, true},
      {"htop", "htop", {{1500, ""}, {800, "q"}}, true},
      {"bash line editing", "bash --norc --noprofile -i",
       {{800, "echo hello world"},
        {200, "\x1b[D\x1b[D\x1b[D\x1b[D\x1b[D"},
        {200, "big "},
        {200, "\x01# "},
        {200, "\x05 again\r"},
        {300, "exit\r"}}},
  };
}

struct Outcome {
  std::string name;
  int diff;
  std::string first;
  bool wraps;       // differs on purpose (ANSI.SYS wrap)
  int deferred;     // the same bytes with the VT100's deferred wrap
};

class Corpus : public ::testing::TestWithParam<int> {};

TEST_P(Corpus, ScreensMatchLibvterm) {
  const int emulation = GetParam();
  const std::string term = textplane::terminfo_name(emulation);
  std::vector<Outcome> table;
  for (const Item& it : items()) {
    const std::string bytes = vtcompare::capture(it.command, term, it.steps);
    if (const char* keep = std::getenv("VYX_CORPUS_KEEP")) {
      std::string n = it.name;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      std::ofstream(std::string(keep) + "/" + term + "_" + n + ".bin", std::ios::binary) << bytes;
    }
    EXPECT_GT(bytes.size(), 100u) << it.name << " wrote next to nothing";
    std::string first;
    const int d = vtcompare::differing(vtcompare::ours(bytes, emulation), vtcompare::theirs(bytes, emulation), &first);
    const bool wraps = emulation == 1 && it.fills_last_column;
    const int deferred =
        wraps ? vtcompare::differing(vtcompare::ours(bytes, 2), vtcompare::theirs(bytes, 2)) : 0;
    table.push_back({it.name, d, first, wraps, deferred});
  }
  std::printf("TERM=%s: item, differing cells\n", term.c_str());
  for (const Outcome& o : table)
    std::printf("  %-28s %5d  %s%s\n", o.name.c_str(), o.diff, o.wraps ? "(ANSI.SYS wrap) " : "",
                o.first.c_str());
  for (const Outcome& o : table) {
    if (o.wraps) {
      // The whole difference is the wrap: with the deferred wrap the same
      // bytes give libvterm's screen.
      EXPECT_EQ(o.deferred, 0) << o.name;
    } else {
      EXPECT_EQ(o.diff, 0) << o.name << ": first at " << o.first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Term, Corpus, ::testing::Values(1, 2), [](const auto& info) {
  return std::string(info.param == 1 ? "ansi" : "vt100");
});

}  // namespace

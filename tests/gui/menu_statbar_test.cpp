// The status bar: the texts of the settings at their places, read back off
// the surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "gui/statbar.h"
#include "tests/gui/menu_support.h"

using namespace menutest;

namespace {

// Sets up a status bar through its setters, shows it on a blank screen and reads six of its texts
// back from the pixels. A table case supplies its setters as a function that runs before show();
// readbar() then turns the surface into a Shown that is compared field by field. The places are
// read at fixed lengths, so expected texts are padded with blanks, and a line feed setting that is
// off reads as three blanks. The last test changes a bar already on the screen and shows it again.
struct Shown {
  std::string rate, group, term, duplex, alo, ali;
};

// What the bar of the main screen shows, read from the places of its texts.
Shown readbar(statbar& s) {
  // The first three texts are placed from the left edge and the last three from the right edge, so
  // a change of the bar's width moves only the latter.
  const int X = s.getX(), W = s.getW(), y = s.getY() + s.getH() / 2 + 1;
  return {readtext(X + 18, y, 6, 1), readtext(X + 70, y, 3, 1), readtext(X + 110, y, 6, 1),
          readtext(X + W - 139, y, 4, 1), readtext(X + W - 92, y, 3, 1),
          readtext(X + W - 57, y, 3, 1)};
}

struct BarCase {
  const char* what;
  std::function<void(statbar&)> set;
  Shown want;
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.what; }

class StatBar : public ::testing::TestWithParam<BarCase> {
 protected:
  void SetUp() override { freshscreen(); }
};

TEST_P(StatBar, Texts) {
  const BarCase& c = GetParam();
  statbar s(2, getmaxy() - 15, getmaxx() - 5, 11, 1, 1, 0);
  EXPECT_EQ(s.shown(), 0);
  c.set(s);
  s.show();
  EXPECT_EQ(s.shown(), 1);
  Shown got = readbar(s);
  EXPECT_EQ(got.rate, c.want.rate);
  EXPECT_EQ(got.group, c.want.group);
  EXPECT_EQ(got.term, c.want.term);
  EXPECT_EQ(got.duplex, c.want.duplex);
  EXPECT_EQ(got.alo, c.want.alo);
  EXPECT_EQ(got.ali, c.want.ali);
}

// setparms() takes parity, data bits and stop bits. Parity 0, 1 and 2 show as N, E and O, while 3
// and 4 leave the letter's place blank, so (3, 8, 1) reads " 81".
INSTANTIATE_TEST_SUITE_P(
    StatBarTexts, StatBar,
    ::testing::Values(
        BarCase{"initial values", [](statbar&) {}, {"2400  ", "N81", "ASCII ", "FULL", "   ", "   "}},
        BarCase{"no terminal, mark parity",
                [](statbar& s) {
                  s.setterm(0);
                  s.setparms(3, 8, 1);
                },
                {"2400  ", " 81", "      ", "FULL", "   ", "   "}},
        BarCase{"space parity, 5 data bits, 2 stop bits",
                [](statbar& s) { s.setparms(4, 5, 2); },
                {"2400  ", " 72", "ASCII ", "FULL", "   ", "   "}},
        BarCase{"N72", [](statbar& s) { s.setparms(0, 5, 2); }, {"2400  ", "N72", "ASCII ", "FULL", "   ", "   "}},
        BarCase{"57600 ANSI E71",
                [](statbar& s) {
                  s.setbaud(57600);
                  s.setterm(1);
                  s.setparms(1, 7, 1);
                },
                {"57600 ", "E71", "ANSI  ", "FULL", "   ", "   "}},
        BarCase{"rates from the 16-bit settings record",
                [](statbar& s) {
                  int16_t stored = int16_t(0x9600);  // 38400 as the record keeps it
                  // 38400 does not fit a signed 16-bit value: it is stored as -27136 and arrives
                  // here as 4294940160. The low 16 bits are still 0x9600, and from these the bar
                  // has to show 38400. In the same way 0xC200 further down is the low half of
                  // 115200, 0x1C200.
                  s.setbaud(unsigned(int(stored)));
                  s.setterm(2);
                  s.setparms(2, 8, 2);
                },
                {"38400 ", "O82", "VT-100", "FULL", "   ", "   "}},
        BarCase{"57600 sign-extended", [](statbar& s) { s.setbaud(unsigned(int(int16_t(0xE100)))); },
                {"57600 ", "N81", "ASCII ", "FULL", "   ", "   "}},
        BarCase{"115200 from its pattern",
                [](statbar& s) { s.setbaud(0xC200); }, {"115200", "N81", "ASCII ", "FULL", "   ", "   "}},
        BarCase{"921600 from its pattern", [](statbar& s) { s.setbaud(0x1000); },
                {"921600", "N81", "ASCII ", "FULL", "   ", "   "}},
        BarCase{"460800", [](statbar& s) { s.setbaud(460800); },
                {"460800", "N81", "ASCII ", "FULL", "   ", "   "}},
        BarCase{"300 baud", [](statbar& s) { s.setbaud(300); }, {"300   ", "N81", "ASCII ", "FULL", "   ", "   "}},
        BarCase{"half duplex with both line feeds",
                [](statbar& s) {
                  s.setduplx(5);
                  s.setlfi(1);
                  s.setlfo(1);
                },
                {"2400  ", "N81", "ASCII ", "HALF", "ALO", "ALI"}}),
    [](const ::testing::TestParamInfo<BarCase>& i) { return "case" + std::to_string(i.index); });

TEST(StatBarRedraw, TurningAliOffRemovesIt) {
  freshscreen();
  statbar s(2, getmaxy() - 15, getmaxx() - 5, 11, 1, 1, 0);
  s.setlfi(1);
  s.show();
  EXPECT_EQ(readbar(s).ali, "ALI");
  s.setlfi(0);
  // A board name too long for its place must not run over its neighbours, hence the checks of both
  // the ali and the rate places after the second show().
  s.setboard("a board name that is longer than twenty-nine characters");
  s.show();
  EXPECT_EQ(readbar(s).ali, "   ");
  EXPECT_EQ(readbar(s).rate, "2400  ");
  // White text on the blue face.
  std::vector<int> inks;
  // One cell is enough: inks receives the colour of the rate's first digit, and 1 is the face
  // colour that does not count as ink.
  readtext(s.getX() + 18, s.getY() + s.getH() / 2 + 1, 1, 1, &inks);
  EXPECT_EQ(inks[0], WHITE);
}

}  // namespace

// The ANSI and VT100 decoders: tables of byte streams with the cursor, the
// colours and the cells they must leave behind.
#include "termfixture.h"

using termtest::Cell;
using termtest::Plane;

namespace {

struct DecodeCase {
  const char* name;
  int emulation;    // 1 ANSI, 2 VT100
  bool prefill;     // rows filled with letters first (ends with the cursor at row 54)
  std::string bytes;
  int col, row;     // expected cursor
  int txt, bkg, bold;  // expected state, -1: do not check
  std::vector<Cell> cells;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public Plane, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeTest, Leaves) {
  const DecodeCase& c = GetParam();
  tp->settermem(c.emulation);
  if (c.prefill) fill_screen();
  feed(c.bytes);
  EXPECT_EQ(tp->csrcol(), c.col);
  EXPECT_EQ(tp->csrrow(), c.row);
  if (c.txt >= 0) {
    EXPECT_EQ(tp->gettxtclr(), c.txt);
  }
  if (c.bkg >= 0) {
    EXPECT_EQ(tp->getbkgclr(), c.bkg);
  }
  if (c.bold >= 0) {
    EXPECT_EQ(tp->getbold(), c.bold);
  }
  expect_cells(c.cells, c.name);
}

std::string name_of(const ::testing::TestParamInfo<DecodeCase>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

const std::string digits25(25, '7');
const std::string x40(40, 'x');
constexpr int A = 1, V = 2;

// Cells of one row from `from` to `to` inclusive, all with character ch (-1
// any) and the given colours.
std::vector<Cell> span(int row, int from, int to, int ch, int fg, int bg) {
  std::vector<Cell> v;
  for (int c = from; c <= to; ++c) v.push_back({c, row, ch, fg, bg});
  return v;
}

std::vector<Cell> join(std::vector<Cell> a, const std::vector<Cell>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- movements, shared by both decoders ------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    Movement, DecodeTest,
    ::testing::Values(
        DecodeCase{"A position", A, false, "\x1b[10;20H", 19, 9, -1, -1, -1, {}},
        DecodeCase{"A home", A, false, "\x1b[5;5H\x1b[H", 0, 0, -1, -1, -1, {}},
        DecodeCase{"A home zeros", A, false, "\x1b[5;5H\x1b[0;0H", 0, 0, -1, -1, -1, {}},
        DecodeCase{"A f positions", A, false, "\x1b[3;4f", 3, 2, -1, -1, -1, {}},
        DecodeCase{"A position clamps", A, false, "\x1b[99;99H", 79, 54, -1, -1, -1, {}},
        DecodeCase{"A row only", A, false, "\x1b[5;9H\x1b[5H", 0, 4, -1, -1, -1, {}},
        DecodeCase{"A huge numbers", A, false, "\x1b[9999999;9999999H", 79, 54, -1, -1, -1, {}},
        DecodeCase{"A number past int", A, false, "\x1b[9999999999999999B\x1b[4294967297C", 79, 54, -1, -1, -1, {}},
        DecodeCase{"A negative numbers", A, false, "\x1b[-5;-5H", 0, 0, -1, -1, -1, {}},
        DecodeCase{"A spaces and plus", A, false, "\x1b[ +7; 3H", 2, 6, -1, -1, -1, {}},
        DecodeCase{"A up stops on row 0", A, false, "\x1b[2;1H\x1b[3A", 0, 0, -1, -1, -1, {}},
        DecodeCase{"A up default one", A, false, "\x1b[9;1H\x1b[A\x1b[0A\x1b[-4A", 0, 5, -1, -1, -1, {}},
        DecodeCase{"A down on last row", A, false, "\x1b[55;1H\x1b[B", 0, 54, -1, -1, -1, {}},
        DecodeCase{"A down many", A, false, "\x1b[10B\x1b[2000000000B", 0, 54, -1, -1, -1, {}},
        DecodeCase{"A right and left", A, false, "\x1b[5C\x1b[2D", 3, 0, -1, -1, -1, {}},
        DecodeCase{"A right stops", A, false, "\x1b[200C", 79, 0, -1, -1, -1, {}},
        DecodeCase{"A left stops", A, false, "\x1b[3C\x1b[9D", 0, 0, -1, -1, -1, {}},
        DecodeCase{"A save restore", A, false, "\x1b[5;10H\x1b[s\x1b[20;30H\x1b[3A\x1b[u", 9, 4, -1, -1, -1, {}},
        DecodeCase{"V position", V, false, "\x1b[10;20H", 19, 9, -1, -1, -1, {}},
        DecodeCase{"V position clamps", V, false, "\x1b[99;99H", 79, 54, -1, -1, -1, {}},
        DecodeCase{"V no semicolon column 0", V, false, "\x1b[5;9H\x1b[7H", 0, 6, -1, -1, -1, {}},
        DecodeCase{"V up down right left", V, false, "\x1b[20;20H\x1b[4A\x1b[2B\x1b[7C\x1b[3D", 23, 17, -1, -1, -1, {}},
        DecodeCase{"V moves stop at edges", V, false, "\x1b[99A\x1b[99D\x1b[99B\x1b[99C", 79, 54, -1, -1, -1, {}},
        DecodeCase{"V save restore ignored", V, false, "\x1b[3;3H\x1b[s\x1b[9;9H\x1b[u", 8, 8, -1, -1, -1, {}}),
    name_of);

// ---- ANSI renditions, erasures and odd sequences -----------------------------------

INSTANTIATE_TEST_SUITE_P(
    Ansi, DecodeTest,
    ::testing::Values(
        DecodeCase{"bold yellow on blue", A, false, "\x1b[1;33;44mX", 1, 0, 14, 1, 1, {{0, 0, 'X', 14, 1}}},
        DecodeCase{"reset keeps colours", A, false, "\x1b[1;33;44mX\x1b[0mY", 2, 0, 14, 1, 0,
                   {{0, 0, 'X', 14, 1}, {1, 0, 'Y', 14, 1}}},
        DecodeCase{"white plain", A, false, "\x1b[37mA", 1, 0, 7, 0, 0, {{0, 0, 'A', 7, 0}}},
        DecodeCase{"white bold", A, false, "\x1b[1m\x1b[37mA", 1, 0, 15, 0, 1, {{0, 0, 'A', 15, 0}}},
        DecodeCase{"bold after colour", A, false, "\x1b[31;1mA", 1, 0, 4, 0, 1, {{0, 0, 'A', 4, 0}}},
        DecodeCase{"empty m clears bold", A, false, "\x1b[1m\x1b[m", 0, 0, 7, 0, 0, {}},
        DecodeCase{"palette order", A, false, "\x1b[31m1\x1b[32m2\x1b[33m3\x1b[34m4\x1b[35m5\x1b[36m6\x1b[41;30m0",
                   7, 0, 0, 4, 0,
                   {{0, 0, '1', 4, 0}, {1, 0, '2', 2, 0}, {2, 0, '3', 6, 0}, {3, 0, '4', 1, 0},
                    {4, 0, '5', 5, 0}, {5, 0, '6', 3, 0}, {6, 0, '0', 0, 4}}},
        DecodeCase{"background never bright", A, false, "\x1b[1;47;38;49;99mZ", 1, 0, 7, 7, 1, {{0, 0, 'Z', 7, 7}}},
        DecodeCase{"clear screen", A, true, "\x1b[44m\x1b[2J", 0, 0, -1, 1, -1,
                   join(span(0, 0, 78, 0, 7, 1), span(54, 0, 78, 0, 7, 1))},
        DecodeCase{"J without 2 does nothing", A, true, "\x1b[5;5H\x1b[J\x1b[0J\x1b[1J", 4, 4, -1, -1, -1,
                   {{0, 0, 'A', 7, 0}, {4, 4, 'E', 7, 0}, {0, 54, 'C', 7, 0}}},
        DecodeCase{"erase line from column 40", A, true, "\x1b[3;41H\x1b[K", 0, 2, -1, -1, -1,
                   join(span(2, 0, 79, 0, 0, 0), {{0, 1, 'B', 7, 0}, {0, 3, 'D', 7, 0}})},
        DecodeCase{"erase line in colour", A, false, "\x1b[43m" + x40 + "\x1b[K", 0, 0, -1, 6, -1,
                   span(0, 0, 79, 0, 0, 0)},
        DecodeCase{"ESC D prints the escape", A, false, "\x1b" "D", 1, 0, -1, -1, -1, {{0, 0, 27, 7, 0}, {1, 0, 0, 0, 0}}},
        DecodeCase{"ESC ( B prints one escape", A, false, "\x1b(B", 1, 0, -1, -1, -1, {{0, 0, 27, 7, 0}, {1, 0, 0, 0, 0}}},
        DecodeCase{"CR inside a sequence", A, false, "\x1b[1\rm", 0, 0, 7, 0, 1, {}},
        DecodeCase{"overlong sequence has no effect", A, false, "\x1b[5;5H\x1b[" + digits25 + "H\x1b[" + digits25 + "m",
                   4, 4, 7, 0, 0, {}},
        DecodeCase{"unknown final", A, false, "\x1b[5Z\x1b[6n\x1b[?25l", 0, 0, 7, 0, 0, {{0, 0, 0, 0, 0}}},
        DecodeCase{"escape inside a sequence", A, false, "\x1b[\x1b[1m", 0, 0, 7, 0, 0, {{0, 0, 0, 0, 0}}},
        DecodeCase{"high bytes are parameters", A, false, "\x1b[\xc8\xe9" "2J" "Q", 1, 0, -1, -1, -1, {{0, 0, 'Q', 7, 0}}}),
    name_of);

// ---- VT100 renditions, erasures and odd sequences ---------------------------------

INSTANTIATE_TEST_SUITE_P(
    Vt100, DecodeTest,
    ::testing::Values(
        DecodeCase{"erase below", V, true, "\x1b[11;7H\x1b[J", 6, 10, -1, -1, -1,
                   join(join(span(9, 0, 78, 'J', 7, 0), span(10, 0, 78, 0, 7, 0)), span(54, 0, 78, 0, 7, 0))},
        DecodeCase{"erase above", V, true, "\x1b[11;7H\x1b[1J", 6, 10, -1, -1, -1,
                   join(join(span(0, 0, 78, 0, 7, 0), span(10, 0, 78, 0, 7, 0)), span(11, 0, 78, 'L', 7, 0))},
        DecodeCase{"erase all", V, true, "\x1b[11;7H\x1b[2J", 0, 0, -1, -1, -1,
                   join(span(0, 0, 78, 0, 7, 0), span(54, 0, 78, 0, 7, 0))},
        DecodeCase{"erase to line end", V, true, "\x1b[4;6H\x1b[K", 5, 3, -1, -1, -1,
                   join(span(3, 0, 4, 'D', 7, 0), span(3, 5, 79, 0, 0, 0))},
        DecodeCase{"erase to cursor", V, true, "\x1b[4;6H\x1b[1K", 5, 3, -1, -1, -1,
                   join(span(3, 0, 5, 0, 0, 0), span(3, 6, 78, 'D', 7, 0))},
        DecodeCase{"erase line", V, true, "\x1b[4;6H\x1b[2K", 0, 3, -1, -1, -1,
                   join(span(3, 0, 79, 0, 0, 0), {{0, 4, 'E', 7, 0}})},
        DecodeCase{"bold only from first parameter", V, false, "\x1b[1;7mA", 1, 0, 15, 0, 1, {{0, 0, 'A', 15, 0}}},
        DecodeCase{"bold then reverse", V, false, "\x1b[1m\x1b[7mA", 1, 0, 0, 15, 1, {{0, 0, 'A', 0, 15}}},
        DecodeCase{"reverse", V, false, "\x1b[7mA", 1, 0, 0, 7, 0, {{0, 0, 'A', 0, 7}}},
        DecodeCase{"reset after reverse", V, false, "\x1b[1m\x1b[7m\x1b[0mA", 1, 0, 7, 0, 0, {{0, 0, 'A', 7, 0}}},
        DecodeCase{"colours ignored", V, false, "\x1b[31;44mA", 1, 0, 7, 0, 0, {{0, 0, 'A', 7, 0}}},
        DecodeCase{"ESC and a letter print nothing", V, false, "\x1b" "D\x1bM\x1b" "E\x1b" "c", 0, 0, 7, 0, 0,
                   {{0, 0, 0, 0, 0}}},
        DecodeCase{"ESC 7 Hello", V, false, "\x1b" "7Hello", 5, 0, -1, -1, -1,
                   {{0, 0, 27, 7, 0}, {1, 0, 'e', 7, 0}, {4, 0, 'o', 7, 0}, {5, 0, 0, 0, 0}}},
        DecodeCase{"ESC ( B prints one escape", V, false, "\x1b(B", 1, 0, -1, -1, -1, {{0, 0, 27, 7, 0}}},
        DecodeCase{"overlong sequence has no effect", V, false, "\x1b[7;7H\x1b[" + digits25 + "J", 6, 6, -1, -1, -1,
                   {}}),
    name_of);

TEST_F(Plane, VtBoldLeavesOtherTextColours) {
  tp->settermem(2);
  tp->settxtclr(5);
  feed("\x1b[1mA");
  EXPECT_EQ(tp->getbold(), 1);
  EXPECT_EQ(tp->gettxtclr(), 5);
}

// Splitting a stream anywhere gives the same cells as feeding it whole.
TEST_F(Plane, SequencesSplitAnywhere) {
  const std::string s =
      "\x1b[1;33;44mHi\x1b[10;20Hthere\x1b[2;3H\x1b[K\x1b[s\x1b[5B\x1b[4Cx\x1b[u\x1b[0;31my";
  for (int emu : {1, 2}) {
    tp->settermem(emu);
    tp->clearwin();
    feed("\x1b[H\x1b[0m");
    feed(s);
    std::vector<std::string> whole;
    for (int r = 0; r < 12; ++r) whole.push_back(tp->rowtext(r));
    int col = tp->csrcol(), row = tp->csrrow();
    for (std::size_t cut = 1; cut < s.size(); cut += 3) {
      tp->settermem(emu);
      tp->clearwin();
      feed("\x1b[H\x1b[0m");
      feed(s.substr(0, cut));
      for (char ch : s.substr(cut)) *tp << ch;
      for (int r = 0; r < 12; ++r) ASSERT_EQ(tp->rowtext(r), whole[static_cast<std::size_t>(r)]) << cut;
      ASSERT_EQ(tp->csrcol(), col);
      ASSERT_EQ(tp->csrrow(), row);
    }
  }
}

}  // namespace

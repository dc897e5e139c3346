// The ANSI and VT100 decoders: tables of byte streams with the cursor, the
// colours and the cells they must leave behind.
#include "termfixture.h"

using termtest::Cell;
using termtest::Plane;

namespace {

// One row of the tables below: the bytes to feed and what they must leave. The sequences count
// from 1 and name the row first, the fields count from 0 and name the column first, so \x1b[10;20H
// is expected as 19, 9.
struct DecodeCase {
  const char* name;
  int emulation;    // 1 ANSI, 2 VT100
  // The letter goes with the row: A on row 0, E on row 4, K on row 10. A cell that was wrongly
  // kept or moved thus tells where it came from. The cases look for these letters up to column 78
  // only.
  bool prefill;     // rows filled with letters first (ends with the cursor at row 54)
  // A std::string and not a pointer because one case has a NUL among its bytes; that case must
  // give its length, or the string would end at the NUL.
  std::string bytes;
  int col, row;     // expected cursor
  // Read after the last byte. In the VT100 cases reverse shows here as exchanged colours: bold
  // with reverse is expected as text 0 on background 15, reverse alone as 0 on 7.
  int txt, bkg, bold;  // expected state, -1: do not check
  std::vector<Cell> cells;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Plane is already a test fixture, as the TEST_F cases below show, so only the parameter interface
// is added; TestWithParam would bring in a second ::testing::Test base.
class DecodeTest : public Plane, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeTest, Leaves) {
  const DecodeCase& c = GetParam();
  // The emulation has to be set before the bytes go in, since the same bytes differ in meaning:
  // \x1b[31;44m sets colours under 1 and is ignored under 2.
  tp->settermem(c.emulation);
  if (c.prefill) fill_screen();
  feed(c.bytes);
  EXPECT_EQ(tp->csrcol(), c.col);
  EXPECT_EQ(tp->csrrow(), c.row);
  // Zero is a colour that cases do expect, for instance as the text colour of VT100 reverse, so
  // the mark for "do not check" has to be negative.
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

// GoogleTest allows only letters, digits and underscores in a parameter's name and wants each name
// once in a suite. "A up default one" becomes "A_up_default_one"; two cases of one table that
// differ only in punctuation or spaces would collide.
std::string name_of(const ::testing::TestParamInfo<DecodeCase>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// Far more digits than an int can hold. The ANSI table expects the number to be held at a limit,
// so that H still goes to row 54; the VT100 table expects the sequence with J to do nothing.
const std::string digits25(25, '7');
// Fills columns 0 to 39, which leaves the cursor at 40 for the erase that follows; column 39 must
// keep its x and columns 40 to 79 take the background.
const std::string x40(40, 'x');
// The numbers that settermem() takes, named shortly for the tables.
constexpr int A = 1, V = 2;

// Cells of one row from `from` to `to` inclusive, all with character ch (-1
// any) and the given colours.
std::vector<Cell> span(int row, int from, int to, int ch, int fg, int bg) {
  // Both ends are included: span(2, 40, 79, ...) gives 40 cells. With from greater than to the
  // list is empty.
  std::vector<Cell> v;
  for (int c = from; c <= to; ++c) v.push_back({c, row, ch, fg, bg});
  return v;
}

// The first list is taken by value and extended, so calls can be nested to put several spans and
// single cells together.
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
        DecodeCase{"A space or sign breaks the sequence (was read as a number)", A, false,
                   "\x1b[ +7; 3H\x1b[-2;4H", 0, 0, -1, -1, -1, {{0, 0, 0, 0, 0}}},
        DecodeCase{"A up stops on row 0", A, false, "\x1b[2;1H\x1b[3A", 0, 0, -1, -1, -1, {}},
        DecodeCase{"A up default one", A, false, "\x1b[9;1H\x1b[A\x1b[0A", 0, 6, -1, -1, -1, {}},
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
        DecodeCase{"reset restores the default colours (they were kept)", A, false, "\x1b[1;33;44mX\x1b[0mY",
                   2, 0, 7, 0, 0, {{0, 0, 'X', 14, 1}, {1, 0, 'Y', 7, 0}}},
        DecodeCase{"white plain", A, false, "\x1b[37mA", 1, 0, 7, 0, 0, {{0, 0, 'A', 7, 0}}},
        DecodeCase{"white bold", A, false, "\x1b[1m\x1b[37mA", 1, 0, 15, 0, 1, {{0, 0, 'A', 15, 0}}},
        DecodeCase{"bold brightens the colour chosen before it (it did not)", A, false, "\x1b[31;1mA\x1b[22mB",
                   2, 0, 4, 0, 0, {{0, 0, 'A', 12, 0}, {1, 0, 'B', 4, 0}}},
        DecodeCase{"bold stays over a new colour", A, false, "\x1b[1m\x1b[32mA\x1b[39mB", 2, 0, 15, 0, 1,
                   {{0, 0, 'A', 10, 0}, {1, 0, 'B', 15, 0}}},
        DecodeCase{"bright colours 90 and 100", A, false, "\x1b[93;104mQ\x1b[49mR", 2, 0, 14, 0, 0,
                   {{0, 0, 'Q', 14, 9}, {1, 0, 'R', 14, 0}}},
        DecodeCase{"reverse and conceal", A, false, "\x1b[1;31;42;7mR\x1b[27;8mH\x1b[28mS", 3, 0, 12, 2, 1,
                   {{0, 0, 'R', 2, 12}, {1, 0, 'H', 2, 2}, {2, 0, 'S', 12, 2}}},
        DecodeCase{"256 colours take their numbers", A, false, "\x1b[38;5;9;48;5;4mZ\x1b[38;2;255;255;0mY", 2, 0,
                   14, 1, 0, {{0, 0, 'Z', 12, 1}, {1, 0, 'Y', 14, 1}}},
        DecodeCase{"empty m clears bold", A, false, "\x1b[1m\x1b[m", 0, 0, 7, 0, 0, {}},
        DecodeCase{"palette order", A, false, "\x1b[31m1\x1b[32m2\x1b[33m3\x1b[34m4\x1b[35m5\x1b[36m6\x1b[41;30m0",
                   7, 0, 0, 4, 0,
                   {{0, 0, '1', 4, 0}, {1, 0, '2', 2, 0}, {2, 0, '3', 6, 0}, {3, 0, '4', 1, 0},
                    {4, 0, '5', 5, 0}, {5, 0, '6', 3, 0}, {6, 0, '0', 0, 4}}},
        DecodeCase{"40 to 47 never bright, 49 the default", A, false, "\x1b[1;47mY\x1b[49;99mZ", 2, 0, 15, 0, 1,
                   {{0, 0, 'Y', 15, 7}, {1, 0, 'Z', 15, 0}}},
        DecodeCase{"clear screen", A, true, "\x1b[44m\x1b[2J", 0, 0, -1, 1, -1,
                   join(span(0, 0, 78, 0, 7, 1), span(54, 0, 78, 0, 7, 1))},
        DecodeCase{"J erases from the cursor (it did nothing)", A, true, "\x1b[5;5H\x1b[44m\x1b[J", 4, 4, -1, -1, -1,
                   {{0, 0, 'A', 7, 0}, {3, 4, 'E', 7, 0}, {4, 4, 0, 7, 1}, {0, 5, 0, 7, 1}, {0, 54, 0, 7, 1}}},
        DecodeCase{"1J erases through the cursor (it did nothing)", A, true, "\x1b[5;5H\x1b[1J", 4, 4, -1, -1, -1,
                   {{0, 0, 0, 7, 0}, {4, 4, 0, 7, 0}, {5, 4, 'E', 7, 0}, {0, 5, 'F', 7, 0}}},
        DecodeCase{"erase line from the cursor, which stays (the row went, the cursor homed)", A, true,
                   "\x1b[3;41H\x1b[K", 40, 2, -1, -1, -1,
                   join(span(2, 40, 79, 0, 7, 0), {{39, 2, 'C', 7, 0}, {0, 1, 'B', 7, 0}})},
        DecodeCase{"erase line to and all of it", A, true, "\x1b[3;41H\x1b[1K\x1b[4;9H\x1b[2K", 8, 3, -1, -1, -1,
                   join(join(span(2, 0, 40, 0, 7, 0), span(3, 0, 79, 0, 7, 0)), {{41, 2, 'C', 7, 0}})},
        DecodeCase{"erase line in colour (it erased to black)", A, false, "\x1b[43m" + x40 + "\x1b[K", 40, 0, -1, 6,
                   -1, join(span(0, 40, 79, 0, 7, 6), {{39, 0, 'x', 7, 6}})},
        DecodeCase{"ESC D is an index and prints nothing (it printed the escape)", A, false, "ab\x1b" "D", 2, 1, -1,
                   -1, -1, {{1, 0, 'b', 7, 0}, {2, 0, 0, 0, 0}}},
        DecodeCase{"ESC ( B and ESC = print nothing (they printed the escape)", A, false, "\x1b(B\x1b=\x1b)0Hi", 2,
                   0, -1, -1, -1, {{0, 0, 'H', 7, 0}, {1, 0, 'i', 7, 0}}},
        DecodeCase{"OSC title consumed to BEL or ST (it swallowed text up to a letter)", A, false,
                   "\x1b]0;my title\aA\x1b]2;x\x1b\\B", 2, 0, -1, -1, -1, {{0, 0, 'A', 7, 0}, {1, 0, 'B', 7, 0}}},
        DecodeCase{"DCS consumed to ST", A, false, "\x1bPq#0;1;2\x1b\\C", 1, 0, -1, -1, -1, {{0, 0, 'C', 7, 0}}},
        DecodeCase{"final byte not a letter ends the sequence (it swallowed the next character)", A, false,
                   "ab\x1b[1D\x1b[1@X", 2, 0, -1, -1, -1, {{0, 0, 'a', 7, 0}, {1, 0, 'X', 7, 0}, {2, 0, 'b', 7, 0}}},
        DecodeCase{"CR inside a sequence is carried out", A, false, "xy\x1b[1\rm", 0, 0, 15, 0, 1, {}},
        DecodeCase{"long numbers are held at the limit (the sequence had no effect)", A, false,
                   "\x1b[5;5H\x1b[" + digits25 + "H\x1b[" + digits25 + "m", 0, 54, 7, 0, 0, {}},
        DecodeCase{"unknown final", A, false, "\x1b[5Z\x1b[6n\x1b[?25l", 0, 0, 7, 0, 0, {{0, 0, 0, 0, 0}}},
        DecodeCase{"escape inside a sequence starts a new one (it was collected)", A, false, "\x1b[\x1b[1m", 0, 0,
                   15, 0, 1, {{0, 0, 0, 0, 0}}},
        DecodeCase{"high bytes inside a sequence are dropped", A, false, "\x1b[\xc8\xe9" "2J" "Q", 1, 0, -1, -1, -1,
                   {{0, 0, 'Q', 7, 0}}},
        DecodeCase{"NUL and BEL print nothing (they were glyphs)", A, false, std::string("a\0b\ac", 5), 3, 0, -1,
                   -1, -1, {{0, 0, 'a', 7, 0}, {1, 0, 'b', 7, 0}, {2, 0, 'c', 7, 0}}},
        DecodeCase{"other control codes are glyphs", A, false, "\x10\x1e", 2, 0, -1, -1, -1,
                   {{0, 0, 0x10, 7, 0}, {1, 0, 0x1e, 7, 0}}},
        DecodeCase{"tabs every 8, backspace keeps the cell (tabs were 5, backspace erased)", A, false,
                   "ab\tc\b\bd", 8, 0, -1, -1, -1, {{7, 0, 'd', 7, 0}, {8, 0, 'c', 7, 0}}},
        DecodeCase{"wrap right after the last column", A, false, "\x1b[1;79Hxy", 0, 1, -1, -1, -1,
                   {{78, 0, 'x', 7, 0}, {79, 0, 'y', 7, 0}}},
        DecodeCase{"high bytes are code page 437", A, false, "\xc9\xcd\xbb\xdb", 4, 0, -1, -1, -1,
                   {{0, 0, 0xc9, 7, 0}, {1, 0, 0xcd, 7, 0}, {3, 0, 0xdb, 7, 0}}},
        DecodeCase{"CHA, VPA, HPA, CNL, CPL", A, false, "\x1b[20G\x1b[10d\x1b[5`\x1b[2E\x1b[3C\x1b[F", 0, 10, -1,
                   -1, -1, {}},
        DecodeCase{"insert and delete characters, erase characters", A, false,
                   "abcdef\x1b[1;2H\x1b[2@XY\x1b[P\x1b[1;7H\x1b[2X", 6, 0, -1, -1, -1,
                   {{0, 0, 'a', 7, 0}, {1, 0, 'X', 7, 0}, {2, 0, 'Y', 7, 0}, {3, 0, 'c', 7, 0},
                    {5, 0, 'e', 7, 0}, {6, 0, 0, 7, 0}, {7, 0, 0, 7, 0}}},
        DecodeCase{"repeat the last character", A, false, "-\x1b[4bx", 6, 0, -1, -1, -1,
                   {{4, 0, '-', 7, 0}, {5, 0, 'x', 7, 0}}},
        DecodeCase{"save and restore with ESC 7 and ESC 8", A, false, "\x1b[3;3H\x1b[1;31m\x1b" "7\x1b[9;9H\x1b[0mx\x1b" "8y",
                   3, 2, 12, 0, 1, {{8, 8, 'x', 7, 0}, {2, 2, 'y', 12, 0}}}),
    name_of);

// ---- VT100 renditions, erasures and odd sequences ---------------------------------

INSTANTIATE_TEST_SUITE_P(
    Vt100, DecodeTest,
    ::testing::Values(
        DecodeCase{"erase below from the cursor (it erased from the row's start)", V, true, "\x1b[11;7H\x1b[J", 6,
                   10, -1, -1, -1,
                   join(join(span(9, 0, 78, 'J', 7, 0), join(span(10, 0, 5, 'K', 7, 0), span(10, 6, 78, 0, 7, 0))),
                        span(54, 0, 78, 0, 7, 0))},
        DecodeCase{"erase above through the cursor (it erased the whole row)", V, true, "\x1b[11;7H\x1b[1J", 6, 10,
                   -1, -1, -1,
                   join(join(span(0, 0, 78, 0, 7, 0), join(span(10, 0, 6, 0, 7, 0), span(10, 7, 78, 'K', 7, 0))),
                        span(11, 0, 78, 'L', 7, 0))},
        DecodeCase{"erase all leaves the cursor (it homed it)", V, true, "\x1b[11;7H\x1b[2J", 6, 10, -1, -1, -1,
                   join(span(0, 0, 78, 0, 7, 0), span(54, 0, 78, 0, 7, 0))},
        DecodeCase{"erase to line end", V, true, "\x1b[4;6H\x1b[K", 5, 3, -1, -1, -1,
                   join(span(3, 0, 4, 'D', 7, 0), span(3, 5, 79, 0, 0, 0))},
        DecodeCase{"erase to cursor", V, true, "\x1b[4;6H\x1b[1K", 5, 3, -1, -1, -1,
                   join(span(3, 0, 5, 0, 0, 0), span(3, 6, 78, 'D', 7, 0))},
        DecodeCase{"erase line leaves the cursor (it went to column 0)", V, true, "\x1b[4;6H\x1b[2K", 5, 3, -1, -1,
                   -1,
                   join(span(3, 0, 79, 0, 0, 0), {{0, 4, 'E', 7, 0}})},
        DecodeCase{"every parameter counts (only the first did)", V, false, "\x1b[1;7mA\x1b[0;4mB\x1b[1;4;27mC", 3,
                   0, 11, 0, 1, {{0, 0, 'A', 0, 15}, {1, 0, 'B', 3, 0}, {2, 0, 'C', 11, 0}}},
        DecodeCase{"colour parameters are skipped whole", V, false, "\x1b[38;5;1;48;5;7mA", 1, 0, 7, 0, 0,
                   {{0, 0, 'A', 7, 0}}},
        DecodeCase{"bold then reverse", V, false, "\x1b[1m\x1b[7mA", 1, 0, 0, 15, 1, {{0, 0, 'A', 0, 15}}},
        DecodeCase{"reverse", V, false, "\x1b[7mA", 1, 0, 0, 7, 0, {{0, 0, 'A', 0, 7}}},
        DecodeCase{"reset after reverse", V, false, "\x1b[1m\x1b[7m\x1b[0mA", 1, 0, 7, 0, 0, {{0, 0, 'A', 7, 0}}},
        DecodeCase{"colours ignored", V, false, "\x1b[31;44mA", 1, 0, 7, 0, 0, {{0, 0, 'A', 7, 0}}},
        DecodeCase{"ESC and a letter print nothing", V, false, "\x1b" "D\x1bM\x1b" "E\x1b" "c", 0, 0, 7, 0, 0,
                   {{0, 0, 0, 0, 0}}},
        DecodeCase{"ESC 7 saves, Hello prints whole (the escape printed, the H went)", V, false,
                   "\x1b[3;4H\x1b" "7\x1b[H\x1b[7mHello\x1b" "8!", 4, 2, 7, 0, -1,
                   {{0, 0, 'H', 0, 7}, {4, 0, 'o', 0, 7}, {3, 2, '!', 7, 0}}},
        DecodeCase{"ESC ( B prints nothing (it printed the escape)", V, false, "\x1b(B", 0, 0, -1, -1, -1,
                   {{0, 0, 0, 0, 0}}},
        DecodeCase{"deferred wrap: the last column waits for the next character", V, false, "\x1b[1;79Hxy", 79, 0,
                   -1, -1, -1, {{78, 0, 'x', 7, 0}, {79, 0, 'y', 7, 0}, {0, 1, 0, 0, 0}}},
        DecodeCase{"deferred wrap goes on with the next character", V, false, "\x1b[1;79Hxyz", 1, 1, -1, -1, -1,
                   {{79, 0, 'y', 7, 0}, {0, 1, 'z', 7, 0}}},
        DecodeCase{"a carriage return cancels the waiting wrap", V, false, "\x1b[1;79Hxy\rz", 1, 0, -1, -1, -1,
                   {{0, 0, 'z', 7, 0}, {79, 0, 'y', 7, 0}}},
        DecodeCase{"without DECAWM the last column is written over", V, false, "\x1b[?7l\x1b[1;79Hxyz", 79, 0, -1,
                   -1, -1, {{78, 0, 'x', 7, 0}, {79, 0, 'z', 7, 0}}},
        DecodeCase{"DEC graphics through G0 and through G1 with SO and SI", V, false,
                   "\x1b(0lqk\x1b(B\x1b)0q\x0eq\x0fq", 6, 0, -1, -1, -1,
                   {{0, 0, 0xda, 7, 0}, {1, 0, 0xc4, 7, 0}, {2, 0, 0xbf, 7, 0}, {3, 0, 'q', 7, 0},
                    {4, 0, 0xc4, 7, 0}, {5, 0, 'q', 7, 0}}},
        DecodeCase{"DEC graphics symbols", V, false, "\x1b(0`afgxy{}~_", 10, 0, -1, -1, -1,
                   {{0, 0, 0x04, 7, 0}, {1, 0, 0xb1, 7, 0}, {2, 0, 0xf8, 7, 0}, {3, 0, 0xf1, 7, 0},
                    {4, 0, 0xb3, 7, 0}, {5, 0, 0xf3, 7, 0}, {6, 0, 0xe3, 7, 0}, {7, 0, 0x9c, 7, 0},
                    {8, 0, 0xfa, 7, 0}, {9, 0, ' ', 7, 0}}},
        DecodeCase{"UTF-8 drawn in code page 437", V, false,
                   "\xc3\xa9\xe2\x94\x80\xe2\x95\x94\xe2\x96\x88\xc3\x84\xcf\x80", 6, 0, -1, -1, -1,
                   {{0, 0, 0x82, 7, 0}, {1, 0, 0xc4, 7, 0}, {2, 0, 0xc9, 7, 0}, {3, 0, 0xdb, 7, 0},
                    {4, 0, 0x8e, 7, 0}, {5, 0, 0xe3, 7, 0}}},
        DecodeCase{"UTF-8 without a glyph, broken or overlong: one replacement each", V, false,
                   "\xe2\x82\xac|\xe2\x82|\x80|\xc0\xaf|\xe2\x94\x80", 10, 0, -1, -1, -1,
                   {{0, 0, 0xa8, 7, 0}, {2, 0, 0xa8, 7, 0}, {4, 0, 0xa8, 7, 0}, {6, 0, 0xa8, 7, 0},
                    {7, 0, 0xa8, 7, 0}, {8, 0, '|', 7, 0}, {9, 0, 0xc4, 7, 0}}},
        DecodeCase{"UTF-8 split by a control is replaced, the control carried out", V, false, "a\xc3\rb", 1, 0,
                   -1, -1, -1, {{0, 0, 'b', 7, 0}, {1, 0, 0xa8, 7, 0}}},
        DecodeCase{"index and reverse index", V, false, "\x1b[5;3H\x1b" "D\x1b" "D\x1bM\x1b" "E", 0, 6, -1, -1, -1, {}},
        DecodeCase{"origin mode puts the home inside the margins", V, false, "\x1b[5;20r\x1b[?6h\x1b[2;3H", 2, 5,
                   -1, -1, -1, {}},
        DecodeCase{"origin mode keeps the cursor in the margins", V, false, "\x1b[5;20r\x1b[?6h\x1b[99;1H\x1b[99A",
                   0, 4, -1, -1, -1, {}},
        DecodeCase{"DECALN fills the screen with E", V, false, "\x1b[5;5H\x1b#8", 0, 0, -1, -1, -1,
                   {{0, 0, 'E', 7, 0}, {79, 54, 'E', 7, 0}}},
        DecodeCase{"double-size lines are drawn as normal lines", V, false, "\x1b#3Big\x1b#6", 3, 0, -1, -1, -1,
                   {{0, 0, 'B', 7, 0}}},
        DecodeCase{"tab stops set and cleared", V, false, "\x1b[3g\x1b[5G\x1bH\x1b[20G\x1bH\r\t\t\x1b[5G\x1b[g\r\t",
                   19, 0, -1, -1, -1, {}},
        DecodeCase{"full reset", V, false, "\x1b[5;20r\x1b[1;7mA\x1b(0\x1b" "c" "q", 1, 0, 7, 0, 0, {{0, 0, 'q', 7, 0}}},
        DecodeCase{"overlong sequence has no effect", V, false, "\x1b[7;7H\x1b[" + digits25 + "J", 6, 6, -1, -1, -1,
                   {}}),
    name_of);

// Bold moves the default text colour 7 to 15, as the tables above show. A colour set from outside,
// here 5, has to stay as it is while the bold flag is still recorded.
TEST_F(Plane, VtBoldLeavesOtherTextColours) {
  tp->settermem(2);
  tp->settxtclr(5);
  feed("\x1b[1mA");
  EXPECT_EQ(tp->getbold(), 1);
  EXPECT_EQ(tp->gettxtclr(), 5);
}

// Splitting a stream anywhere gives the same cells as feeding it whole.
TEST_F(Plane, SequencesSplitAnywhere) {
  // One stream with each kind of sequence that keeps state between bytes: colours and positions, a
  // title ended by BEL, a scrolling region, a character set switch, UTF-8 of two and three bytes,
  // and a device control string ended by ESC and a backslash.
  const std::string s =
      "\x1b[1;33;44mHi\x1b[10;20Hthere\x1b[2;3H\x1b[K\x1b[s\x1b[5B\x1b[4Cx\x1b[u\x1b[0;31my"
      "\x1b]0;a title\x07z\x1b[3;10r\x1b[10;1H\n\n\x1bM\x1b(0lqk\x1b(B\xc3\xa9\xe2\x94\x80\x1b[2@w"
      "\x1b[?25l\x1b[?25h\x1bP1$q\x1b\\v";
  for (int emu : {1, 2}) {
    // These first steps are the same as those before each split run below. A change to one has to
    // be made in the other too, or the two would start from different states.
    tp->settermem(emu);
    tp->clearwin();
    feed("\x1b[H\x1b[0m");
    feed(s);
    std::vector<std::string> whole;
    // Twelve rows hold all the stream can reach: it positions down to row 9 and then has two line
    // feeds, which end on row 11 at the lowest if the region does not stop them.
    for (int r = 0; r < 12; ++r) whole.push_back(tp->rowtext(r));
    int col = tp->csrcol(), row = tp->csrrow();
    // With cut 1 the first piece is a lone ESC and the rest follows byte by byte, so each sequence
    // is split between all its bytes. The later cuts, three bytes apart, shift the point where the
    // whole piece ends and the single bytes begin.
    for (std::size_t cut = 1; cut < s.size(); cut += 3) {
      tp->settermem(emu);
      tp->clearwin();
      feed("\x1b[H\x1b[0m");
      feed(s.substr(0, cut));
      // The rest goes in through the character operator, so this also holds that way in to the
      // same result as feed().
      for (char ch : s.substr(cut)) *tp << ch;
      // An ASSERT, so the first mismatch ends the test instead of repeating itself for each later
      // cut; the cut is printed to find the place in the stream. Text and cursor are compared
      // here, not colours.
      for (int r = 0; r < 12; ++r) ASSERT_EQ(tp->rowtext(r), whole[static_cast<std::size_t>(r)]) << cut;
      ASSERT_EQ(tp->csrcol(), col);
      ASSERT_EQ(tp->csrrow(), row);
    }
  }
}

// Questions of the remote side are answered through takereplies(), in order.
TEST_F(Plane, StatusAndAttributeRequestsAreAnswered) {
  // What the terminal must send back. Positions are reported as the sequences give them, counted
  // from 1 with the row first, so the cursor at column 9, row 4 answers 5;10. Emulation 3 is
  // expected to stay silent.
  const struct {
    int emulation;
    const char* bytes;
    const char* answer;
  } cases[] = {
      {1, "\x1b[5;10H\x1b[6n", "\x1b[5;10R"},
      {2, "\x1b[5;10H\x1b[6n\x1b[5n", "\x1b[5;10R\x1b[0n"},
      {2, "\x1b[5;20r\x1b[?6h\x1b[3;4H\x1b[6n", "\x1b[3;4R"},  // origin mode: from the margin
      {1, "\x1b[c\x1b[0c", "\x1b[?1;2c\x1b[?1;2c"},
      // The secondary request is answered now (it went unanswered, and
      // programs asking waited for it), in both emulations.
      {2, "\x1bZ\x1b[>c\x1b[>0c", "\x1b[?1;2c\x1b[>0;10;0c\x1b[>0;10;0c"},
      {1, "\x1b[>c", "\x1b[>0;10;0c"},
      {2, "\x1b[>1c\x1b[=c\x1b[?c", ""},  // other forms are not ours
      {3, "\x1b[6n", ""},
  };
  for (const auto& c : cases) {
    tp->settermem(c.emulation);
    // Undoes what an earlier case may have left: margins, origin mode, cursor. The order matters,
    // as home must come after origin mode is off to mean the corner of the screen. With margins
    // from row 5 and origin mode on, \x1b[3;4H is the seventh row of the screen but is still
    // reported as row 3.
    feed("\x1b[r\x1b[?6l\x1b[H");
    // Drops replies that are still waiting, so that the comparison below sees the answers to this
    // case alone.
    tp->takereplies();
    feed(c.bytes);
    EXPECT_EQ(tp->takereplies(), c.answer) << c.bytes;
    // Taking the replies must also empty them, or the same answer would be sent to the remote side
    // twice.
    EXPECT_EQ(tp->takereplies(), "");
  }
}

TEST_F(Plane, BellRingsInEveryEmulation) {
  for (int emu : {1, 2, 3}) {
    tp->settermem(emu);
    // The count is compared with its value before the feed, so bells of the emulations tried
    // earlier do not matter. One BEL is followed by a letter and the other ends the input; both
    // must count.
    const long before = tp->bells();
    feed("a\ab\a");
    EXPECT_EQ(tp->bells(), before + 2) << emu;
  }
}

// DECTCEM hides the block and shows it again; DECCKM and DECKPAM are kept
// for the keys.
TEST_F(Plane, CursorAndKeyModes) {
  tp->settermem(2);
  feed("\x1b[?25l");
  // A pixel that the cursor block covers at the home position. This test has printed nothing, so 0
  // means that the block is gone and 15 that it is drawn.
  EXPECT_EQ(termtest::pixel(7, termtest::kY), 0);
  feed("\x1b[?25h");
  EXPECT_EQ(termtest::pixel(7, termtest::kY), 15);
  EXPECT_FALSE(tp->appcursor());
  // Two separate modes: \x1b[?1h sets the one for the cursor keys and \x1b= the one for the
  // keypad. They are switched together here but read back one by one, in both states.
  feed("\x1b[?1h\x1b=");
  EXPECT_TRUE(tp->appcursor());
  EXPECT_TRUE(tp->appkeypad());
  feed("\x1b[?1l\x1b>");
  EXPECT_FALSE(tp->appcursor());
  EXPECT_FALSE(tp->appkeypad());
}

}  // namespace

namespace {

// An empty list of cells means that nothing may blink after the bytes, and the test then takes a
// shorter path.
struct BlinkCase {
  const char* name;
  int emulation;
  std::string bytes;
  std::vector<std::pair<int, int>> blinking;  // cells (column, row) that blink afterwards
};

// The surface as the cells drawn afresh, the glyphs of `out` left out.
std::vector<uint8_t> drawn_afresh(textplane& p, const std::vector<std::pair<int, int>>& out) {
  // This wipes and repaints the real surface. The caller must have copied the picture it wants to
  // check before calling, and finds the reference drawing on the screen afterwards.
  cleardevice();
  for (int r = 0; r < p.getrows(); ++r)
    for (int c = 0; c < p.getcols(); ++c) {
      const attr a = p.cellattr(c, r);
      bool hidden = false;
      for (const auto& o : out) hidden = hidden || (o.first == c && o.second == r);
      // Glyph 0 is drawn in place of the one left out, still with the cell's own colours, so a
      // blinking cell that is out keeps its background: blue for the D of the first case.
      const auto ch = static_cast<unsigned char>(hidden ? 0 : p.cellchar(c, r));
      termtest::reference_cell(termtest::kX, termtest::kY, c, r, ch, a.Fgd, a.Bkg);
    }
  return termtest::surface();
}

}  // namespace

// Blinking text goes out and comes back every period, the rest of the
// screen and the cells untouched; the mark moves with the cells and goes
// with an erase.
TEST_F(Plane, BlinkingTextGoesOutAndComesBack) {
  // The positions follow the mark through each move. X is written on row 54 and the line feed
  // there lifts it to 53; two characters inserted at column 0 push it to column 2; a line feed at
  // the bottom margin, row 9, takes it to row 8. In the first two cases C is written with blinking
  // off, so column 2 is missing from the list.
  const BlinkCase cases[] = {
      {"ansi on and off", 1, "\x1b[5;31mAB\x1b[25mC\x1b[0;5;44mD", {{0, 0}, {1, 0}, {3, 0}}},
      {"vt100 with bold and reverse", 2, "\x1b[1;5mAB\x1b[mC\x1b[5;7mD", {{0, 0}, {1, 0}, {3, 0}}},
      {"scrolled up a row", 1, "\x1b[55;3H\x1b[5mX\x1b[0m\r\nY", {{2, 53}}},
      {"moved by inserted characters", 2, "\x1b[5mX\x1b[m\x1b[1G\x1b[2@", {{2, 0}}},
      {"inside a scrolled region", 2, "\x1b[5;10r\x1b[10;1H\x1b[5mX\x1b[m\n", {{0, 8}}},
      {"erased", 1, "\x1b[5mXY\x1b[0m\x1b[1G\x1b[K", {}},
      {"screen cleared", 2, "\x1b[5mXY\x1b[m\x1b[2J", {}},
  };
  // The reference drawing has no cursor in it, so with the block showing the surfaces would differ
  // at its cell.
  tp->setcsr(0);
  // The time is a plain number in milliseconds handed to blink(), so the test moves the clock
  // itself and waits for nothing.
  uint32_t t = 10000;
  for (const BlinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    tp->settermem(c.emulation);
    // Margins, rendition, screen and cursor go back to a known state. The erase also has to take
    // the blinking marks of the case before, which the next check relies on.
    feed("\x1b[r\x1b[0m\x1b[2J\x1b[H");
    t += 10000;
    // -1 says that there is nothing to wake up for. An ASSERT, since marks left over would make
    // the rest of the case meaningless. The period is counted from this call: the checks below
    // expect the first change at t plus kBlinkMs, not a period after the text was written.
    ASSERT_EQ(tp->blink(t), -1);  // nothing blinks yet
    feed(c.bytes);
    // Kept as text because blinking may change only the picture; a glyph really taken out of its
    // cell would be lost to whatever reads the row.
    const std::string row0 = tp->rowtext(0);
    if (c.blinking.empty()) {
      // Asked a full period later, when a mark that had outlived the erase would be due.
      EXPECT_EQ(tp->blink(t + textplane::kBlinkMs), -1);
      EXPECT_EQ(termtest::surface(), drawn_afresh(*tp, {}));
      continue;
    }
    // Copied before drawn_afresh() paints over the surface. When the two are equal the repainting
    // changes nothing, and the steps below go on from the same picture.
    const auto shown = termtest::surface();
    EXPECT_EQ(shown, drawn_afresh(*tp, {}));
    // The result is the time left until the next change, so a caller knows how long it may sleep:
    // 100 ms into the period, kBlinkMs - 100 remain and nothing has been redrawn.
    EXPECT_EQ(tp->blink(t + 100), textplane::kBlinkMs - 100);  // not due yet
    EXPECT_EQ(termtest::surface(), shown);
    // Exactly at the end of the period the change is already due. The glyphs go out and the answer
    // is a whole new period.
    EXPECT_EQ(tp->blink(t + textplane::kBlinkMs), textplane::kBlinkMs);
    const auto out = termtest::surface();
    EXPECT_EQ(out, drawn_afresh(*tp, c.blinking));
    // Makes sure that something did go out. If the cells listed had no glyph to lose, the
    // comparison above would hold without any blinking.
    EXPECT_NE(out, shown);
    EXPECT_EQ(tp->rowtext(0), row0);  // the cells keep their glyphs
    // The second change brings the glyphs back, and the picture must be the first one again in
    // each pixel, so going out and coming back leaves no trace.
    EXPECT_EQ(tp->blink(t + 2 * textplane::kBlinkMs), textplane::kBlinkMs);
    EXPECT_EQ(termtest::surface(), shown);
  }
}

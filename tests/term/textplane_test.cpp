// The text plane in plain mode: printing, control characters, wrapping,
// half-screen scrolling into the scroll-back buffer, the cursor block on the
// surface, saving and restoring the window, and the stream operators.
#include <cstring>

#include "gui/keyboard.h"
#include "host/input.h"
#include "termfixture.h"

using termtest::Cell;
using termtest::Plane;
using termtest::pixel;

namespace {

struct PlainCase {
  const char* name;
  std::string bytes;
  int col, row;
  std::vector<Cell> cells;
};

void PrintTo(const PlainCase& c, std::ostream* os) { *os << c.name; }

class PlainTest : public Plane, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainTest, CursorAndCells) {
  const PlainCase& c = GetParam();
  tp->settermem(3);
  feed(c.bytes);
  EXPECT_EQ(tp->csrcol(), c.col);
  EXPECT_EQ(tp->csrrow(), c.row);
  expect_cells(c.cells, c.name);
}

const std::string x76(76, 'x');
const std::string x74(74, 'x');
const std::string x80(80, 'x');

INSTANTIATE_TEST_SUITE_P(
    Plain, PlainTest,
    ::testing::Values(
        PlainCase{"print", "AB", 2, 0, {{0, 0, 'A', 7, 0}, {1, 0, 'B', 7, 0}, {2, 0, 0, 0, 0}}},
        PlainCase{"full row wraps", x80, 0, 1, {{79, 0, 'x', 7, 0}, {0, 1, 0, -1, -1}}},
        PlainCase{"CR after wrap stays", x80 + "\r", 0, 1, {}},
        PlainCase{"backspace moves left without erasing (it erased)", "AB\b", 1, 0,
                  {{0, 0, 'A', 7, 0}, {1, 0, 'B', 7, 0}}},
        PlainCase{"backspace in column 0", "\b", 0, 0, {}},
        PlainCase{"backspace after CR", "AB\r\b", 0, 0, {{0, 0, 'A', -1, -1}}},
        PlainCase{"tab goes to the next stop of every 8 (it was five cells)", "A\t", 8, 0, {}},
        PlainCase{"tab on a stop goes to the next one", "\t\t", 16, 0, {}},
        PlainCase{"tab to last column", x74 + "\t", 79, 0, {}},
        PlainCase{"tab stops on the last column (it wrapped)", x76 + "\t", 79, 0, {}},
        PlainCase{"line feed keeps column", "AB\n", 2, 1, {}},
        PlainCase{"carriage return", "AB\r", 0, 0, {}},
        PlainCase{"delete erases under cursor", std::string("ABC\r\x7f"), 0, 0,
                  {{0, 0, 0, 7, 0}, {1, 0, 'B', 7, 0}}},
        PlainCase{"NUL is ignored (it blanked a cell and advanced)", std::string("A\0B", 3), 2, 0,
                  {{1, 0, 'B', 7, 0}}},
        PlainCase{"bell prints nothing (it was a glyph), form feed is a glyph", "\a\f", 1, 0,
                  {{0, 0, 12, 7, 0}}},
        PlainCase{"escape is a glyph", "\x1b[1m", 4, 0,
                  {{0, 0, 27, 7, 0}, {1, 0, '[', 7, 0}, {3, 0, 'm', 7, 0}}},
        PlainCase{"high bytes are glyphs", "\xc4\xdb", 2, 0, {{0, 0, 0xc4, 7, 0}, {1, 0, 0xdb, 7, 0}}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Rows are labelled by their first character; row r holds 'A' + r % 26.
void label_rows(textplane* tp, int rows) {
  for (int r = 0; r < rows; ++r) {
    char s[4] = {static_cast<char>('A' + r % 26), '\r', '\n', 0};
    if (r == rows - 1) s[1] = 0;
    *tp << static_cast<const char*>(s);
  }
}

TEST_F(Plane, LineFeedOnLastRowScrollsOneRow_ItScrolledHalfAScreen) {
  tp->settermem(3);
  label_rows(tp, 55);
  *tp << "xyz";
  ASSERT_EQ(tp->csrrow(), 54);
  *tp << '\n';
  EXPECT_EQ(tp->csrrow(), 54);
  EXPECT_EQ(tp->csrcol(), 4);
  // One screen of buffer: the view stays at the start, the oldest row went.
  EXPECT_EQ(tp->getscrnptr(), 0u);
  for (int r = 0; r < 54; ++r) EXPECT_EQ(tp->cellchar(0, r), 'A' + (r + 1) % 26) << r;
  EXPECT_EQ(tp->cellchar(2, 53), 'y');
  EXPECT_EQ(tp->rowtext(54), std::string(80, ' '));
  // The surface moved with the cells: row 0 now shows row 1's label.
  const int x = 0, y = termtest::kY;  // first cell
  const uint8_t* g = gfx::font8x8() + 8 * 'B';
  for (int r = 0; r < 8; ++r)
    for (int k = 1; k < 8; ++k)
      EXPECT_EQ(pixel(x + k - 1, y + r), (g[r] & (0x80 >> k)) ? 7 : 0) << r << "," << k;
}

// Every line that leaves the top is kept until the buffer is full; then the
// oldest half screen goes at once.
TEST_F(Plane, TwoScreenBufferKeepsEveryLineThenDropsTheOldest) {
  tp->settermem(3);
  ASSERT_EQ(tp->setbuffsize(8800), 1);
  ASSERT_EQ(tp->getbufsize(), 8800u);
  int line = 0;
  auto write_line = [&] {
    std::string s = line ? "\r\n" : "";
    s += std::string(3, static_cast<char>('a' + line % 26)) + std::to_string(line);
    ++line;
    *tp << s.c_str();
  };
  while (line < 56) write_line();
  EXPECT_EQ(tp->getscrnptr(), 80u);  // one line above the screen
  EXPECT_EQ(tp->histlines(), 1u);
  while (line < 110) write_line();
  EXPECT_EQ(tp->getscrnptr(), 4400u);  // the buffer is full
  const char* t = tp->gettxt();
  EXPECT_EQ(std::string(t, 4), "aaa0");
  write_line();
  EXPECT_EQ(tp->getscrnptr(), 4400u - 2160u + 80u);
  t = tp->gettxt();  // the buffer's start may move on as lines go
  EXPECT_EQ(std::string(t, 5), "bbb27");  // lines 0 to 26 went
  EXPECT_EQ(tp->rowtext(54).substr(0, 6), "ggg110");
  for (unsigned i = tp->getscrnptr() + 4400; i < 8800; ++i) ASSERT_EQ(t[i], 0) << i;
}

// A scroll region: lines scroll inside it only; those leaving the top of the
// whole screen (a region from row 0) go to the scroll-back, the others do not.
TEST_F(Plane, ScrollRegionsKeepTheRowsOutsideAndTheHistoryOfTheTop) {
  tp->settermem(2);
  ASSERT_EQ(tp->setbuffsize(8800), 1);
  fill_screen();
  feed("\x1b[1;10r\x1b[10;1H\nnew");  // region rows 0-9, the cursor on its last row
  EXPECT_EQ(tp->histlines(), 1u);
  EXPECT_EQ(static_cast<unsigned char>(tp->gettxt()[0]), 'A');  // row 0 went to the history
  EXPECT_EQ(tp->cellchar(0, 0), 'B');
  EXPECT_EQ(tp->rowtext(9).substr(0, 4), "new ");
  EXPECT_EQ(tp->cellchar(0, 10), 'K');  // below the region: unchanged
  EXPECT_EQ(tp->cellchar(0, 54), 'C');
  feed("\x1b[20;30r\x1b[30;1H\n\n");  // a region inside the screen
  EXPECT_EQ(tp->histlines(), 1u);
  EXPECT_EQ(tp->cellchar(0, 19), 'V');
  EXPECT_EQ(tp->cellchar(0, 27), 'D');  // row 29's letter two rows up
  EXPECT_EQ(tp->cellchar(0, 28), 0);
  EXPECT_EQ(tp->cellchar(0, 29), 0);
  EXPECT_EQ(tp->cellchar(0, 30), 'E');
  feed("\x1b[20;1H\x1bM");  // reverse index on the top margin
  EXPECT_EQ(tp->cellchar(0, 19), 0);
  EXPECT_EQ(tp->cellchar(0, 20), 'V');
  EXPECT_EQ(tp->cellchar(0, 18), 'S');
  feed("\x1b[22;1H\x1b[2L");  // insert two lines: the region's last rows go
  EXPECT_EQ(tp->cellchar(0, 20), 'V');
  EXPECT_EQ(tp->cellchar(0, 21), 0);
  EXPECT_EQ(tp->cellchar(0, 22), 0);
  EXPECT_EQ(tp->cellchar(0, 23), 'W');
  feed("\x1b[3M");
  EXPECT_EQ(tp->cellchar(0, 21), 'X');
  EXPECT_EQ(tp->cellchar(0, 30), 'E');
  feed("\x1b[r\x1b[55;1H\n");  // the whole screen again
  EXPECT_EQ(tp->histlines(), 2u);
}

TEST_F(Plane, BufferSizesAreWholeScreens) {
  struct {
    unsigned ask, get;
  } cases[] = {{1, 4400}, {0, 4400}, {3 * 4400 + 100, 13200}, {8800, 8800}, {200000, 61600}};
  for (auto c : cases) {
    EXPECT_EQ(tp->setbuffsize(c.ask), 1);
    EXPECT_EQ(tp->getbufsize(), c.get) << c.ask;
  }
}

TEST_F(Plane, GrowingTheBufferKeepsCellsAndShrinkingKeepsTheView) {
  tp->settermem(3);
  ASSERT_EQ(tp->setbuffsize(4400 * 4), 1);
  label_rows(tp, 55);
  for (int k = 0; k < 3 * 27; ++k) *tp << "\r\nq";  // 81 rows scrolled off
  ASSERT_EQ(tp->getscrnptr(), 81u * 80);
  std::string before = tp->rowtext(0), cursor_row = tp->rowtext(tp->csrrow());
  ASSERT_EQ(tp->setbuffsize(4400 * 6), 1);
  EXPECT_EQ(tp->getscrnptr(), 81u * 80);
  EXPECT_EQ(tp->rowtext(0), before);
  // Shrink below the view: the view survives.
  ASSERT_EQ(tp->setbuffsize(4400), 1);
  EXPECT_LE(tp->getscrnptr() + 4400, tp->getbufsize());
  EXPECT_EQ(tp->rowtext(0), before);
  EXPECT_EQ(tp->rowtext(tp->csrrow()), cursor_row);
  // Scrolling on from there stays inside the buffer.
  for (int k = 0; k < 60; ++k) *tp << "\r\nz";
  EXPECT_LE(tp->getscrnptr() + 4400, tp->getbufsize());
}

TEST_F(Plane, TermEmulationSelection) {
  const struct {
    int ask, get;
  } cases[] = {{1, 1}, {2, 2}, {3, 3}, {0, 3}, {9, 3}, {-1, 3}};
  for (auto c : cases) {
    tp->settxtclr(12);
    tp->settermem(c.ask);
    EXPECT_EQ(tp->gettermem(), c.get);
    EXPECT_EQ(tp->gettxtclr(), 7);
    EXPECT_EQ(tp->getbkgclr(), 0);
  }
  // An unfinished sequence is abandoned on a switch.
  tp->settermem(1);
  feed("\x1b[1");
  tp->settermem(1);
  feed("X");
  EXPECT_EQ(tp->cellchar(0, 0), 'X');
}

// The cursor block: black with a white glyph on background 7, white with a
// black glyph on any other background; pixel by pixel.
TEST_F(Plane, CursorBlockColours) {
  const struct {
    int emulation;
    const char* bg_seq;
    int bg, fill, glyph;
  } cases[] = {{1, "\x1b[40m", 0, 15, 0},
               {1, "\x1b[47m", 7, 0, 15},
               {1, "\x1b[44m", 1, 15, 0},
               {2, "\x1b[1m\x1b[7m", 15, 15, 0},
               {2, "\x1b[0m\x1b[7m", 7, 0, 15}};
  for (auto c : cases) {
    tp->settermem(c.emulation);
    feed(std::string("\x1b[H") + c.bg_seq + "M\r");
    ASSERT_EQ(tp->cellattr(0, 0).Bkg, c.bg);
    const int cx = 8 * 0, cy = termtest::kY;
    const uint8_t* g = gfx::font8x8() + 8 * 'M';
    for (int r = 0; r < 8; ++r) {
      for (int k = 0; k < 8; ++k) {
        // Glyph bit k lands on x = cx - 1 + k; column cx + 7 is fill only.
        bool on = k < 7 && (g[r] & (0x80 >> (k + 1)));
        EXPECT_EQ(pixel(cx + k, cy + r), on ? c.glyph : c.fill) << c.bg << ":" << r << "," << k;
      }
    }
    // After the cursor leaves, the cell shows its own colours again.
    feed("\x1b[C");
    EXPECT_EQ(pixel(cx + 7, cy), c.bg);
  }
}

// A cell drawn by the plane is exactly the library's filled rectangle and
// centred one-character string, for plain and line-drawing glyphs alike.
TEST_F(Plane, CellsMatchTheLibraryDrawing) {
  tp->setcsr(0);
  tp->settermem(1);
  const unsigned char chars[] = {'A', 'M', 0xc4, 0xdb, 0xb3, 'j', 1, 0xff};
  std::string bytes;
  for (int k = 0; k < 8; ++k) {
    bytes += "\x1b[" + std::to_string(30 + k) + ";" + std::to_string(47 - k) + "m";
    bytes.push_back(static_cast<char>(chars[k]));
    bytes.push_back(static_cast<char>(chars[(k + 3) % 8]));
  }
  feed("\x1b[3;70H" + bytes);  // wraps at the right edge
  auto got = termtest::surface();
  cleardevice();
  // The same cells, drawn in the same order with bar and outtextxy.
  static const int pal[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int col = 69, row = 2;
  for (int k = 0; k < 8; ++k) {
    for (int n = 0; n < 2; ++n) {
      unsigned char ch = n == 0 ? chars[k] : chars[(k + 3) % 8];
      termtest::reference_cell(termtest::kX, termtest::kY, col, row, ch, pal[k], pal[7 - k]);
      if (++col == 80) col = 0, ++row;
    }
  }
  // Our window was blank (colour 0) before; the reference starts from a cleared screen.
  EXPECT_EQ(got, termtest::surface());
}

// drawscrn fills each cell from one pixel left of it and centres the glyph.
TEST_F(Plane, DrawscrnMatchesTheLibraryDrawing) {
  textplane small(35, 41, 572, 274, 15, 0);  // the scroll-back viewer's plane
  ASSERT_EQ(small.getcols(), 71);
  ASSERT_EQ(small.getrows(), 34);
  std::vector<char> t(71 * 34);
  std::vector<attr> a(71 * 34);
  for (std::size_t i = 0; i < t.size(); ++i) {
    t[i] = static_cast<char>(i % 7 == 0 ? 0 : (i * 37) % 256);
    a[i] = attr{static_cast<unsigned char>(i % 16), static_cast<unsigned char>((i / 3) % 16)};
  }
  cleardevice();
  small.drawscrn(t.data(), a.data(), 34);
  auto got = termtest::surface();
  cleardevice();
  setcolor(WHITE);
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  for (int i = 0; i < 34; ++i) {
    for (int j = 0; j < 71; ++j) {
      const std::size_t k = static_cast<std::size_t>(i * 71 + j);
      setfillstyle(SOLID_FILL, a[k].Bkg);
      bar(35 + j * 8 - 1, 41 + i * 8, 35 + (j + 1) * 8 - 1, 41 + (i + 1) * 8 - 1);
      if (t[k] != 0) {
        char s[2] = {t[k], 0};
        setcolor(a[k].Fgd);
        outtextxy(35 + j * 8 + 3, 41 + i * 8 + 4, s);
      }
    }
  }
  settextjustify(LEFT_TEXT, TOP_TEXT);
  EXPECT_EQ(got, termtest::surface());
}

// The main window is larger than one classic 64 KB image block.
TEST_F(Plane, HideSavesAndShowRestoresTheWholeWindow) {
  tp->settermem(1);
  feed("\x1b[44m\x1b[1;33mHello\x1b[30;20HWorld\xdb\xb0");
  auto before = termtest::surface();
  tp->hide();
  EXPECT_EQ(tp->shown(), 0);
  for (int y = termtest::kY; y < termtest::kY + termtest::kH; y += 37)
    for (int x = 0; x < 640; x += 13) ASSERT_EQ(pixel(x, y), 0);
  tp->show();
  EXPECT_EQ(tp->shown(), 1);
  EXPECT_EQ(termtest::surface(), before);
}

TEST_F(Plane, ClearwinBlanksTheViewButKeepsTheCursor) {
  tp->settermem(3);
  feed("abc\r\ndef");
  tp->clearwin();
  EXPECT_EQ(tp->rowtext(0), std::string(80, ' '));
  EXPECT_EQ(tp->csrcol(), 3);
  EXPECT_EQ(tp->csrrow(), 1);
}

TEST_F(Plane, GotoxyClampsOntoTheWindow) {
  const struct {
    int x, y, col, row;
  } cases[] = {{10, 5, 10, 5}, {79, 54, 79, 54}, {200, 300, 79, 54}, {-3, -7, 0, 0},
               {2147483647, -2147483647 - 1, 79, 0}};
  for (auto c : cases) {
    tp->gotoxy(c.x, c.y);
    EXPECT_EQ(tp->csrcol(), c.col) << c.x;
    EXPECT_EQ(tp->csrrow(), c.row) << c.y;
  }
}

TEST_F(Plane, NumbersAreWrittenAsText) {
  tp->settermem(3);
  const int i = -42;
  const long l = 1234567890L;
  const double d1 = 3.14159265, d2 = 1e20, d3 = 0.5;
  *tp << i << ' ' << l << ' ' << d1 << ' ' << d2 << ' ' << d3;
  EXPECT_EQ(tp->rowtext(0).substr(0, 40), std::string("-42 1234567890 3.141593 1e+20 0.5") +
                                              std::string(7, ' '));
}

TEST_F(Plane, CharacterInputWithNoKeyReturnsAtOnce) {
  host::clear_keys();
  while (keyhit()) getkey();
  char c = 'q';
  *tp >> c;
  EXPECT_EQ(c, 'q');
  // A waiting key is taken, and echoed when echo is on.
  tp->settermem(3);
  tp->setecho();
  host::push_key('z');
  *tp >> c;
  EXPECT_EQ(c, 'z');
  EXPECT_EQ(tp->cellchar(0, 0), 'z');
}

TEST_F(Plane, WordAndNumberInputStopAtWhiteSpaceAndTheArray) {
  host::clear_keys();
  while (keyhit()) getkey();
  for (char ch : std::string("  hello world -123456789012 7.5e3 "))
    host::push_key(static_cast<unsigned char>(ch));
  char w[4];
  *tp >> w;  // only three characters fit
  EXPECT_STREQ(w, "hel");
  char w2[16];
  *tp >> w2;
  EXPECT_STREQ(w2, "lo");
  *tp >> w2;
  EXPECT_STREQ(w2, "world");
  int n = 0;
  *tp >> n;  // a sign and seven digits: 8 characters in all
  EXPECT_EQ(n, -1234567);
  long l = 0;
  *tp >> l;
  EXPECT_EQ(l, 89012L);
  double d = 0;
  *tp >> d;
  EXPECT_DOUBLE_EQ(d, 7500.0);
  host::clear_keys();
  while (keyhit()) getkey();
}

TEST(PlaneGeometry, OddSizesKeepTheCursorOnTheGrid) {
  // One pixel short of another column and row; a single-row plane.
  const struct {
    int w, h;
  } sizes[] = {{639, 447}, {575, 15}, {80, 8}, {7, 7}};
  for (auto s : sizes) {
    textplane p(0, 17, s.w, s.h, 15, 0);
    p.show();
    p.setcsr(1);
    p.settermem(1);
    std::string bytes = "\x1b[999;999HX\x1b[999CY\n\n\nZ\t\t\t\t\x1b[2J\x1b[999B";
    for (int k = 0; k < 300; ++k) bytes += "abc\r\n";
    p.write(bytes.data(), bytes.size());
    if (p.getcols() > 0 && p.getrows() > 0) {
      EXPECT_LT(p.csrcol(), p.getcols()) << s.w;
      EXPECT_LT(p.csrrow(), p.getrows()) << s.h;
    }
    EXPECT_LE(p.getscrnptr() + p.getcols() * p.getrows(), p.getbufsize());
  }
}

}  // namespace

// The main terminal window of the program (80 by 55 cells at (0, 17)) on the
// real surface, and helpers to feed it bytes and read its cells back.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/graphics.h"
#include "term/textplane.h"

namespace termtest {

constexpr int kX = 0, kY = 17, kW = 640, kH = 445;

struct Cell {
  int col, row;
  int ch;       // -1: do not check
  int fg, bg;   // -1: do not check
};

class Plane : public ::testing::Test {
 protected:
  void SetUp() override {
    cleardevice();
    plane.emplace(kX, kY, kW, kH, 15, 0);
    tp = &*plane;
    tp->show();
    tp->clrecho();
    tp->setcsr(1);
  }
  void TearDown() override { plane.reset(); }

  void feed(const std::string& s) { tp->write(s.data(), s.size()); }

  // Every visible row r gets 79 copies of 'A' + r % 26, through cursor
  // positioning, so the last column stays empty and nothing scrolls.
  void fill_screen() {
    for (int r = 0; r < 55; ++r) {
      feed("\x1b[" + std::to_string(r + 1) + ";1H");
      feed(std::string(79, static_cast<char>('A' + r % 26)));
    }
  }

  void expect_cells(const std::vector<Cell>& cells, const std::string& what) {
    for (const Cell& c : cells) {
      SCOPED_TRACE(what + " cell " + std::to_string(c.col) + "," + std::to_string(c.row));
      if (c.ch >= 0) {
        EXPECT_EQ(static_cast<unsigned char>(tp->cellchar(c.col, c.row)), c.ch);
      }
      attr a = tp->cellattr(c.col, c.row);
      if (c.fg >= 0) {
        EXPECT_EQ(a.Fgd, c.fg);
      }
      if (c.bg >= 0) {
        EXPECT_EQ(a.Bkg, c.bg);
      }
    }
  }

  std::optional<textplane> plane;
  textplane* tp = nullptr;
};

// Pixels of the whole surface.
inline std::vector<uint8_t> surface() {
  const uint8_t* p = gfx::pixels();
  return std::vector<uint8_t>(p, p + gfx::kWidth * gfx::kHeight);
}

inline int pixel(int x, int y) { return gfx::pixels()[y * gfx::kWidth + x]; }

// Expected pixels of one cell drawn the way the library draws it: the cell's
// rectangle filled, the glyph centred on the reference point.
inline void reference_cell(int x0, int y0, int col, int row, unsigned char ch, int fg, int bg) {
  fillsettingstype fs;
  getfillsettings(&fs);
  textsettingstype ts;
  gettextsettings(&ts);
  int colour = getcolor();
  setfillstyle(SOLID_FILL, bg);
  bar(x0 + col * 8, y0 + row * 8, x0 + col * 8 + 7, y0 + row * 8 + 7);
  if (ch != 0) {
    char s[2] = {static_cast<char>(ch), 0};
    setcolor(fg);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    outtextxy(x0 + col * 8 + 3, y0 + row * 8 + 4, s);
  }
  setfillstyle(fs.pattern, fs.color);
  settextjustify(ts.horiz, ts.vert);
  setcolor(colour);
}

}  // namespace termtest

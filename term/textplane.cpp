// The terminal window: cells, cursor block, scrolling and scroll-back.
#include "term/textplane.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "host/graphics.h"

namespace {

[[noreturn]] void fatal(const char* msg) {
  closegraph();
  std::cerr << msg << std::endl;
  std::exit(1);
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// ---- mouse bracketing -------------------------------------------------------

textplane::MouseHold::MouseHold(textplane& t) : t_(t) {
  if (t_.MouseHeld++ == 0) mouse.hide();
}

textplane::MouseHold::~MouseHold() {
  if (--t_.MouseHeld == 0) mouse.show();
}

// ---- construction -------------------------------------------------------------

textplane::textplane(int x, int y, int w, int h, int tc, int bc) : gbase(x, y, w, h, 0) {
  Cw = textwidth("A");
  Ch = textheight("A");
  if (Cw <= 0) Cw = 8;
  if (Ch <= 0) Ch = 8;
  LineH = textheight("Aj");
  if (LineH <= 0) LineH = Ch;
  // Centred text starts half its width left of the reference point.
  GlyphDX = (Cw / 2 - 1) - Cw / 2;
  Cols = w > 0 ? w / Cw : 0;
  Rows = h > 0 ? h / Ch : 0;
  if (Cols > 0 && static_cast<long>(Cols) * Rows > 65535) Rows = 65535 / Cols;
  Scrn = Cols * Rows;
  Half = Cols * (Rows / 2);

  CsrX = OldX = SavX = x + Cw / 2 - 1;
  CsrY = OldY = SavY = y + Ch / 2;
  BkgClr = DefBkgClr = bc;
  TxtClr = tc;
  reset_collect();

  SBBSize = static_cast<uint16_t>(Scrn);
  CurScrn = 0;
  std::size_t n = Scrn > 0 ? static_cast<std::size_t>(Scrn) : 1;
  TxtBuf = static_cast<char*>(std::calloc(n, 1));
  AtrBuf = static_cast<attr*>(std::calloc(n, 1));
  if (TxtBuf == nullptr || AtrBuf == nullptr) {
    std::free(TxtBuf);
    std::free(AtrBuf);
    TxtBuf = nullptr;
    AtrBuf = nullptr;
    fatal("Memory allocatin error in scrollback buffer in textplane.");
  }
  move_csr();
}

textplane::~textplane() {
  std::free(TxtBuf);
  std::free(AtrBuf);
}

// ---- cells --------------------------------------------------------------------

long textplane::cellindex(int col, int row) const {
  if (col < 0 || col >= Cols || row < 0 || row >= Rows) return -1;
  long i = static_cast<long>(CurScrn) + static_cast<long>(row) * Cols + col;
  return i < SBBSize ? i : -1;
}

void textplane::store(long index, char ch, int fg, int bg) {
  if (index < 0) return;
  TxtBuf[index] = ch;
  AtrBuf[index].Fgd = static_cast<unsigned char>(fg & 15);
  AtrBuf[index].Bkg = static_cast<unsigned char>(bg & 15);
  Dirty = true;
}


char textplane::cellchar(int col, int row) const {
  long i = cellindex(col, row);
  return i < 0 ? 0 : TxtBuf[i];
}

attr textplane::cellattr(int col, int row) const {
  long i = cellindex(col, row);
  return i < 0 ? attr{0, 0} : AtrBuf[i];
}

std::string textplane::rowtext(int row) const {
  if (row < 0 || row >= Rows) return std::string();
  std::string s(static_cast<std::size_t>(Cols), ' ');
  for (int c = 0; c < Cols; ++c) {
    char ch = cellchar(c, row);
    if (ch != 0) s[static_cast<std::size_t>(c)] = ch;
  }
  return s;
}

// ---- drawing ------------------------------------------------------------------

// One cell: its rectangle in the background colour, then the glyph centred on
// the reference point (which puts it one pixel left of the rectangle).
//
// When the pixel column left of the cell shows the background wherever the
// glyph leaves it alone, and the cell's own last column already shows the
// background, one opaque glyph one pixel to the left gives exactly the same
// pixels; that is the usual case for text and saves half the work.
void textplane::drawcell(int col, int row, unsigned char ch, int fg, int bg) {
  flush();
  const int px = X + col * Cw;
  const int py = Y + row * Ch;
  bg &= 15;
  fg &= 15;
  Dirty = true;
  if (ch == 0) {
    drawchar(px, py, ' ', bg, bg);
    return;
  }
  if (GlyphDX == -1 && Cw == 8 && Ch == 8 && px >= 1 && px + 8 <= gfx::kWidth && py >= 0 &&
      py + 8 <= gfx::kHeight) {
    const uint8_t* s = gfx::pixels() + static_cast<long>(py) * gfx::kWidth + px;
    const uint8_t* g = gfx::font8x8() + 8 * ch;
    bool same = true;
    for (int r = 0; r < 8 && same; ++r, s += gfx::kWidth)
      same = s[7] == bg && ((g[r] & 0x80) || s[-1] == bg);
    if (same) {
      drawchar(px - 1, py, ch, fg, bg);
      return;
    }
  }
  drawchar(px, py, ' ', bg, bg);
  drawchar(px + GlyphDX, py, ch, fg, -1);
}

void textplane::drawbufcell(int col, int row) {
  long i = cellindex(col, row);
  if (i < 0) return;
  drawcell(col, row, static_cast<unsigned char>(TxtBuf[i]), AtrBuf[i].Fgd, AtrBuf[i].Bkg);
}

// The cursor block: black with a white glyph on background 7, white with a
// black glyph on any other background.
void textplane::draw_block(int col, int row) {
  long i = cellindex(col, row);
  if (i < 0) return;
  bool grey = AtrBuf[i].Bkg == 7;
  drawcell(col, row, static_cast<unsigned char>(TxtBuf[i]), grey ? 15 : 0, grey ? 0 : 15);
}

// What a block drawn on a cell leaves behind once the cell is redrawn: the
// glyph pixels that fall outside the cell's rectangle.  Within a run the
// block itself is drawn only at the end; these pixels keep the picture the
// same as if it had been drawn every time.
void textplane::block_residue(int col, int row) {
  long i = cellindex(col, row);
  if (i < 0) return;
  unsigned char ch = static_cast<unsigned char>(TxtBuf[i]);
  if (ch == 0) return;
  const int colour = AtrBuf[i].Bkg == 7 ? 15 : 0;
  // Right after a batch, on its row: painted after the batch's rectangles.
  if (BLen > 0 && row == BRow && col == BCol + BLen && BResN < 256) {
    BRes[BResN++] = Residue{col, ch, colour};
    return;
  }
  flush();
  const int px = X + col * Cw;
  const int py = Y + row * Ch;
  const uint8_t* g = gfx::font8x8() + 8 * ch;
  for (int k = 0; k < 8; ++k) {
    int x = px + GlyphDX + k;
    if (x >= px && x < px + Cw) continue;
    for (int r = 0; r < 8; ++r)
      if (g[r] & (0x80 >> k)) putpixel(x, py + r, colour);
  }
}

void textplane::fillrect(int left, int top, int right, int bottom, int colour) {
  flush();
  if (left > right || top > bottom) return;
  fillsettingstype fs;
  getfillsettings(&fs);
  setfillstyle(SOLID_FILL, colour & 15);
  bar(left, top, right, bottom);
  setfillstyle(fs.pattern, fs.color);
  Dirty = true;
  JustDrawn = -1;
}

void textplane::erase_cell(int col, int row) {
  long i = cellindex(col, row);
  if (i < 0) return;
  flush();
  drawchar(X + col * Cw, Y + row * Ch, ' ', BkgClr & 15, BkgClr & 15);
  store(i, 0, TxtClr, BkgClr);
  JustDrawn = -1;
}

// A string of glyphs in one colour from (x, y) as their top-left corner.
void textplane::textrun(int x, int y, const char* s, int fg) {
  const int colour = getcolor();
  textsettingstype ts;
  gettextsettings(&ts);
  setcolor(fg);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  outtextxy(x, y, s);
  settextjustify(ts.horiz, ts.vert);
  setcolor(colour);
}

// Within a run, printed cells that follow each other on a row in one colour
// pair are collected and drawn with one box and one string.  Drawn in that
// order (boxes, then the block's leftovers, then the glyphs) the pixels are
// the same as cell after cell: a cell's box never covers a glyph to its left.
bool textplane::batch_add(int col, int row, unsigned char ch) {
  if (!InRun || ch == 0 || Cw != 8 || Ch != 8 || GlyphDX != -1) return false;
  const int fg = TxtClr & 15, bg = BkgClr & 15;
  if (BLen > 0 && (row != BRow || col != BCol + BLen || fg != BFg || bg != BBg || BLen >= 256))
    flush();
  if (BLen == 0) {
    BRow = row;
    BCol = col;
    BFg = fg;
    BBg = bg;
    BResN = 0;
  }
  BText[BLen++] = static_cast<char>(ch);
  Dirty = true;
  return true;
}

void textplane::flush() {
  if (BLen == 0) return;
  const int n = BLen;
  BLen = 0;  // nothing below flushes again
  const int px = X + BCol * Cw, py = Y + BRow * Ch;
  fillsettingstype fs;
  getfillsettings(&fs);
  setfillstyle(SOLID_FILL, BBg);
  bar(px, py, px + n * Cw - 1, py + Ch - 1);
  setfillstyle(fs.pattern, fs.color);
  for (int k = 0; k < BResN; ++k) {
    const uint8_t* g = gfx::font8x8() + 8 * BRes[k].ch;
    const int x = X + BRes[k].col * Cw - 1;
    for (int r = 0; r < 8; ++r)
      if (g[r] & 0x80) putpixel(x, py + r, BRes[k].colour);
  }
  BResN = 0;
  BText[n] = 0;
  textrun(px - 1, py, BText, BFg);
}

void textplane::drawscrn(const char* Buffer, const attr* AtrBuf, int lines) {
  if (Buffer == nullptr || AtrBuf == nullptr || Cols <= 0) return;
  if (lines > Rows) lines = Rows;
  if (lines <= 0) return;
  MouseHold hold(*this);
  flush();
  fillsettingstype fs;
  getfillsettings(&fs);
  // Each cell's fill starts one pixel left of the cell and covers it whole;
  // drawn left to right, the next cell's fill covers the last column again
  // and no fill covers a glyph to its left.  So cells of one background are
  // one box followed by their glyphs, and empty rows of one colour one box.
  const bool fast = GlyphDX == -1 && Cw == 8 && Ch == 8;
  auto blank_row = [&](int i, int* bg) {
    const char* t = Buffer + static_cast<long>(i) * Cols;
    const attr* a = AtrBuf + static_cast<long>(i) * Cols;
    for (int j = 0; j < Cols; ++j)
      if (t[j] != 0 || a[j].Bkg != a[0].Bkg) return false;
    *bg = a[0].Bkg;
    return true;
  };
  for (int i = 0; i < lines; ++i) {
    const int y = Y + i * Ch;
    const char* t = Buffer + static_cast<long>(i) * Cols;
    const attr* a = AtrBuf + static_cast<long>(i) * Cols;
    if (!fast) {
      for (int j = 0; j < Cols; ++j) {
        const int x = X + j * Cw;
        setfillstyle(SOLID_FILL, a[j].Bkg);
        bar(x - 1, y, x + Cw - 1, y + Ch - 1);
        if (t[j] != 0) drawchar(x + GlyphDX, y, static_cast<unsigned char>(t[j]), a[j].Fgd, -1);
      }
      continue;
    }
    int bg0 = 0, bg1 = 0;
    if (blank_row(i, &bg0)) {
      int last = i;
      while (last + 1 < lines && blank_row(last + 1, &bg1) && bg1 == bg0) ++last;
      setfillstyle(SOLID_FILL, bg0);
      bar(X - 1, y, X + Cols * Cw - 1, Y + (last + 1) * Ch - 1);
      i = last;
      continue;
    }
    for (int j = 0; j < Cols;) {
      const int bg = a[j].Bkg;
      int end = j;
      while (end + 1 < Cols && a[end + 1].Bkg == bg) ++end;
      setfillstyle(SOLID_FILL, bg);
      bar(X + j * Cw - 1, y, X + end * Cw + Cw - 1, y + Ch - 1);
      for (int k = j; k <= end;) {
        if (t[k] == 0) {
          ++k;
          continue;
        }
        const int fg = a[k].Fgd;
        const int start = k;
        char run[257];
        int n = 0;
        while (k <= end && t[k] != 0 && a[k].Fgd == fg && n < 256) run[n++] = t[k++];
        run[n] = 0;
        textrun(X + start * Cw - 1, y, run, fg);
      }
      j = end + 1;
    }
  }
  setfillstyle(fs.pattern, fs.color);
  Dirty = true;
  JustDrawn = -1;
}

// ---- the cursor ---------------------------------------------------------------

void textplane::move_csr() {
  // Nothing changed since the block was drawn here: redrawing it is a no-op.
  if (!Dirty && CsrShwn && ShowCsr && OldX == CsrX && OldY == CsrY && (BlockDrawn || InRun))
    return;
  if (!CsrShwn && !ShowCsr) {
    Dirty = false;
    JustDrawn = -1;
    return;
  }
  // Within a run, after printing under the cursor: only what the block would
  // leave on its next cell.  (The usual path of every printed character.)
  if (InRun && CsrShwn && ShowCsr && JustDrawn == static_cast<long>(row_of(OldY)) * Cols + col_of(OldX)) {
    block_residue(csrcol(), csrrow());
    BlockDrawn = false;
    OldX = CsrX;
    OldY = CsrY;
    Dirty = false;
    JustDrawn = -1;
    return;
  }
  MouseHold hold(*this);
  if (CsrShwn) {
    const int oc = col_of(OldX), orow = row_of(OldY);
    // The cell just printed already shows exactly what the buffers hold.
    if (JustDrawn != static_cast<long>(orow) * Cols + oc) drawbufcell(oc, orow);
    CsrShwn = 0;
    BlockDrawn = false;
  }
  if (ShowCsr) {
    if (InRun) {
      block_residue(csrcol(), csrrow());
    } else {
      draw_block(csrcol(), csrrow());
      BlockDrawn = true;
    }
    CsrShwn = 1;
    OldX = CsrX;
    OldY = CsrY;
  }
  Dirty = false;
  JustDrawn = -1;
}

void textplane::finish_run() {
  flush();
  if (CsrShwn && !BlockDrawn) {
    MouseHold hold(*this);
    draw_block(col_of(OldX), row_of(OldY));
    BlockDrawn = true;
    Dirty = false;
  }
}

// ---- the plain printer --------------------------------------------------------

// Ordinary characters along one row within a run, none of them reaching the
// last column: exactly what Print_Char and the cursor update do for each of
// them, without the checks that cannot apply.  Returns how many it took.
std::size_t textplane::print_span(const char* p, std::size_t n) {
  if (!InRun || Cw != 8 || Ch != 8 || GlyphDX != -1) return 0;
  const bool block = CsrShwn && ShowCsr;
  if (!block && (CsrShwn || ShowCsr)) return 0;
  if (block && (OldX != CsrX || OldY != CsrY)) return 0;
  const int row = csrrow();
  int col = csrcol();
  const long base = cellindex(0, row);
  if (base < 0 || col < 0) return 0;
  const int limit = X + Width - Cw / 2;
  const unsigned char fg = static_cast<unsigned char>(TxtClr & 15);
  const unsigned char bg = static_cast<unsigned char>(BkgClr & 15);
  std::size_t m = 0;
  for (; m < n; ++m) {
    const unsigned char c = static_cast<unsigned char>(p[m]);
    if (c == 0 || c == 8 || c == 9 || c == 10 || c == 13 || c == 127) break;
    if (c == 27 && TermEm != 3) break;
    if (CsrX + Cw >= limit || col + 1 >= Cols) break;  // would wrap
    batch_add(col, row, c);
    TxtBuf[base + col] = static_cast<char>(c);
    AtrBuf[base + col] = attr{fg, bg};
    CsrX += Cw;
    ++col;
    if (block) block_residue(col, row);
  }
  if (m > 0) {
    if (block) {
      OldX = CsrX;
      OldY = CsrY;
      BlockDrawn = false;
    }
    Dirty = false;
    JustDrawn = -1;
  }
  return m;
}

void textplane::Print_Char(char c) {
  MouseHold hold(*this);
  const int col = csrcol(), row = csrrow();
  switch (static_cast<unsigned char>(c)) {
    case 8:
      if (CsrX > X + Cw / 2 + 1) {
        CsrX -= Cw;
        erase_cell(csrcol(), row);
      }
      break;
    case 9: CsrX += 5 * Cw; break;
    case 10: CsrY += LineH; break;
    case 13: CsrX = X + Cw / 2 - 1; break;
    case 127: erase_cell(col, row); break;
    default: {
      long i = cellindex(col, row);
      if (i >= 0) {
        if (!batch_add(col, row, static_cast<unsigned char>(c)))
          drawcell(col, row, static_cast<unsigned char>(c), TxtClr, BkgClr);
        store(i, c, TxtClr, BkgClr);
        JustDrawn = static_cast<long>(row) * Cols + col;
      }
      CsrX += Cw;
      break;
    }
  }
  if (CsrX >= X + Width - Cw / 2) {
    CsrX = X + Cw / 2 - 1;
    CsrY += LineH;
  }
  if (CsrY > Y + Height - Ch / 2) scroll();
  move_csr();
}

void textplane::shift_out(int cells) {
  if (cells <= 0 || cells > SBBSize) return;
  const std::size_t keep = SBBSize - static_cast<std::size_t>(cells);
  std::memmove(TxtBuf, TxtBuf + cells, keep);
  std::memmove(AtrBuf, AtrBuf + cells, keep);
  std::memset(TxtBuf + keep, 0, static_cast<std::size_t>(cells));
  std::memset(static_cast<void*>(AtrBuf + keep), 0, static_cast<std::size_t>(cells));
}

// Half a screen up: the view moves on by H cells in the scroll-back buffer,
// dropping the oldest H cells when the buffer is full.
void textplane::scroll() {
  if (Half > 0) {
    CurScrn = static_cast<uint16_t>(CurScrn + Half);
    const uint16_t limit = static_cast<uint16_t>(SBBSize - Half - SBBSize % Half);
    if (CurScrn >= limit) {
      shift_out(Half);
      CurScrn = static_cast<uint16_t>(CurScrn - Half);
    }
    // With an odd number of rows in a small buffer the rule above can leave
    // the visible screen running past the end; drop more until it fits.
    while (CurScrn + Scrn > SBBSize && CurScrn >= Half) {
      shift_out(Half);
      CurScrn = static_cast<uint16_t>(CurScrn - Half);
    }
  } else if (Scrn > 0) {  // a single row: nothing to keep
    std::memset(TxtBuf + CurScrn, 0, static_cast<std::size_t>(Scrn));
    std::memset(static_cast<void*>(AtrBuf + CurScrn), 0, static_cast<std::size_t>(Scrn));
  }
  drawscrn(TxtBuf + CurScrn, AtrBuf + CurScrn, Rows);
  int row = Rows - Rows / 2;
  if (row > Rows - 1) row = Rows - 1;
  if (row < 0) row = 0;
  CsrY = Y + row * Ch + Ch / 2;
}

// ---- erasures shared by the decoders -----------------------------------------

void textplane::erase_display(int n) {
  const int row = csrrow();
  long from = 0, to = Scrn;  // cells [from, to) of the visible screen
  if (n == 2) {
    fillrect(X, Y, X + Width - 1, Y + Height - 1, BkgClr);
    CsrX = X + Cw / 2 - 1;
    CsrY = Y + Ch / 2;
  } else if (n == 1) {
    fillrect(X, Y, X + Width - 1, CsrY + Ch / 2 - 1, BkgClr);
    to = static_cast<long>(row + 1) * Cols;
  } else {
    fillrect(X, CsrY - Ch / 2, X + Width - 1, Y + Height - 1, BkgClr);
    from = static_cast<long>(row) * Cols;
  }
  if (from < 0) from = 0;
  if (to > Scrn) to = Scrn;
  for (long k = from; k < to; ++k) {
    long i = CurScrn + k;
    if (i >= SBBSize) break;
    TxtBuf[i] = 0;
    AtrBuf[i].Bkg = static_cast<unsigned char>(BkgClr & 15);
  }
  Dirty = true;
}

void textplane::erase_line(int n) {
  const int row = csrrow(), col = csrcol();
  const int top = Y + row * Ch, bottom = top + Ch - 1;
  int from = 0, to = Cols;  // columns [from, to)
  if (n == 2) {
    CsrX = X + Cw / 2 - 1;
    fillrect(X, top, X + Width - 1, bottom, BkgClr);
  } else if (n == 1) {
    fillrect(X, top, CsrX + Cw / 2, bottom, BkgClr);
    to = col + 1;
  } else {
    fillrect(CsrX + Cw / 2 + 1, top, X + Width - 1, bottom, BkgClr);
    from = col;
  }
  for (int c = from < 0 ? 0 : from; c < to && c < Cols; ++c) {
    long i = cellindex(c, row);
    if (i < 0) continue;
    TxtBuf[i] = 0;
    AtrBuf[i] = attr{0, 0};
  }
  Dirty = true;
}

// ---- whole-window operations -------------------------------------------------

void textplane::show() {
  MouseHold hold(*this);
  flush();
  if (Image.saved()) {
    Image.restore();
    Dirty = true;
    JustDrawn = -1;
  } else {
    fillrect(X, Y, X + Width - 1, Y + Height - 1, BkgClr);
  }
  reset_collect();
  isShown = 1;
  move_csr();
}

// The window image is kept in one heap block sized without the 64 KB cap of
// a classic image block, so any window fits.
void textplane::hide() {
  MouseHold hold(*this);
  flush();
  Image.save(X, Y, X + Width - 1, Y + Height - 1);
  isShown = 0;
  fillrect(X, Y, X + Width - 1, Y + Height - 1, DefBkgClr);
  reset_collect();
}

void textplane::clearwin() {
  MouseHold hold(*this);
  fillrect(X, Y, X + Width - 1, Y + Height - 1, BkgClr);
  for (long k = 0; k < Scrn && CurScrn + k < SBBSize; ++k) {
    TxtBuf[CurScrn + k] = 0;
    AtrBuf[CurScrn + k] = attr{0, 0};
  }
}

void textplane::gotoxy(int x, int y) {
  // Negative positions would leave the window; they count as 0.
  long cx = x < 0 ? 0 : (x > 100000 ? 100000 : x);
  long cy = y < 0 ? 0 : (y > 100000 ? 100000 : y);
  CsrY = static_cast<int>(Y + cy * Ch + Ch / 2);
  CsrX = static_cast<int>(X + cx * Cw + Cw / 2 - 1);
  pull_back();
  move_csr();
}

void textplane::settermem(int t) {
  TermEm = (t == 1 || t == 2) ? t : 3;
  TxtClr = 7;
  BkgClr = 0;
  reset_collect();
}

int textplane::setbuffsize(unsigned size) {
  if (Scrn <= 0) return 1;
  unsigned long sz = size > 65535u ? 65535u : size;
  if (sz < static_cast<unsigned long>(Scrn)) sz = static_cast<unsigned long>(Scrn);
  sz -= sz % static_cast<unsigned long>(Scrn);

  char* t = static_cast<char*>(std::calloc(sz, 1));
  attr* a = static_cast<attr*>(std::calloc(sz, 1));
  if (t == nullptr || a == nullptr) {
    std::free(t);
    std::free(a);
    return 0;
  }
  unsigned long from = 0;
  if (CurScrn + static_cast<unsigned long>(Scrn) > sz) {
    // The view would not fit: keep it and the lines just above it.
    unsigned long cur = Half > 0 ? ((sz - Scrn) / Half) * Half : 0;
    from = CurScrn - cur;
    CurScrn = static_cast<uint16_t>(cur);
  }
  unsigned long n = SBBSize - from < sz ? SBBSize - from : sz;
  std::memcpy(t, TxtBuf + from, n);
  std::memcpy(static_cast<void*>(a), AtrBuf + from, n);
  std::free(TxtBuf);
  std::free(AtrBuf);
  TxtBuf = t;
  AtrBuf = a;
  SBBSize = static_cast<uint16_t>(sz);
  return 1;
}

// ---- output -------------------------------------------------------------------

void textplane::feed(char c) {
  switch (TermEm) {
    case 1: ANSI_Decode(c); break;
    case 2: VT100_Decode(c); break;
    case 3: Print_Char(c); break;
    default: break;
  }
}

void textplane::write(const char* data, std::size_t n) {
  if (data == nullptr || n == 0) return;
  MouseHold hold(*this);
  const bool outer = !InRun;
  InRun = true;
  for (std::size_t k = 0; k < n; ++k) {
    const char c = data[k];
    // Outside a sequence every byte but the escape goes straight to the
    // printer in all three emulations (what the decoders' dispatch does).
    if (REscSeq == 0 && c != 27 && TermEm >= 1 && TermEm <= 3) {
      std::size_t m = print_span(data + k, n - k);
      if (m > 0) k += m - 1;
      if (TermEm != 3) {
        STR[0] = data[k];
        STR[1] = 0;
      }
      if (m == 0) Print_Char(c);
    } else {
      feed(c);
    }
  }
  if (outer) {
    InRun = false;
    finish_run();
  }
}

textplane& textplane::operator<<(const char& c) {
  write(&c, 1);
  return *this;
}

textplane& textplane::operator<<(const char* s) {
  if (s != nullptr) write(s, std::strlen(s));
  return *this;
}

textplane& textplane::operator<<(const int& i) {
  char b[16];
  std::snprintf(b, sizeof b, "%d", i);
  return *this << static_cast<const char*>(b);
}

textplane& textplane::operator<<(const long& l) {
  char b[24];
  std::snprintf(b, sizeof b, "%ld", l);
  return *this << static_cast<const char*>(b);
}

textplane& textplane::operator<<(const double& d) {
  char b[40];
  std::snprintf(b, sizeof b, "%.7g", d);
  return *this << static_cast<const char*>(b);
}

// ---- input from the keyboard -------------------------------------------------

char textplane::peek() {
  int k = getkey();
  putbk(k & 0xFF);
  return static_cast<char>(k & 0xFF);
}

textplane& textplane::operator>>(char& c) {
  if (keyhit()) {
    c = static_cast<char>(getkey() & 0xFF);
    if (Echo) *this << c;
  }
  return *this;
}

textplane& textplane::readword(char* s, std::size_t size) {
  if (s == nullptr || size == 0) return *this;
  while (is_space(peek())) getkey();
  std::size_t i = 0;
  while (i + 1 < size && !is_space(peek())) s[i++] = static_cast<char>(getkey() & 0xFF);
  s[i] = 0;
  return *this;
}

// White space skipped, one sign, then up to maxlen characters in all.
std::string textplane::readtoken(int maxlen, bool (*accept)(char)) {
  while (is_space(peek())) getkey();
  std::string s;
  char c = peek();
  if (c == '+' || c == '-') s.push_back(static_cast<char>(getkey() & 0xFF));
  while (static_cast<int>(s.size()) < maxlen && accept(peek()))
    s.push_back(static_cast<char>(getkey() & 0xFF));
  return s;
}

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_float_char(char c) {
  return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}
}  // namespace

textplane& textplane::operator>>(int& i) {
  long v = std::strtol(readtoken(8, is_digit).c_str(), nullptr, 10);
  i = static_cast<int>(v);
  return *this;
}

textplane& textplane::operator>>(long& l) {
  l = std::strtol(readtoken(15, is_digit).c_str(), nullptr, 10);
  return *this;
}

textplane& textplane::operator>>(double& d) {
  d = std::strtod(readtoken(29, is_float_char).c_str(), nullptr);
  return *this;
}

// The terminal window: cells, cursor, scrolling and scroll-back, and the
// painter that brings the surface up to date from the cells.
#include "term/textplane.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "host/graphics.h"
#include "host/speaker.h"

namespace {

[[noreturn]] void fatal(const char* msg) {
  closegraph();
  std::cerr << msg << std::endl;
  std::exit(1);
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

template <typename T>
T* zeroed(std::size_t n) {
  return static_cast<T*>(std::calloc(n > 0 ? n : 1, sizeof(T)));
}

inline uint8_t key(int fg, int bg) { return static_cast<uint8_t>((fg & 15) | ((bg & 15) << 4)); }

// Whether a cell's colours, as stored, are already its key (the compiler's
// layout of the two four-bit fields): then a row is keyed by copying it.
const bool kAttrIsKey = [] {
  const attr a{3, 5};
  uint8_t b;
  std::memcpy(&b, &a, 1);
  return b == key(3, 5);
}();
inline attr attr_of(int fg, int bg) {
  return attr{static_cast<unsigned char>(fg & 15), static_cast<unsigned char>(bg & 15)};
}

constexpr unsigned kBellHz = 800, kBellMs = 100;

// Rows of room behind the scroll-back buffer (see shift_out).
constexpr std::size_t kSlackRows = 128;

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
  Cols = w > 0 ? w / Cw : 0;
  Rows = h > 0 ? h / Ch : 0;
  if (Cols > 0 && static_cast<long>(Cols) * Rows > 65535) Rows = 65535 / Cols;
  if (Cols <= 0 || Rows <= 0) Cols = Rows = 0;
  Scrn = Cols * Rows;
  Half = Cols * (Rows / 2);
  Top = 0;
  Bot = Rows > 0 ? Rows - 1 : 0;

  BkgClr = DefBkgClr = bc;
  TxtClr = tc;
  FgBase = tc;
  BgBase = bc;
  reset_collect();

  SBBSize = static_cast<uint16_t>(Scrn);
  CurScrn = 0;
  const std::size_t n = static_cast<std::size_t>(Scrn);
  if (!alloc_buffers(n, 0, 0)) fatal("Memory allocatin error in scrollback buffer in textplane.");
  Tabs = zeroed<uint8_t>(static_cast<std::size_t>(Cols));
  ShTxt = zeroed<unsigned char>(n);
  ShAtr = zeroed<uint8_t>(n);
  RowDirty = zeroed<uint8_t>(static_cast<std::size_t>(Rows));
  RowStale = zeroed<uint8_t>(static_cast<std::size_t>(Rows));
  ShHash = zeroed<uint32_t>(static_cast<std::size_t>(Rows));
  Plan = zeroed<int>(static_cast<std::size_t>(Rows));
  NewHash = zeroed<uint32_t>(static_cast<std::size_t>(Rows));
  NewTxt = zeroed<unsigned char>(n);
  NewKey = zeroed<uint8_t>(n);
  MovePx = zeroed<uint8_t>(n * 64);
  if (!Tabs || !ShTxt || !ShAtr || !RowDirty || !RowStale || !ShHash || !Plan || !NewHash || !NewTxt || !NewKey ||
      !MovePx)
    fatal("Memory allocatin error in scrollback buffer in textplane.");
  reset_tabs();
  for (int r = 0; r < Rows; ++r) RowStale[r] = 1;
}

textplane::~textplane() {
  std::free(TxtMem);
  std::free(AtrMem);
  std::free(FlgMem);
  std::free(Tabs);
  std::free(ShTxt);
  std::free(ShAtr);
  std::free(RowDirty);
  std::free(RowStale);
  std::free(ShHash);
  std::free(Plan);
  std::free(NewHash);
  std::free(NewTxt);
  std::free(NewKey);
  std::free(MovePx);
}

// ---- cells --------------------------------------------------------------------

long textplane::cellindex(int col, int row) const {
  if (col < 0 || col >= Cols || row < 0 || row >= Rows) return -1;
  long i = static_cast<long>(CurScrn) + static_cast<long>(row) * Cols + col;
  return i < SBBSize ? i : -1;
}

char textplane::cellchar(int col, int row) const {
  long i = cellindex(col, row);
  return i < 0 ? 0 : TxtBuf[i];
}

attr textplane::cellattr(int col, int row) const {
  long i = cellindex(col, row);
  return i < 0 ? attr{0, 0} : AtrBuf[i];
}

namespace {
attr reversed(attr a, bool on) {
  if (!on) return a;
  const unsigned char fg = a.Fgd == a.Bkg ? (a.Bkg == 7 ? 0 : 7) : a.Fgd;
  return attr{a.Bkg, fg};
}
}  // namespace

attr textplane::shownattr(int col, int row) const { return reversed(cellattr(col, row), ScreenRev); }

std::string textplane::rowtext(int row) const {
  if (row < 0 || row >= Rows) return std::string();
  std::string s(static_cast<std::size_t>(Cols), ' ');
  for (int c = 0; c < Cols; ++c) {
    char ch = cellchar(c, row);
    if (ch != 0) s[static_cast<std::size_t>(c)] = ch;
  }
  return s;
}

void textplane::touch_rows(int from, int to) {
  for (int r = std::max(from, 0); r <= to && r < Rows; ++r) RowDirty[r] = 1;
}

// ---- rendition ------------------------------------------------------------------

// What the emulation makes of the rendition: in ANSI bold brightens the
// foreground, whatever the order of the choices; in VT100 the colours stay
// those of a monochrome terminal (white, bright white while bold, an
// underline colour of its own).  Reverse swaps the two; concealed text takes
// the background colour.
void textplane::colours() {
  int fg = FgBase & 15, bg = BgBase & 15;
  if (TermEm == 2) {
    if (Uline && fg == 7) fg = 3;
    if (Bold && (fg == 7 || fg == 3)) fg += 8;
  } else if (Bold && fg < 8) {
    fg += 8;
  }
  if (Rev) std::swap(fg, bg);
  if (Hidden) fg = bg;
  TxtClr = fg;
  BkgClr = bg;
}

void textplane::settxtclr(int c) {
  TxtClr = c;
  FgBase = c;
}

void textplane::setbkgclr(int c) {
  BkgClr = DefBkgClr = c;
  BgBase = c;
}

attr textplane::blank() const {
  // ANSI erases and scrolls in the colours in use, as the art expects; the
  // VT100 and the plain printer leave empty cells.
  if (TermEm == 1) return attr_of(TxtClr, BkgClr);
  return attr{0, 0};
}

// ---- printing -------------------------------------------------------------------

void textplane::put_glyph(unsigned char ch) {
  if (Scrn <= 0) return;
  if (WrapPend) {
    WrapPend = false;
    Col = 0;
    linefeed();
  }
  if (Insert) insert_chars(1);
  const long i = CurScrn + static_cast<long>(Row) * Cols + Col;
  TxtBuf[i] = static_cast<char>(ch);
  AtrBuf[i] = attr_of(TxtClr, BkgClr);
  FlgBuf[i] = flags();
  RowDirty[Row] = 1;
  LastGlyph = ch;
  HaveLast = true;
  if (Col < Cols - 1) {
    ++Col;
  } else if (AutoWrap) {
    if (TermEm == 2) {
      WrapPend = true;  // the VT100 waits for the next character
    } else {
      Col = 0;  // ANSI.SYS and the plain printer wrap at once
      linefeed();
    }
  }
}

void textplane::bell() {
  ++Bells;
  beep(kBellHz, kBellMs);
}

void textplane::backspace() {
  WrapPend = false;
  if (Col > 0) --Col;
}

void textplane::plain(unsigned char c) {
  switch (c) {
    case 0: break;
    case 7: bell(); break;
    case 8: backspace(); break;
    case 9: tab_forward(1); break;
    case 10: linefeed(); break;
    case 13: carriage_return(); break;
    case 127: {  // delete: the cell under the cursor is emptied
      long i = cellindex(Col, Row);
      if (i >= 0) {
        TxtBuf[i] = 0;
        AtrBuf[i] = attr_of(TxtClr, BkgClr);
        FlgBuf[i] = 0;
        touch(Row);
      }
      break;
    }
    default: put_glyph(c); break;
  }
}

void textplane::Print_Char(char c) {
  MouseHold hold(*this);
  plain(static_cast<unsigned char>(c));
  render();
}

void textplane::linefeed() {
  WrapPend = false;
  if (Row == Bot)
    scroll_up(Top, Bot, 1);
  else if (Row < Rows - 1)
    ++Row;
  if (NewLine) Col = 0;
}

void textplane::reverse_index() {
  WrapPend = false;
  if (Row == Top)
    scroll_down(Top, Bot, 1);
  else if (Row > 0)
    --Row;
}

void textplane::reset_tabs() {
  for (int c = 0; c < Cols; ++c) Tabs[c] = (c % 8 == 0 && c > 0) ? 1 : 0;
}

void textplane::tab_forward(int n) {
  WrapPend = false;
  while (n-- > 0 && Col < Cols - 1) {
    ++Col;
    while (Col < Cols - 1 && !Tabs[Col]) ++Col;
  }
}

void textplane::tab_back(int n) {
  WrapPend = false;
  while (n-- > 0 && Col > 0) {
    --Col;
    while (Col > 0 && !Tabs[Col]) --Col;
  }
}

// ---- cursor movement --------------------------------------------------------------

void textplane::goto_cell(int row, int col) {
  WrapPend = false;
  Row = std::clamp(row, 0, Rows > 0 ? Rows - 1 : 0);
  Col = std::clamp(col, 0, Cols > 0 ? Cols - 1 : 0);
}

void textplane::goto_origin(int row, int col) {
  if (Origin)
    goto_cell(std::min(Top + std::max(row, 0), Bot), col);
  else
    goto_cell(row, col);
}

// Up and down stop at the margins when the cursor is between them, else at
// the edge of the screen; no movement scrolls.
void textplane::move_rows(int n) {
  WrapPend = false;
  long r = static_cast<long>(Row) + n;
  if (n < 0) {
    const int lim = Row >= Top ? Top : 0;
    Row = static_cast<int>(std::max<long>(r, lim));
  } else {
    const int lim = Row <= Bot ? Bot : Rows - 1;
    Row = static_cast<int>(std::min<long>(r, lim));
  }
}

void textplane::move_cols(int n) {
  WrapPend = false;
  long c = static_cast<long>(Col) + n;
  Col = static_cast<int>(std::clamp<long>(c, 0, Cols - 1));
}

void textplane::save_cursor() {
  Sav.col = Col;
  Sav.row = Row;
  Sav.fg = FgBase;
  Sav.bg = BgBase;
  Sav.bold = Bold;
  Sav.uline = Uline;
  Sav.blink = Blink;
  Sav.rev = Rev;
  Sav.hidden = Hidden;
  Sav.origin = Origin;
  Sav.autowrap = AutoWrap;
  Sav.g0 = G[0];
  Sav.g1 = G[1];
  Sav.gl = GL;
}

void textplane::restore_cursor() {
  FgBase = Sav.fg;
  BgBase = Sav.bg;
  Bold = Sav.bold;
  Uline = Sav.uline;
  Blink = Sav.blink;
  Rev = Sav.rev;
  Hidden = Sav.hidden;
  Origin = Sav.origin;
  AutoWrap = Sav.autowrap;
  G[0] = Sav.g0;
  G[1] = Sav.g1;
  GL = Sav.gl;
  colours();
  goto_cell(Sav.row, Sav.col);
}

void textplane::set_margins(int top, int bot) {
  if (top < 0) top = 0;
  if (bot > Rows - 1 || bot < 0) bot = Rows - 1;
  if (top >= bot) return;  // a region needs two rows at least
  Top = top;
  Bot = bot;
  goto_origin(0, 0);
}

// ---- scrolling ----------------------------------------------------------------

bool textplane::alloc_buffers(std::size_t cells, std::size_t from, std::size_t n) {
  const std::size_t total = cells + kSlackRows * static_cast<std::size_t>(Cols);
  char* t = zeroed<char>(total);
  attr* a = zeroed<attr>(total);
  uint8_t* f = zeroed<uint8_t>(total);
  if (t == nullptr || a == nullptr || f == nullptr) {
    std::free(t);
    std::free(a);
    std::free(f);
    return false;
  }
  if (n > 0) {
    std::memcpy(t, TxtBuf + from, n);
    std::memcpy(static_cast<void*>(a), AtrBuf + from, n);
    std::memcpy(f, FlgBuf + from, n);
  }
  std::free(TxtMem);
  std::free(AtrMem);
  std::free(FlgMem);
  TxtBuf = TxtMem = t;
  AtrBuf = AtrMem = a;
  FlgBuf = FlgMem = f;
  MemCells = total;
  return true;
}

// The buffers' start moves on past the dropped cells while there is room
// behind them; only then are the cells moved back to the front of their
// blocks.  The cells past the end are empty either way.
void textplane::shift_out(int cells) {
  if (cells <= 0 || cells > SBBSize) return;
  const std::size_t keep = SBBSize - static_cast<std::size_t>(cells);
  const std::size_t start = static_cast<std::size_t>(TxtBuf - TxtMem);
  if (start + static_cast<std::size_t>(cells) + SBBSize <= MemCells) {
    TxtBuf += cells;
    AtrBuf += cells;
    FlgBuf += cells;
  } else {
    std::memmove(TxtMem, TxtBuf + cells, keep);
    std::memmove(static_cast<void*>(AtrMem), AtrBuf + cells, keep);
    std::memmove(FlgMem, FlgBuf + cells, keep);
    TxtBuf = TxtMem;
    AtrBuf = AtrMem;
    FlgBuf = FlgMem;
  }
  clear_cells(static_cast<long>(keep), static_cast<std::size_t>(cells), attr{0, 0});
}

void textplane::move_cells(long to, long from, std::size_t n) {
  std::memmove(TxtBuf + to, TxtBuf + from, n);
  std::memmove(static_cast<void*>(AtrBuf + to), AtrBuf + from, n);
  std::memmove(FlgBuf + to, FlgBuf + from, n);
}

void textplane::clear_cells(long at, std::size_t n, attr a) {
  std::memset(TxtBuf + at, 0, n);
  fill_attr(AtrBuf + at, n, a);
  std::memset(FlgBuf + at, 0, n);
}

// The top row of the screen leaves it into the scroll-back: the view moves on
// by one row, and when the buffer is full the oldest lines go, half a screen
// of them at a time (one row with a one-screen buffer).
void textplane::push_history() {
  CurScrn = static_cast<uint16_t>(CurScrn + Cols);
  if (static_cast<long>(CurScrn) + Scrn > SBBSize) {
    int drop = std::min<int>(Half > 0 ? Half : Cols, CurScrn);
    if (drop < Cols) drop = Cols;
    shift_out(drop);
    CurScrn = static_cast<uint16_t>(CurScrn - drop);
  }
}

void textplane::scroll_up(int top, int bot, int n, bool history) {
  if (Scrn <= 0 || top < 0 || bot >= Rows || top > bot) return;
  const int h = bot - top + 1;
  n = std::clamp(n, 0, h);
  if (n == 0) return;
  const attr b = blank();
  if (top == 0 && history) {
    // Lines leaving the top of the whole screen are kept.
    for (int k = 0; k < n; ++k) {
      push_history();
      // The rows below the region stay where they were.
      if (bot < Rows - 1)
        move_cells(rowindex(bot + 1), rowindex(bot), static_cast<std::size_t>(Rows - 1 - bot) * Cols);
      clear_cells(rowindex(bot), static_cast<std::size_t>(Cols), b);
    }
  } else {
    move_cells(rowindex(top), rowindex(top + n), static_cast<std::size_t>(h - n) * Cols);
    clear_cells(rowindex(bot - n + 1), static_cast<std::size_t>(n) * Cols, b);
  }
  note_scroll(top, bot, n);
}

void textplane::scroll_down(int top, int bot, int n) {
  if (Scrn <= 0 || top < 0 || bot >= Rows || top > bot) return;
  const int h = bot - top + 1;
  n = std::clamp(n, 0, h);
  if (n == 0) return;
  const attr b = blank();
  move_cells(rowindex(top + n), rowindex(top), static_cast<std::size_t>(h - n) * Cols);
  clear_cells(rowindex(top), static_cast<std::size_t>(n) * Cols, b);
  note_scroll(top, bot, -n);
}

// ---- erasing, inserting, deleting -------------------------------------------

void textplane::erase_cells(int row, int from, int to, attr a) {
  if (row < 0 || row >= Rows) return;
  from = std::max(from, 0);
  to = std::min(to, Cols);
  if (from >= to) return;
  clear_cells(rowindex(row) + from, static_cast<std::size_t>(to - from), a);
  touch(row);
}

// n = 0 from the cursor to the end, 1 from the start through the cursor,
// 2 all; the cursor stays where it is.
void textplane::erase_display(int n) {
  attr a = blank();
  if (TermEm == 2) {
    // The VT100 keeps the glyph colour of the erased cells.
    for (int r = 0; r < Rows; ++r) {
      const bool in = n == 2 || (n == 1 ? r <= Row : r >= Row);
      if (!in) continue;
      int from = 0, to = Cols;
      if (n == 0 && r == Row) from = Col;
      if (n == 1 && r == Row) to = Col + 1;
      char* t = rowtxt(r);
      attr* at = rowatr(r);
      for (int c = from; c < to; ++c) {
        t[c] = 0;
        at[c].Bkg = static_cast<unsigned char>(BkgClr & 15);
      }
      std::memset(FlgBuf + rowindex(r) + from, 0, static_cast<std::size_t>(to - from));
      touch(r);
    }
    return;
  }
  for (int r = 0; r < Rows; ++r) {
    if (n == 2 || (n == 1 && r < Row) || (n == 0 && r > Row)) erase_cells(r, 0, Cols, a);
  }
  if (n == 0) erase_cells(Row, Col, Cols, a);
  if (n == 1) erase_cells(Row, 0, Col + 1, a);
}

void textplane::erase_line(int n) {
  attr a = blank();
  if (n == 0)
    erase_cells(Row, Col, Cols, a);
  else if (n == 1)
    erase_cells(Row, 0, Col + 1, a);
  else if (n == 2)
    erase_cells(Row, 0, Cols, a);
}

void textplane::insert_chars(int n) {
  if (Scrn <= 0) return;
  n = std::clamp(n, 0, Cols - Col);
  move_cells(rowindex(Row) + Col + n, rowindex(Row) + Col, static_cast<std::size_t>(Cols - Col - n));
  erase_cells(Row, Col, Col + n, blank());
  touch(Row);
}

void textplane::delete_chars(int n) {
  if (Scrn <= 0) return;
  WrapPend = false;
  n = std::clamp(n, 0, Cols - Col);
  move_cells(rowindex(Row) + Col, rowindex(Row) + Col + n, static_cast<std::size_t>(Cols - Col - n));
  erase_cells(Row, Cols - n, Cols, blank());
  touch(Row);
}

// Lines are inserted and deleted only with the cursor inside the region;
// the cursor goes to the start of its line.
void textplane::insert_lines(int n) {
  if (Row < Top || Row > Bot) return;
  scroll_down(Row, Bot, n);
  Col = 0;
  WrapPend = false;
}

void textplane::delete_lines(int n) {
  if (Row < Top || Row > Bot) return;
  scroll_up(Row, Bot, n, false);  // deleted lines are not history
  Col = 0;
  WrapPend = false;
}

// ---- the surface ----------------------------------------------------------------

// The key of a screen cell as it is to be shown: its colours, or the cursor
// block's (black with a white glyph on background 7, else white with a black
// glyph).  An empty cell shows its background only.
uint8_t textplane::key_of(long i, unsigned char* ch) const {
  const long b = CurScrn + i;
  unsigned char c = static_cast<unsigned char>(TxtBuf[b]);
  attr a = reversed(AtrBuf[b], ScreenRev);
  uint8_t k;
  if (i == DrawnCur) {
    k = a.Bkg == 7 ? key(15, 0) : key(0, 15);
  } else {
    k = key(a.Fgd, a.Bkg);
  }
  if (c == 0) k &= 0xF0;
  *ch = c;
  return k;
}

// A row as it is to be shown, into NewTxt and NewKey.
void textplane::key_row(int r) {
  const long base = static_cast<long>(r) * Cols;
  unsigned char* nt = NewTxt + base;
  uint8_t* nk = NewKey + base;
  const int n = Cols;  // a local, so that the stores below cannot change it
  if (ScreenRev) {
    for (int c = 0; c < n; ++c) nk[c] = key_of(base + c, &nt[c]);
  } else {
    const attr* a = AtrBuf + CurScrn + base;
    std::memcpy(nt, TxtBuf + CurScrn + base, static_cast<std::size_t>(n));
    if (kAttrIsKey) {
      std::memcpy(nk, a, static_cast<std::size_t>(n));
      for (int c = 0; c < n; ++c) nk[c] = static_cast<uint8_t>(nk[c] & (nt[c] != 0 ? 0xFF : 0xF0));
    } else {
      for (int c = 0; c < n; ++c) {
        const uint8_t k = key(a[c].Fgd, a[c].Bkg);
        nk[c] = nt[c] != 0 ? k : static_cast<uint8_t>(k & 0xF0);
      }
    }
    if (DrawnCur >= base && DrawnCur < base + n) nk[DrawnCur - base] = key_of(DrawnCur, &nt[DrawnCur - base]);
  }
  if (!BlinkShown) {
    // Blinking glyphs while they are out: the cells show their background.
    const uint8_t* f = FlgBuf + CurScrn + base;
    for (int c = 0; c < n; ++c)
      if (f[c] & kFlagBlink) {
        nt[c] = 0;
        nk[c] = static_cast<uint8_t>(nk[c] & 0xF0);
      }
  }
}

int textplane::blink(uint32_t now) {
  if (Scrn <= 0) return -1;
  const uint8_t* f = FlgBuf + CurScrn;
  uint8_t any = 0;
  for (long i = 0; i < Scrn; ++i) any = static_cast<uint8_t>(any | f[i]);
  if (!(any & kFlagBlink)) {
    // Text that starts blinking shows first, for a whole period.
    BlinkShown = true;
    BlinkSince = now;
    return -1;
  }
  const uint32_t since = now - BlinkSince;
  if (since < static_cast<uint32_t>(kBlinkMs)) return kBlinkMs - static_cast<int>(since);
  BlinkShown = !BlinkShown;
  BlinkSince = now;
  for (int r = 0; r < Rows; ++r) {
    const uint8_t* fr = f + static_cast<long>(r) * Cols;
    uint8_t row = 0;
    for (int c = 0; c < Cols; ++c) row = static_cast<uint8_t>(row | fr[c]);
    if (row & kFlagBlink) touch(r);
  }
  render();
  return kBlinkMs;
}

namespace {

// Every glyph of the font as the painter needs it: for each of its 8 rows,
// the mask of the 7 pixels it covers in its own cell (0xFF bytes, the
// glyph's leftmost pixel left out), and the mask of the pixel it covers in
// the cell before (the last byte, where its leftmost pixel is set).  The
// empty cell (0) covers nothing.
struct GlyphMasks {
  uint64_t own[256][8];
  uint64_t spill[256][8];
};

const GlyphMasks& glyph_masks() {
  static const GlyphMasks m = [] {
    GlyphMasks g{};
    const uint8_t* font = gfx::font8x8();
    for (int ch = 1; ch < 256; ++ch) {
      for (int r = 0; r < 8; ++r) {
        const uint8_t bits = font[8 * ch + r];
        for (int i = 0; i < 7; ++i)
          if (bits & (0x40 >> i)) g.own[ch][r] |= uint64_t{0xFF} << (8 * i);
        if (bits & 0x80) g.spill[ch][r] = uint64_t{0xFF} << 56;
      }
    }
    return g;
  }();
  return m;
}

}  // namespace

// Cells from..to of a row, eight pixels each: the glyph one pixel left of the
// cell (centred on the reference point), the cell's last pixel column in its
// background unless the next cell's glyph reaches into it.  Cells drawn one
// after the other in reading order look exactly like this.
void textplane::paint_span(uint8_t* px, int row, int from, int to) {
  const GlyphMasks& gm = glyph_masks();
  const int y0 = Y + row * Ch;
  const bool fast = Cw == 8 && Ch == 8 && y0 >= 0 && y0 + 8 <= gfx::kHeight && X >= 0 &&
                    X + Cols * 8 <= gfx::kWidth;
  const long base = static_cast<long>(row) * Cols;
  // The row as it is to be shown (render keyed it just before).
  const unsigned char* nt = NewTxt + base;
  const uint8_t* nk = NewKey + base;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  uint64_t v[8];
  for (int c = from; c <= to; ++c) {
    const uint8_t k = nk[c];
    const uint64_t fgp = kOnes * (k & 15u), bgp = kOnes * (k >> 4);
    const bool has_next = c + 1 < Cols;
    // The cursor block keeps its last pixel column.
    const uint64_t* spill = gm.spill[has_next && base + c != DrawnCur ? nt[c + 1] : 0];
    const uint64_t nfgp = kOnes * (has_next ? (nk[c + 1] & 15u) : 0u);
    const uint64_t* own = gm.own[nt[c]];
    const uint64_t diff = fgp ^ bgp;
    for (int r = 0; r < 8; ++r) {
      const uint64_t w = bgp ^ (diff & own[r]);
      v[r] = w ^ ((w ^ nfgp) & spill[r]);
    }
    const int x0 = X + c * 8;
    if (fast) {
      uint8_t* o = px + static_cast<long>(y0) * gfx::kWidth + x0;
      for (int r = 0; r < 8; ++r) std::memcpy(o + r * gfx::kWidth, &v[r], 8);
      continue;
    }
    for (int r = 0; r < 8; ++r)
      for (int i = 0; i < 8; ++i) {
        const int x = x0 + i, y = y0 + r;
        if (x >= 0 && x < gfx::kWidth && y >= 0 && y < gfx::kHeight && x < X + Width && y < Y + Height)
          px[y * gfx::kWidth + x] = static_cast<uint8_t>(v[r] >> (8 * i));
      }
  }
}

// Rows that scrolled are only marked: the painter finds them again on the
// surface and moves their pixels.
void textplane::note_scroll(int top, int bot, int) { touch_rows(top, bot); }

namespace {
// Of a row's glyphs and colours, eight cells at a time; only there to find
// candidate rows quickly, every candidate is compared in full.
uint32_t row_hash(const unsigned char* t, const uint8_t* k, int n) {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t a, b;
    std::memcpy(&a, t + i, 8);
    std::memcpy(&b, k + i, 8);
    h = std::rotl(h, 23) ^ (a * 0xFF51AFD7ED558CCDull) ^ (b * 0xC4CEB9FE1A85EC53ull);
  }
  for (; i < n; ++i) h = std::rotl(h, 23) ^ ((t[i] | (uint64_t{k[i]} << 8)) * 0xFF51AFD7ED558CCDull);
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h);
}
}  // namespace

// Brings the surface up to date.  A row that differs from what is shown is
// taken from another shown row with the same cells where there is one (the
// rows of a scroll), its pixels moved; otherwise it is painted from its first
// changed cell to its last.
void textplane::render() {
  if (!isShown || Scrn <= 0) return;
  MouseHold hold(*this);
  std::lock_guard<std::mutex> lk(gfx::surface_mutex());
  uint8_t* px = gfx::pixels_for_writing();
  const long cur = (ShowCsr && CsrVisible) ? static_cast<long>(Row) * Cols + Col : -1;
  const int oldrow = DrawnCur >= 0 ? static_cast<int>(DrawnCur / Cols) : -1;
  // Cells are keyed with the new cursor from here on.
  DrawnCur = cur;
  const bool movable = Cw == 8 && Ch == 8 && X >= 0 && Y >= 0 && X + Cols * 8 <= gfx::kWidth &&
                       Y + Rows * 8 <= gfx::kHeight;
  const std::size_t rowpx = static_cast<std::size_t>(Cols) * 8;
  const std::size_t cols = static_cast<std::size_t>(Cols);
  bool up = false, down = false;  // rows moving up (from below), down
  for (int r = 0; r < Rows; ++r) {
    Plan[r] = -2;  // nothing to do
    if (!RowDirty[r] && !RowStale[r] && r != oldrow && r != Row) continue;
    const long base = static_cast<long>(r) * Cols;
    key_row(r);
    const unsigned char* nt = NewTxt + base;
    const uint8_t* nk = NewKey + base;
    if (!RowStale[r] && std::memcmp(nt, ShTxt + base, cols) == 0 && std::memcmp(nk, ShAtr + base, cols) == 0)
      continue;
    Plan[r] = -1;  // paint
    if (!movable) continue;
    const uint32_t h = row_hash(nt, nk, Cols);
    NewHash[r] = h;
    for (int s = 0; s < Rows; ++s) {
      if (s == r || RowStale[s] || ShHash[s] != h) continue;
      const long sb = static_cast<long>(s) * Cols;
      if (std::memcmp(ShTxt + sb, nt, cols) == 0 && std::memcmp(ShAtr + sb, nk, cols) == 0) {
        Plan[r] = s;
        (s > r ? up : down) = true;
        break;
      }
    }
  }
  // Rows moving one way only are copied straight, in the order that reads
  // every source before it is overwritten (from the top when rows move up);
  // moves both ways take their sources' pixels aside first.
  const bool aside = up && down;
  if (aside) {
    for (int r = 0; r < Rows; ++r) {
      if (Plan[r] < 0) continue;
      for (int y = 0; y < 8; ++y)
        std::memcpy(MovePx + (static_cast<std::size_t>(r) * 8 + y) * rowpx,
                    px + static_cast<long>(Y + Plan[r] * 8 + y) * gfx::kWidth + X, rowpx);
    }
  }
  if (!aside && (up || down)) {
    // Moves first, while every source still shows what it showed; rows of
    // the window that lie one after the other in the surface (a window as
    // wide as it) move as one block.
    const bool backwards = down;
    const int step = backwards ? -1 : 1;
    const bool block = X == 0 && rowpx == static_cast<std::size_t>(gfx::kWidth);
    for (int k = 0; k < Rows;) {
      const int r = backwards ? Rows - 1 - k : k;
      if (Plan[r] < 0) {
        ++k;
        continue;
      }
      int m = 1;
      if (block)
        while (k + m < Rows && Plan[r + step * m] == Plan[r] + step * m) ++m;
      const int lo = backwards ? r - m + 1 : r;
      const int src = backwards ? Plan[r] - m + 1 : Plan[r];
      if (block) {
        std::memmove(px + static_cast<long>(Y + lo * 8) * gfx::kWidth,
                     px + static_cast<long>(Y + src * 8) * gfx::kWidth,
                     static_cast<std::size_t>(m) * 8 * gfx::kWidth);
      } else {
        for (int y = 0; y < 8; ++y)
          std::memcpy(px + static_cast<long>(Y + lo * 8 + y) * gfx::kWidth + X,
                      px + static_cast<long>(Y + src * 8 + y) * gfx::kWidth + X, rowpx);
      }
      k += m;
    }
  }
  for (int r = 0; r < Rows; ++r) {
    if (Plan[r] == -2) {
      RowDirty[r] = 0;
      continue;
    }
    const long base = static_cast<long>(r) * Cols;
    const unsigned char* nt = NewTxt + base;
    const uint8_t* nk = NewKey + base;
    if (Plan[r] >= 0) {
      if (aside) {
        for (int y = 0; y < 8; ++y)
          std::memcpy(px + static_cast<long>(Y + r * 8 + y) * gfx::kWidth + X,
                      MovePx + (static_cast<std::size_t>(r) * 8 + y) * rowpx, rowpx);
      }
      std::memcpy(ShTxt + base, nt, cols);
      std::memcpy(ShAtr + base, nk, cols);
      ShHash[r] = NewHash[r];
    } else {
      // From the first changed cell to the last.
      unsigned char* st = ShTxt + base;
      uint8_t* sk = ShAtr + base;
      const int n = Cols;
      int first = 0, last = n - 1;
      if (!RowStale[r]) {
        while (first < n && st[first] == nt[first] && sk[first] == nk[first]) ++first;
        while (last > first && st[last] == nt[last] && sk[last] == nk[last]) --last;
      }
      if (first < n) {
        const std::size_t len = static_cast<std::size_t>(last - first + 1);
        std::memcpy(st + first, nt + first, len);
        std::memcpy(sk + first, nk + first, len);
        paint_span(px, r, first > 0 ? first - 1 : 0, last);
      }
      ShHash[r] = row_hash(ShTxt + base, ShAtr + base, Cols);
    }
    RowDirty[r] = 0;
    RowStale[r] = 0;
  }
}

void textplane::all_stale(uint8_t bg, bool blankcells) {
  DrawnCur = -1;
  for (int r = 0; r < Rows; ++r) RowStale[r] = blankcells ? 0 : 1;
  if (blankcells) {
    std::memset(ShTxt, 0, static_cast<std::size_t>(Scrn));
    std::memset(ShAtr, static_cast<uint8_t>((bg & 15) << 4), static_cast<std::size_t>(Scrn));
    for (int r = 0; r < Rows; ++r) RowDirty[r] = 1;
    const uint32_t h = row_hash(ShTxt, ShAtr, Cols);
    for (int r = 0; r < Rows; ++r) ShHash[r] = h;
  }
}

void textplane::fillrect(int left, int top, int right, int bottom, int colour) {
  if (left > right || top > bottom) return;
  fillsettingstype fs;
  getfillsettings(&fs);
  setfillstyle(SOLID_FILL, colour & 15);
  bar(left, top, right, bottom);
  setfillstyle(fs.pattern, fs.color);
}

void textplane::move_csr() {
  MouseHold hold(*this);
  render();
}

void textplane::setcsr(int F) { ShowCsr = F != 0 ? 1 : 0; }

void textplane::drawscrn(const char* Buffer, const attr* AtrBuf, int lines) {
  if (Buffer == nullptr || AtrBuf == nullptr || Cols <= 0) return;
  if (lines > Rows) lines = Rows;
  if (lines <= 0) return;
  MouseHold hold(*this);
  fillsettingstype fs;
  getfillsettings(&fs);
  const int colour = getcolor();
  for (int i = 0; i < lines; ++i) {
    const int y = Y + i * Ch;
    const char* t = Buffer + static_cast<long>(i) * Cols;
    const attr* a = AtrBuf + static_cast<long>(i) * Cols;
    for (int j = 0; j < Cols; ++j) {
      const int x = X + j * Cw;
      setfillstyle(SOLID_FILL, a[j].Bkg);
      bar(x - 1, y, x + Cw - 1, y + Ch - 1);
      if (t[j] != 0) drawchar(x - 1, y, static_cast<unsigned char>(t[j]), a[j].Fgd, -1);
    }
    RowStale[i] = 1;
  }
  setfillstyle(fs.pattern, fs.color);
  setcolor(colour);
  if (DrawnCur >= 0 && DrawnCur / Cols < lines) DrawnCur = -1;
}

// ---- whole-window operations -------------------------------------------------

void textplane::show() {
  MouseHold hold(*this);
  if (Image.saved()) {
    Image.restore();
  } else {
    fillrect(X, Y, X + Width - 1, Y + Height - 1, BkgClr);
    all_stale(static_cast<uint8_t>(BkgClr), true);
    // What the cells hold is drawn when something is written.
    for (int r = 0; r < Rows; ++r) RowDirty[r] = 0;
  }
  reset_collect();
  isShown = 1;
  render();
}

// The window image is kept in one heap block sized without the 64 KB cap of
// a classic image block, so any window fits.
void textplane::hide() {
  MouseHold hold(*this);
  render();
  Image.save(X, Y, X + Width - 1, Y + Height - 1);
  isShown = 0;
  fillrect(X, Y, X + Width - 1, Y + Height - 1, DefBkgClr);
  reset_collect();
}

void textplane::clearwin() {
  MouseHold hold(*this);
  for (long k = 0; k < Scrn && CurScrn + k < SBBSize; ++k) {
    TxtBuf[CurScrn + k] = 0;
    AtrBuf[CurScrn + k] = attr{0, 0};
    FlgBuf[CurScrn + k] = 0;
  }
  if (isShown) {
    fillrect(X, Y, X + Width - 1, Y + Height - 1, BkgClr);
    all_stale(static_cast<uint8_t>(BkgClr), true);
  }
  touch_rows(0, Rows - 1);
  render();
}

void textplane::gotoxy(int x, int y) {
  // Negative positions would leave the window; they count as 0.
  goto_cell(y, x);
  move_csr();
}

void textplane::reset_collect() {
  Esc.reset();
  U8Need = 0;
}

void textplane::settermem(int t) {
  TermEm = (t == 1 || t == 2) ? t : 3;
  // A new emulation starts from the default rendition and modes; the bold
  // state carries over to the next colour chosen, the cells and the cursor
  // stay.
  FgBase = 7;
  BgBase = 0;
  Uline = Blink = Rev = Hidden = false;
  TxtClr = 7;
  BkgClr = 0;
  Top = 0;
  Bot = Rows > 0 ? Rows - 1 : 0;
  Origin = Insert = NewLine = AppCursor = AppKeypad = ScreenRev = false;
  AutoWrap = true;
  WrapPend = false;
  G[0] = G[1] = 'B';
  GL = 0;
  reset_collect();
}

int textplane::setbuffsize(unsigned size) {
  if (Scrn <= 0) return 1;
  unsigned long sz = size > 65535u ? 65535u : size;
  if (sz < static_cast<unsigned long>(Scrn)) sz = static_cast<unsigned long>(Scrn);
  sz -= sz % static_cast<unsigned long>(Scrn);

  unsigned long from = 0, cur = CurScrn;
  if (CurScrn + static_cast<unsigned long>(Scrn) > sz) {
    // The view would not fit: keep it and the lines just above it.
    cur = sz - Scrn;
    from = CurScrn - cur;
  }
  unsigned long n = SBBSize - from < sz ? SBBSize - from : sz;
  if (!alloc_buffers(sz, from, n)) return 0;
  CurScrn = static_cast<uint16_t>(cur);
  SBBSize = static_cast<uint16_t>(sz);
  return 1;
}

const char* textplane::terminfo_name(int emulation) {
  switch (emulation) {
    case 1: return "ansi";
    case 2: return "vt100";
    default: return "dumb";
  }
}

std::string textplane::takereplies() {
  std::string r;
  r.swap(Replies);
  return r;
}

void textplane::reply(const char* s) {
  // A flood of requests cannot grow the answer without bound.
  if (Replies.size() < 4096) Replies += s;
}

// ---- output -------------------------------------------------------------------

void textplane::decode(unsigned char c) {
  switch (TermEm) {
    case 1: ansi_event(Esc.step(c)); break;
    case 2: vt_event(Esc.step(c)); break;
    default: plain(c); break;
  }
}

void textplane::ANSI_Decode(char c) {
  MouseHold hold(*this);
  ansi_event(Esc.step(static_cast<unsigned char>(c)));
  render();
}

void textplane::VT100_Decode(char c) {
  MouseHold hold(*this);
  vt_event(Esc.step(static_cast<unsigned char>(c)));
  render();
}

void textplane::write(const char* data, std::size_t n) {
  if (data == nullptr || n == 0) return;
  MouseHold hold(*this);
  feed(data, n);
  render();
}

void textplane::feed(const char* data, std::size_t n) {
  if (data == nullptr || n == 0) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* end = p + n;
  while (p < end) {
    // Text along a row: straight into the cells.
    if (Esc.ground() && !WrapPend && !Insert && Scrn > 0 && TermEm != 3 &&
        (TermEm == 1 || (U8Need == 0 && G[GL] == 'B'))) {
      const unsigned char hi = TermEm == 1 ? 0xFF : 0x7E;
      // The last column goes through put_glyph, for the wrap.
      const unsigned char* lim = p + std::min<std::ptrdiff_t>(end - p, Cols - 1 - Col);
      const unsigned char* q = p;
      while (q < lim && *q >= 0x20 && *q <= hi && *q != 0x7F) ++q;
      if (q != p) {
        const std::size_t len = static_cast<std::size_t>(q - p);
        std::memcpy(rowtxt(Row) + Col, p, len);
        fill_attr(rowatr(Row) + Col, len, attr_of(TxtClr, BkgClr));
        std::memset(FlgBuf + rowindex(Row) + Col, flags(), len);
        Col += static_cast<int>(len);
        RowDirty[Row] = 1;
        LastGlyph = q[-1];
        HaveLast = true;
        p = q;
        continue;
      }
    }
    // A whole control sequence of the common form in one go.
    if (*p == 0x1B && TermEm != 3 && Esc.csi_run(p, end)) {
      if (TermEm == 1)
        ansi_event(escparser::Csi);
      else
        vt_event(escparser::Csi);
      continue;
    }
    decode(*p++);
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

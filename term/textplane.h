// The terminal window: a grid of character cells on the graphics screen with a
// copy of every cell in memory, a block cursor, scrolling into a scroll-back
// buffer, and the three interpreters of what the line sends (ANSI, VT100 and
// plain characters).
//
// The cells in memory are the truth; the surface is brought up to date from
// them at the end of every run of bytes (and every single character written),
// painting only the cells that changed, so what is on the screen never
// depends on how the bytes were split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "gui/gbase.h"
#include "gui/saveunder.h"
#include "term/escparser.h"

// One cell's colours: glyph colour in the low four bits, background in the
// high four.  Always one byte, so a row of cells is a plain byte array.
struct attr {
  unsigned char Fgd : 4;
  unsigned char Bkg : 4;
};
static_assert(sizeof(attr) == 1, "attr must stay one byte");

// n cells' colours set to `a`.
inline void fill_attr(attr* p, std::size_t n, attr a) {
  unsigned char b;
  std::memcpy(&b, &a, 1);
  std::memset(static_cast<void*>(p), b, n);
}

class textplane final : public gbase {
 public:
  textplane(int x, int y, int w, int h, int tc, int bc);
  ~textplane();
  textplane(const textplane&) = delete;
  textplane& operator=(const textplane&) = delete;

  void show() override;
  void hide() override;

  // The three interpreters; operator<< picks one by the emulation.
  void Print_Char(char c);
  void ANSI_Decode(char c);
  void VT100_Decode(char c);

  void move_csr();
  // Redraws `lines` rows from arrays laid out with this plane's columns per row.
  void drawscrn(const char* Buffer, const attr* AtrBuf, int lines);
  int setbuffsize(unsigned size);  // 1 on success, 0 when memory is short

  void settxtclr(int c);
  void setbkgclr(int c);
  void gotoxy(int x, int y);
  void settermem(int t);
  void setcsr(int F);
  void clearwin();
  char peek();

  // The scroll-back buffer: SBBSize cells in reading order, Cols a row; the
  // visible screen is the S cells from CurScrn, every row above it is a line
  // that scrolled off the top, oldest first.  CurScrn is a whole number of
  // rows and CurScrn + S never exceeds SBBSize; cells past the screen are
  // empty.  The buffers' start may move when lines are dropped: what
  // gettxt() and getatr() return holds until the next output.
  char* gettxt() { return TxtBuf; }
  attr* getatr() { return AtrBuf; }
  const char* gettxt() const { return TxtBuf; }
  const attr* getatr() const { return AtrBuf; }
  unsigned getscrnptr() const { return CurScrn; }
  unsigned getbufsize() const { return SBBSize; }
  // Lines kept above the visible screen (CurScrn / cols).
  unsigned histlines() const { return Cols > 0 ? CurScrn / static_cast<unsigned>(Cols) : 0; }
  void setecho() { Echo = 1; }
  void clrecho() { Echo = 0; }

  // Output: every character goes through the emulation in force.
  textplane& operator<<(const char& c);
  textplane& operator<<(const char* s);
  textplane& operator<<(const int& i);
  textplane& operator<<(const long& l);
  textplane& operator<<(const double& d);
  // A run of received bytes, the same as writing them one by one through
  // operator<<, with the screen brought up to date once at the end.
  void write(const char* data, std::size_t n);
  // The same run into the cells only; the screen catches up at the next
  // write, move_csr() or any other drawing call.  For a caller that takes
  // several runs in a row and shows them once.
  void feed(const char* data, std::size_t n);

  // What the remote side asked the terminal for (device attributes, status,
  // cursor position), in order; the caller sends it to the line.  Emptied by
  // the call.
  std::string takereplies();
  bool hasreplies() const { return !Replies.empty(); }
  // Modes the key translation follows: the cursor keys' and the keypad's
  // application forms (VT100 DECCKM, DECKPAM).
  bool appcursor() const { return AppCursor; }
  bool appkeypad() const { return AppKeypad; }
  // The terminal description (TERM) of the emulation: what a program on the
  // line is told it talks to.
  static const char* terminfo_name(int emulation);
  // Blinking text (SGR 5), for the main loop to call now and then with a
  // clock in milliseconds: every kBlinkMs the glyphs of the blinking cells
  // on the screen go out or come back, only those cells repainted.  Returns
  // the milliseconds until the next change is due, -1 while nothing on the
  // screen blinks.  The cells themselves never change.
  int blink(uint32_t now_ms);
  static constexpr int kBlinkMs = 500;
  // Bells rung (BEL received) since the plane was built.
  long bells() const { return Bells; }

  // Input from the keyboard.
  textplane& operator>>(char& c);
  // A word into an array; it never stores more than the array holds.
  template <std::size_t N>
  textplane& operator>>(char (&s)[N]) {
    return readword(s, N);
  }
  textplane& readword(char* s, std::size_t size);
  textplane& operator>>(int& i);
  textplane& operator>>(long& l);
  textplane& operator>>(double& d);

  // Geometry and the cursor in cells (from 0), for the main loop, the
  // scroll-back viewer and scripts.
  int getcols() const { return Cols; }
  int getrows() const { return Rows; }
  int csrcol() const { return Col; }
  int csrrow() const { return Row; }
  int gettermem() const { return TermEm; }
  int gettxtclr() const { return TxtClr; }
  int getbkgclr() const { return BkgClr; }
  int getbold() const { return Bold; }
  // One visible row (from 0) as text, empty cells as spaces; "" when out of range.
  std::string rowtext(int row) const;
  // Cell (col, row) of the visible screen; 0 / {0,0} when out of range.
  char cellchar(int col, int row) const;
  attr cellattr(int col, int row) const;
  // The colours cell (col, row) is shown in: its own, or swapped while the
  // whole screen is reversed (VT100 DECSCNM), an empty cell then light.
  attr shownattr(int col, int row) const;

 private:
  // ---- the interpreters (ansidecoder.cpp, vt100decoder.cpp) ----
  void decode(unsigned char c);  // one byte through the emulation in force
  void ansi_event(escparser::Event ev);
  void ansi_csi();
  void ansi_esc();
  void ansi_sgr();
  void vt_event(escparser::Event ev);
  void vt_csi();
  void vt_esc();
  void vt_sgr();
  void vt_print(unsigned char c);  // UTF-8 and the character sets
  bool csi_common();               // the sequences both emulations share
  void reply(const char* s);
  bool esc_common();
  void set_private_mode(int mode, bool on);
  void reset_modes();
  void full_reset();

  // ---- operations on the cells (textplane.cpp) ----
  void put_glyph(unsigned char ch);  // at the cursor, with the emulation's wrap
  void plain(unsigned char c);       // the plain printer without the screen update
  void backspace();
  void bell();
  void linefeed();
  void reverse_index();
  void carriage_return() {
    Col = 0;
    WrapPend = false;
  }
  void tab_forward(int n);
  void tab_back(int n);
  void goto_cell(int row, int col);         // absolute, pulled onto the screen
  void goto_origin(int row, int col);       // as CUP: relative to the margins in origin mode
  void move_rows(int n);                    // up (< 0) or down, stopping at the margins
  void move_cols(int n);
  // Rows top..bot, n rows up; rows leaving the top of the screen go to the
  // scroll-back unless `history` is false.
  void scroll_up(int top, int bot, int n, bool history = true);
  void scroll_down(int top, int bot, int n);
  void erase_cells(int row, int from, int to, attr a);  // columns [from, to)
  void erase_display(int n);
  void erase_line(int n);
  void insert_chars(int n);
  void delete_chars(int n);
  void insert_lines(int n);
  void delete_lines(int n);
  void save_cursor();
  void restore_cursor();
  void set_margins(int top, int bot);
  void reset_tabs();
  void colours();       // TxtClr and BkgClr from the rendition
  attr blank() const;   // what erased and inserted cells get
  void push_history();  // the top row of the screen into the scroll-back
  void shift_out(int cells);  // drops the oldest cells of both buffers
  // New buffers of `cells` cells that start with `n` cells of the old ones
  // from `from`, the rest empty; false (the old ones kept) when memory is short.
  bool alloc_buffers(std::size_t cells, std::size_t from, std::size_t n);
  void reset_collect();
  long cellindex(int col, int row) const;  // -1 when outside the buffers
  long rowindex(int row) const { return CurScrn + static_cast<long>(row) * Cols; }
  // n cells of all three buffers, by buffer index.
  void move_cells(long to, long from, std::size_t n);
  void clear_cells(long at, std::size_t n, attr a);
  static constexpr uint8_t kFlagBlink = 1;
  uint8_t flags() const { return Blink ? kFlagBlink : 0; }  // of a cell written now
  char* rowtxt(int row) { return TxtBuf + CurScrn + static_cast<long>(row) * Cols; }
  attr* rowatr(int row) { return AtrBuf + CurScrn + static_cast<long>(row) * Cols; }
  void touch(int row) {
    if (row >= 0 && row < Rows) RowDirty[row] = 1;
  }
  void touch_rows(int from, int to);

  // ---- the surface (textplane.cpp) ----
  void render();  // paints what changed; the cursor block last
  void paint_span(uint8_t* px, int row, int from, int to);
  uint8_t key_of(long screen_index, unsigned char* ch) const;  // effective colours
  void key_row(int row);
  void note_scroll(int top, int bot, int n);
  void all_stale(uint8_t bg_key, bool blankcells);
  void fillrect(int left, int top, int right, int bottom, int colour);
  std::string readtoken(int maxlen, bool (*accept)(char));

  // Keeps the mouse pointer hidden while a drawing operation runs.
  class MouseHold {
   public:
    explicit MouseHold(textplane& t);
    ~MouseHold();
    MouseHold(const MouseHold&) = delete;
    MouseHold& operator=(const MouseHold&) = delete;

   private:
    textplane& t_;
  };
  friend class MouseHold;

  // The window image saved by hide(), put back by the next show().
  saveunder Image{saveunder::heap_only, "Error allocating memory in textplane::hide.", 1};
  int DefBkgClr;
  int BkgClr;
  int TxtClr;
  int Bold = 0;
  int Echo = 0;
  int ShowCsr = 0;
  int TermEm = 3;
  char* TxtBuf = nullptr;
  attr* AtrBuf = nullptr;
  // The blocks the two buffers live in: SBBSize cells and room behind them,
  // so that dropping the oldest lines mostly moves the buffers' start
  // instead of their cells.
  char* TxtMem = nullptr;
  attr* AtrMem = nullptr;
  // Beside each cell, what its colours do not say: kFlagBlink.  Laid out
  // and moved as the other two.
  uint8_t* FlgBuf = nullptr;
  uint8_t* FlgMem = nullptr;
  std::size_t MemCells = 0;
  uint16_t SBBSize = 0;
  uint16_t CurScrn = 0;

  // Geometry, measured from the font at construction.
  int Cw = 8, Ch = 8, Cols = 0, Rows = 0, Scrn = 0, Half = 0;

  // The cursor, in cells, and what waits on it.
  int Col = 0, Row = 0;
  bool WrapPend = false;  // VT100: a character went into the last column
  int Top = 0, Bot = 0;   // scroll region, rows inclusive
  uint8_t* Tabs = nullptr;  // one byte a column: 1 where a stop is set

  // Rendition: colours as chosen, and what the emulation makes of them.
  int FgBase = 7, BgBase = 0;
  bool Uline = false, Blink = false, Rev = false, Hidden = false;

  // Modes.
  bool Origin = false, AutoWrap = true, CsrVisible = true, Insert = false, ScreenRev = false;
  bool AppCursor = false, AppKeypad = false, NewLine = false;

  // Character sets of the VT100: G0 and G1 ('B' ASCII, '0' DEC graphics,
  // 'A' United Kingdom) and which one is in use (SO / SI).
  unsigned char G[2] = {'B', 'B'};
  int GL = 0;
  // UTF-8 being decoded (VT100): code so far and continuation bytes due.
  uint32_t U8Code = 0, U8Min = 0;
  int U8Need = 0;
  unsigned char LastGlyph = 0;  // for REP
  bool HaveLast = false;

  struct Saved {
    int col = 0, row = 0;
    int fg = 7, bg = 0, bold = 0;
    bool uline = false, blink = false, rev = false, hidden = false;
    bool origin = false, autowrap = true;
    unsigned char g0 = 'B', g1 = 'B';
    int gl = 0;
  };
  Saved Sav;         // ESC 7 / ESC 8 (and CSI s / u in ANSI)

  escparser Esc;
  std::string Replies;
  long Bells = 0;

  // What the surface shows, one key a cell (glyph and colours), and which
  // rows may differ from the cells.
  unsigned char* ShTxt = nullptr;
  uint8_t* ShAtr = nullptr;
  uint8_t* RowDirty = nullptr;   // something stored on the row
  uint8_t* RowStale = nullptr;   // the row on the surface is unknown: paint it whole
  long DrawnCur = -1;            // screen cell where the block is drawn, -1 none
  bool BlinkShown = true;        // the blinking glyphs are on
  uint32_t BlinkSince = 0;       // when they last went on or out (wrapping)
  uint32_t* ShHash = nullptr;    // of each shown row, to find it again after a scroll
  // The painter's working rows: what each row is to show, and where its
  // pixels come from (-2 nothing to do, -1 paint, else the shown row).
  unsigned char* NewTxt = nullptr;
  uint8_t* NewKey = nullptr;
  int* Plan = nullptr;
  uint32_t* NewHash = nullptr;   // of each row to be shown
  uint8_t* MovePx = nullptr;     // the moved rows' pixels on their way
  int MouseHeld = 0;
};

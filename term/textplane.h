// The terminal window: a grid of character cells on the graphics screen with a
// copy of every cell in memory, a block cursor, half-screen scrolling into a
// scroll-back buffer, and the three interpreters of what the line sends (ANSI,
// VT100 and plain characters).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/gbase.h"

// One cell's colours: glyph colour in the low four bits, background in the
// high four.  Always one byte, so a row of cells is a plain byte array.
struct attr {
  unsigned char Fgd : 4;
  unsigned char Bkg : 4;
};
static_assert(sizeof(attr) == 1, "attr must stay one byte");

class textplane final : public gbase {
 public:
  textplane(int x, int y, int w, int h, int tc, int bc);
  ~textplane();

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

  void settxtclr(int c) { TxtClr = c; }
  void setbkgclr(int c) { BkgClr = DefBkgClr = c; }
  void gotoxy(int x, int y);
  void settermem(int t);
  void setcsr(int F) { ShowCsr = F != 0 ? 1 : 0; }
  void clearwin();
  char peek();

  char* gettxt() { return TxtBuf; }
  attr* getatr() { return AtrBuf; }
  unsigned getscrnptr() const { return CurScrn; }
  unsigned getbufsize() const { return SBBSize; }
  void setecho() { Echo = 1; }
  void clrecho() { Echo = 0; }

  // Output: every character goes through the emulation in force.
  textplane& operator<<(const char& c);
  textplane& operator<<(const char* s);
  textplane& operator<<(const int& i);
  textplane& operator<<(const long& l);
  textplane& operator<<(const double& d);
  // A run of received bytes, the same as writing them one by one through
  // operator<<, but with the cursor block drawn once at the end of the run.
  void write(const char* data, std::size_t n);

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
  int csrcol() const { return col_of(CsrX); }
  int csrrow() const { return row_of(CsrY); }
  int gettermem() const { return TermEm; }
  int gettxtclr() const { return TxtClr; }
  int getbkgclr() const { return BkgClr; }
  int getbold() const { return Bold; }
  // One visible row (from 0) as text, empty cells as spaces; "" when out of range.
  std::string rowtext(int row) const;
  // Cell (col, row) of the visible screen; 0 / {0,0} when out of range.
  char cellchar(int col, int row) const;
  attr cellattr(int col, int row) const;

 private:
  // The collection front end shared by both decoders: true when STR holds a
  // complete item (one character or a finished sequence) to dispatch.
  bool collect(char c);
  int param(int k) const;  // k = 0: first parameter, 1: the one after the first ';'
  void feed(char c);       // one byte through the emulation in force

  // Cursor movements shared by both decoders.
  void csr_up(int n);
  void csr_down(int n);
  void csr_right(int n);
  void csr_left(int n);
  void csr_pos(int n, int m);
  void pull_back();  // the column and the row back onto the window
  // Erasures: n = 2 the whole display (line), 1 up to the cursor, else from it.
  void erase_display(int n);
  void erase_line(int n);

  // Keeps the mouse pointer hidden while a drawing operation runs (once per
  // run of bytes, not per byte).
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

  // Drawing helpers.
  void drawcell(int col, int row, unsigned char ch, int fg, int bg);
  void drawbufcell(int col, int row);  // from the buffers
  void draw_block(int col, int row);
  void block_residue(int col, int row);
  void fillrect(int left, int top, int right, int bottom, int colour);
  void erase_cell(int col, int row);
  void store(long index, char ch, int fg, int bg);
  long cellindex(int col, int row) const;  // -1 when outside the buffers
  // Column and row of a reference point (8-pixel cells without a division).
  int col_of(int x) const {
    const int d = x - X;
    return (Cw == 8 && d >= 0) ? d >> 3 : d / Cw;
  }
  int row_of(int y) const {
    const int d = y - Y;
    return (Ch == 8 && d >= 0) ? d >> 3 : d / Ch;
  }
  // Printed cells of one row and one colour pair, drawn together: their
  // rectangles, then what the cursor block left behind, then the glyphs.
  bool batch_add(int col, int row, unsigned char ch);
  std::size_t print_span(const char* p, std::size_t n);
  void flush();
  void textrun(int x, int y, const char* s, int fg);
  void scroll();
  void shift_out(int cells);  // drops the oldest cells of both buffers
  void finish_run();
  void reset_collect();
  std::string readtoken(int maxlen, bool (*accept)(char));

  // The window image saved by hide(), put back by the next show().
  saveunder Image{saveunder::heap_only, "Error allocating memory in textplane::hide.", 1};
  int CsrX, CsrY;
  int OldX, OldY;
  int DefBkgClr;
  int BkgClr;
  int TxtClr;
  int Bold = 0;
  int Echo = 0;
  int ShowCsr = 0;
  int CsrShwn = 0;
  int SavX, SavY;
  int TermEm = 3;
  // isShown: gbase's flag, so that shown() tells the truth.
  char STR[20] = {};
  char* TxtBuf = nullptr;
  attr* AtrBuf = nullptr;
  uint16_t SBBSize = 0;
  uint16_t CurScrn = 0;
  int SIndex = 0;
  int REscSeq = 0;

  // Geometry, measured from the font at construction.
  int Cw = 8, Ch = 8, LineH = 8, Cols = 0, Rows = 0, Scrn = 0, Half = 0;
  int GlyphDX = -1;  // glyph left edge relative to the cell's left edge

  // Cursor drawing within a run: the block is drawn on the screen only at the
  // end of a run; in between only what it would leave behind is drawn.
  bool InRun = false;
  bool BlockDrawn = false;
  bool Dirty = false;   // something drawn or stored since the last move_csr
  long JustDrawn = -1;  // screen cell drawn by the last Print_Char, nothing since
  int MouseHeld = 0;
  struct Residue {
    int col;
    unsigned char ch;
    int colour;
  };
  int BRow = -1, BCol = 0, BLen = 0, BFg = 0, BBg = 0;  // BLen 0: no batch
  char BText[257] = {};
  Residue BRes[256] = {};
  int BResN = 0;
};

// The scroll-back viewer (Alt+V, Scroll-Back View) and the buffer-size dialog
// (Scroll-Back Setup) over the terminal window's cell buffers.
#pragma once

class textplane;

// The modal viewer: a 71 by 34 window onto the buffer, moved by Up (16 rows),
// Down (17 rows), Left and Right (columns 0-70 or 9-79), by key and mouse.
void ScrollBack(textplane& Wind);

// Asks for the number of screen pages the buffer holds and resizes it.
void SetScrollSize(textplane& Wind);

struct attr;

// What the viewer shows, apart from drawing it.
namespace scrollview {
constexpr unsigned kRowCells = 80;       // cells per buffer row
constexpr unsigned kUpStep = 16 * 80;    // one step up: 16 rows
constexpr unsigned kDownStep = 17 * 80;  // one step down: 17 rows
constexpr unsigned kLastView = 21 * 80;  // beyond the screen's top: its last 34 rows
constexpr unsigned kPageCells = 4400;    // one screen page: 55 rows of 80
// The most pages a 16-bit cell count holds (14 x 4400 = 61600 cells).
constexpr int kMaxPages = 14;

constexpr int kCols = 71, kRows = 34;    // the view

// The view's place in the buffer: its top-left cell from 0 to the screen's
// top + 21 rows (the last 34 rows of the screen), and its first column, 0
// or 9.  A step that would pass a limit stops at it.
class view {
 public:
  view(const char* txt, const attr* atr, unsigned curscrn)
      : T(txt), A(atr), CurScrn(curscrn), CurrOff(curscrn) {}
  // Each returns whether the view moved (and so needs drawing again).
  bool up();
  bool down();
  bool left();
  bool right();
  unsigned offset() const { return CurrOff; }
  int column() const { return LftOff; }
  // The kCols by kRows cells shown, row by row.
  void copy(char* txt, attr* atr) const;

 private:
  const char* T;
  const attr* A;
  unsigned CurScrn;
  unsigned CurrOff;
  int LftOff = 0;
};
}  // namespace scrollview

#pragma once

#include <functional>

#include "gui/button.h"
#include "gui/panel.h"

// The scroll bars of the toolkit: a sunken trough with an arrow button at
// each end and a raised handle sliding between them.  The bar holds a
// position within a range; getevent() runs the whole mouse interaction while
// the left button is held (arrow steps, paging in the trough, dragging the
// handle, each repeating while held) and the owner reads getpos() afterwards,
// or follows every step through onmove().
//
// vscroll and hscroll are the two orientations of one implementation; the
// box given to the constructors, moveto and resize is the bar's whole box.
class scrollbar : public panel {
 public:
  void show() override;
  void hide() override;
  void moveto(int x, int y) override;  // the bar's box
  void resize(int w, int h) override;  // the bar's box
  void setbkgclr(int c) override;      // trough colour; no redraw

  void setrange(int min, int max);     // moves the position into it; the handle stays
  void setpagesize(int LPP) { Lines_Per_Page = LPP; }
  void setpos(int p);                  // limited to the range; the handle follows
  int getpos() const { return Curr_Position; }
  int getmin() const { return Min_Position; }
  int getmax() const { return Max_Position; }
  int getpagesize() const { return Lines_Per_Page; }

  // The mouse interaction while the left button is down on the bar; returns
  // when the button is released.  1 when the button was down on the bar,
  // else 0 (and nothing changes).
  int getevent();

  // Called with the new position each time getevent() changes it, so that
  // the owner can scroll its view while the button is held.
  void onmove(std::function<void(int)> f) { Moved = std::move(f); }

  void setbtnclr(int c);   // arrow buttons' face colour; no redraw
  void sethdlclr(int c);   // handle colour; no redraw
  void setarrclr(int c);   // arrow captions' colour; no redraw

  // Room of the handle's travel, and the handle's offset along it now.
  int track() const;
  int handleoffset() const { return offsetfor(Curr_Position); }
  panel& handle() { return Hnd; }

  // Time from a press to the first repeated step, and between repeats.
  static constexpr int kRepeatDelayMs = 1000;
  static constexpr int kRepeatEveryMs = 50;

 protected:
  scrollbar(bool vertical, int x, int y, int w, int h, int hd, int bt, int bc, int hc, int bkgc,
            int k);

  int lowhit() { return Lo.hit(); }
  int highhit() { return Hi.hit(); }
  int handlehit() { return Hnd.hit(); }
  void lowpress() { Lo.select(); }
  void highpress() { Hi.select(); }
  void lowrelease() { Lo.show(); }
  void highrelease() { Hi.show(); }

 private:
  struct rect {
    int x, y, w, h;
  };
  rect lowface() const;
  rect highface() const;
  rect handleface(int offset) const;
  void place();                    // the parts to the box
  int offsetfor(int p) const;
  double scale() const;
  int along() const;               // the pointer's coordinate along the bar
  void movehandle();
  bool setposition(int p);         // true when it changed; moves the handle and tells
  void arrow(button& b, int step);
  void page();
  void drag();

  bool Vertical;
  int HD;                 // handle length along the bar
  int BT;                 // arrow button length along the bar
  button Lo;              // up or left arrow
  button Hi;              // down or right arrow
  panel Hnd;              // keeps the trough under it
  int Min_Position = 0;
  int Max_Position = 100;
  int Curr_Position = 0;
  int Lines_Per_Page = 5;
  std::function<void(int)> Moved;
};

class vscroll : public scrollbar {
 public:
  vscroll(int x, int y, int w, int h, int hdh, int bht, int bc, int hc, int bkgc, int k)
      : scrollbar(true, x, y, w, h, hdh, bht, bc, hc, bkgc, k) {}
  int uphit() { return lowhit(); }
  int dnhit() { return highhit(); }
  int hndhit() { return handlehit(); }
  void uppres() { lowpress(); }
  void dnpres() { highpress(); }
  void uprels() { lowrelease(); }
  void dnrels() { highrelease(); }
};

class hscroll : public scrollbar {
 public:
  hscroll(int x, int y, int w, int h, int hdw, int bhw, int bc, int hc, int bkgc, int k)
      : scrollbar(false, x, y, w, h, hdw, bhw, bc, hc, bkgc, k) {}
  int lfhit() { return lowhit(); }
  int rthit() { return highhit(); }
  int hndhit() { return handlehit(); }
  void lfpres() { lowpress(); }
  void rtpres() { highpress(); }
  void lfrels() { lowrelease(); }
  void rtrels() { highrelease(); }
};

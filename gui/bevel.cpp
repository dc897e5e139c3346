#include "gui/bevel.h"


bevel::bevel(int x, int y, int w, int h, int d, int bw, int c, int k)
    : panel(x - d - bw, y - d - bw, w + 2 * d + 2 * bw, h + 2 * d + 2 * bw, d, 1, c, k),
      innerpanel(x, y, w, h, d, 0, c, 0),
      BWidth(bw) {}

void bevel::show() {
  panel::show();
  inner->show();
}

void bevel::moveto(int x, int y) {
  const int was = isShown;
  if (was) hide();
  panel::moveto(x - Depth - BWidth, y - Depth - BWidth);
  // The inner panel keeps no background: hiding it only drops its shown
  // flag, so that it is placed here without being drawn.
  inner->hide();
  inner->moveto(x, y);
  if (was) show();
}

void bevel::resize(int w, int h) {
  const int was = isShown;
  if (was) hide();
  panel::resize(w + 2 * (BWidth + Depth), h + 2 * (BWidth + Depth));
  inner->hide();
  inner->resize(w, h);
  if (was) show();
}

/*
 * Draws a box that holds a cross while selected; show() repaints it empty and clears the state, so
 * a selection has to be set again afterwards.
 */
#include "gui/checkbox.h"

#include "gui/gmouse.h"

checkbox::checkbox(int x, int y, int w, int h, int d, int c, int k) : panel(x, y, w, h, d, 0, c, k) {}

void checkbox::show() {
  hide();
  panel::show();
  Selected = 0;
}

void checkbox::select() {
  if (!isShown) return;
  mouse.hide();
  {
    gsettings keep;
    setlinestyle(SOLID_LINE, 1, LineWidth);
    setcolor(BLACK);
    const int l = X + Depth, t = Y + Depth, r = X + Width - Depth - 1, b = Y + Height - Depth - 1;
    line(l, t, r, b);
    line(r, t, l, b);
    Selected = 1;
  }
  mouse.show();
}

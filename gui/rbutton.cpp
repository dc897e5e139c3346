#include "gui/rbutton.h"

#include "gui/gmouse.h"
#include "gui/panel.h"

rbutton::rbutton(int x, int y, int R, int C, int k)
    : gbase(x - R, y - R, 2 * R + 1, 2 * R + 1, k), Radius(R), Color(C) {}

// A filled disc of radius r in `face`; its upper-left rim in `upper` and the
// rest of the rim in `lower`.
void rbutton::disc(int r, int face, int upper, int lower) {
  if (r < 0) return;  // a button smaller than its dot's margin has no dot
  const int cx = X + Radius, cy = Y + Radius;
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  setfillstyle(SOLID_FILL, face);
  setcolor(face);
  pieslice(cx, cy, 0, 360, r);
  setcolor(upper);
  arc(cx, cy, 45, 225, r);
  setcolor(lower);
  arc(cx, cy, 226, 360, r);
  arc(cx, cy, 0, 44, r);
}

void rbutton::show() {
  mouse.hide();
  {
    gsettings keep;
    getbkg();
    disc(Radius, LIGHTGRAY, DARKGRAY, WHITE);
    isShown = 1;
    Selected = 0;
  }
  mouse.show();
}

void rbutton::select() {
  if (!isShown) return;
  mouse.hide();
  {
    gsettings keep;
    disc(Radius - 3, Color, WHITE, DARKGRAY);
    Selected = 1;
  }
  mouse.show();
}

void rbutton::moveto(int x, int y) { gbase::moveto(x - Radius, y - Radius); }

void rbutton::resize(int R) {
  const int was = isShown;
  if (was) hide();
  const int cx = X + Radius, cy = Y + Radius;
  Radius = R;
  X = cx - R;
  Y = cy - R;
  Width = Height = 2 * R + 1;
  if (was) show();
}

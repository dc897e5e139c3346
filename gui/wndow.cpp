#include "gui/wndow.h"

#include "gui/gmouse.h"

wndow::wndow(int x, int y, int w, int h, int d, int bw, const char* caption, int k)
    : bevel(x, y, w, h, d, bw, LIGHTGRAY, k),
      Caption(caption ? caption : ""),
      cl_button(x + d + 1, y + d + 1, 9, 9, d, LIGHTGRAY, 1, 0, "", 0),
      cap_panl(x + 3 * d + 11, y + d, w - 4 * d - 11, 11, d, 1, LIGHTGRAY, 0) {}

// The inner face, from the box: X + Depth + BWidth + Depth.
void wndow::place() {
  const int x = X + 2 * Depth + BWidth, y = Y + 2 * Depth + BWidth;
  const int w = Width - 4 * Depth - 2 * BWidth;
  cl_button.moveto(x + Depth + 1, y + Depth + 1);
  cap_panl.moveto(x + 3 * Depth + 11, y + Depth);
  cap_panl.resize(w - 4 * Depth - 11, 11);
}

// The caller hides the pointer and keeps the settings.
void wndow::caption() {
  cap_panl.show();
  setcolor(Txt_Clr);
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  const int d = Depth, bw = BWidth;
  // At most 79 characters, and no more than the bar holds: a longer caption
  // would be drawn over the screen beside the window and stay there.
  int fits = (Width - 8 * d - 2 * bw - 11) / 8;
  if (fits > 79) fits = 79;
  if (fits < 0) fits = 0;
  outtextxy(X + 3 * d + bw + (Width - 8 * d - 2 * bw - 10) / 2 + 13, Y + 3 * d + bw + 6,
            Caption.substr(0, size_t(fits)).c_str());
}

void wndow::fillclient() {
  const int d = Depth, bw = BWidth;
  setfillstyle(SOLID_FILL, Client_Clr);
  bar(X + 2 * d + bw, Y + 6 * d + 2 * bw + 10, X + Width - 2 * d - bw - 1,
      Y + Height - 2 * d - bw - 1);
}

void wndow::show() {
  if (isShown) return;
  const int d = Depth, bw = BWidth;
  mouse.hide();
  {
    gsettings keep(true);
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    bevel::show();
    cl_button.show();
    fillclient();
    // The groove under the caption bar.
    const int light = Color + 8 > 15 ? 15 : Color + 8;
    const int dark = Color < 9 ? DARKGRAY : Color - 8;
    setcolor(light);
    for (int i = 0; i < d; ++i)
      line(X + 2 * d + bw - i - 1, Y + 4 * d + bw + 11 + i, X + Width - 2 * d - bw + i,
           Y + 4 * d + bw + 11 + i);
    setcolor(Color);
    for (int i = 0; i < bw; ++i)
      line(X + d + bw, Y + 5 * d + bw + 11 + i, X + Width - d - bw, Y + 5 * d + bw + 11 + i);
    setcolor(dark);
    for (int i = 0; i < d; ++i)
      line(X + d + bw + i, Y + 5 * d + 2 * bw + 11 + i, X + Width - d - bw - i - 1,
           Y + 5 * d + 2 * bw + 11 + i);
    caption();
  }
  mouse.show();
}

void wndow::hide() {
  // The parts keep no background: hiding them only marks them hidden, so
  // that the close button of a hidden window is not hit.
  gbase::hide();
  cl_button.hide();
  cap_panl.hide();
  inner->hide();
}

void wndow::moveto(int x, int y) {
  const int was = isShown;
  if (was) hide();
  bevel::moveto(x, y);
  place();
  if (was) show();
}

void wndow::resize(int w, int h) {
  const int was = isShown;
  if (was) hide();
  bevel::resize(w, h);
  place();
  if (was) show();
}

void wndow::setbkgclr(int c) {
  const int was = isShown;
  if (was) hide();
  Color = c;
  inner->setbkgclr(c);
  if (was) show();
}

void wndow::setcliclr(int c) {
  Client_Clr = c;
  if (!isShown) return;
  mouse.hide();
  {
    gsettings keep;
    fillclient();
  }
  mouse.show();
}

void wndow::recaption() {
  if (!isShown) return;
  mouse.hide();
  {
    gsettings keep(true);
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    caption();
  }
  mouse.show();
}

void wndow::setcapclr(int c) {
  cap_panl.setbkgclr(c);
  recaption();
}

void wndow::settxtclr(int c) {
  Txt_Clr = c;
  recaption();
}

/*
 * Draws a push button in two states around a centred caption or picture. show() first grows the
 * button to fit its contents, then draws it released and clears Selected; select() repaints a
 * button already shown, with its contents moved one pixel right and down, and sets Selected. That
 * flag therefore follows the last drawing call, and redrawing a pressed button takes select().
 */
#include "gui/button.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gui/gmouse.h"
#include "gui/graphic.h"
#include "gui/screen.h"

namespace {
[[noreturn]] void setup_failed() {
  SCREEN.close();
  std::fputs("Memory allocation error in button setup.\n", stderr);
  std::exit(1);
}

// Counts the hot-key marks, which textwidth() measures but caption() does not draw.
int tildes(const char* s) {
  int n = 0;
  for (; *s; ++s) n += (*s == '~');
  return n;
}
}  // namespace

button::button(int x, int y, int w, int h, int d, int c, int b, int m, const char* strn, int k)
    : panel(x, y, w, h, d + b, 1, c, k), Border(b), Mode(m) {
  if (m) {
    // Mode 1 or 2 becomes the picture's mode 0 or 1, so 0 stays free to mean a caption.
    Bgraphic = new (std::nothrow) graphic(x, y, 0, m - 1, strn ? strn : "");
    if (!Bgraphic) setup_failed();
  } else if (strn && *strn) {
    const size_t n = std::strlen(strn);
    String = new (std::nothrow) char[n + 2];
    if (!String) setup_failed();
    std::memcpy(String, strn, n + 1);
  }
}

button::~button() {
  delete[] String;
  delete Bgraphic;
}

void button::outline() {
  setcolor(BLACK);
  // Each pass draws a rectangle one pixel further in, so a Border of 0 draws nothing.
  for (int i = 1; i <= Border; ++i) rectangle(X + i - 1, Y + i - 1, X + Width - i, Y + Height - i);
}

// Draws the picture or the caption at its released place moved by (dx, dy).
void button::caption(int dx, int dy) {
  if (Bgraphic) {
    Bgraphic->moveto(X + (Width - Bgraphic->getW()) / 2 + dx, Y + (Height - Bgraphic->getH()) / 2 + dy);
    Bgraphic->show();
    return;
  }
  if (!String) return;
  // Centring leaves out 8 pixels for each "~". With 8-pixel characters "~Dial" measures 40, counts
  // as 32 and starts 16 left of the middle.
  const int t = 8 * tildes(String);
  const int x0 = X + Width / 2 - (textwidth(String) - t) / 2 + dx;
  const int y0 = Y + Height / 2 + 1 + dy;
  settextjustify(LEFT_TEXT, CENTER_TEXT);
  char one[2] = {0, 0};
  bool hot = false;
  int p = 0;
  for (const char* s = String; *s; ++s) {
    if (*s == '~') {
      hot = true;
      continue;
    }
    setcolor(hot ? HkHiClr : TxtClr);
    // The highlight lasts for one character after its mark.
    hot = false;
    one[0] = *s;
    outtextxy(x0 + 8 * p, y0, one);
    ++p;
  }
}

void button::show() {
  mouse.hide();
  {
    gsettings keep(true);
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    if (Bgraphic) {
      if (Bgraphic->getH() > Height - 2 * Depth) Height = Bgraphic->getH() + 2 * Depth;
      if (Bgraphic->getW() > Width - 2 * Depth) Width = Bgraphic->getW() + 2 * Depth;
    } else if (String) {
      const int t = 8 * tildes(String);
      const int th = textheight(String), tw = textwidth(String);
      if (Height - 2 * Depth < th + 2) Height = th + 2 * Depth + 2;
      if (Width - 2 * Depth < tw - t + 2) Width = tw + 2 * Depth - t + 2;
    }
    panel::show();
    outline();
    caption(0, 0);
    Selected = 0;
  }
  mouse.show();
}

void button::select() {
  if (!isShown) return;
  mouse.hide();
  {
    gsettings keep(true);
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    drawslopes(DARKGRAY, DARKGRAY);
    setfillstyle(SOLID_FILL, Color);
    bar(X + Depth + 1, Y + Depth + 1, X + Width - Depth, Y + Height - Depth);
    outline();
    caption(1, 1);
    Selected = 1;
  }
  mouse.show();
}

void button::setborder(int b) {
  if (b < 0 || b > 5) return;
  const int wasShown = isShown, wasPressed = Selected;
  if (wasShown) hide();
  const int B = Border, D = Depth;
  resize(Width - 2 * D - B + b, Height - 2 * D - B + b);
  // Depth includes the border, so the old one is taken out first: depth 3 with border 1 becomes 5
  // with border 3.
  Depth = D - B + b;
  Border = b;
  if (wasShown) {
    show();
    // The press is restored from the saved flag, since show() has just cleared Selected.
    if (wasPressed) select();
  }
}

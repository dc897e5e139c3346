/*
 * Draws a bevelled box and puts the graphics settings back afterwards. Callers give the inner
 * area; the base class holds the outer one, so the constructor, moveto and resize all convert by
 * Depth.
 */
#include "gui/panel.h"

#include "gui/gmouse.h"

// Pass true when the drawing changes text style or justification; otherwise those are not
// restored.
gsettings::gsettings(bool withtext) : withText(withtext) {
  color = getcolor();
  getfillsettings(&fill);
  getlinesettings(&lines);
  if (withText) gettextsettings(&text);
}

gsettings::~gsettings() {
  setcolor(color);
  setfillstyle(fill.pattern, fill.color);
  setlinestyle(lines.linestyle, lines.upattern, lines.thickness);
  if (withText) {
    settextstyle(text.font, text.direction, text.charsize);
    settextjustify(text.horiz, text.vert);
  }
}

// With x = 10, w = 100 and d = 2 the outer box starts at 8 and is 104 wide.
panel::panel(int x, int y, int w, int h, int d, int io, int c, int k)
    : gbase(x - d, y - d, w + 2 * d, h + 2 * d, k), Depth(d), InorOut(io ? 1 : 0), Color(c) {}

void panel::drawslopes(int tl, int br) {
  const int x = X, y = Y, w = Width, h = Height, d = Depth;
  const int topleft[] = {x, y,         x + w - 1, y,         x + w - d - 1, y + d, x + d, y + d,
                         x + d, y + h - d - 1, x, y + h - 1, x, y};
  // Starts one pixel in, leaving the shared corners to the top-left slope.
  const int botright[] = {x + w - 1, y + h - 1, x + w - 1, y + 1, x + w - d - 1, y + d + 1,
                          x + w - d - 1, y + h - d - 1, x + d + 1, y + h - d - 1,
                          x + 1, y + h - 1, x + w - 1, y + h - 1};
  setfillstyle(SOLID_FILL, tl);
  setcolor(tl);
  fillpoly(7, topleft);
  setfillstyle(SOLID_FILL, br);
  setcolor(br);
  fillpoly(7, botright);
}

void panel::show() {
  mouse.hide();
  {
    gsettings keep;
    setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    getbkg();
    // Light from the top left makes the panel look raised; swapping the colours sinks it.
    if (InorOut)
      drawslopes(Color + 8, DARKGRAY);
    else
      drawslopes(DARKGRAY, Color + 8);
    setfillstyle(SOLID_FILL, Color);
    bar(X + Depth, Y + Depth, X + Width - Depth - 1, Y + Height - Depth - 1);
    isShown = 1;
  }
  mouse.show();
}

void panel::moveto(int x, int y) { gbase::moveto(x - Depth, y - Depth); }

void panel::resize(int w, int h) { ReSize(w + 2 * Depth, h + 2 * Depth); }

void panel::setbkgclr(int c) { Color = c; }

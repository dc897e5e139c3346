/*
 * Paints the panel, then writes the stored line settings over it at fixed distances from its left
 * or right edge. The setters draw nothing, so a new value appears at the next show().
 */
#include "gui/statbar.h"

#include <cstdio>
#include <cstring>

#include "gui/gmouse.h"
#include "host/graphics.h"

statbar::statbar(int x, int y, int w, int h, int d, int c, int k) : panel(x, y, w, h, d, 1, c, k) {}

void statbar::setboard(const char* Str) {
  if (!Str) Str = "";
  // strncpy writes no terminator when Str has 29 characters or more, hence the next line.
  std::strncpy(Board, Str, 29);
  Board[29] = '\0';
}

void statbar::show() {
  panel::show();
  setcolor(WHITE);
  textsettingstype ts;
  gettextsettings(&ts);
  settextjustify(LEFT_TEXT, CENTER_TEXT);
  char rate[16];
  std::snprintf(rate, sizeof rate, "%ld", Baud);

  mouse.hide();
  const int y = Y + Height / 2 + 1;
  outtextxy(X + 18, y, rate);
  static const char* const terms[] = {"ANSI", "VT-100", "ASCII"};
  // Term counts from 1 but Parity from 0; a value out of range leaves its place blank.
  if (Term >= 1 && Term <= 3) outtextxy(X + 110, y, terms[Term - 1]);
  static const char* const parities[] = {"N", "E", "O"};
  if (Parity >= 0 && Parity <= 2) outtextxy(X + 70, y, parities[Parity]);
  outtextxy(X + 78, y, Data == 8 ? "8" : "7");
  outtextxy(X + 86, y, Stop == 1 ? "1" : "2");
  outtextxy(X + Width - 139, y, Duplex ? "HALF" : "FULL");
  if (ALI) outtextxy(X + Width - 57, y, "ALI");
  if (ALO) outtextxy(X + Width - 92, y, "ALO");
  mouse.show();
  settextjustify(ts.horiz, ts.vert);
}

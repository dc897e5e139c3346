/*
 * Marks a shown picture as selected by putting it again with NOT_PUT; show() draws it plain and
 * unselected.
 */
#include "gui/icon.h"

#include "gui/gmouse.h"
#include "host/graphics.h"

icon::icon(int x, int y, int mode, const char* fname, int k) : bitmap(x, y, mode, fname, k) {}

void icon::show() {
  bitmap::show();
  Selected = 0;
}

void icon::select() {
  if (!isShown) return;
  mouse.hide();
  if (Buffer) putimage(X, Y, Buffer, NOT_PUT);
  Selected = 1;
  mouse.show();
}

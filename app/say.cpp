/*
 * Draws one text with mouse.hide before it and mouse.show after it.
 */
#include "app/say.h"

#include "gui/gmouse.h"
#include "host/graphics.h"

void say(int x, int y, const char* text) {
  mouse.hide();
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  setcolor(15);
  outtextxy(x, y, text);
  mouse.show();
}

// What bitmap needs of the widget base, the mouse and the screen, reduced to
// nothing, so that the loaders can be fuzzed on their own.
#include <cstdlib>

#include "gui/gbase.h"
#include "gui/gmouse.h"
#include "gui/screen.h"
#include "host/graphics.h"

saveunder::saveunder(store where, const char* failure, int status)
    : Where(where), Failure(failure), Status(status) {}
saveunder::~saveunder() {}

gbase::gbase(int x, int y, int w, int h, int k) : X(x), Y(y), Width(w), Height(h), KeepBkg(k) {}
gbase::~gbase() {}
void gbase::getbkg() {}
void gbase::hide() { isShown = 0; }
int gbase::hit() { return 0; }
void gbase::moveto(int x, int y) {
  X = x;
  Y = y;
}
void gbase::ReSize(int w, int h) {
  Width = w;
  Height = h;
}

gmouse::gmouse() {}
gmouse::~gmouse() {}
void gmouse::show() {}
void gmouse::hide() {}
gmouse mouse;

screen::screen(int) {}
screen::~screen() {}
void screen::close() {}
screen SCREEN(2);

void putimage(int, int, const void*, int) {}

// The widget base: box, visibility and the pixels saved from under a widget,
// kept by a saveunder.
#include "gui/gbase.h"

#include "gui/gmouse.h"

gbase::gbase(int x, int y, int w, int h, int k) : X(x), Y(y), Width(w), Height(h), KeepBkg(k) {}

gbase::~gbase() = default;

void gbase::getbkg() {
  // Saving while shown would capture the widget's own pixels instead of what lies under it.
  if (KeepBkg == 0 || isShown != 0) return;
  Bkg.save(X, Y, X + Width - 1, Y + Height - 1);
}

void gbase::hide() {
  if (isShown == 0) return;
  mouse.hide();
  Bkg.restore();
  isShown = 0;
  mouse.show();
}

int gbase::hit() {
  if (isShown == 0) return 0;
  int x = mouse.getmX();
  int y = mouse.getmY();
  // With X 100 and Width 50, x from 100 to 149 hits and 150 misses.
  return (x >= X && x <= X + Width - 1 && y >= Y && y <= Y + Height - 1) ? 1 : 0;
}

void gbase::moveto(int x, int y) {
  if (shown()) {
    // Hiding must precede the new coordinates, because the saved pixels belong to the old
    // position.
    hide();
    X = x;
    Y = y;
    show();
  } else {
    X = x;
    Y = y;
  }
}

void gbase::ReSize(int w, int h) {
  if (shown()) {
    hide();
    Width = w;
    Height = h;
    show();
  } else {
    Width = w;
    Height = h;
  }
}

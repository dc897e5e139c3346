#pragma once

#include "gui/panel.h"

// A raised frame, a flat band of width BWidth and a sunken inner panel.  The
// rectangle given is that of the inner face.
class bevel : public panel {
 public:
  bevel(int x, int y, int w, int h, int d, int bw, int c, int k);

  void show() override;
  void moveto(int x, int y) override;   // inner face position
  void resize(int w, int h) override;   // inner face size

 protected:
  panel innerpanel;
  panel* inner = &innerpanel;  // the sunken inner panel, part of the bevel
  int BWidth;
};

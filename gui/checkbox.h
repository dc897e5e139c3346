#pragma once

#include "gui/panel.h"

// A sunken square, crossed by its two diagonals while selected.
class checkbox : public panel {
 public:
  checkbox(int x, int y, int w, int h, int d, int c, int k);

  void show() override;       // drawn empty
  void select();              // draws the cross
  int is_selected() { return Selected; }
  void setline(int w) { LineWidth = w; }

 protected:
  int Selected = 0;
  int LineWidth = 0;
};

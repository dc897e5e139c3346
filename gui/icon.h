#pragma once

#include "gui/bitmap.h"

// A picture that can be drawn inverted to show that it is chosen.
class icon : public bitmap {
 public:
  icon(int x, int y, int mode, const char* fname, int k);

  void show() override;
  void select();        // the picture with its colours inverted
  int is_selected() { return Selected; }

 protected:
  int Selected = 0;
};

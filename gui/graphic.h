#pragma once

#include "gui/bitmap.h"

// A bitmap that can also take its picture from the screen and write it to a
// file, which load mode 0 reads back.
class graphic final : public bitmap {
 public:
  graphic(int x, int y, int k, int mode, const char* fname);

  // Takes the screen rectangle (x, y)-(x1, y1) as the picture and marks the
  // widget shown there.  An empty rectangle leaves it without a picture.
  void capture(int x, int y, int x1, int y1);
  // Writes the block; a file that cannot be created receives nothing.
  void save(const char* fname);
};

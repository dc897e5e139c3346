/*
 * Copies a screen rectangle into the picture buffer and writes that buffer to a file byte for
 * byte, with no header added.
 */
#include "gui/graphic.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "gui/gmouse.h"
#include "gui/screen.h"
#include "host/graphics.h"

graphic::graphic(int x, int y, int k, int mode, const char* fname) : bitmap(x, y, mode, fname, k) {}

void graphic::capture(int x, int y, int x1, int y1) {
  // Hidden first, so that the pointer is not captured with the picture.
  mouse.hide();
  release();
  if (x <= x1 && y <= y1) {
    const uint32_t size = imagesize_full(x, y, x1, y1);
    uint8_t* blk = new (std::nothrow) uint8_t[size];
    if (!blk) {
      SCREEN.close();
      std::fputs("Memory allocation error during graphic capture.\n", stderr);
      std::exit(1);
    }
    getimage(x, y, x1, y1, blk);
    Buffer = blk;
    ImageSize = size;
    // Both corners belong to the picture: x 10 and x1 19 give a width of 10.
    Width = x1 - x + 1;
    Height = y1 - y + 1;
  }
  X = x;
  Y = y;
  isShown = 1;
  mouse.show();
}

void graphic::save(const char* fname) {
  if (!fname) return;
  FILE* f = std::fopen(fname, "wb");
  if (!f) return;
  if (Buffer && ImageSize) std::fwrite(Buffer, 1, ImageSize, f);
  std::fclose(f);
}

#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/gbase.h"

// Display colour of each colour index of a 16-colour PCX file.  The table is
// its own inverse, so a writer of our PCX files stores Palette_Map[colour].
inline constexpr uint8_t Palette_Map[16] = {0, 4, 2, 6, 1, 5, 3, 8, 7, 12, 10, 14, 9, 13, 11, 15};

// A picture held as an image block of the graphics library, loaded from a
// file holding one such block (mode 0) or from a 16-colour, 4-plane PCX file
// (mode 1).  Width and Height are the picture's size, 0 by 0 without one.
//
// Files are outside input: a file that is not a picture of the kind asked
// for, is cut short, claims sizes its data do not fill or a block larger than
// kMaxBlock leaves the widget without a picture.
class bitmap : public gbase {
 public:
  static constexpr uint32_t kMaxBlock = 64u << 20;

  bitmap(int x, int y, int mode, const char* fname, int k);
  ~bitmap();

  void show() override;
  int getW() override { return Width; }
  int getH() override { return Height; }
  virtual void load(const char* fname, int mode);

  // The same as load() from bytes in memory; returns 1 when a picture was
  // taken, else 0 (the widget then has no picture).
  int loadmem(const uint8_t* data, size_t n, int mode);

  // Colour of pixel (x, y) of the picture, 0 outside it; put_imgpxl ignores
  // pixels outside it.
  char get_imgpxl(int x, int y);
  void put_imgpxl(int x, int y, char color);

  const uint8_t* block() const { return Buffer; }
  uint32_t blocksize() const { return ImageSize; }

 protected:
  void release();
  void take(uint8_t* blk, uint32_t size);   // owns blk from now on
  static uint8_t* alloc(uint32_t size);     // fatal when memory is short

  uint32_t ImageSize = 0;
  uint8_t* Buffer = nullptr;
};

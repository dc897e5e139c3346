/*
 * Copies a screen rectangle into expanded-memory strips or one heap block and later draws it back.
 * save() picks the store, and a nonzero Handle tells restore() and release() which one was used. A
 * non-null Image marks that pixels are held, so a second restore() does nothing.
 */
#include "gui/saveunder.h"

#include <cstdlib>
#include <iostream>

#include "ems/emmlib.h"
#include "gui/gmouse.h"
#include "gui/screen.h"
#include "host/graphics.h"

namespace {

// Logical pages of a handle are numbered in 8 bits.
constexpr int kMaxStrips = 256;

struct pointer_hidden {
  pointer_hidden() { mouse.hide(); }
  ~pointer_hidden() { mouse.show(); }
};

}  // namespace

// For w = 640 the first limit gives 25 rows and the page 51, so 25; for w = 1 the page limit of
// 4095 wins.
int saveunder::strip_height(int w) {
  if (w <= 0) return 0;
  int rows = 16376 / w;
  int per_row = 4 * ((w + 7) / 8);
  int fit = (kEmmPageSize - 4) / per_row;
  return rows < fit ? rows : fit;
}

saveunder::saveunder(store where, const char* failure, int status)
    : Where(where), Failure(failure), Status(status) {}

saveunder::saveunder(int x1, int y1, int x2, int y2, store where, const char* failure,
                     int status)
    : saveunder(where, failure, status) {
  save(x1, y1, x2, y2);
}

saveunder::~saveunder() { release(); }

void saveunder::fail() const {
  SCREEN.close();
  std::cerr << Failure << std::endl;
  std::exit(Status);
}

void saveunder::release() {
  if (Image == nullptr) return;
  // With a handle, Image points into a mapped page, not at a heap block, so it must not go to
  // std::free.
  if (Handle != 0)
    emm_free(Handle);
  else
    std::free(Image);
  Image = nullptr;
  Handle = 0;
}

void saveunder::save(int x1, int y1, int x2, int y2) {
  release();
  Pages = 0;
  if (x2 < x1 || y2 < y1) return;
  const int w = x2 - x1 + 1;
  const int h = y2 - y1 + 1;
  X = x1;
  Y = y1;
  // Keeps the pointer out of the saved picture and shows it again on either return.
  pointer_hidden ph;

  Strip = strip_height(w);
  // Rounds up: 480 rows in strips of 25 need 20 pages, the last holding 5 rows.
  const int pages = Strip > 0 ? (h + Strip - 1) / Strip : 0;
  if (Where == ems_or_heap && pages > 0 && pages <= kMaxStrips && emm_type() != 0 &&
      emm_pgsleft() >= pages && (Handle = emm_maloc(pages)) != 0) {
    Pages = pages;
    for (int k = 0; k < pages; ++k) {
      // Every strip is mapped through the same window in turn, so Image ends up at the last one.
      Image = emm_map(Handle, 1, k);
      if (Image == nullptr) fail();
      const int top = y1 + k * Strip;
      const int bottom = k == pages - 1 ? y2 : top + Strip - 1;
      getimage(x1, top, x2, bottom, Image);
    }
    return;
  }

  Handle = 0;
  Image = static_cast<uint8_t*>(std::malloc(imagesize_full(x1, y1, x2, y2)));
  if (Image == nullptr) fail();
  getimage(x1, y1, x2, y2, Image);
}

void saveunder::restore() {
  if (Image == nullptr) return;
  pointer_hidden ph;
  if (Handle != 0) {
    for (int k = 0; k < Pages; ++k) {
      uint8_t* page = emm_map(Handle, 1, k);
      if (page != nullptr) putimage(X, Y + k * Strip, page, COPY_PUT);
    }
  } else {
    putimage(X, Y, Image, COPY_PUT);
  }
  release();
}

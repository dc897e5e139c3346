// The widget base: box, visibility and the pixels saved from under a widget,
// kept in expanded-memory strips of one page each or in one heap block.
#include "gui/gbase.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

#include "ems/emmlib.h"
#include "gui/gmouse.h"
#include "gui/screen.h"
#include "host/graphics.h"

namespace {

// Logical pages of a handle are numbered in 8 bits.
constexpr int kMaxStrips = 256;

[[noreturn]] void background_fatal() {
  SCREEN.close();
  std::cerr << "Error allocating memory for background." << std::endl;
  std::exit(1);
}

}  // namespace

int gbase::strip_height(int w) {
  if (w <= 0) return 0;
  int rows = 16376 / w;
  // A strip image must fit its page: 4 header bytes, then four plane lines of
  // ceil(w/8) bytes per row.  Only boxes narrower than 4 pixels are affected.
  int per_row = 4 * ((w + 7) / 8);
  int fit = (kEmmPageSize - 4) / per_row;
  return rows < fit ? rows : fit;
}

gbase::gbase(int x, int y, int w, int h, int k) : X(x), Y(y), Width(w), Height(h), KeepBkg(k) {}

gbase::~gbase() { releasebkg(); }

void gbase::releasebkg() {
  if (BackBuffer == nullptr) return;
  if (BkgPages != 0)
    emm_free(BkgHndl);
  else
    std::free(BackBuffer);
  BackBuffer = nullptr;
  BkgHndl = 0;
}

void gbase::getbkg() {
  if (KeepBkg == 0 || isShown != 0) return;
  releasebkg();
  if (Width <= 0 || Height <= 0) {  // an empty box has nothing under it
    BkgPages = 0;
    return;
  }
  int strip = strip_height(Width);
  BkgPages = strip > 0 ? static_cast<int>(std::ceil(static_cast<double>(Height) / strip)) : 0;

  if (BkgPages > 0 && BkgPages <= kMaxStrips && emm_type() != 0 && emm_pgsleft() >= BkgPages &&
      (BkgHndl = emm_maloc(BkgPages)) != 0) {
    for (int k = 0; k * strip < Height; ++k) {
      BackBuffer = emm_map(BkgHndl, 1, k);
      if (BackBuffer == nullptr) background_fatal();
      int top = Y + k * strip;
      int bottom = (k + 1) * strip < Height ? Y + (k + 1) * strip - 1 : Y + Height - 1;
      getimage(X, top, X + Width - 1, bottom, BackBuffer);
    }
    return;
  }

  // Conventional memory: one block for the whole box.  It is sized without
  // the 64 KB cap of imagesize, so a box too big for one classic image block
  // (a whole screen) is still saved in full.
  BkgHndl = 0;
  BkgPages = 0;
  uint32_t size = imagesize_full(X, Y, X + Width - 1, Y + Height - 1);
  BackBuffer = static_cast<uint8_t*>(std::malloc(size));
  if (BackBuffer == nullptr) background_fatal();
  getimage(X, Y, X + Width - 1, Y + Height - 1, BackBuffer);
}

void gbase::hide() {
  if (isShown == 0) return;
  mouse.hide();
  if (BackBuffer != nullptr) {
    if (BkgPages != 0) {
      int strip = strip_height(Width);
      for (int k = 0; k < BkgPages; ++k) {
        uint8_t* page = emm_map(BkgHndl, 1, k);
        if (page != nullptr) putimage(X, Y + k * strip, page, COPY_PUT);
      }
    } else {
      putimage(X, Y, BackBuffer, COPY_PUT);
    }
    releasebkg();
  }
  isShown = 0;
  mouse.show();
}

int gbase::hit() {
  if (isShown == 0) return 0;
  int x = mouse.getmX();
  int y = mouse.getmY();
  return (x >= X && x <= X + Width - 1 && y >= Y && y <= Y + Height - 1) ? 1 : 0;
}

void gbase::moveto(int x, int y) {
  if (shown()) {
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

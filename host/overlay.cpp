// The frame the window shows: the pointer laid over a copy of the surface,
// the palette conversion, and the box of what changed since the last frame.
#include "host/overlay.h"

#include <cstring>

namespace host {
namespace {

// Hands `put` the frame offset and final index of each covered pixel inside the frame. The index
// is worked out from `src`, so the destination may already hold converted colours.
template <typename Put>
void lay_pointer(const uint8_t* src, int w, int h, const PointerState& p, Put put) {
  if (!p.visible) return;
  const int x0 = p.x - p.hot_x, y0 = p.y - p.hot_y;
  for (int r = 0; r < 16; ++r) {
    int y = y0 + r;
    if (y < 0 || y >= h) continue;
    for (int c = 0; c < 16; ++c) {
      int x = x0 + c;
      if (x < 0 || x >= w) continue;
      uint16_t bit = static_cast<uint16_t>(0x8000u >> c);
      uint8_t v = src[y * w + x] & 15;
      // With index 5 beneath, screen bit 1 and cursor bit 1 give 5 ^ 15 = 10; screen 0 and cursor
      // 1 give 15; screen 1 and cursor 0 leave 5.
      if (!(p.screen[r] & bit)) v = 0;
      if (p.cursor[r] & bit) v ^= 15;
      put(y * w + x, v);
    }
  }
}

}  // namespace

void compose_frame(const uint8_t* src, int w, int h, const PointerState& p,
                   const uint32_t* palette, uint32_t* dst) {
  const int n = w * h;
  for (int i = 0; i < n; ++i) dst[i] = palette[src[i] & 15];
  lay_pointer(src, w, h, p, [&](int i, uint8_t v) { dst[i] = palette[v]; });
}

void compose_indices(const uint8_t* src, int w, int h, const PointerState& p, uint8_t* dst) {
  std::memcpy(dst, src, static_cast<size_t>(w) * h);
  lay_pointer(src, w, h, p, [&](int i, uint8_t v) { dst[i] = v; });
}

bool changed_box(const uint8_t* a, const uint8_t* b, int w, int h, Box* box) {
  int y0 = -1, y1 = -1;
  for (int y = 0; y < h; ++y) {
    if (std::memcmp(a + y * w, b + y * w, w) != 0) {
      if (y0 < 0) y0 = y;
      y1 = y;
    }
  }
  if (y0 < 0) return false;
  int x0 = w, x1 = -1;
  // A row is scanned only up to the edges found so far, so an equal row between y0 and y1 moves
  // neither. Differences at column 2 in one row and 5 in the next end as x0 = 2, x1 = 5.
  for (int y = y0; y <= y1; ++y) {
    const uint8_t* ra = a + y * w;
    const uint8_t* rb = b + y * w;
    int l = 0;
    while (l < x0 && ra[l] == rb[l]) ++l;
    if (l < x0) x0 = l;
    int r = w - 1;
    while (r > x1 && ra[r] == rb[r]) --r;
    if (r > x1) x1 = r;
  }
  *box = Box{x0, y0, x1, y1};
  return true;
}

}  // namespace host

// The frame the window shows: palette conversion plus the pointer overlay.
#include "host/overlay.h"

namespace host {

void compose_frame(const uint8_t* src, int w, int h, const PointerState& p,
                   const uint32_t* palette, uint32_t* dst) {
  const int n = w * h;
  for (int i = 0; i < n; ++i) dst[i] = palette[src[i] & 15];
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
      if (!(p.screen[r] & bit)) v = 0;
      if (p.cursor[r] & bit) v ^= 15;
      dst[y * w + x] = palette[v];
    }
  }
}

}  // namespace host

// Composing a frame for the window: the index surface through the palette,
// with the mouse pointer laid over it.  The surface itself is never touched.
#pragma once

#include <cstdint>

#include "host/input.h"

namespace host {
// Converts the w by h colour indices at `src` into 0xRRGGBB pixels at `dst`
// (w * h of them) through `palette`, then applies the pointer where it is
// visible: screen mask AND, cursor mask XOR on the colour index, the hot spot
// at (p.x, p.y), clipped to the frame.
void compose_frame(const uint8_t* src, int w, int h, const PointerState& p,
                   const uint32_t* palette, uint32_t* dst);
// The same on colour indices: copies `src` to `dst` (w * h bytes) and lays
// the pointer over the copy.
void compose_indices(const uint8_t* src, int w, int h, const PointerState& p, uint8_t* dst);

// The smallest box holding every pixel where `a` and `b` differ; false when
// they are equal.
struct Box {
  int x0, y0, x1, y1;   // inclusive
};
bool changed_box(const uint8_t* a, const uint8_t* b, int w, int h, Box* box);
}  // namespace host

// How the 640 by 480 picture fills a window of any size: as large as fits,
// keeping its aspect ratio, centred with black margins.  A window that holds
// a whole multiple of the picture gets sharp pixel copies; any other size is
// scaled smoothly, each window pixel blending the (at most) two surface
// pixels it covers on each axis, so edges stay crisp and nothing is dropped.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

struct Fit {
  int win_w = 0, win_h = 0;   // the window's drawable size
  int off_x = 0, off_y = 0;   // where the picture starts in it
  int pic_w = 0, pic_h = 0;   // the picture's size in it
  int whole = 0;              // the whole multiple, or 0 when scaled smoothly
  double factor = 1.0;        // window pixels per surface pixel (across)
};

// The fit of a `src_w` by `src_h` picture in a `win_w` by `win_h` window.
Fit fit_picture(int src_w, int src_h, int win_w, int win_h);

// The surface pixel under window pixel (x, y), clamped to the picture.
void window_to_surface(const Fit& f, int src_w, int src_h, int x, int y, int* sx, int* sy);
// The window pixel at the centre of surface pixel (sx, sy).
void surface_to_window(const Fit& f, int src_w, int src_h, int sx, int sy, int* x, int* y);

// One axis of a smooth scale: window pixel i takes `lo[i]` with weight
// `w[i]` (0..256) and `lo[i] + 1` with the rest.
struct AxisTaps {
  std::vector<int> lo;
  std::vector<uint16_t> w;
};
AxisTaps axis_taps(int src_n, int dst_n);

// The window rows or columns [*d0, *d1) that surface rows or columns
// [s0, s1) reach (smooth scaling blends a neighbour in, so one more each side).
void reach(int src_n, int dst_n, int s0, int s1, int* d0, int* d1);

}  // namespace host

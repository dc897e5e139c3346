#include "host/fitscale.h"

#include <algorithm>
#include <cmath>

namespace host {

Fit fit_picture(int src_w, int src_h, int win_w, int win_h) {
  Fit f;
  f.win_w = std::max(win_w, 1);
  f.win_h = std::max(win_h, 1);
  const int k = std::min(f.win_w / src_w, f.win_h / src_h);
  // Long integer products decide which side limits, so no rounding creeps in.
  const bool width_limits = static_cast<long>(f.win_w) * src_h <= static_cast<long>(f.win_h) * src_w;
  if (width_limits) {
    f.pic_w = f.win_w;
    f.pic_h = std::max(1, static_cast<int>(static_cast<long>(f.win_w) * src_h / src_w));
  } else {
    f.pic_h = f.win_h;
    f.pic_w = std::max(1, static_cast<int>(static_cast<long>(f.win_h) * src_w / src_h));
  }
  if (k >= 1 && f.pic_w == src_w * k && f.pic_h == src_h * k) f.whole = k;
  f.factor = static_cast<double>(f.pic_w) / src_w;
  f.off_x = (f.win_w - f.pic_w) / 2;
  f.off_y = (f.win_h - f.pic_h) / 2;
  return f;
}

void window_to_surface(const Fit& f, int src_w, int src_h, int x, int y, int* sx, int* sy) {
  // The surface pixel under the window pixel's centre.
  long px = (2L * (x - f.off_x) + 1) * src_w;
  long py = (2L * (y - f.off_y) + 1) * src_h;
  int ux = px < 0 ? 0 : static_cast<int>(px / (2L * f.pic_w));
  int uy = py < 0 ? 0 : static_cast<int>(py / (2L * f.pic_h));
  *sx = std::clamp(ux, 0, src_w - 1);
  *sy = std::clamp(uy, 0, src_h - 1);
}

void surface_to_window(const Fit& f, int src_w, int src_h, int sx, int sy, int* x, int* y) {
  *x = f.off_x + static_cast<int>((2L * sx + 1) * f.pic_w / (2L * src_w));
  *y = f.off_y + static_cast<int>((2L * sy + 1) * f.pic_h / (2L * src_h));
}

AxisTaps axis_taps(int src_n, int dst_n) {
  AxisTaps t;
  t.lo.resize(dst_n);
  t.w.resize(dst_n);
  const double step = static_cast<double>(src_n) / dst_n;   // surface per window pixel
  for (int i = 0; i < dst_n; ++i) {
    double a = i * step, b = (i + 1) * step;
    int lo = std::min(static_cast<int>(a), src_n - 1);
    double edge = lo + 1;
    int w = 256;
    if (b > edge && lo + 1 < src_n) {
      // The part of this window pixel that lies on surface pixel `lo`; a
      // window pixel wider than one surface pixel keeps its nearest two.
      double share = (edge - a) / (b - a);
      w = static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * 256));
    }
    t.lo[i] = lo;
    t.w[i] = static_cast<uint16_t>(w);
  }
  return t;
}

void reach(int src_n, int dst_n, int s0, int s1, int* d0, int* d1) {
  const double scale = static_cast<double>(dst_n) / src_n;
  int a = static_cast<int>(std::floor((s0 - 1) * scale));
  int b = static_cast<int>(std::ceil((s1 + 1) * scale));
  *d0 = std::clamp(a, 0, dst_n);
  *d1 = std::clamp(b, 0, dst_n);
}

}  // namespace host

// How the picture fills a window of any size, and how window pixels map back
// to surface pixels.
#include <gtest/gtest.h>

#include "host/fitscale.h"

namespace {

TEST(FitScale, LargestPictureThatKeepsTheAspectRatio) {
  struct Case {
    int w, h;
    int off_x, off_y, pic_w, pic_h, whole;
  };
  const Case cases[] = {
      {640, 480, 0, 0, 640, 480, 1},
      {1280, 960, 0, 0, 1280, 960, 2},
      {1400, 960, 60, 0, 1280, 960, 2},     // wider: margins left and right, still sharp
      {1280, 1000, 0, 20, 1280, 960, 2},    // taller: margins above and below
      {1000, 600, 100, 0, 800, 600, 0},     // 1.25: smooth
      {1920, 1080, 240, 0, 1440, 1080, 0},  // a full-HD desktop: 2.25, smooth
      {320, 240, 0, 0, 320, 240, 0},        // smaller than the picture
      {700, 500, 17, 0, 666, 500, 0},
  };
  for (const Case& c : cases) {
    host::Fit f = host::fit_picture(640, 480, c.w, c.h);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(f.off_x, c.off_x);
    EXPECT_EQ(f.off_y, c.off_y);
    EXPECT_EQ(f.pic_w, c.pic_w);
    EXPECT_EQ(f.pic_h, c.pic_h);
    EXPECT_EQ(f.whole, c.whole);
  }
}

TEST(FitScale, EverySurfacePixelIsReachedAndMapsBack) {
  for (auto [w, h] : {std::pair{1280, 960}, {1000, 600}, {700, 500}, {1920, 1080}, {400, 300}}) {
    host::Fit f = host::fit_picture(640, 480, w, h);
    if (f.factor < 1) continue;   // a shrunk picture cannot show every pixel apart
    for (int sx : {0, 1, 100, 319, 638, 639}) {
      for (int sy : {0, 1, 50, 240, 478, 479}) {
        int x, y, bx, by;
        host::surface_to_window(f, 640, 480, sx, sy, &x, &y);
        host::window_to_surface(f, 640, 480, x, y, &bx, &by);
        EXPECT_EQ(bx, sx) << w << "x" << h;
        EXPECT_EQ(by, sy) << w << "x" << h;
      }
    }
    // The margins map to the nearest edge of the picture.
    int sx, sy;
    host::window_to_surface(f, 640, 480, 0, 0, &sx, &sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    host::window_to_surface(f, 640, 480, w - 1, h - 1, &sx, &sy);
    EXPECT_EQ(sx, 639);
    EXPECT_EQ(sy, 479);
  }
}

TEST(FitScale, SmoothTapsBlendOnlyAtPixelEdges) {
  // At 1.25 each window pixel lies on one surface pixel or straddles two.
  host::AxisTaps t = host::axis_taps(640, 800);
  ASSERT_EQ(t.lo.size(), 800u);
  int blended = 0;
  for (size_t i = 0; i < t.lo.size(); ++i) {
    ASSERT_GE(t.lo[i], 0);
    ASSERT_LT(t.lo[i], 640);
    ASSERT_LE(t.w[i], 256);
    if (t.w[i] < 256) ++blended;
  }
  EXPECT_EQ(t.lo.front(), 0);
  EXPECT_EQ(t.lo.back(), 639);
  EXPECT_EQ(t.w.back(), 256);   // the last pixel takes no neighbour beyond the edge
  // The 639 edges between surface pixels fall at window positions 1.25 k;
  // those with k a multiple of 4 (159 of them) fall between window pixels.
  EXPECT_EQ(blended, 639 - 159);
}

}  // namespace

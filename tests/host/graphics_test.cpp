// The graphics library, pixel by pixel on its real surface.
#include "host/graphics.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using Surface = std::vector<uint8_t>;

// Copies the surface, one byte a pixel, row by row. Later drawing does not alter the copy, so two
// states can be compared with ==.
Surface snapshot() { return Surface(gfx::pixels(), gfx::pixels() + gfx::kWidth * gfx::kHeight); }

// There is no range check: x must be 0 to 639 and y 0 to 479. Use getpixel to ask about points
// outside.
int px(int x, int y) { return gfx::pixels()[y * gfx::kWidth + x]; }

// Pixels of colour c on the whole surface.
int count(int c) {
  int n = 0;
  for (int i = 0; i < gfx::kWidth * gfx::kHeight; ++i) n += gfx::pixels()[i] == c;
  return n;
}

// Counts drawn pixels as the total of 307200 less the black ones, so anything painted in colour 0
// is not seen.
int count_nonzero() { return gfx::kWidth * gfx::kHeight - count(0); }

// Opens the graphics anew for each test and closes them afterwards, so a test starts with a black
// surface and default settings whatever the one before it left behind.
class Gfx : public ::testing::Test {
 protected:
  void SetUp() override {
    int d = DETECT, m = 0;
    initgraph(&d, &m, "");
    // Reading the result also resets it, so the test body starts with grOk.
    ASSERT_EQ(graphresult(), grOk);
  }
  void TearDown() override { closegraph(); }
};

// ---- start, settings ------------------------------------------------------------

TEST_F(Gfx, InitgraphReportsTheModeAndResetsSurfaceAndSettings) {
  // Every setting and the whole surface are first moved away from their defaults. Otherwise the
  // checks below would pass even if the second initgraph reset nothing.
  setcolor(3);
  setfillstyle(SOLID_FILL, 5);
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  setlinestyle(SOLID_LINE, 1, THICK_WIDTH);
  bar(0, 0, 639, 479);
  int d = VGA, m = VGAHI;
  // The fixture has already opened the graphics, so this call reopens them without a closegraph in
  // between.
  initgraph(&d, &m, nullptr);
  EXPECT_EQ(graphresult(), grOk);
  EXPECT_EQ(d, VGA);
  EXPECT_EQ(m, VGAHI);
  EXPECT_TRUE(graphics_open());
  EXPECT_EQ(count(0), 640 * 480);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_EQ(getcolor(), WHITE);
  fillsettingstype f;
  getfillsettings(&f);
  EXPECT_EQ(f.pattern, SOLID_FILL);
  EXPECT_EQ(f.color, WHITE);
  linesettingstype l;
  getlinesettings(&l);
  EXPECT_EQ(l.linestyle, SOLID_LINE);
  EXPECT_EQ(l.thickness, NORM_WIDTH);
  textsettingstype t;
  gettextsettings(&t);
  EXPECT_EQ(t.horiz, LEFT_TEXT);
  EXPECT_EQ(t.vert, TOP_TEXT);
  // TearDown calls closegraph again after this, so closing twice has to be harmless.
  closegraph();
  EXPECT_FALSE(graphics_open());
}

TEST_F(Gfx, InitgraphErrorsAreReportedOnceWithTheirTexts) {
  struct Case { int driver, mode, code; const char* text; };
  const Case cases[] = {
      {5, 0, grInvalidDriver, "Invalid device driver file"},
      {VGA, VGALO, grInvalidMode, "Invalid graphics mode for selected driver"},
  };
  for (const Case& c : cases) {
    int d = c.driver, m = c.mode;
    initgraph(&d, &m, "");
    // A failed start puts the error code into the driver variable, the same code that graphresult
    // then gives.
    EXPECT_EQ(d, c.code);
    // The code is kept in r because the first read clears it; a second call in the checks below
    // would already give grOk.
    int r = graphresult();
    EXPECT_EQ(r, c.code);
    EXPECT_STREQ(grapherrormsg(r), c.text);
    EXPECT_EQ(graphresult(), grOk) << "read once, then reset";
  }
  EXPECT_STREQ(grapherrormsg(grOk), "No error");
  EXPECT_STREQ(grapherrormsg(grNotDetected), "Graphics hardware not detected");
  EXPECT_EQ(registerfarbgidriver(nullptr), VGA);
}

TEST_F(Gfx, SettingsRoundTripAndTextMetrics) {
  setcolor(12);
  setbkcolor(1);
  setfillstyle(SOLID_FILL, 9);
  // The pattern 1 and the thickness 0 are expected back as given, although a solid line has no use
  // for the pattern and thickness 0 draws like 1.
  setlinestyle(SOLID_LINE, 1, 0);
  settextjustify(CENTER_TEXT, TOP_TEXT);
  settextstyle(0, VERT_DIR, 2);
  EXPECT_EQ(getcolor(), 12);
  EXPECT_EQ(getbkcolor(), 1);
  fillsettingstype f;
  getfillsettings(&f);
  EXPECT_EQ(f.color, 9);
  linesettingstype l;
  getlinesettings(&l);
  EXPECT_EQ(l.upattern, 1u);
  EXPECT_EQ(l.thickness, 0);
  textsettingstype t;
  gettextsettings(&t);
  EXPECT_EQ(t.direction, VERT_DIR);
  EXPECT_EQ(t.charsize, 2);
  EXPECT_EQ(t.horiz, CENTER_TEXT);
  EXPECT_EQ(t.vert, TOP_TEXT);
  // The character size of 2 and the vertical direction are stored but do not enter the metrics:
  // five characters of 8 pixels give 40, and the height stays 8.
  EXPECT_EQ(textwidth("Hello"), 40);
  EXPECT_EQ(textwidth(""), 0);
  EXPECT_EQ(textheight("Hello"), 8);
}

// ---- bar, rectangle, line -----------------------------------------------------------

TEST_F(Gfx, BarFillsInclusiveCornersInEitherOrder) {
  // The same box named by each of its four corner pairs, so the result must not depend on which
  // corner comes first.
  const int corners[][4] = {{10, 20, 30, 40}, {30, 40, 10, 20}, {30, 20, 10, 40}, {10, 40, 30, 20}};
  for (const auto& c : corners) {
    cleardevice();
    setfillstyle(SOLID_FILL, RED);
    setcolor(YELLOW);  // a bar has no outline
    bar(c[0], c[1], c[2], c[3]);
    // Both corners belong to the box: 10 to 30 is 30 - 10 + 1 = 21 pixels, and so is 20 to 40.
    EXPECT_EQ(count(RED), 21 * 21);
    EXPECT_EQ(count(YELLOW), 0);
    EXPECT_EQ(px(10, 20), RED);
    EXPECT_EQ(px(30, 40), RED);
    EXPECT_EQ(px(9, 20), 0);
    EXPECT_EQ(px(31, 40), 0);
    EXPECT_EQ(px(10, 19), 0);
    EXPECT_EQ(px(30, 41), 0);
  }
  cleardevice();
  setfillstyle(SOLID_FILL, GREEN);
  // Equal corners are no empty box: they give one pixel.
  bar(5, 5, 5, 5);
  EXPECT_EQ(count(GREEN), 1);
}

TEST_F(Gfx, EmptyFillUsesTheBackgroundColour) {
  setfillstyle(SOLID_FILL, WHITE);
  bar(0, 0, 99, 99);
  setbkcolor(BLUE);
  setfillstyle(EMPTY_FILL, WHITE);
  bar(10, 10, 19, 19);
  // Only the 10 by 10 box is blue. The count covers the whole surface, so it also shows that
  // setbkcolor does not repaint the black pixels already there.
  EXPECT_EQ(count(BLUE), 100);
}

TEST_F(Gfx, RectangleIsTheOnePixelOutlineOfInclusiveCorners) {
  setcolor(LIGHTCYAN);
  rectangle(20, 15, 10, 10);
  // Columns 10 to 20 make two rows of 11, and the 4 rows between 10 and 15 add two side pixels
  // each: 22 + 8 = 30. A corner drawn twice still counts once.
  EXPECT_EQ(count(LIGHTCYAN), 2 * 11 + 2 * 4);
  for (auto [x, y] : {std::pair{10, 10}, {20, 10}, {10, 15}, {20, 15}, {15, 10}, {10, 12}})
    EXPECT_EQ(px(x, y), LIGHTCYAN) << x << "," << y;
  EXPECT_EQ(px(15, 12), 0);
}

TEST_F(Gfx, LinesIncludeBothEndsAndAreTheSameEitherWay) {
  setcolor(WHITE);
  // The line is 10 across and 5 down, so x is the major axis and each of the 11 columns gets
  // exactly one pixel.
  line(0, 0, 10, 5);
  EXPECT_EQ(count(WHITE), 11);  // one pixel per column
  for (int x = 0; x <= 10; ++x) {
    int in_col = 0;
    for (int y = 0; y < 8; ++y) in_col += px(x, y) == WHITE;
    EXPECT_EQ(in_col, 1) << x;
  }
  EXPECT_EQ(px(0, 0), WHITE);
  EXPECT_EQ(px(10, 5), WHITE);
  // One shallow, one steep and upward, one nearly flat and leftward, and one vertical segment, so
  // both major axes and both directions are covered.
  const int seg[][4] = {{3, 7, 200, 91}, {50, 400, 60, 13}, {600, 10, 20, 30}, {5, 5, 5, 90}};
  for (const auto& s : seg) {
    cleardevice();
    line(s[0], s[1], s[2], s[3]);
    Surface a = snapshot();
    cleardevice();
    // The ends are swapped. Rounding must not depend on the direction, or a line drawn again from
    // its other end would leave stray pixels.
    line(s[2], s[3], s[0], s[1]);
    EXPECT_EQ(snapshot(), a);
    EXPECT_EQ(px(s[0], s[1]), WHITE);
    EXPECT_EQ(px(s[2], s[3]), WHITE);
  }
}

TEST_F(Gfx, ThickLinesAreThreePixelsAcrossTheMinorAxis) {
  setcolor(WHITE);
  setlinestyle(SOLID_LINE, 1, THICK_WIDTH);
  line(10, 10, 20, 10);
  // 11 columns by 3 rows: the thickness widens the line but does not lengthen it at its ends.
  EXPECT_EQ(count(WHITE), 33);
  for (int x = 10; x <= 20; ++x)
    for (int y = 9; y <= 11; ++y) EXPECT_EQ(px(x, y), WHITE);
  cleardevice();
  line(50, 100, 50, 90);
  EXPECT_EQ(count(WHITE), 33);
  for (int y = 90; y <= 100; ++y)
    for (int x = 49; x <= 51; ++x) EXPECT_EQ(px(x, y), WHITE);
  cleardevice();
  // With equal steps on both axes the line counts as running along x, so the extra pixels lie
  // above and below it.
  line(100, 100, 110, 110);  // diagonal: three pixels in every column
  for (int x = 100; x <= 110; ++x) {
    int in_col = 0;
    for (int y = 95; y < 115; ++y) in_col += px(x, y) == WHITE;
    EXPECT_EQ(in_col, 3) << x;
  }
  cleardevice();
  setlinestyle(SOLID_LINE, 1, 0);  // 0 means one pixel, as 1 does
  line(10, 10, 20, 10);
  EXPECT_EQ(count(WHITE), 11);
}

TEST_F(Gfx, DottedLineFollowsItsPattern) {
  setcolor(WHITE);
  // The pattern is read from its highest bit: 0xF0F0 begins 1111 0000, so x 0 to 3 are drawn, 4 to
  // 7 left out, 8 to 11 drawn, and so on.
  setlinestyle(USERBIT_LINE, 0xF0F0, NORM_WIDTH);
  line(0, 0, 15, 0);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(px(x, 0), (x / 4) % 2 == 0 ? WHITE : 0) << x;
}

// ---- clipping --------------------------------------------------------------------------

TEST_F(Gfx, HugeAndNegativeCoordinatesAreClippedQuickly) {
  setcolor(WHITE);
  setfillstyle(SOLID_FILL, GREEN);
  // The clock runs over every call up to the end of the test. Work that grew with the coordinates
  // and not with the visible part would break the two-second limit.
  auto t0 = std::chrono::steady_clock::now();
  // The difference of the ends is 2^32 - 1, more than an int holds. The exact line passes through
  // (0, 0), so it must cover (i, i) on all 480 rows.
  line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(count(WHITE), 480);
  for (int i = 0; i < 480; ++i) EXPECT_EQ(px(i, i), WHITE);
  cleardevice();
  line(-1000000000, 240, 1000000000, 240);
  EXPECT_EQ(count(WHITE), 640);
  // This line runs where x + y = -1, so it misses the surface, and so do the two after it.
  line(INT_MIN, INT_MAX, INT_MAX, INT_MIN);
  line(-5, -5, -1, -100);
  line(700, 10, 800, 20);
  // A thick line along an edge has one of its three rows or columns outside, at -1, 480 or 640,
  // which has to be cut off.
  setlinestyle(SOLID_LINE, 1, THICK_WIDTH);
  line(0, 0, 639, 0);
  line(0, 479, 639, 479);
  line(0, 0, 0, 479);
  line(639, 0, 639, 479);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  circle(0, 0, INT_MAX);
  circle(INT_MIN, INT_MIN, INT_MAX);
  arc(320, 240, INT_MIN, INT_MAX, INT_MAX);
  pieslice(320, 240, 0, 360, INT_MAX);
  // White is subtracted because outline pixels may remain on the surface; every other pixel must
  // be green.
  EXPECT_EQ(count(GREEN), 640 * 480 - count(WHITE));  // a huge disc covers all of it
  cleardevice();
  bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(count(GREEN), 640 * 480);
  cleardevice();
  bar(-10, -10, 4, 2);
  // Only x 0 to 4 and y 0 to 2 of the box are on the surface. The bar after it lies wholly outside
  // and must add nothing.
  EXPECT_EQ(count(GREEN), 5 * 3);
  bar(2000, 2000, 3000, 3000);
  EXPECT_EQ(count(GREEN), 5 * 3);
  const int poly[] = {INT_MIN, 0, INT_MAX, 0, 0, INT_MAX};
  fillpoly(3, poly);
  drawpoly(3, poly);
  // Zero points, a negative count and a null list must simply return. Like most calls from here
  // on, these have no check of their own beyond coming back in time.
  fillpoly(0, poly);
  fillpoly(-3, poly);
  fillpoly(3, nullptr);
  putpixel(-1, 0, WHITE);
  putpixel(640, 0, WHITE);
  putpixel(0, 480, WHITE);
  EXPECT_EQ(getpixel(-1, -1), 0);
  EXPECT_EQ(getpixel(640, 480), 0);
  outtextxy(INT_MAX, INT_MAX, "clipped");
  outtextxy(INT_MIN, INT_MIN, "clipped");
  outtextxy(636, 476, "AAAA");
  drawchar(INT_MIN, INT_MAX, 'A', 15, 1);
  outtextxy(0, 0, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
}

TEST_F(Gfx, DrawcharClipsAtEveryEdge) {
  const int spots[][2] = {{-4, 100}, {636, 100}, {300, -4}, {300, 476}, {-7, -7}, {639, 479}};
  for (const auto& s : spots) {
    cleardevice();
    // All 64 pixels of this glyph are set, so the number of white pixels equals the visible area
    // of its cell.
    drawchar(s[0], s[1], 0xDB, WHITE, -1);  // the full block
    // The part of the 8 by 8 cell that is on the surface: at (-4, 100) it is 4 by 8, so 32 pixels,
    // and at (639, 479) a single one.
    int visible_w = std::min(s[0] + 8, 640) - std::max(s[0], 0);
    int visible_h = std::min(s[1] + 8, 480) - std::max(s[1], 0);
    EXPECT_EQ(count(WHITE), visible_w * visible_h) << s[0] << "," << s[1];
  }
}

// ---- polygons ----------------------------------------------------------------------------

// Whether the centre of pixel (x, y) lies inside the polygon, by crossings.
bool inside(const std::vector<int>& p, double x, double y) {
  bool in = false;
  size_t n = p.size() / 2;
  // j trails i by one and starts at the last point, which closes the polygon.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    double xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
    // An edge counts only if its ends lie on different sides of y, with equality on one fixed
    // side. A vertex on the row is therefore not counted twice, and a horizontal edge is skipped
    // before yj - yi could divide by zero.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Distance from (x, y) to the nearest edge of the polygon.
double edge_distance(const std::vector<int>& p, double x, double y) {
  double best = 1e9;
  size_t n = p.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    double ax = p[2 * i], ay = p[2 * i + 1], bx = p[2 * j], by = p[2 * j + 1];
    double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // t is the place of the nearest point along the edge, held to 0 to 1 so that beyond an end the
    // distance is to that end. An edge of no length is treated as a point.
    double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

TEST_F(Gfx, FillpolyFillsInsideAndOutlinesInTheCurrentColour) {
  const std::vector<std::vector<int>> polys = {
      {100, 100, 200, 100, 150, 150},  // a triangle
      // a U: the notch between the arms stays empty
      {50, 50, 150, 50, 150, 150, 120, 150, 120, 80, 80, 80, 80, 150, 50, 150},
      {300, 300, 420, 310, 330, 330, 410, 400, 290, 390},  // concave, with slanted edges
  };
  for (const auto& p : polys) {
    cleardevice();
    setfillstyle(SOLID_FILL, RED);
    setcolor(YELLOW);
    fillpoly(static_cast<int>(p.size() / 2), p.data());
    for (size_t i = 0; i < p.size(); i += 2) EXPECT_EQ(px(p[i], p[i + 1]), YELLOW) << "vertex";
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        int c = px(x, y);
        double d = edge_distance(p, x, y);
        bool in = inside(p, x, y);
        // More than one pixel from every edge the colour must be exact. Nearer, rounding is
        // allowed for: a drawn pixel is outline, or fill that is inside or less than half a pixel
        // from an edge.
        if (d > 1.0) {
          ASSERT_EQ(c, in ? RED : 0) << x << "," << y;
        } else if (c != 0) {
          ASSERT_TRUE(c == YELLOW || (c == RED && (in || d < 0.5))) << x << "," << y;
        }
        // The outline is checked the other way round too: no yellow pixel may stray more than one
        // pixel from an edge.
        if (c == YELLOW) {
          ASSERT_LE(d, 1.0) << x << "," << y;
        }
      }
  }
  // The U's arms are filled and its notch is not.
  EXPECT_EQ(px(65, 120), 0);  // the last polygon was drawn last; redraw the U
  cleardevice();
  // Of the three points on row 120, x 65 and 135 lie in the arms (50 to 80 and 120 to 150) and x
  // 100 in the notch. Row 80 is the notch's upper edge, so it is outline.
  fillpoly(8, polys[1].data());
  EXPECT_EQ(px(65, 120), RED);
  EXPECT_EQ(px(135, 120), RED);
  EXPECT_EQ(px(100, 120), 0);
  EXPECT_EQ(px(100, 80), YELLOW);
}

TEST_F(Gfx, DrawpolyClosesOnlyWhenTheLastPointIsTheFirst) {
  setcolor(WHITE);
  const int open[] = {10, 10, 50, 10, 50, 50};
  drawpoly(3, open);
  // (30, 30) is the middle of the side from (50, 50) back to (10, 10), which is missing unless the
  // first point is given again.
  EXPECT_EQ(px(30, 30), 0);
  const int closed[] = {10, 10, 50, 10, 50, 50, 10, 10};
  drawpoly(4, closed);
  EXPECT_EQ(px(30, 30), WHITE);
}

// ---- circles, arcs, pie slices ---------------------------------------------------------------

double angle(int dx, int dy) {
  // The surface's y grows downwards, so dy is negated to make angles run anticlockwise: a point
  // straight above the centre, dy = -50, gives 90. Negative results are moved up by 360.
  double a = std::atan2(-dy, dx) * 180 / std::numbers::pi;
  return a < 0 ? a + 360 : a;
}

TEST_F(Gfx, ArcsRunAnticlockwiseFromThreeOClock) {
  const int cx = 320, cy = 240, r = 50;
  // e, n, w and s say whether the arc reaches the points right of, above, left of and below the
  // centre. The case 300 to 60 has its start above its end and so runs through 0.
  struct Case { int st, en; bool e, n, w, s; };
  const Case cases[] = {
      {0, 360, true, true, true, true},   {0, 90, true, true, false, false},
      {90, 180, false, true, true, false}, {180, 270, false, false, true, true},
      {270, 360, true, false, false, true}, {300, 60, true, false, false, false},
      {45, 135, false, true, false, false},
  };
  for (const Case& c : cases) {
    cleardevice();
    setcolor(WHITE);
    arc(cx, cy, c.st, c.en, r);
    EXPECT_EQ(px(cx + r, cy) == WHITE, c.e) << c.st << "-" << c.en;
    EXPECT_EQ(px(cx, cy - r) == WHITE, c.n) << c.st << "-" << c.en;
    EXPECT_EQ(px(cx - r, cy) == WHITE, c.w) << c.st << "-" << c.en;
    EXPECT_EQ(px(cx, cy + r) == WHITE, c.s) << c.st << "-" << c.en;
    for (int y = cy - r - 1; y <= cy + r + 1; ++y)
      for (int x = cx - r - 1; x <= cx + r + 1; ++x)
        if (px(x, y) == WHITE) {
          ASSERT_NEAR(std::hypot(x - cx, y - cy), r, 0.75);
          double a = angle(x - cx, y - cy);
          // Half a degree of play at both ends, for pixels rounded across the limit.
          double lo = c.st - 0.5, hi = c.en + 0.5;
          // The play can cross 0 degrees. For 0 to 90 a pixel may stand at 359.5 or more, which a
          // >= 360 + lo admits; for 270 to 360 one up to 0.5 is admitted by a <= hi - 360. An arc
          // through 0, such as 300 to 60, takes a >= 299.5 or a <= 60.5.
          bool ok = c.st <= c.en ? (a >= lo && a <= hi) || (a >= 360 + lo) || (a <= hi - 360)
                                 : a >= lo || a <= hi;
          ASSERT_TRUE(ok) << x << "," << y << " at " << a;
        }
  }
}

TEST_F(Gfx, ArcsOfAdjacentWholeDegreesMeetWithoutAGap) {
  // The socket of a radio button: 45-225 in one colour, 226-360 and 0-44 in another.
  for (int r = 2; r <= 40; ++r) {
    cleardevice();
    setcolor(WHITE);
    circle(100, 100, r);
    const Surface whole = snapshot();
    cleardevice();
    setcolor(DARKGRAY);
    arc(100, 100, 45, 225, r);
    setcolor(WHITE);
    arc(100, 100, 226, 360, r);
    arc(100, 100, 0, 44, r);
    Surface parts = snapshot();
    // The colours are made one, so the comparison is only about which pixels are covered: the
    // three arcs together must give exactly the full circle.
    for (auto& p : parts) p = p ? WHITE : 0;
    EXPECT_EQ(parts, whole) << "radius " << r;
  }
}

TEST_F(Gfx, CircleIsGapFreeAndSymmetric) {
  setcolor(WHITE);
  for (int r : {1, 5, 17, 100}) {
    cleardevice();
    circle(320, 240, r);
    for (int y = 240 - r - 1; y <= 240 + r + 1; ++y)
      for (int x = 320 - r - 1; x <= 320 + r + 1; ++x) {
        int c = px(x, y);
        // The centre is (320, 240), so 640 - x and 480 - y are the mirror images. The check with x
        // and y exchanged completes the eightfold symmetry.
        ASSERT_EQ(c, px(640 - x, y));
        ASSERT_EQ(c, px(x, 480 - y));
        ASSERT_EQ(c, px(320 + (y - 240), 240 + (x - 320))) << "diagonal mirror";
        if (c) {  // 8-connected: every pixel has two neighbours on the circle
          int nb = 0;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) nb += (dx || dy) && px(x + dx, y + dy);
          ASSERT_GE(nb, 2) << r << ": " << x << "," << y;
        }
      }
  }
  // A huge circle through the middle of the surface touches it there.
  cleardevice();
  // The top of this circle is at y = 240, while its centre is far below the surface. The radius
  // squared is 10^12, which does not fit in 32 bits.
  circle(320, 240 + 1000000, 1000000);
  EXPECT_EQ(px(320, 240), WHITE);
  EXPECT_EQ(px(320, 239), 0);
}

TEST_F(Gfx, PieSliceIsFilledInsideItsAnglesAndOutlinedWithTheRadii) {
  const int cx = 320, cy = 240, r = 50;
  setfillstyle(SOLID_FILL, GREEN);
  setcolor(YELLOW);
  pieslice(cx, cy, 45, 135, r);
  EXPECT_EQ(px(cx, cy - 25), GREEN);   // 90 degrees, inside
  EXPECT_EQ(px(cx, cy - r), YELLOW);   // on the arc
  EXPECT_EQ(px(cx, cy), YELLOW);       // where the radii meet
  // 50 * cos 45 is about 35.4, so the radius ends at an offset of 35 both ways.
  EXPECT_EQ(px(cx + 35, cy - 35), YELLOW);  // the end of the 45-degree radius
  EXPECT_EQ(px(cx - 35, cy - 35), YELLOW);  // the end of the 135-degree radius
  EXPECT_EQ(px(cx, cy + 25), 0);       // 270 degrees
  EXPECT_EQ(px(cx - 25, cy), 0);       // 180 degrees
  EXPECT_EQ(px(cx + 25, cy - 10), 0);  // 22 degrees
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (px(x, y) == GREEN) {
        // Fill may not pass the arc or the two radii by more than the half pixel and half degree
        // that rounding needs.
        ASSERT_LE(std::hypot(x - cx, y - cy), r + 0.5);
        double a = angle(x - cx, y - cy);
        ASSERT_TRUE(a >= 44.5 && a <= 135.5) << x << "," << y << " at " << a;
      }
  EXPECT_GT(count(GREEN), 1500);  // about a quarter of pi * 50 * 50 = 1963

  // A whole disc is filled up to its outline on every row, with no hole and nothing outside.
  for (int rad = 1; rad <= 60; ++rad) {
    cleardevice();
    setcolor(WHITE);
    setfillstyle(SOLID_FILL, GREEN);
    pieslice(320, 240, 0, 360, rad);
    for (int y = 240 - rad - 1; y <= 240 + rad + 1; ++y) {
      // lo and hi become the outermost outline pixels of the row. A row without outline keeps 640
      // and -1, so no x lies within and the row must be empty; this covers the rows just above and
      // below the disc.
      int lo = 640, hi = -1;
      for (int x = 0; x < 640; ++x)
        if (px(x, y) == WHITE) lo = std::min(lo, x), hi = std::max(hi, x);
      // The columns 240 to 399 hold the largest disc, which spans 260 to 380, with some ground on
      // both sides.
      for (int x = 240; x < 400; ++x) {
        bool within = x >= lo && x <= hi;
        ASSERT_EQ(px(x, y) != 0, within) << "radius " << rad << " at " << x << "," << y;
      }
    }
  }

  // A whole disc has no radius drawn across it.
  cleardevice();
  setcolor(LIGHTGRAY);
  setfillstyle(SOLID_FILL, BLUE);
  pieslice(100, 100, 0, 360, 20);
  // This point is on the 0-degree radius, which a slice of less than a full turn would draw in the
  // outline colour.
  EXPECT_EQ(px(110, 100), BLUE);
  EXPECT_EQ(px(100, 100), BLUE);
  EXPECT_EQ(px(120, 100), LIGHTGRAY);
  EXPECT_EQ(px(80, 100), LIGHTGRAY);
  EXPECT_EQ(px(100, 121), 0);
}

// ---- text --------------------------------------------------------------------------------------

TEST_F(Gfx, OuttextxyPlacesTextByEveryJustification) {
  // x0, y0 is the expected upper left corner. For right and centre, 100 - 16 gives 84 and 100 - 8
  // / 2 gives 96.
  struct Case { int h, v, x0, y0; };
  // "AB" at (100, 100) is 16 by 8 pixels.
  const Case cases[] = {
      {LEFT_TEXT, TOP_TEXT, 100, 100},     {CENTER_TEXT, TOP_TEXT, 92, 100},
      {RIGHT_TEXT, TOP_TEXT, 84, 100},     {LEFT_TEXT, CENTER_TEXT, 100, 96},
      {CENTER_TEXT, CENTER_TEXT, 92, 96},  {RIGHT_TEXT, CENTER_TEXT, 84, 96},
      {LEFT_TEXT, BOTTOM_TEXT, 100, 92},   {CENTER_TEXT, BOTTOM_TEXT, 92, 92},
      {RIGHT_TEXT, BOTTOM_TEXT, 84, 92},
  };
  for (const Case& c : cases) {
    cleardevice();
    setfillstyle(SOLID_FILL, BLUE);
    bar(60, 60, 140, 140);
    // The ground without text is kept so that the last check of the loop can tell that outtextxy
    // drew something.
    Surface under = snapshot();
    setcolor(YELLOW);
    settextjustify(c.h, c.v);
    outtextxy(100, 100, "AB");
    Surface got = snapshot();
    // The same text drawn glyph by glyph at the expected corner, over the same ground.
    cleardevice();
    // cleardevice leaves the fill settings alone, so this bar is blue again.
    bar(60, 60, 140, 140);
    // drawchar takes the corner directly, whatever the justification, and background -1 leaves the
    // ground between the strokes.
    drawchar(c.x0, c.y0, 'A', YELLOW, -1);
    drawchar(c.x0 + 8, c.y0, 'B', YELLOW, -1);
    EXPECT_EQ(got, snapshot()) << "justify " << c.h << "," << c.v;
    EXPECT_NE(got, under);
  }
  // Odd widths centre on x - width/2: "ABC" is 24 wide, so it starts 12 left of x.
  cleardevice();
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  setcolor(WHITE);
  outtextxy(200, 50, "ABC");
  Surface got = snapshot();
  cleardevice();
  // 200 - 24 / 2 = 188 and 50 - 8 / 2 = 46; the next glyphs follow at steps of 8.
  drawchar(188, 46, 'A', WHITE, -1);
  drawchar(196, 46, 'B', WHITE, -1);
  drawchar(204, 46, 'C', WHITE, -1);
  EXPECT_EQ(got, snapshot());
}

TEST_F(Gfx, DrawcharPaintsTheGlyphInForegroundOverBackground) {
  // The font holds 8 bytes a glyph in order of the codes, one byte a row.
  const uint8_t* g = gfx::font8x8() + 'A' * 8;
  setfillstyle(SOLID_FILL, RED);
  bar(0, 0, 639, 479);
  drawchar(16, 24, 'A', WHITE, BLUE);
  // The same glyph with background -1: its unset pixels must stay red instead of turning blue.
  drawchar(40, 24, 'A', WHITE, -1);
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b) {
      // The highest bit of a row byte is the leftmost pixel.
      bool on = g[r] & (0x80 >> b);
      EXPECT_EQ(px(16 + b, 24 + r), on ? WHITE : BLUE);
      EXPECT_EQ(px(40 + b, 24 + r), on ? WHITE : RED);
    }
  // The first cell covers x 16 to 23 and y 24 to 31; these points lie just left of, right of and
  // below it.
  EXPECT_EQ(px(15, 24), RED);
  EXPECT_EQ(px(24, 24), RED);
  EXPECT_EQ(px(16, 32), RED);
}

// Looks at the font table directly, without the fixture, since the glyphs do not need open
// graphics.
TEST(Font, CodePage437Glyphs) {
  const uint8_t* f = gfx::font8x8();
  auto glyph = [&](int c) { return std::vector<uint8_t>(f + c * 8, f + c * 8 + 8); };
  EXPECT_EQ(glyph(0xDB), std::vector<uint8_t>(8, 0xFF)) << "full block";
  EXPECT_EQ(glyph(0x00), std::vector<uint8_t>(8, 0));
  EXPECT_EQ(glyph(' '), std::vector<uint8_t>(8, 0));
  // 'A': a closed top, a cross bar, two legs, an empty last row, symmetric-ish.
  auto A = glyph('A');
  EXPECT_EQ(A[7], 0);
  EXPECT_EQ(A[3], 0xFE) << "cross bar";
  EXPECT_EQ(A[6] & 0xC0, 0xC0);
  EXPECT_EQ(A[6] & 0x06, 0x06);
  EXPECT_EQ(A[6] & 0x38, 0) << "open between the legs";
  // Double-line corner: two strokes downwards, two rightwards, nothing up or left.
  auto dbl = glyph(0xC9);
  EXPECT_EQ(dbl[7], 0x36);
  EXPECT_EQ(dbl[0], 0);
  // Bit 0 is the rightmost column. Rows 2 and 4 reach it and row 3 does not, so the corner joins
  // 0xCD, whose two strokes lie on the same rows.
  EXPECT_EQ(dbl[2] & 1, 1);
  EXPECT_EQ(dbl[4] & 1, 1);
  EXPECT_EQ(dbl[3] & 1, 0);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(dbl[r] & 0x80, 0);
  EXPECT_EQ(glyph(0xCD), (std::vector<uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0, 0})) << "double horizontal";
  EXPECT_EQ(glyph(0xC4)[4], 0xFF) << "single horizontal on the middle row of the double one";
  EXPECT_EQ(glyph(0xB3), std::vector<uint8_t>(8, 0x18)) << "single vertical";
  // Every printable code but the blanks has a picture of its own.
  std::set<std::vector<uint8_t>> seen;
  for (int c = 1; c < 256; ++c) {
    if (c == ' ' || c == 0xFF) continue;
    EXPECT_NE(glyph(c), std::vector<uint8_t>(8, 0)) << c;
    // insert gives false in second when the same eight bytes are already in the set, so each glyph
    // is compared with all those before it.
    EXPECT_TRUE(seen.insert(glyph(c)).second) << "glyph " << c << " repeats another";
  }
}

// ---- image blocks -----------------------------------------------------------------------------------

TEST(ImageSize, ValuesAndTheCap) {
  // full is 4 bytes of header plus, for each row, 4 planes of width / 8 bytes rounded up. The box
  // 10,10 to 22,14 is 13 wide, so 2 bytes a plane and 8 a row, with 5 rows: 44.
  struct Case { int l, t, r, b; uint32_t full; };
  const Case cases[] = {
      {0, 0, 0, 0, 4 + 4},         {0, 0, 7, 0, 4 + 4},         {0, 0, 8, 0, 4 + 8},
      {10, 10, 22, 14, 4 + 5 * 8}, {22, 14, 10, 10, 4 + 5 * 8}, {0, 0, 639, 203, 4 + 204 * 320},
      {0, 0, 639, 204, 4 + 205 * 320}, {0, 0, 639, 479, 4 + 480 * 320},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(imagesize_full(c.l, c.t, c.r, c.b), c.full);
    // imagesize stops at 65535: 204 full rows need 65284 bytes and pass unchanged, 205 need 65604
    // and are capped. Buffers for larger boxes must be sized with imagesize_full.
    EXPECT_EQ(imagesize(c.l, c.t, c.r, c.b), c.full > 65535 ? 65535u : c.full);
  }
  // A block's header holds 16-bit sides, so a box counts at most 65536 by 65536.
  EXPECT_EQ(imagesize_full(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 4u + 65536u * 4 * 8192);
  EXPECT_EQ(imagesize_full(0, 0, 65535, 0), 4u + 4 * 8192);
  EXPECT_EQ(imagesize_full(0, 0, 65536, 0), 4u + 4 * 8192);
}

TEST_F(Gfx, BlockLayoutIsPlanesEightFourTwoOne) {
  // In row 0 the bit of value 8 is set in 9 and 15 but not in 6, which gives 101 from the left, or
  // 0xA0. The bit of value 4 is set in 6 and 15, which gives 011, or 0x60.
  const int row0[] = {9, 6, 15}, row1[] = {0, 8, 1};
  for (int x = 0; x < 3; ++x) {
    putpixel(20 + x, 30, row0[x]);
    putpixel(20 + x, 31, row1[x]);
  }
  // The buffer starts as 0xEE, so a byte that getimage did not write, or unused bits left as they
  // were, would show in the comparison.
  std::vector<uint8_t> block(imagesize(20, 30, 22, 31), 0xEE);
  ASSERT_EQ(block.size(), 12u);
  getimage(20, 30, 22, 31, block.data());
  const std::vector<uint8_t> want = {2,    0,    1,    0,  // width-1, height-1
                                     0xA0, 0x60, 0x60, 0xA0,   // row 0: planes 8, 4, 2, 1
                                     0x40, 0x00, 0x00, 0x20};  // row 1
  EXPECT_EQ(block, want);
}

TEST_F(Gfx, GetimagePutimageRoundTripAtAnyWidth) {
  // Widths below, at and above a multiple of 8, so the last byte of a row is partly or wholly
  // used.
  for (int w : {1, 7, 8, 9, 13, 64, 77}) {
    cleardevice();
    // The left side 37 is no multiple of 8, so a block's bits do not line up with the columns of
    // the surface.
    const int l = 37, t = 21, h = 5;
    // 7 and 16 have no common factor, so 16 pixels in a row have 16 different colours and a shift
    // by a pixel or a lost plane is noticed.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) putpixel(l + x, t + y, (x * 7 + y * 3 + w) % 16);
    std::vector<uint8_t> block(imagesize_full(l, t, l + w - 1, t + h - 1));
    getimage(l, t, l + w - 1, t + h - 1, block.data());
    cleardevice();
    putimage(100, 200, block.data(), COPY_PUT);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(px(100 + x, 200 + y), (x * 7 + y * 3 + w) % 16) << w;
    // The expected number leaves out the pattern's own black pixels, since count_nonzero cannot
    // see them.
    EXPECT_EQ(count_nonzero(), [&] {
      int n = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) n += (x * 7 + y * 3 + w) % 16 != 0;
      return n;
    }()) << "nothing outside the block";
    // Cut at the left edge: the visible part keeps its pixels.
    cleardevice();
    // Column 5 of the block lands on x 0. For a width of 1 the whole block is off the surface and
    // the loop below has nothing to compare.
    putimage(-5, 0, block.data(), COPY_PUT);
    for (int y = 0; y < h; ++y)
      for (int x = 5; x < w; ++x) ASSERT_EQ(px(x - 5, y), (x * 7 + y * 3 + w) % 16) << w;
  }
}

TEST_F(Gfx, PutModesCombineWithTheSurface) {
  // A 16-pixel block holding colours 0..15, put over a row of colour 0b1010.
  for (int x = 0; x < 16; ++x) putpixel(x, 0, x);
  std::vector<uint8_t> block(imagesize(0, 0, 15, 0));
  getimage(0, 0, 15, 0, block.data());
  // f gives the expected colour from the one on the surface and the one in the block. For block
  // colour 6 over 10, XOR gives 12, OR 14, AND 2, and NOT 9 whatever was there.
  struct Case { int op; int (*f)(int dst, int src); };
  const Case cases[] = {
      {COPY_PUT, [](int, int s) { return s; }},
      {XOR_PUT, [](int d, int s) { return d ^ s; }},
      {OR_PUT, [](int d, int s) { return d | s; }},
      {AND_PUT, [](int d, int s) { return d & s; }},
      {NOT_PUT, [](int, int s) { return s ^ 15; }},
  };
  for (const Case& c : cases) {
    setfillstyle(SOLID_FILL, 10);
    bar(0, 10, 639, 10);
    // The block covers x 3 to 18, so the pixels at 2 and 19 must keep colour 10.
    putimage(3, 10, block.data(), c.op);
    EXPECT_EQ(px(2, 10), 10);
    EXPECT_EQ(px(19, 10), 10);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(px(3 + x, 10), c.f(10, x)) << "op " << c.op << " x " << x;
  }
  // XOR twice puts the surface back.
  Surface before = snapshot();
  putimage(300, 300, block.data(), XOR_PUT);
  EXPECT_NE(snapshot(), before);
  putimage(300, 300, block.data(), XOR_PUT);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(Gfx, BlocksAreClippedAtTheSurfaceEdges) {
  setfillstyle(SOLID_FILL, WHITE);
  bar(0, 0, 19, 19);
  std::vector<uint8_t> block(imagesize(0, 0, 19, 19));
  getimage(0, 0, 19, 19, block.data());
  cleardevice();
  const int spots[][2] = {{630, 470}, {-10, -5}, {-19, 479}, {639, -19}};
  for (const auto& s : spots) {
    cleardevice();
    putimage(s[0], s[1], block.data(), COPY_PUT);
    // The visible part of the 20 by 20 block: at (630, 470) it is 10 by 10, at (-10, -5) it is 10
    // by 15, and at the last two spots one pixel.
    int vw = std::min(s[0] + 20, 640) - std::max(s[0], 0);
    int vh = std::min(s[1] + 20, 480) - std::max(s[1], 0);
    EXPECT_EQ(count(WHITE), vw * vh) << s[0] << "," << s[1];
  }
  cleardevice();
  // -20 and 640 are the first places where a block 20 wide is wholly off to the left or right. At
  // INT_MAX, adding the block's size would overflow an int.
  for (int big : {INT_MIN, INT_MAX, -20, 640}) {
    putimage(big, 0, block.data(), COPY_PUT);
    putimage(0, big, block.data(), NOT_PUT);
  }
  EXPECT_EQ(count_nonzero(), 0);
  putimage(0, 0, nullptr, COPY_PUT);
  // A box partly off the surface reads as black there and keeps its size.
  setfillstyle(SOLID_FILL, CYAN);
  bar(0, 0, 639, 479);
  // Sixteen extra bytes of 0xEE follow the block, so writing past its counted size can be seen.
  std::vector<uint8_t> edge(imagesize(-4, -4, 3, 3) + 16, 0xEE);
  getimage(-4, -4, 3, 3, edge.data());
  EXPECT_EQ(edge[imagesize(-4, -4, 3, 3)], 0xEE) << "nothing written past the block";
  // A box wider than a block can describe is taken 65536 wide, in exactly the counted size.
  std::vector<uint8_t> wide(imagesize_full(0, 0, 70000, 0) + 16, 0xEE);
  getimage(0, 0, 70000, 0, wide.data());
  // The header holds width - 1. 70001 columns are cut to 65536, so the stored value is 65535, both
  // bytes 0xFF.
  EXPECT_EQ(wide[0], 0xFF);
  EXPECT_EQ(wide[1], 0xFF);
  EXPECT_EQ(wide[imagesize_full(0, 0, 70000, 0)], 0xEE);
  cleardevice();
  putimage(10, 10, edge.data(), COPY_PUT);
  // The box -4 to 3 is 8 by 8, and only its lower right 4 by 4 part was on the surface. Put back
  // at (10, 10), the cyan therefore starts at (14, 14).
  EXPECT_EQ(count(CYAN), 16);
  EXPECT_EQ(px(13, 13), 0);
  EXPECT_EQ(px(14, 14), CYAN);
}

// ---- the surface ---------------------------------------------------------------------------------------

TEST_F(Gfx, EveryChangeMovesTheGeneration) {
  struct Op { const char* name; void (*f)(); };
  // A new drawing call belongs in this table. The image block in the last entry is one pixel: four
  // zero bytes for its sides, then 0x80 in the first plane, which is colour 8.
  const Op ops[] = {
      {"putpixel", [] { putpixel(1, 1, 3); }},
      {"line", [] { line(0, 0, 5, 5); }},
      {"bar", [] { bar(0, 0, 5, 5); }},
      {"rectangle", [] { rectangle(0, 0, 5, 5); }},
      {"circle", [] { circle(50, 50, 5); }},
      {"arc", [] { arc(50, 50, 0, 90, 5); }},
      {"pieslice", [] { pieslice(50, 50, 0, 90, 5); }},
      {"fillpoly", [] { const int p[] = {0, 0, 9, 0, 0, 9}; fillpoly(3, p); }},
      {"drawpoly", [] { const int p[] = {0, 0, 9, 0, 0, 9}; drawpoly(3, p); }},
      {"outtextxy", [] { outtextxy(5, 5, "x"); }},
      {"drawchar", [] { drawchar(5, 5, 'x', 1, 2); }},
      {"cleardevice", [] { cleardevice(); }},
      {"putimage", [] { static uint8_t b[12] = {0, 0, 0, 0, 0x80}; putimage(3, 3, b, COPY_PUT); }},
  };
  for (const Op& op : ops) {
    uint64_t g = gfx::generation();
    op.f();
    // Only a rise is asked for, not a step of one, so a call may move the counter more than once.
    EXPECT_GT(gfx::generation(), g) << op.name;
  }
}

TEST_F(Gfx, DrawingWaitsForTheSurfaceLock) {
  setfillstyle(SOLID_FILL, MAGENTA);
  // While this is held the thread must not draw itself, as it would wait for its own lock.
  // generation() and px() are used under it.
  std::unique_lock<std::mutex> held(gfx::surface_mutex());
  const uint64_t g = gfx::generation();
  auto job = std::async(std::launch::async, [] { bar(0, 0, 9, 9); });
  // The checks here are EXPECT because they go on after a failure. Leaving early would destroy job
  // before held, and its destructor waits for a bar that cannot finish while the lock is held.
  EXPECT_EQ(job.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  EXPECT_EQ(gfx::generation(), g);
  EXPECT_EQ(px(0, 0), 0);
  // The lock has to go before the wait, or the two threads would wait for each other.
  held.unlock();
  job.wait();
  EXPECT_EQ(px(0, 0), MAGENTA);
}

// A directory of its own for one test, removed with its contents when the object goes out of
// scope, also after a failed ASSERT.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "vyxgfxXXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer of t.
    path = mkdtemp(t.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

// A file that cannot be opened gives an empty vector, so callers check the size before they index.
std::vector<uint8_t> read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Gfx, PngIsReadBackByAnIndependentDecoder) {
  // Sixteen bars of 40 columns fill the 640, so every palette entry appears in the picture.
  for (int c = 0; c < 16; ++c) {
    setfillstyle(SOLID_FILL, c);
    bar(c * 40, 0, c * 40 + 39, 479);
  }
  // Noise and text below the bars give the compressor literals and short matches.
  uint32_t seed = 12345;
  for (int y = 400; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // The seed is fixed and unsigned arithmetic wraps, so the noise is the same in each run. The
      // colour comes from bits 16 to 19, as the lowest bits of such a generator repeat after a few
      // steps.
      seed = seed * 1103515245u + 12345u;
      putpixel(x, y, (seed >> 16) & 15);
    }
  setcolor(WHITE);
  // y % 37 moves the start of each line, so the same text does not stand in the same columns on
  // every line.
  for (int y = 0; y < 400; y += 9) outtextxy(y % 37, y, "The quick brown fox jumps over the lazy dog 0123456789");
  // A known colour in the very last pixel, where a stream cut short would show.
  putpixel(639, 479, YELLOW);
  TempDir dir;
  const auto png = dir.path / "shot.png";
  ASSERT_TRUE(gfx::write_png(png.c_str()));
  std::vector<uint8_t> f = read_all(png);
  // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk; the fixed offsets read below
  // lie within them.
  ASSERT_GT(f.size(), 33u);
  const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::memcmp(f.data(), sig, 8), 0);
  EXPECT_EQ(std::memcmp(f.data() + 12, "IHDR", 4), 0);
  // PNG stores numbers with the highest byte first. The first byte is widened before the shift by
  // 24, which could overflow an int.
  auto be32 = [&](size_t o) { return uint32_t(f[o]) << 24 | f[o + 1] << 16 | f[o + 2] << 8 | f[o + 3]; };
  EXPECT_EQ(be32(16), 640u);
  EXPECT_EQ(be32(20), 480u);
  EXPECT_EQ(f[24], 4);  // bit depth: one palette index a pixel
  EXPECT_EQ(f[25], 3);  // palette colour

  // netpbm's decoder checks the chunk CRCs and the zlib stream; compare every pixel.
  const auto ppm = dir.path / "shot.ppm";
  std::string cmd = "pngtopnm '" + png.string() + "' > '" + ppm.string() + "' 2>/dev/null";
  int rc = std::system(cmd.c_str());
  // The shell gives 127 when it does not find the command, and only then is the rest skipped. Any
  // other failure means the decoder refused the file and fails the test.
  if (rc != 0 && WIFEXITED(rc) && WEXITSTATUS(rc) == 127) GTEST_SKIP() << "pngtopnm not installed";
  ASSERT_EQ(rc, 0);
  std::vector<uint8_t> p = read_all(ppm);
  const std::string head = "P6\n640 480\n255\n";
  // The header is 15 bytes, followed by three bytes a pixel, so the size is checked before the
  // loop reads through a bare pointer.
  ASSERT_GE(p.size(), head.size() + 640 * 480 * 3);
  ASSERT_EQ(std::string(p.begin(), p.begin() + static_cast<long>(head.size())), head);
  const uint8_t* rgb = p.data() + head.size();
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // The palette entry has red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, the order
      // in which q is put together.
      uint32_t want = gfx::kPalette[px(x, y)];
      const uint8_t* q = rgb + (y * 640 + x) * 3;
      ASSERT_EQ(uint32_t(q[0]) << 16 | q[1] << 8 | q[2], want) << x << "," << y;
    }
}

// A directory that does not exist and a null name must both come back as false, as callers have
// only the return value to go by.
TEST(Png, UnwritablePathIsAFailure) {
  EXPECT_FALSE(gfx::write_png("/nonexistent-dir/x/shot.png"));
  EXPECT_FALSE(gfx::write_png(nullptr));
}

}  // namespace

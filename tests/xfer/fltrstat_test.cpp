// The transfer status window, on the real surface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/graphics.h"
#include "xfer/fltrstat.h"

namespace {

constexpr int X = 320, Y = 240;

int px(int x, int y) { return gfx::pixels()[y * gfx::kWidth + x]; }

std::vector<uint8_t> surface() { return {gfx::pixels(), gfx::pixels() + gfx::kWidth * gfx::kHeight}; }

// The pixels of a box, corners inclusive.
std::vector<uint8_t> box(int l, int t, int r, int b) {
  std::vector<uint8_t> v;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) v.push_back(static_cast<uint8_t>(px(x, y)));
  return v;
}

void stripes() {
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x) putpixel(x, y, (x / 3 + y / 5) & 15);
  setcolor(WHITE);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

TEST(FlTrStat, ShowDrawsTheRaisedWindowAndHideRestoresTheScreen) {
  stripes();
  std::vector<uint8_t> before = surface();
  {
    FlTrStat w(X, Y, "Xmodem Upload", "");
    EXPECT_EQ(surface(), before);  // building draws nothing
    w.show();
    EXPECT_EQ(w.is_shown(), 1);
    // The raised background: lit outer corner, shaded opposite one, grey face.
    EXPECT_EQ(px(X - 120, Y - 46), 15);
    EXPECT_EQ(px(X + 118, Y + 32), 8);
    EXPECT_EQ(px(X - 117, Y + 30), 7);
    // A sunken field: shaded top-left edge.
    EXPECT_EQ(px(X - 64, Y - 28), 8);
    EXPECT_EQ(px(X + 113, Y - 17), 15);
    // White heading text around its centre line.
    int white = 0;
    for (int x = X - 60; x < X + 60; ++x)
      for (int y = Y - 40; y <= Y - 33; ++y) white += px(x, y) == 15;
    EXPECT_GT(white, 50);
    w.hide();
    EXPECT_EQ(w.is_shown(), 0);
    EXPECT_EQ(surface(), before);
    w.show();
  }
  EXPECT_EQ(surface(), before);  // the destructor puts the screen back
}

TEST(FlTrStat, ProgressBarWidthIsClampedPercent) {
  struct Case {
    int set, stored, right;  // right: last yellow column
  };
  const Case cases[] = {{0, 0, X - 112}, {-5, 0, X - 112}, {50, 50, X - 112 + 112},
                        {1, 1, X - 112 + 3}, {100, 100, X + 112}, {150, 100, X + 112}};
  for (const Case& c : cases) {
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, 639, 479);
    FlTrStat w(X, Y, "Ymodem Download", "");
    w.show();
    w.setpcnt(c.set);
    EXPECT_EQ(w.getpcnt(), c.stored) << c.set;
    // Row Y+17 holds no glyph of the scale: the bar alone is yellow there.
    for (int x = X - 113; x <= X + 114; ++x)
      EXPECT_EQ(px(x, Y + 17) == 14, x >= X - 112 && x <= c.right) << c.set << " x " << x;
    for (int y = Y + 17; y <= Y + 27; ++y) EXPECT_EQ(px(X - 112, y), 14) << c.set;
  }
}

TEST(FlTrStat, SettersBeforeShowOnlyStore) {
  setfillstyle(SOLID_FILL, BLACK);
  bar(0, 0, 639, 479);
  std::vector<uint8_t> before = surface();
  FlTrStat w(X, Y, "Heading that is far too long for the window", "");
  w.setname("a/name/longer/than/twenty-nine/characters.bin");
  w.setpknum(-3);
  w.settry(7);
  w.setpcnt(42);
  w.setstat("Status text that is far too long");
  EXPECT_EQ(surface(), before);
  EXPECT_STREQ(w.getheading(), std::string("Heading that is far too long for the window").substr(0, 29).c_str());
  EXPECT_STREQ(w.getname(), std::string("a/name/longer/than/twenty-nine/characters.bin").substr(0, 29).c_str());
  EXPECT_STREQ(w.getstat(), std::string("Status text that is far too long").substr(0, 29).c_str());
  EXPECT_EQ(w.getpknum(), 0);
  EXPECT_EQ(w.gettry(), 7);
  EXPECT_EQ(w.getpcnt(), 42);
}

// show draws the name as stored; setname on a shown window draws its name part.
TEST(FlTrStat, NameShownAsStoredOrByItsNamePart) {
  auto name_field = [](const char* before_show, const char* after_show) {
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, 639, 479);
    FlTrStat w(X, Y, "H", before_show);
    w.show();
    if (after_show) w.setname(after_show);
    return box(X - 64, Y - 28, X + 113, Y - 17);
  };
  auto bare = name_field("file.txt", nullptr);
  EXPECT_EQ(name_field("", "dir/file.txt"), bare);
  EXPECT_NE(name_field("dir/file.txt", nullptr), bare);
}

TEST(FlTrStat, NumbersAndStatusRepaintTheirFields) {
  setfillstyle(SOLID_FILL, BLACK);
  bar(0, 0, 639, 479);
  FlTrStat a(X, Y, "H", "");
  a.setpknum(123);
  a.settry(4);
  a.setstat("Ok");
  a.show();
  auto fields = [] { return std::make_pair(box(X - 51, Y - 13, X + 67, Y - 2), box(X - 51, Y + 2, X + 113, Y + 13)); };
  auto drawn_by_show = fields();
  a.hide();
  FlTrStat b(X, Y, "H", "");
  b.show();
  b.setpknum(99999);
  b.setpknum(123);
  b.settry(8);
  b.settry(4);
  b.setstat("Something longer");
  b.setstat("Ok");
  EXPECT_EQ(fields(), drawn_by_show);
  EXPECT_EQ(FlTrStat::trail().back(), "Ok");
}

// Counting up repaints only the digits that change; the field then looks
// exactly as in a window shown with the last number.
TEST(FlTrStat, CountingUpEndsAsAWholeRepaintWould) {
  struct Case { int from, to; };
  const Case cases[] = {{0, 9}, {0, 10}, {95, 100}, {1180, 1234}, {32700, 32767}};
  auto fields = [] { return box(X - 51, Y - 13, X + 67, Y - 2); };
  for (const Case& c : cases) {
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, 639, 479);
    FlTrStat a(X, Y, "H", "");
    a.setpknum(c.to);
    a.settry(c.to % 9);
    a.show();
    auto whole = fields();
    a.hide();
    FlTrStat b(X, Y, "H", "");
    b.setpknum(c.from);
    b.show();
    for (int n = c.from; n <= c.to; ++n) {
      b.setpknum(n);
      b.settry(n % 9);
    }
    EXPECT_EQ(fields(), whole) << c.from << " to " << c.to;
  }
}

}  // namespace

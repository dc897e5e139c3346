// The screen and the widget base over the real rasteriser and page store.
#include <gtest/gtest.h>

#include <vector>

#include "ems/emmlib.h"
#include "gui/gbase.h"
#include "gui/gmouse.h"
#include "gui/screen.h"
#include "host/graphics.h"
#include "host/input.h"

namespace {

// A widget that fills its box with one colour, the way every widget shows.
class Block : public gbase {
 public:
  Block(int x, int y, int w, int h, int keep, int colour = RED)
      : gbase(x, y, w, h, keep), colour_(colour) {}
  void show() override {
    // The pointer goes first, or its image could be saved as background. getbkg has to run before
    // bar, or the block would save its own colour and hide could not bring the pattern back.
    mouse.hide();
    getbkg();
    ++shows;
    setfillstyle(SOLID_FILL, colour_);
    // bar fills up to and including both corners, hence the -1: a block 20 wide at x 100 covers
    // 100 to 119.
    bar(X, Y, X + Width - 1, Y + Height - 1);
    isShown = 1;
    mouse.show();
  }
  int shows = 0;

 private:
  int colour_;
};

// Gives a colour from 0 to 15 for each place: (10, 2) makes 70 + 6 + 2 = 78, and 78 & 15 is 14.
// The pixel to the right differs by 7 or 8 and the one below by 3, modulo 16, so a background put
// back one pixel off is noticed.
int pattern(int x, int y) { return (x * 7 + y * 3 + (x / 5)) & 15; }

void paint_pattern() {
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x) putpixel(x, y, pattern(x, y));
}

// Number of pixels inside the box that differ from the pattern.
int damaged(int x0, int y0, int w, int h) {
  const uint8_t* p = gfx::pixels();
  int bad = 0;
  // Places off the screen are skipped, so this box may hang over an edge. filled has no such test
  // and needs a box wholly on the screen.
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (x >= 0 && y >= 0 && x < gfx::kWidth && y < gfx::kHeight &&
          p[y * gfx::kWidth + x] != pattern(x, y))
        ++bad;
  return bad;
}

bool filled(int x0, int y0, int w, int h, int colour) {
  const uint8_t* p = gfx::pixels();
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (p[y * gfx::kWidth + x] != colour) return false;
  return true;
}

class GuiBase : public ::testing::Test {
 protected:
  void SetUp() override {
    set_emm_pages(256);
    paint_pattern();
  }
  void TearDown() override { set_emm_pages(256); }
};

TEST(ScreenGeometry, StripsPerBox) {
  // A strip is the number of rows that fit one page at that width, and pages is the height divided
  // by it, rounded up. 100 rows in strips of 81 take two pages, and 480 rows in strips of 25 take
  // 20, the last holding 5 rows. 409 and 410 rows lie on either side of a page boundary.
  struct Case { int w, h, strip, pages; };
  const Case cases[] = {
      {200, 100, 81, 2},
      {640, 480, 25, 20},
      {40, 409, 409, 1},
      {40, 410, 409, 2},
      {1, 480, 4095, 1},   // narrow boxes: a strip still fits its page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    int strip = gbase::strip_height(c.w);
    EXPECT_EQ(strip, c.strip);
    EXPECT_LE(imagesize(0, 0, c.w - 1, strip - 1), static_cast<unsigned>(kEmmPageSize));
    Block b(0, 0, c.w, c.h, 1);
    int before = emm_pgsleft();
    b.show();
    EXPECT_EQ(b.bkgpages(), c.pages);
    EXPECT_EQ(emm_pgsleft(), before - c.pages);
    b.hide();
    EXPECT_EQ(emm_pgsleft(), before);
  }
  EXPECT_EQ(gbase::strip_height(0), 0);
}

TEST_F(GuiBase, SavesInStripsAndRestores) {
  Block b(37, 51, 200, 100, 1);
  b.show();
  EXPECT_TRUE(filled(37, 51, 200, 100, RED));
  EXPECT_NE(b.bkghandle(), 0);
  b.hide();
  EXPECT_EQ(damaged(0, 0, gfx::kWidth, gfx::kHeight), 0);
  EXPECT_FALSE(b.bkgsaved());
  EXPECT_EQ(b.bkghandle(), 0);
  EXPECT_EQ(b.bkgpages(), 2);  // kept until the next capture
}

TEST_F(GuiBase, WholeScreenTakesExactlyTheMinimumPages) {
  // The pool is cut to just what the box needs, so one page too many would make the allocation
  // fail.
  set_emm_pages(20);
  Block b(0, 0, 640, 480, 1);
  b.show();
  EXPECT_EQ(b.bkgpages(), 20);
  EXPECT_EQ(emm_pgsleft(), 0);
  b.hide();
  EXPECT_EQ(damaged(0, 0, gfx::kWidth, gfx::kHeight), 0);
  EXPECT_EQ(emm_pgsleft(), 20);
}

TEST_F(GuiBase, ShowingTwiceCapturesOnce) {
  Block b(10, 10, 50, 40, 1);
  b.show();
  int handle = b.bkghandle();
  b.show();  // would capture the block's own red pixels if it captured again
  EXPECT_EQ(b.shows, 2);
  EXPECT_EQ(b.bkghandle(), handle);
  b.hide();
  EXPECT_EQ(damaged(10, 10, 50, 40), 0);
}

TEST_F(GuiBase, HidingTwiceDoesNothingMore) {
  Block b(100, 100, 60, 30, 1);
  b.show();
  b.hide();
  // The green fill marks what is on the screen after the first hide. A second restore would paint
  // the pattern over it.
  setfillstyle(SOLID_FILL, GREEN);
  bar(100, 100, 159, 129);
  b.hide();
  EXPECT_TRUE(filled(100, 100, 60, 30, GREEN));
  EXPECT_FALSE(b.shown());
}

TEST_F(GuiBase, WithoutKeepBkgHideLeavesThePixels) {
  int before = emm_pgsleft();
  Block b(5, 5, 30, 20, 0);
  b.show();
  EXPECT_EQ(emm_pgsleft(), before);
  EXPECT_FALSE(b.bkgsaved());
  b.hide();
  EXPECT_EQ(b.shown(), 0);
  EXPECT_TRUE(filled(5, 5, 30, 20, RED));
}

TEST_F(GuiBase, MovetoHiddenOnlyMoves) {
  Block b(20, 20, 40, 40, 1);
  b.moveto(300, 200);
  EXPECT_EQ(b.getX(), 300);
  EXPECT_EQ(b.getY(), 200);
  EXPECT_EQ(b.shows, 0);
  EXPECT_EQ(damaged(0, 0, gfx::kWidth, gfx::kHeight), 0);
}

TEST_F(GuiBase, MovetoShownRestoresTheOldPlace) {
  Block b(20, 20, 40, 40, 1);
  b.show();
  // The block leaves 20 to 59 for 40 to 79 across, so columns 20 to 39 must show the pattern
  // again. The old background has to be put back before the new place is captured, or red pixels
  // from the overlap would be saved.
  b.moveto(40, 30);  // overlapping the old place
  EXPECT_TRUE(filled(40, 30, 40, 40, RED));
  EXPECT_EQ(damaged(20, 20, 20, 40), 0);  // the part of the old box now uncovered
  b.ReSize(10, 10);
  EXPECT_TRUE(filled(40, 30, 10, 10, RED));
  EXPECT_EQ(damaged(50, 30, 30, 40), 0);
  b.hide();
  EXPECT_EQ(damaged(0, 0, gfx::kWidth, gfx::kHeight), 0);
}

TEST_F(GuiBase, HitBoundaries) {
  Block b(100, 50, 20, 10, 0);
  struct Case { int x, y, inside; };
  // The box spans x 100 to 119 and y 50 to 59, so (119, 59) is the last place inside, while 120
  // and 60 are already outside.
  const Case cases[] = {
      {100, 50, 1}, {119, 59, 1}, {120, 55, 0}, {110, 60, 0}, {99, 55, 0}, {110, 49, 0},
  };
  for (const Case& c : cases) {
    host::set_mouse(c.x, c.y, 0);
    EXPECT_EQ(b.hit(), 0) << "hidden, at " << c.x << "," << c.y;
  }
  b.show();
  for (const Case& c : cases) {
    host::set_mouse(c.x, c.y, 0);
    EXPECT_EQ(b.hit(), c.inside) << c.x << "," << c.y;
  }
  b.hide();
  host::set_mouse(110, 55, 0);
  EXPECT_EQ(b.hit(), 0);
}

TEST_F(GuiBase, ExhaustedExpandedMemoryFallsBackToTheHeap) {
  set_emm_pages(4);
  int hog = emm_maloc(3);
  ASSERT_NE(hog, 0);
  Block b(200, 200, 200, 100, 1);  // needs 2 pages, 1 is free
  b.show();
  EXPECT_EQ(b.bkgpages(), 0);
  EXPECT_TRUE(b.bkgsaved());
  // The one free page is still free: a request that cannot be met in full takes nothing.
  EXPECT_EQ(emm_pgsleft(), 1);
  b.hide();
  EXPECT_EQ(damaged(0, 0, gfx::kWidth, gfx::kHeight), 0);
  emm_free(hog);
}

TEST_F(GuiBase, NoManagerStillSavesAWholeScreen) {
  set_emm_pages(0);
  Block b(0, 0, 640, 480, 1);  // larger than one 64 KB image block
  b.show();
  EXPECT_EQ(b.bkgpages(), 0);
  EXPECT_TRUE(filled(0, 0, 640, 480, RED));
  b.hide();
  EXPECT_EQ(damaged(0, 0, gfx::kWidth, gfx::kHeight), 0);
}

TEST_F(GuiBase, DestroyingAShownWidgetReleasesWithoutRestoring) {
  int before = emm_pgsleft();
  {
    Block b(0, 0, 100, 100, 1);
    b.show();
    EXPECT_LT(emm_pgsleft(), before);
  }
  EXPECT_EQ(emm_pgsleft(), before);
  EXPECT_TRUE(filled(0, 0, 100, 100, RED));
}

TEST(Screen, CloseAndInitAlternate) {
  ASSERT_TRUE(graphics_open());
  mouse.arm();
  SCREEN.close();
  EXPECT_FALSE(graphics_open());
  EXPECT_EQ(mouse.level(), -100);
  // init opens the graphics again but does not arm the mouse, so the level stays where close left
  // it. The reopening also leaves SCREEN usable for tests that run later.
  SCREEN.init(2);
  EXPECT_TRUE(graphics_open());
  EXPECT_EQ(mouse.level(), -100);  // left disarmed
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
}

}  // namespace

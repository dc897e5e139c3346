// The save-under of widgets, menus and windows on the real rasteriser and
// page store: what a dialog that keeps one itself relies on.
#include <gtest/gtest.h>

#include <memory>

#include "ems/emmlib.h"
#include "gui/gbase.h"
#include "gui/saveunder.h"
#include "host/graphics.h"

namespace {

int pattern(int x, int y) { return (x * 5 + y * 11 + (y / 3)) & 15; }

void paint_pattern() {
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x) putpixel(x, y, pattern(x, y));
}

int damaged() {
  const uint8_t* p = gfx::pixels();
  int bad = 0;
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x)
      if (p[y * gfx::kWidth + x] != pattern(x, y)) ++bad;
  return bad;
}

void cover(int x1, int y1, int x2, int y2) {
  setfillstyle(SOLID_FILL, WHITE);
  bar(x1, y1, x2, y2);
}

class SaveUnder : public ::testing::Test {
 protected:
  void SetUp() override {
    set_emm_pages(256);
    paint_pattern();
  }
  void TearDown() override { set_emm_pages(256); }
};

// Every store and shape puts back exactly what was there, and takes and
// gives back the expanded-memory pages it says it holds.
TEST_F(SaveUnder, RestoresEveryShapeFromEitherStore) {
  struct Case { int x1, y1, x2, y2; saveunder::store where; int emm_pages; int pages; };
  const Case cases[] = {
      {37, 51, 236, 150, saveunder::ems_or_heap, 256, 2},   // 200 x 100: strips of 81 rows
      {0, 0, 639, 479, saveunder::ems_or_heap, 20, 20},     // the whole screen, the last strip 5 rows
      {300, 10, 300, 469, saveunder::ems_or_heap, 256, 1},  // one column
      {5, 400, 634, 400, saveunder::ems_or_heap, 256, 1},   // one row
      {0, 0, 639, 479, saveunder::ems_or_heap, 0, 0},       // no manager: one heap block
      {37, 51, 236, 150, saveunder::heap_only, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2
                                    << " store " << c.where << " pages " << c.emm_pages);
    set_emm_pages(c.emm_pages);
    paint_pattern();
    const int free0 = emm_pgsleft();
    saveunder under(c.x1, c.y1, c.x2, c.y2, c.where);
    EXPECT_TRUE(under.saved());
    EXPECT_EQ(under.pages(), c.pages);
    EXPECT_EQ(emm_pgsleft(), free0 - c.pages);
    EXPECT_EQ(under.handle() != 0, c.pages != 0);
    cover(c.x1, c.y1, c.x2, c.y2);
    under.restore();
    EXPECT_EQ(damaged(), 0);
    EXPECT_FALSE(under.saved());
    EXPECT_EQ(under.handle(), 0);
    EXPECT_EQ(under.pages(), c.pages) << "kept until the next save";
    EXPECT_EQ(emm_pgsleft(), free0);
  }
}

TEST_F(SaveUnder, SavingAgainFreesTheEarlierPixels) {
  const int free0 = emm_pgsleft();
  saveunder under;
  under.save(10, 10, 209, 109);
  under.save(100, 200, 299, 299);  // the first save is dropped, nothing drawn
  EXPECT_EQ(emm_pgsleft(), free0 - under.pages());
  cover(0, 0, 639, 479);
  paint_pattern();
  cover(100, 200, 299, 299);
  under.restore();
  EXPECT_EQ(damaged(), 0);
  EXPECT_EQ(emm_pgsleft(), free0);
}

TEST_F(SaveUnder, ReleaseAndDestructionDrawNothing) {
  const int free0 = emm_pgsleft();
  {
    saveunder kept(50, 50, 149, 149);
    saveunder dropped(200, 50, 299, 149);
    cover(50, 50, 299, 149);
    dropped.release();
    dropped.restore();  // nothing left to put back
    EXPECT_FALSE(dropped.saved());
  }
  EXPECT_EQ(emm_pgsleft(), free0);
  const uint8_t* p = gfx::pixels();
  EXPECT_EQ(p[100 * gfx::kWidth + 100], WHITE);
  EXPECT_EQ(p[100 * gfx::kWidth + 250], WHITE);
}

TEST_F(SaveUnder, EmptyRectangleSavesNothing) {
  saveunder under(100, 100, 99, 200);
  EXPECT_FALSE(under.saved());
  EXPECT_EQ(under.pages(), 0);
  under.restore();
  EXPECT_EQ(damaged(), 0);
}

// Widgets are destroyed through the base too (a dialog's list of widgets):
// the derived part goes with them.
TEST(WidgetBase, DestroyedThroughTheBase) {
  static int destroyed = 0;
  struct Leaf : gbase {
    Leaf() : gbase(0, 0, 10, 10, 1) {}
    ~Leaf() override { ++destroyed; }
    void show() override {}
  };
  std::unique_ptr<gbase> w = std::make_unique<Leaf>();
  w.reset();
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

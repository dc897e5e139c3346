// Captured pictures, image-block files and icons.
#include "gui/graphic.h"
#include "gui/icon.h"
#include "tests/gui/widget_util.h"

TEST(Graphic, CaptureSaveLoadRoundTrip) {
  wt::pattern();
  wt::TempDir dir;
  graphic g(0, 0, 0, 3, "");
  g.capture(10, 10, 49, 29);
  EXPECT_EQ(g.getX(), 10);
  EXPECT_EQ(g.getY(), 10);
  EXPECT_EQ(g.getW(), 40);
  EXPECT_EQ(g.getH(), 20);
  EXPECT_EQ(g.shown(), 1);
  EXPECT_EQ(g.blocksize(), 4u + 4 * 5 * 20);
  g.save(dir.file("shot.img").c_str());
  EXPECT_EQ(wt::read_file(dir.file("shot.img")).size(), g.blocksize());

  graphic back(200, 300, 0, 0, dir.file("shot.img").c_str());
  ASSERT_EQ(back.getW(), 40);
  ASSERT_EQ(back.getH(), 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(int(back.get_imgpxl(x, y)), wt::px(10 + x, 10 + y));
  back.show();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(wt::px(200 + x, 300 + y), wt::px(10 + x, 10 + y));
  // Saved again, the file stays the same: nothing is added on the way.
  back.save(dir.file("again.img").c_str());
  EXPECT_EQ(wt::read_file(dir.file("again.img")), wt::read_file(dir.file("shot.img")));
}

TEST(Graphic, PixelsOfTheBlock) {
  wt::clear(BLACK);
  graphic g(0, 0, 0, 3, "");
  g.capture(0, 0, 10, 2);
  for (int x = 0; x < 11; ++x) g.put_imgpxl(x, 1, char(x + 3));
  for (int x = 0; x < 11; ++x) EXPECT_EQ(int(g.get_imgpxl(x, 1)), x + 3);
  EXPECT_EQ(int(g.get_imgpxl(11, 1)), 0);  // outside the picture
  g.put_imgpxl(-1, 0, 9);
  g.put_imgpxl(0, 3, 9);
  g.moveto(100, 100);
  g.show();
  for (int x = 0; x < 11; ++x) EXPECT_EQ(wt::px(100 + x, 101), x + 3) << "pixel x goes to column x";
  EXPECT_EQ(wt::px(100, 100), BLACK);
}

TEST(Graphic, BadRectanglesAndFiles) {
  wt::TempDir dir;
  graphic g(0, 0, 0, 3, "");
  g.capture(50, 50, 40, 60);  // right of the left edge: nothing taken
  EXPECT_EQ(g.getW(), 0);
  EXPECT_EQ(g.block(), nullptr);
  g.save(dir.file("empty.img").c_str());
  EXPECT_EQ(wt::read_file(dir.file("empty.img")).size(), 0u);
  g.capture(0, 0, 3, 3);
  g.save(dir.file("no/such/dir.img").c_str());  // nothing, no fault
  EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

TEST(Icon, InvertedWhenSelected) {
  wt::TempDir dir;
  wt::write_file(dir.file("i.pcx"), wt::make_pcx(16, 16, [](int x, int y) { return (x ^ y) & 15; }));
  wt::pattern();
  const auto before = wt::surface();
  {
    icon ic(300, 200, 1, dir.file("i.pcx").c_str(), 1);
    ic.select();  // hidden: nothing
    EXPECT_EQ(ic.is_selected(), 0);
    EXPECT_EQ(wt::surface(), before);
    ic.show();
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(wt::px(300 + x, 200 + y), Palette_Map[(x ^ y) & 15]);
    ic.select();
    EXPECT_EQ(ic.is_selected(), 1);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(wt::px(300 + x, 200 + y), 15 - Palette_Map[(x ^ y) & 15]);
    ic.show();
    EXPECT_EQ(ic.is_selected(), 0);
    EXPECT_EQ(wt::px(301, 200), Palette_Map[1]);
  }  // the destructor hides it
  EXPECT_EQ(wt::surface(), before);
}

// A whole screen is larger than one classic 64 KB image block; it is still
// taken whole and comes back whole.
TEST(Graphic, WholeScreenRoundTrip) {
  wt::pattern();
  const auto before = wt::surface();
  wt::TempDir dir;
  graphic g(0, 0, 0, 3, "");
  g.capture(0, 0, 639, 479);
  EXPECT_EQ(g.blocksize(), 4u + 4 * 80 * 480);
  g.save(dir.file("screen.img").c_str());
  wt::clear(BLACK);
  graphic back(0, 0, 0, 0, dir.file("screen.img").c_str());
  ASSERT_EQ(back.getW(), 640);
  ASSERT_EQ(back.getH(), 480);
  back.show();
  EXPECT_EQ(wt::surface(), before);
}

// Partly off the screen: what is on it is drawn, and put back on hide.
TEST(Icon, PartlyOffTheScreen) {
  wt::TempDir dir;
  wt::write_file(dir.file("i.pcx"), wt::make_pcx(16, 16, [](int, int) { return 15; }));
  wt::pattern();
  const auto before = wt::surface();
  for (auto [x, y] : {std::pair{632, 470}, std::pair{-8, -8}}) {
    icon ic(x, y, 1, dir.file("i.pcx").c_str(), 1);
    ic.show();
    EXPECT_EQ(wt::px(x < 0 ? 0 : 639, y < 0 ? 0 : 479), WHITE);
    ic.hide();
    EXPECT_EQ(wt::surface(), before);
  }
}

// Push buttons: growing to their caption, hot-key letters, the pressed look
// and the outline.
#include <cstring>

#include "gui/bitmap.h"
#include "gui/button.h"
#include "gui/gmouse.h"
#include "tests/gui/widget_util.h"

using wt::expect_box;
using wt::expect_frame;
using wt::px;

namespace {
// Pixels of colour c inside the cell of 8 columns from x0, rows y0..y1.
int cell(int x0, int y0, int y1, int c) { return wt::count(x0, y0, x0 + 7, y1, c); }

// Counts the set bits in the glyph's eight font rows, which is the number of pixels the letter
// must paint. The cast keeps characters above 127 from giving a negative index where char is
// signed.
int glyph_bits(char ch) {
  int n = 0;
  for (int r = 0; r < 8; ++r) n += __builtin_popcount(gfx::font8x8()[uint8_t(ch) * 8 + r]);
  return n;
}

// The box of a button, with access to its depth.
struct probe : button {
  using button::button;
  int depth() const { return Depth; }
  int border() const { return Border; }
};
}  // namespace

// The constructor leaves the face at the 10 by 8 asked for, and the first show grows it to the
// caption. The second show must add nothing, or the button would swell at each redraw.
TEST(Button, CaptionButtonGrowsOnceToFit) {
  wt::clear(BLUE);
  probe b(100, 100, 10, 8, 2, LIGHTGRAY, 1, 0, "~Dial", 0);
  // Depth is the bevel of 2 plus the outline of 1 and counts on both sides: 10 + 2 * 3 = 16 wide.
  EXPECT_EQ(b.depth(), 3);
  EXPECT_EQ(b.getW(), 16);
  EXPECT_EQ(b.getH(), 14);
  b.show();
  // The tilde marks a hot key and takes no column, so four letters count: 32 + 6 + 2 = 40.
  EXPECT_EQ(b.getW(), 4 * 8 + 2 * 3 + 2);
  EXPECT_EQ(b.getH(), 8 + 2 * 3 + 2);
  b.show();
  EXPECT_EQ(b.getW(), 40);
  EXPECT_EQ(b.getH(), 16);
  // A big button keeps its size.
  probe big(100, 200, 100, 30, 2, LIGHTGRAY, 0, 0, "~Dial", 0);
  big.show();
  EXPECT_EQ(big.getW(), 104);
  EXPECT_EQ(big.getH(), 34);
}

TEST(Button, ReleasedLookOutlineAndHotKeyLetters) {
  struct Case {
    const char* caption;
    const char* shown;
    const char* hot;  // 'h' where the letter is in the hot-key colour
  } cases[] = {{"~Done", "Done", "h..."}, {"~Yes ~No", "Yes No", "h...h."}, {"Plain", "Plain", "....."},
               {"Ta~b", "Tab", "..h"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    wt::clear(BLUE);
    probe b(100, 100, 80, 12, 2, LIGHTGRAY, 1, 0, c.caption, 0);
    b.setextclr(DARKGRAY);
    b.sethkhiclr(YELLOW);
    b.show();
    EXPECT_EQ(b.is_selected(), 0);
    // A face of 80 by 12 at (100, 100) with depth 3 gives this box. Each caption fits, so show
    // does not grow it; the widest, "Yes No", needs 6 * 8 + 8 = 56.
    const int X = 97, Y = 97, W = 86, H = 18, D = 3;
    ASSERT_EQ(b.getW(), W);
    expect_frame(X, Y, W, H, 1, BLACK, BLACK);  // the outline
    expect_frame(X, Y, W, H, D, WHITE, DARKGRAY, 1);
    const int n = int(std::strlen(c.shown));
    const int x0 = X + W / 2 - 8 * n / 2;
    for (int p = 0; p < n; ++p) {
      const bool hot = c.hot[p] == 'h';
      EXPECT_EQ(cell(x0 + 8 * p, Y + D, Y + H - D - 1, hot ? YELLOW : DARKGRAY), glyph_bits(c.shown[p]))
          << "letter " << p;
      EXPECT_EQ(cell(x0 + 8 * p, Y + D, Y + H - D - 1, hot ? DARKGRAY : YELLOW), 0) << "letter " << p;
    }
    int bits = 0;
    for (int p = 0; p < n; ++p) bits += glyph_bits(c.shown[p]);
    const int l = X + D, t = Y + D, r = X + W - D - 1, bt = Y + H - D - 1;
    // The counts per letter miss ink outside the cells; the total over the whole face also catches
    // a drawn tilde or a stray pixel.
    EXPECT_EQ(wt::count(l, t, r, bt, YELLOW) + wt::count(l, t, r, bt, DARKGRAY), bits);
    EXPECT_EQ(wt::count(l, t, r, bt, LIGHTGRAY), (r - l + 1) * (bt - t + 1) - bits)
        << "the face holds the face colour and the caption only";
  }
}

TEST(Button, PressedLookMovesTheCaptionByOnePixel) {
  wt::clear(BLUE);
  probe b(100, 100, 60, 12, 2, LIGHTGRAY, 1, 0, "~Ok", 0);
  b.sethkhiclr(YELLOW);
  b.setextclr(RED);
  b.show();
  const auto released = wt::surface();
  b.select();
  EXPECT_EQ(b.is_selected(), 1);
  const int X = b.getX(), Y = b.getY(), W = b.getW(), H = b.getH(), D = b.depth();
  expect_frame(X, Y, W, H, 1, BLACK, BLACK);
  expect_frame(X, Y, W, H, D - 1, DARKGRAY, DARKGRAY, 1);
  // The face bar lies one pixel lower and further right.
  EXPECT_EQ(px(X + D, Y + D), DARKGRAY);
  // X + W - D is 160, one column past the released face of 100 to 159, so grey here shows that the
  // face itself has moved.
  EXPECT_EQ(px(X + W - D, Y + H - D), LIGHTGRAY);
  for (int y = Y + D; y < Y + H - D; ++y)
    for (int x = X + D; x < X + W - D; ++x) {
      // Red and yellow belong to the caption alone, so each such pixel of the released picture
      // must turn up one step down and right.
      const int was = released[y * 640 + x];
      if (was == YELLOW || was == RED) {
        EXPECT_EQ(px(x + 1, y + 1), was) << x << "," << y;
      }
    }
  b.show();
  EXPECT_EQ(b.is_selected(), 0);
  EXPECT_EQ(wt::surface(), released);
}

TEST(Button, SelectOnHiddenButtonDoesNothing) {
  wt::pattern();
  const auto before = wt::surface();
  button b(100, 100, 60, 12, 2, LIGHTGRAY, 1, 0, "~Ok", 1);
  b.select();
  EXPECT_EQ(b.is_selected(), 0);
  EXPECT_EQ(wt::surface(), before);
  b.show();
  b.select();
  b.hide();
  // Hiding does not clear the selected state, so is_selected can be 1 for a button that is off the
  // screen.
  EXPECT_EQ(b.is_selected(), 1);
  b.select();  // hidden again
  EXPECT_EQ(wt::surface(), before);
}

TEST(Button, SetborderBoundsAndRedraw) {
  wt::clear(BLUE);
  probe b(100, 100, 60, 12, 2, LIGHTGRAY, 1, 0, "~Ok", 0);
  b.show();
  const auto shown = wt::surface();
  for (int bad : {6, -1, 100}) {
    b.setborder(bad);
    EXPECT_EQ(b.border(), 1);
    EXPECT_EQ(b.depth(), 3);
    EXPECT_EQ(b.getW(), 66);
    EXPECT_EQ(wt::surface(), shown);
  }
  b.select();
  b.setborder(3);
  EXPECT_EQ(b.border(), 3);
  EXPECT_EQ(b.depth(), 5);
  // The box grows by the change of the border once, not once a side: 66 + (3 - 1) = 68 and 18 + 2
  // = 20.
  EXPECT_EQ(b.getW(), 68);
  EXPECT_EQ(b.getH(), 20);
  EXPECT_EQ(b.is_selected(), 1);
  const int X = b.getX(), Y = b.getY(), W = b.getW(), H = b.getH();
  expect_frame(X, Y, W, H, 3, BLACK, BLACK);
  expect_frame(X, Y, W, H, 4, DARKGRAY, DARKGRAY, 3);  // still pressed
  EXPECT_EQ(px(X + W - 5, Y + H - 5), LIGHTGRAY);
  // Hidden: only the sizes change.
  wt::pattern();
  const auto before = wt::surface();
  probe h(300, 300, 60, 12, 2, LIGHTGRAY, 2, 0, "x", 1);
  h.setborder(0);
  EXPECT_EQ(h.depth(), 2);
  EXPECT_EQ(h.getW(), 60 + 2 * 4 - 2);
  EXPECT_EQ(wt::surface(), before);
  h.show();
  expect_frame(h.getX(), h.getY(), h.getW(), h.getH(), 2, WHITE, DARKGRAY);
  h.hide();
  EXPECT_EQ(wt::surface(), before);
}

TEST(Button, ContractAndGrownBackground) {
  for (bool press : {false, true}) {
    wt::pattern();
    wt::odd_settings();
    const auto before = wt::surface();
    const auto settings = wt::Settings::now();
    const int level = mouse.level();
    {
      button b(100, 100, 4, 4, 2, LIGHTGRAY, 1, 0, "~Cancel", 1);  // grows at its first show
      b.show();
      if (press) b.select();
      // The box changes size twice: six letters make it 6 * 8 + 8 = 56 wide at show, and the new
      // border widens it again on the screen. The saved background has to follow both, or hide
      // would leave a rim of the button behind.
      b.setborder(2);
      b.hide();
    }
    EXPECT_EQ(wt::surface(), before);
    EXPECT_TRUE(wt::Settings::now() == settings);
    EXPECT_EQ(mouse.level(), level);
  }
}

TEST(Button, PictureButtonGrowsToItsPictureAndMovesItWhenPressed) {
  const std::string plug = wt::source_dir() + "/tests/gui/pcx/plug.pcx";
  bitmap pic(0, 0, 1, plug.c_str(), 0);
  ASSERT_EQ(pic.getW(), 24);
  ASSERT_EQ(pic.getH(), 16);
  wt::pattern();
  const auto before = wt::surface();
  {
    // Mode 2 takes the next argument as a picture file. The box becomes the picture plus the depth
    // on both sides, without the two spare pixels of a caption button.
    probe b(100, 100, 10, 10, 2, LIGHTGRAY, 1, 2, plug.c_str(), 1);
    b.show();
    EXPECT_EQ(b.getW(), 24 + 2 * 3);
    EXPECT_EQ(b.getH(), 16 + 2 * 3);
    auto expect_picture = [&](int x0, int y0) {
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) ASSERT_EQ(px(x0 + x, y0 + y), int(pic.get_imgpxl(x, y))) << x << "," << y;
    };
    expect_picture(97 + 3, 97 + 3);
    expect_frame(97, 97, 30, 22, 1, BLACK, BLACK);
    b.select();
    expect_picture(97 + 4, 97 + 4);
    b.show();
    expect_picture(97 + 3, 97 + 3);
    b.hide();
  }
  EXPECT_EQ(wt::surface(), before);
  // Without its picture a picture button is a plain frame.
  wt::clear(BLUE);
  probe none(100, 100, 20, 10, 2, LIGHTGRAY, 0, 2, "/nonexistent/picture.pcx", 0);
  none.show();
  none.select();
  EXPECT_EQ(none.getW(), 24);
  // The button is still pressed, so its empty face covers columns 101 to 120 instead of 100 to
  // 119.
  expect_box(101, 101, 120, 110, LIGHTGRAY);
}

// Panels, bevels, check boxes and radio buttons, checked pixel by pixel on the
// real surface.
#include <memory>

#include "gui/bevel.h"
#include "gui/checkbox.h"
#include "gui/gmouse.h"
#include "gui/panel.h"
#include "gui/rbutton.h"
#include "tests/gui/widget_util.h"

using wt::expect_box;
using wt::expect_frame;
using wt::px;

TEST(Panel, BoxAndFaceRaisedAndSunken) {
  struct Case {
    // For io, 0 gives the sunken look and 1 the raised one; 5 shows that another nonzero value
    // counts as raised.
    int io, lit, shade;
  } cases[] = {{1, WHITE, DARKGRAY}, {0, DARKGRAY, WHITE}, {5, WHITE, DARKGRAY}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.io);
    wt::clear(BLUE);
    panel p(100, 100, 50, 20, 2, c.io, LIGHTGRAY, 0);
    // The arguments place the face, and the box lies one bevel outside it: 100 - 2 = 98, and 50 +
    // 2 * 2 = 54 wide.
    EXPECT_EQ(p.getX(), 98);
    EXPECT_EQ(p.getY(), 98);
    EXPECT_EQ(p.getW(), 54);
    EXPECT_EQ(p.getH(), 24);
    EXPECT_EQ(p.shown(), 0);
    p.show();
    EXPECT_EQ(p.shown(), 1);
    expect_box(100, 100, 149, 119, LIGHTGRAY);
    expect_frame(98, 98, 54, 24, 2, c.lit, c.shade);
    // Nothing outside the box.
    EXPECT_EQ(wt::count(97, 97, 152, 122, BLUE), 56 * 26 - 54 * 24);
  }
}

TEST(Panel, FaceColourGivesTheLitEdge) {
  wt::clear(BLACK);
  panel p(20, 20, 10, 10, 3, 1, GREEN, 0);
  p.show();
  // The lit edge is the face colour plus eight in the BGI numbering: GREEN 2 gives LIGHTGREEN 10,
  // and RED 4 below gives LIGHTRED 12. The shade stays DARKGRAY.
  expect_frame(17, 17, 16, 16, 3, LIGHTGREEN, DARKGRAY);
  expect_box(20, 20, 29, 29, GREEN);
  p.setbkgclr(RED);
  EXPECT_EQ(px(20, 20), GREEN) << "setbkgclr does not redraw";
  p.show();
  expect_box(20, 20, 29, 29, RED);
  expect_frame(17, 17, 16, 16, 3, LIGHTRED, DARKGRAY);
}

TEST(Panel, MovetoAndResizeTakeFaceCoordinates) {
  wt::pattern();
  const auto before = wt::surface();
  panel p(100, 100, 40, 20, 2, 1, LIGHTGRAY, 1);
  p.moveto(200, 150);  // hidden: only the place changes
  EXPECT_EQ(p.getX(), 198);
  EXPECT_EQ(p.getY(), 148);
  EXPECT_EQ(wt::surface(), before);
  p.show();
  p.moveto(300, 200);
  expect_box(300, 200, 339, 219, LIGHTGRAY);
  EXPECT_EQ(px(198, 148), before[148 * 640 + 198]) << "old place restored";
  // The face corner stays at (300, 200). The larger box covers new ground, whose background must
  // be saved before drawing; the final hide checks that.
  p.resize(60, 30);
  EXPECT_EQ(p.getW(), 64);
  EXPECT_EQ(p.getH(), 34);
  expect_box(300, 200, 359, 229, LIGHTGRAY);
  expect_frame(298, 198, 64, 34, 2, WHITE, DARKGRAY);
  p.hide();
  EXPECT_EQ(wt::surface(), before);
}

TEST(Bevel, OuterFrameBandAndSunkenInnerPanel) {
  wt::clear(BLUE);
  bevel b(200, 200, 60, 40, 2, 3, LIGHTGRAY, 0);
  // Two bevels of 2 and the band of 3 lie outside the inner face: 200 - 7 = 193, and 60 + 2 * 7 =
  // 74 wide.
  EXPECT_EQ(b.getX(), 193);
  EXPECT_EQ(b.getW(), 74);
  b.show();
  expect_frame(193, 193, 74, 54, 2, WHITE, DARKGRAY);
  expect_box(195, 195, 264, 197, LIGHTGRAY);  // the band above the inner panel
  expect_frame(198, 198, 64, 44, 2, DARKGRAY, WHITE);
  expect_box(200, 200, 259, 239, LIGHTGRAY);
  // These are the first pixels past two opposite corners; the far one is at 193 + 74 = 267 and 193
  // + 54 = 247.
  EXPECT_EQ(px(192, 192), BLUE);
  EXPECT_EQ(px(267, 247), BLUE);
}

TEST(Bevel, MovedAndResizedByItsInnerFace) {
  wt::pattern();
  const auto before = wt::surface();
  bevel b(100, 100, 60, 40, 2, 3, LIGHTGRAY, 1);
  b.show();
  b.moveto(300, 250);
  EXPECT_EQ(b.getX(), 293);
  expect_frame(298, 248, 64, 44, 2, DARKGRAY, WHITE);
  expect_box(300, 250, 359, 289, LIGHTGRAY);
  b.resize(100, 20);
  EXPECT_EQ(b.getW(), 114);
  EXPECT_EQ(b.getH(), 34);
  expect_frame(293, 243, 114, 34, 2, WHITE, DARKGRAY);
  expect_frame(298, 248, 104, 24, 2, DARKGRAY, WHITE);
  b.hide();
  EXPECT_EQ(wt::surface(), before);
  // A hidden bevel moves without drawing anything, its inner panel included.
  b.moveto(50, 50);
  b.resize(30, 30);
  EXPECT_EQ(wt::surface(), before);
  b.show();
  // The inner panel followed the hidden moveto and resize: 50 - 2 = 48 and 30 + 2 * 2 = 34. Left
  // at its old place, it would be drawn outside its own frame.
  expect_frame(48, 48, 34, 34, 2, DARKGRAY, WHITE);
  b.hide();
  EXPECT_EQ(wt::surface(), before);
}

TEST(Checkbox, CrossAndItsRemoval) {
  // With keep at 0 there is no saved background to fall back on, so taking the cross off has to
  // work by redrawing the face.
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    wt::clear(BLUE);
    checkbox cb(50, 60, 9, 9, 1, LIGHTGRAY, keep);
    cb.select();  // hidden: nothing
    EXPECT_EQ(cb.is_selected(), 0);
    EXPECT_EQ(px(50, 60), BLUE);
    cb.show();
    expect_frame(49, 59, 11, 11, 1, DARKGRAY, WHITE);
    expect_box(50, 60, 58, 68, LIGHTGRAY);
    cb.select();
    EXPECT_EQ(cb.is_selected(), 1);
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(px(50 + i, 60 + i), BLACK);
      EXPECT_EQ(px(58 - i, 60 + i), BLACK);
    }
    // Two diagonals of nine pixels share the centre, 9 + 9 - 1 = 17, so no other pixel of the face
    // is black.
    EXPECT_EQ(wt::count(50, 60, 58, 68, BLACK), 17);
    cb.show();
    EXPECT_EQ(cb.is_selected(), 0);
    expect_box(50, 60, 58, 68, LIGHTGRAY);
  }
}

TEST(Checkbox, ThickCross) {
  wt::clear(BLUE);
  checkbox cb(50, 60, 12, 12, 1, LIGHTGRAY, 0);
  cb.setline(THICK_WIDTH);
  cb.show();
  cb.select();
  // Thin diagonals on an even side of 12 share no pixel and give 24, well short of the bound of
  // 34.
  EXPECT_GT(wt::count(50, 60, 61, 71, BLACK), 2 * 12 + 10) << "a cross three pixels wide";
}

TEST(Rbutton, SocketAndDot) {
  wt::clear(BLUE);
  rbutton r(200, 150, 6, BLUE + 0, 0);
  r.chgclr(BLUE);
  // The box is the centre pixel plus the radius on both sides: 2 * 6 + 1 = 13, columns 194 to 206.
  EXPECT_EQ(r.getX(), 194);
  EXPECT_EQ(r.getY(), 144);
  EXPECT_EQ(r.getW(), 13);
  EXPECT_EQ(r.getH(), 13);
  wt::clear(GREEN);
  r.show();
  EXPECT_EQ(px(200, 150), LIGHTGRAY);
  EXPECT_EQ(px(200, 144), DARKGRAY);  // top and left of the rim: shaded
  EXPECT_EQ(px(194, 150), DARKGRAY);
  EXPECT_EQ(px(200, 156), WHITE);     // bottom and right: lit
  EXPECT_EQ(px(206, 150), WHITE);
  // Nothing outside the box.
  EXPECT_EQ(wt::count(193, 143, 207, 157, GREEN) - wt::count(194, 144, 206, 156, GREEN), 15 * 15 - 13 * 13);
  EXPECT_EQ(r.is_selected(), 0);
  r.select();
  EXPECT_EQ(r.is_selected(), 1);
  // The dot's light falls the opposite way to the socket's: white at its top and left, where the
  // socket's rim is shaded. Its edges lie at 150 - 3 and 150 + 3.
  EXPECT_EQ(px(200, 150), BLUE);
  EXPECT_EQ(px(200, 147), WHITE);     // the dot of radius 3 is raised
  EXPECT_EQ(px(197, 150), WHITE);
  EXPECT_EQ(px(200, 153), DARKGRAY);
  EXPECT_EQ(px(203, 150), DARKGRAY);
  EXPECT_EQ(px(200, 146), LIGHTGRAY);  // the socket around it stays
  EXPECT_EQ(px(200, 144), DARKGRAY);
  r.show();
  EXPECT_EQ(r.is_selected(), 0);
  EXPECT_EQ(px(200, 150), LIGHTGRAY);
}

TEST(Rbutton, SelectWhileHiddenAndMoveByCentre) {
  wt::pattern();
  const auto before = wt::surface();
  rbutton r(100, 100, 5, RED, 1);
  r.select();
  EXPECT_EQ(r.is_selected(), 0);
  EXPECT_EQ(wt::surface(), before);
  r.moveto(300, 300);
  EXPECT_EQ(r.getX(), 295);
  r.show();
  // Radius 8 around 300 gives a left edge of 292 and a width of 2 * 8 + 1 = 17; holding the old
  // edge of 295 would shift the button.
  r.resize(8);  // keeps the centre
  EXPECT_EQ(r.getX(), 292);
  EXPECT_EQ(r.getW(), 17);
  EXPECT_EQ(px(300, 292), DARKGRAY);
  r.moveto(400, 200);
  EXPECT_EQ(px(400, 192), DARKGRAY);
  r.hide();
  EXPECT_EQ(wt::surface(), before);
  rbutton tiny(50, 50, 2, RED, 0);  // no room for a dot: the socket only
  tiny.show();
  tiny.select();
  EXPECT_EQ(tiny.is_selected(), 1);
}

// The drawing contract of every widget: the pointer is hidden while it draws
// (its show level comes back), the settings come back, and the background is
// saved before the first pixel, so hiding puts the screen back exactly.
TEST(Contract, SettingsPointerAndBackground) {
  // Each entry takes one widget through show and hide, and the widget is gone when the entry
  // returns, so the checks after the call cover its destructor too. Panel and bevel ignore the
  // flag.
  const std::vector<std::function<void(bool)>> widgets = {
      [](bool) {
        panel w(100, 100, 50, 20, 2, 1, LIGHTGRAY, 1);
        w.show();
        w.show();  // shown again: no second capture
        w.hide();
      },
      [](bool) {
        bevel w(100, 100, 50, 20, 2, 3, LIGHTGRAY, 1);
        w.show();
        w.hide();
      },
      [](bool sel) {
        checkbox w(100, 100, 9, 9, 1, LIGHTGRAY, 1);
        w.show();
        if (sel) w.select();
        // This show takes the cross off but must not save the background again, or the box itself
        // would be saved and come back at hide.
        w.show();
        if (sel) w.select();
        w.hide();
      },
      [](bool sel) {
        rbutton w(100, 100, 7, RED, 1);
        w.show();
        if (sel) w.select();
        w.hide();
      },
  };
  for (size_t i = 0; i < widgets.size(); ++i)
    for (bool sel : {false, true}) {
      SCOPED_TRACE(i);
      wt::pattern();
      wt::odd_settings();
      const auto before = wt::surface();
      // Taken after odd_settings, so a widget that leaves its own settings behind is caught by the
      // comparison.
      const auto settings = wt::Settings::now();
      const int level = mouse.level();
      widgets[i](sel);
      EXPECT_EQ(wt::surface(), before);
      EXPECT_TRUE(wt::Settings::now() == settings);
      EXPECT_EQ(mouse.level(), level);
    }
}

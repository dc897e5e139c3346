// The mouse: show level, pointer shapes, bounds, exclusion area, motion
// counters and the event queue of the driver's event routine.
#include <gtest/gtest.h>

#include "gui/gmouse.h"
#include "host/input.h"

namespace {

TEST(PlatformMouse, ShowLevelRules) {
  mouse.init();
  EXPECT_EQ(mouse.level(), -100);
  EXPECT_FALSE(host::pointer_state().visible);
  mouse.show();                                  // disarmed: -99, still hidden
  EXPECT_EQ(mouse.level(), -99);
  EXPECT_FALSE(host::pointer_state().visible);
  mouse.arm();
  EXPECT_EQ(mouse.level(), 0);
  EXPECT_FALSE(host::pointer_state().visible);   // arming shows nothing
  mouse.show();
  EXPECT_TRUE(host::pointer_state().visible);
  mouse.show();
  mouse.hide();                                  // level 2 -> 1 -> 2 ... stays shown
  EXPECT_EQ(mouse.level(), 1);
  EXPECT_TRUE(host::pointer_state().visible);
  mouse.show();
  mouse.hide();
  mouse.show();
  EXPECT_EQ(mouse.level(), 2);
  EXPECT_TRUE(host::pointer_state().visible);
  mouse.hide();
  mouse.hide();
  EXPECT_EQ(mouse.level(), 0);
  EXPECT_FALSE(host::pointer_state().visible);
  mouse.show();
  mouse.disarm();
  EXPECT_EQ(mouse.level(), -100);
  EXPECT_FALSE(host::pointer_state().visible);
  mouse.show();
  mouse.init();                                  // a reset disarms
  EXPECT_EQ(mouse.level(), -100);
  EXPECT_FALSE(host::pointer_state().visible);
}

TEST(PlatformMouse, NewPointerShapes) {
  mouse.init();
  mouse.newpointer(6);
  host::PointerState p = host::pointer_state();
  EXPECT_EQ(p.hot_x, 7);
  EXPECT_EQ(p.hot_y, 7);
  EXPECT_EQ(p.screen[4], 0x8001);
  EXPECT_EQ(p.cursor[1], 0x7FFE);
  EXPECT_EQ(p.cursor[13], 0x7FFE);
  for (int bad : {0, 7, -1}) {
    mouse.newpointer(bad);
    host::PointerState q = host::pointer_state();
    EXPECT_EQ(q.hot_x, 7) << bad;
    EXPECT_EQ(q.hot_y, 7) << bad;
    EXPECT_EQ(q.cursor[1], 0x7FFE) << bad;
  }
  const struct { int type, hx, hy; uint16_t screen0, cursor5; } shapes[] = {
      {1, 1, 1, 0xFFFF, 0x3C00}, {2, 5, 1, 0xF9FF, 0x1F80}, {3, 0, 3, 0xFE1F, 0x00C0},
      {4, 6, 7, 0xFFF0, 0x0060}, {5, 5, 0, 0xE1FF, 0x13FF}, {6, 7, 7, 0x0000, 0x0C30}};
  for (const auto& s : shapes) {
    mouse.newpointer(s.type);
    host::PointerState q = host::pointer_state();
    EXPECT_EQ(q.hot_x, s.hx) << s.type;
    EXPECT_EQ(q.hot_y, s.hy) << s.type;
    EXPECT_EQ(q.screen[0], s.screen0) << s.type;
    EXPECT_EQ(q.cursor[5], s.cursor5) << s.type;
  }
}

TEST(PlatformMouse, PositionButtonsAndBounds) {
  mouse.init();
  mouse.setbounds(0, 624, 0, 464);
  host::set_mouse(100, 200, 1);
  EXPECT_EQ(mouse.getmX(), 100);
  EXPECT_EQ(mouse.getmY(), 200);
  EXPECT_EQ(mouse.getbutton(1), 1);
  EXPECT_EQ(mouse.getbutton(2), 0);
  EXPECT_EQ(mouse.btnpressed(), 1);
  host::set_mouse(700, -5, 4);                   // clamped to the bounds
  EXPECT_EQ(mouse.getmX(), 624);
  EXPECT_EQ(mouse.getmY(), 0);
  EXPECT_EQ(mouse.getbutton(1), 0);
  EXPECT_EQ(mouse.getbutton(7), 1);
  EXPECT_EQ(mouse.btnpressed(), 1);
  host::set_mouse(50, 50, 0);
  EXPECT_EQ(mouse.btnpressed(), 0);
  mouse.setbounds(200, 100, 300, 250);           // reversed limits are put in order
  EXPECT_EQ(mouse.getmX(), 100);
  EXPECT_EQ(mouse.getmY(), 250);
  mouse.moveptr(639, 0);
  EXPECT_EQ(mouse.getmX(), 200);
  EXPECT_EQ(mouse.getmY(), 250);
  mouse.init();                                  // a reset frees the whole surface
  mouse.moveptr(639, 479);
  EXPECT_EQ(mouse.getmX(), 639);
  EXPECT_EQ(mouse.getmY(), 479);
}

TEST(PlatformMouse, MotionCountersReadAndClearBoth) {
  mouse.init();
  mouse.moveptr(100, 100);
  host::set_mouse(110, 105, 0);
  host::set_mouse(700, 105, 0);                  // past the bound: still counted
  EXPECT_EQ(mouse.getrecentX(), 600);            // 8 mickeys per 8 pixels across
  EXPECT_EQ(mouse.getrecentY(), 0);              // the X read cleared both
  host::set_mouse(700, 125, 0);
  EXPECT_EQ(mouse.getrecentY(), 40);             // 16 per 8 pixels down
  mouse.setsens(16, 8);
  host::set_mouse(710, 129, 0);
  EXPECT_EQ(mouse.getrecentX(), 20);
}

TEST(PlatformMouse, ExclusionAreaHidesThePointerInside) {
  mouse.init();
  mouse.arm();
  mouse.show();
  mouse.setexclarea(100, 200, 100, 200);
  mouse.moveptr(150, 150);
  EXPECT_FALSE(host::pointer_state().visible);
  mouse.moveptr(201, 150);
  EXPECT_TRUE(host::pointer_state().visible);
  mouse.moveptr(100, 200);                       // edges belong to the area
  EXPECT_FALSE(host::pointer_state().visible);
  mouse.hide();
  mouse.show();                                  // the driver's show ends the area
  EXPECT_TRUE(host::pointer_state().visible);
  mouse.init();
}

TEST(PlatformMouse, EventQueueHoldsFortyNineInOrder) {
  mouse.init();
  int x, y, b;
  EXPECT_EQ(mouse.nextevent(x, y, b), 0);        // nothing until the routine is installed
  host::set_mouse(1, 1, 1);
  EXPECT_EQ(mouse.nextevent(x, y, b), 0);
  host::set_mouse(1, 1, 0);
  mouse.setdefhndlr();
  for (int i = 0; i < 60; ++i) {
    host::set_mouse(i, i + 1, 0);                // motion alone is not in the mask
    host::set_mouse(i, i + 1, (i % 2 == 0) ? 1 : 0);
  }
  // 30 presses and 30 releases happened; only 49 were kept.
  for (int i = 0; i < 49; ++i) {
    ASSERT_EQ(mouse.nextevent(x, y, b), 1) << i;
    EXPECT_EQ(x, i) << i;
    EXPECT_EQ(y, i + 1) << i;
    EXPECT_EQ(b, (i % 2 == 0) ? 2 : 4) << i;
  }
  EXPECT_EQ(mouse.nextevent(x, y, b), 0);
  // Room again: a new event is kept and comes out next.
  host::set_mouse(300, 301, 1);
  ASSERT_EQ(mouse.nextevent(x, y, b), 1);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(b, 2);
  mouse.init();                                  // a reset removes the routine
  host::set_mouse(300, 301, 0);
  EXPECT_EQ(mouse.nextevent(x, y, b), 0);
}

}  // namespace

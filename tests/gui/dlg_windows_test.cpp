// Windows, radio panels, select bars and the item-list helpers: a sheet of
// them against its reference picture, their geometry, and their keys and
// mouse handling.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "gui/mids.h"
#include "gui/radiopanel.h"
#include "gui/scrollbar.h"
#include "gui/selectbar.h"
#include "gui/wndow.h"
#include "tests/gui/menu_support.h"
#include "tests/gui/widget_util.h"

using namespace menutest;

namespace {

constexpr int kDown = 336, kUp = 328;

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    freshscreen();
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 639, 479);
  }
  void TearDown() override {
    host::set_mouse(630, 470, 0);
    drainkeys();
  }
};

TEST(ItemLists, FindAndCut) {
  struct Case {
    const char* str;
    char c;
    int begin, find, find2;
  } cases[] = {{"N81,E71,O71", ',', 0, 3, 3},  {"N81,E71,O71", ',', 4, 7, 7},
               {"N81,E71,O71", ',', 8, 11, -1}, {"", ',', 0, 0, -1},
               {"a,,b", ',', 2, 2, 2},          {"abc", 'c', 2, 2, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(find_char(c.str, c.c, c.begin), c.find) << c.str << " " << c.begin;
    EXPECT_EQ(find_char2(c.str, c.c, c.begin), c.find2) << c.str << " " << c.begin;
  }
  char* s = mids("COM1:,COM2:", 6, 5);
  EXPECT_STREQ(s, "COM2:");
  delete[] s;
  s = mids("COM1:", 3, 10);  // cut at the end
  EXPECT_STREQ(s, "1:");
  delete[] s;
  EXPECT_EQ(count_items("a,,b"), 4 - 1);
  EXPECT_EQ(count_items(""), 1);
}

// One of each, as a dialog shows them.
void draw_sheet() {
  wndow w(30, 30, 280, 190, 1, 2, "Quit VyxTerm", 0);
  w.settxtclr(BLACK);
  w.show();
  radiopanel proto(60, 70, 0, 0, 2, "Protocol", "ASCII,Kermit,Xmodem,Xmodem-1k,Ymodem,Ymodem-G,Zmodem", 0);
  proto.setbkgclr(LIGHTGRAY);
  proto.selectbtn(3);
  proto.show();
  radiopanel port(360, 40, 100, 20, 2, "Port", "COM1:,COM2:,COM3:,COM4:", 0);
  port.show();
  port.selectbtn(2);
  vscroll v(200, 60, 15, 152, 10, 10, LIGHTGRAY, LIGHTGRAY, LIGHTGRAY, 0);
  v.setrange(0, 6);
  v.show();
  v.setpos(3);
  hscroll h(40, 250, 250, 15, 20, 10, LIGHTGRAY, LIGHTGRAY, CYAN, 0);
  h.setrange(0, 10);
  h.show();
  h.setpos(7);
  selectbar s(360, 200, 120, "N81,E71,O71", 12, 12, LIGHTGRAY, LIGHTGRAY, 0);
  s.preset("E71");
  s.show();
  s.pulldown();
  s.selitem(2);
  wndow small(360, 300, 200, 100, 2, 3, "A longer caption than fits in the bar of this one", 0);
  small.setcliclr(CYAN);
  small.show();
}

TEST_F(Dialogs, SheetMatchesTheReference) {
  draw_sheet();
  EXPECT_EQ(matchref("dialog_sheet.png"), "");
}

// The protocol choice as the transfer commands show it, for the docs too.
TEST_F(Dialogs, RadioPanelPicture) {
  setfillstyle(SOLID_FILL, BLACK);
  bar(0, 0, 639, 479);
  radiopanel p(279, 180, 0, 0, 2, "Protocol", "ASCII,Kermit,Xmodem,Xmodem-1k,Ymodem,Ymodem-G,Zmodem", 0);
  p.setbkgclr(LIGHTGRAY);
  p.show();
  p.selectbtn(7);
  EXPECT_EQ(matchref("dialog_radiopanel.png", "radiopanel.png"), "");
}

TEST_F(Dialogs, WindowGeometry) {
  // Depth 1, band 2, inner face (30, 30, 280, 190): box (26, 26, 288, 198).
  wndow w(30, 30, 280, 190, 1, 2, "Quit VyxTerm", 1);
  EXPECT_EQ(w.getX(), 26);
  EXPECT_EQ(w.getY(), 26);
  EXPECT_EQ(w.getW(), 288);
  EXPECT_EQ(w.clienttop(), 26 + 20);
  wt::pattern();
  const std::vector<uint8_t> before = surface();
  w.show();
  // Close button box at the inner face's corner; the caption bar beside it.
  // Close button: box (30, 30, 13, 13), a black outline, then its frame.
  wt::expect_frame(30, 30, 13, 13, 2, WHITE, DARKGRAY, 1);
  EXPECT_EQ(px(30, 30), BLACK);
  w.setcliclr(CYAN);
  wt::expect_box(30, 47, 309, 219, CYAN);
  EXPECT_NE(px(100, 45), CYAN);
  // The groove under the caption bar: light, then the band, then dark.
  EXPECT_EQ(px(100, 43), WHITE);
  EXPECT_EQ(px(100, 44), LIGHTGRAY);
  EXPECT_EQ(px(100, 45), LIGHTGRAY);
  // The caption, centred on the bar at x 177: from x 129 on the line y 37.
  EXPECT_EQ(readtext(129, 37, 12, LIGHTGRAY), "Quit VyxTerm");
  EXPECT_EQ(w.clbtnpressed(), 0);
  host::set_mouse(35, 35, 0);
  EXPECT_EQ(w.clbtnhit(), 1);
  w.clbtnprs();
  EXPECT_EQ(w.clbtnpressed(), 1);
  w.hide();
  EXPECT_TRUE(surface() == before);
  EXPECT_EQ(w.clbtnhit(), 0);
}

TEST_F(Dialogs, RadioPanelGrowsToFit) {
  // Seven items from a box of 0 by 0, depth 2: (8 + 7) * 8 + 2 * 2 + 2 high;
  // wide enough for "Xmodem-1k" (72 pixels): 8 + 72 + 2 * 2 + 18.
  radiopanel p(100, 100, 0, 0, 2, "Protocol", "ASCII,Kermit,Xmodem,Xmodem-1k,Ymodem,Ymodem-G,Zmodem", 0);
  EXPECT_EQ(p.numitems(), 7);
  p.show();
  EXPECT_EQ(p.getH(), 15 * 8 + 2 * 2 + 2);
  EXPECT_EQ(p.getW(), 8 + 72 + 4 + 18);
  // A wide heading widens it; more than 20 items keep the first 20.
  radiopanel q(0, 0, 0, 0, 1, "Choose the transfer protocol", "a,b", 0);
  q.show();
  EXPECT_EQ(q.getW(), 224 + 2 + 2);
  radiopanel r(0, 0, 0, 0, 1, "", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22", 0);
  EXPECT_EQ(r.numitems(), 20);
  EXPECT_STREQ(r.item(20), "20");
  radiopanel e(0, 0, 0, 0, 1, "", "x,,y", 0);
  EXPECT_EQ(e.numitems(), 3);
  EXPECT_STREQ(e.item(2), "");
}

TEST_F(Dialogs, RadioPanelSelection) {
  radiopanel p(100, 100, 100, 20, 2, "Port", "COM1:,COM2:,COM3:,COM4:", 0);
  p.show();
  auto dot = [&](int i) { return px(p.radio(i).getX() + 6, p.radio(i).getY() + 6); };
  p.selectbtn(2);
  p.selectbtn(4);
  EXPECT_EQ(p.btnselected(), 4);
  EXPECT_EQ(dot(2), LIGHTGRAY);
  EXPECT_EQ(dot(4), BLACK);
  p.selectbtn(0);
  p.selectbtn(5);
  EXPECT_EQ(p.btnselected(), 4);
  p.btnclear();
  EXPECT_EQ(p.btnselected(), 0);
  EXPECT_EQ(dot(4), LIGHTGRAY);
  p.btnclear();  // nothing selected: nothing changes
  EXPECT_EQ(p.btnselected(), 0);
  // Item texts right of their buttons, heading above.
  // (from the text's top row, centre - 4, to the line readtext wants).
  EXPECT_EQ(readtext(p.getX() + 2 + 8 + 16, p.radio(3).getY() + 6 - 4 - centreoffset(), 5, BLUE), "COM3:");
  // A selection made before the panel is shown is drawn by show().
  radiopanel q(300, 100, 100, 20, 2, "Rate", "300,1200", 0);
  q.selectbtn(2);
  q.show();
  EXPECT_EQ(px(q.radio(2).getX() + 6, q.radio(2).getY() + 6), BLACK);
  EXPECT_EQ(px(q.radio(1).getX() + 6, q.radio(1).getY() + 6), LIGHTGRAY);
}

TEST_F(Dialogs, RadioPanelEvents) {
  radiopanel p(100, 100, 100, 20, 2, "Port", "COM1:,COM2:,COM3:,COM4:", 0);
  EXPECT_EQ(p.checkforevent(), 0) << "hidden";
  p.show();
  struct Case {
    std::vector<int> keys;
    int result, selected;
  } cases[] = {{{'a', kDown, 13}, 1, 0}, {{27}, 0, 0}, {{'x', 27, 13}, 0, 0}};
  for (const Case& c : cases) {
    for (int k : c.keys) host::push_key(k);
    EXPECT_EQ(p.checkforevent(), c.result);
    EXPECT_EQ(p.btnselected(), c.selected);
    drainkeys();
  }
  // A press on a radio button selects it.
  host::set_mouse(p.radio(3).getX() + 3, p.radio(3).getY() + 6, 1);
  EXPECT_EQ(p.btnhit(), 3);
  EXPECT_EQ(p.checkforevent(), 1);
  EXPECT_EQ(p.btnselected(), 3);
  // A press elsewhere is not an event; a key ends the wait.
  host::set_mouse(10, 10, 1);
  EXPECT_EQ(p.btnhit(), 0);
  {
    feeder f({[] { host::push_key(27); }});
    EXPECT_EQ(p.checkforevent(), 0);
  }
  EXPECT_EQ(p.btnselected(), 3);
}

// The select bar of the phone entry editor's settings: field face
// (100, 300, 120, 12), box (99, 299, 122, 14); the list below it from y 313,
// item i centred on y 320 + 10 i; the drop-down button box (222, 299, 16, 14).
class SelectBar : public Dialogs {
 protected:
  std::unique_ptr<selectbar> bar() {
    auto s = std::make_unique<selectbar>(100, 300, 120, "N81,E71,O71", 12, 12, LIGHTGRAY, LIGHTGRAY, 0);
    s->setcsrblink(0);
    s->preset("N81");
    s->show();
    return s;
  }
  static int itemy(int i) { return 316 + 10 * (i - 1); }
};

TEST_F(SelectBar, KeysOpenMoveAndChoose) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* want;
  } cases[] = {
      {"Down opens on the first item; Down, Enter takes the second", {kDown, kDown, 13, 13}, "E71"},
      {"Down stops at the last item", {kDown, kDown, kDown, kDown, kDown, 13, 13}, "O71"},
      {"Up stops at the first", {kDown, kDown, kUp, kUp, kUp, 13, 13}, "N81"},
      {"Esc closes and keeps the text", {kDown, kDown, 27, 13}, "N81"},
      {"other keys are ignored in the list", {kDown, 'x', kDown, 13, 13}, "E71"},
      {"editing goes on with the chosen text", {kDown, kDown, kDown, 13, 335, 'Z', 13}, "O71Z"},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::vector<uint8_t> before = surface();
    auto s = bar();
    for (int k : c.keys) host::push_key(k);
    EXPECT_STREQ(s->getinput(), c.want) << c.what;
    EXPECT_FALSE(keyhit()) << c.what;
    EXPECT_EQ(s->pulleddown(), 0) << c.what;
    EXPECT_EQ(readtext(103, 307, 4, LIGHTGRAY), std::string(c.want) + (std::strlen(c.want) < 4 ? " " : ""))
        << c.what;
    // The list is gone and what was under it is back.
    for (int y = 313; y < 347; ++y)
      for (int x = 99; x < 221; ++x) ASSERT_EQ(px(x, y), before[size_t(y * 640 + x)]) << c.what;
  }
}

TEST_F(SelectBar, ListDrawnWithHighlight) {
  auto s = bar();
  s->pulldown();
  EXPECT_EQ(readtext(103, 320, 3, LIGHTGRAY), "N81");
  EXPECT_EQ(readtext(103, 340, 3, LIGHTGRAY), "O71");
  s->selitem(2);
  EXPECT_EQ(s->itmselected(), 2);
  // The bar from x 102 to 217 over rows 325 to 334.
  wt::expect_box(102, 325, 102, 334, LIGHTRED);
  wt::expect_box(217, 325, 217, 334, LIGHTRED);
  EXPECT_EQ(px(218, 330), LIGHTGRAY);
  EXPECT_EQ(px(150, 324), LIGHTGRAY);
  char* item = s->getitem();
  EXPECT_STREQ(item, "E71");
  delete[] item;
  s->selitem(4);  // out of range: nothing changes
  EXPECT_EQ(s->itmselected(), 2);
  s->clritem();
  EXPECT_EQ(s->itmselected(), 0);
  EXPECT_EQ(s->getitem(), nullptr);
  struct Hit {
    int y, item;
  } hits[] = {{313, 1}, {itemy(1), 1}, {itemy(2), 2}, {344, 3}, {345, 0}, {346, 0}, {312, 0}};
  for (const Hit& h : hits) {
    host::set_mouse(150, h.y, 0);
    EXPECT_EQ(s->itmhit(), h.item) << h.y;
  }
  s->pushup();
  host::set_mouse(150, itemy(2), 0);
  EXPECT_EQ(s->itmhit(), 0);
}

TEST_F(SelectBar, MouseOpensAndChooses) {
  auto s = bar();
  std::atomic<int> highlighted{-1};
  std::atomic<int> open{-1};
  feeder f({[] { host::set_mouse(230, 305, 1); },  // press the drop-down button
            [] { host::set_mouse(230, 305, 0); },
            [&] {
              open = px(101, 316) == LIGHTGRAY && px(150, 314) == LIGHTGRAY;
              highlighted = px(103, itemy(1)) == LIGHTRED;
            },
            [] { host::set_mouse(150, itemy(3), 1); },  // press on O71, release on it
            [] { host::set_mouse(150, itemy(3), 0); },
            [] { host::push_key(13); }},
           150);
  EXPECT_STREQ(s->getinput(), "O71");
  EXPECT_EQ(open.load(), 1);
  EXPECT_EQ(highlighted.load(), 0) << "opened by the mouse with nothing highlighted";
  EXPECT_EQ(s->pulleddown(), 0);
}

TEST_F(SelectBar, ClickOutsideOrEnterWithoutChoiceKeepsTheText) {
  struct Case {
    const char* what;
    int x, y;  // where the second press goes (0: Enter instead)
  } cases[] = {{"a click outside closes", 50, 50}, {"Enter with nothing highlighted", 0, 0}};
  for (const Case& c : cases) {
    SetUp();
    const std::vector<uint8_t> before = surface();
    auto s = bar();
    std::vector<std::function<void()>> steps = {[] { host::set_mouse(230, 305, 1); },
                                                [] { host::set_mouse(230, 305, 0); }};
    if (c.x) {
      steps.push_back([&c] { host::set_mouse(c.x, c.y, 1); });
      steps.push_back([&c] { host::set_mouse(c.x, c.y, 0); });
    } else {
      steps.push_back([] { host::push_key(13); });
    }
    steps.push_back([] { host::push_key(13); });
    {
      feeder f(steps, 150);
      EXPECT_STREQ(s->getinput(), "N81") << c.what;
    }
    EXPECT_EQ(s->pulleddown(), 0) << c.what;
    for (int y = 313; y < 347; ++y)
      for (int x = 99; x < 221; ++x) ASSERT_EQ(px(x, y), before[size_t(y * 640 + x)]) << c.what;
  }
}

}  // namespace

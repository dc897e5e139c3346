// The menu bar: building menus, the headings, the pull-down and its saved
// background, and the whole keyboard and mouse interaction of checkforevent.
#include <gtest/gtest.h>

#include <ctime>

#include "ems/emmlib.h"
#include "gui/menubar.h"
#include "host/events.h"
#include "tests/gui/menu_support.h"

using namespace menutest;

namespace {

// Extended keys are reported as 256 plus the scan code, so Down is 256 + 80 = 336. Enter and Esc
// arrive as plain character codes below 256.
constexpr int kUp = 256 + 0x48, kDown = 256 + 0x50, kLeft = 256 + 0x4B, kRight = 256 + 0x4D;
constexpr int kF10 = 256 + 0x44, kEnter = 13, kEsc = 27;
// The offset of 256 keeps Alt keys apart from characters: Alt+D is 256 + 32 = 288, while 32 alone
// is a space.
constexpr int altkey(int scan) { return 256 + scan; }

// Fixture that gives each test a fresh screen and afterwards takes back the input it left. Mouse
// and key state live in the host rather than in the menu bar, so a button still down or a key
// still queued would otherwise reach the next test.
class MenuBar : public ::testing::Test {
 protected:
  void SetUp() override { freshscreen(); }
  void TearDown() override {
    host::set_mouse(630, 470, 0);
    drainkeys();
  }
  // Centre of heading `no`'s cell.
  static void pointat_heading(const menubar& b, int no, int buttons) {
    // The cell is taken from the menu's own record, so tests need no fixed coordinates. A heading
    // at X 3, Y 2, 48 wide and 12 high is pointed at in (27, 8). The menu number must exist, as
    // the record is used unchecked.
    const MenuTYPE* m = b.menu(no);
    host::set_mouse(m->X + m->Width / 2, m->Y + m->Height / 2, buttons);
  }
};

TEST_F(MenuBar, MainMenuRowsSeparatorsAndItemNumbers) {
  menubar b(2, 2, getmaxx() - 4, 12, 1, 15, 12, 0);
  // The list is split at commas into rows. An empty text and LINE each take up a row number, but
  // neither can be chosen, so row 4 (Quit) is item 2.
  b.addmenu("~Main", "Shell,,LINE,Quit    ALT+X", 50);
  ASSERT_EQ(b.nummenus(), 1);
  const char* rows[] = {"Shell", "", "LINE", "Quit    ALT+X"};
  for (int r = 1; r <= 4; r++) {
    ASSERT_NE(b.item(1, r), nullptr);
    EXPECT_STREQ(b.item(1, r)->Item, rows[r - 1]);
  }
  EXPECT_EQ(b.item(1, 5), nullptr);
  b.show();
  // pulldown() and numitems() take no menu number and work on the selected menu, so menuselect()
  // has to come first.
  b.menuselect(1);
  b.pulldown();
  EXPECT_EQ(b.numitems(), 2);
  // Rows from T + 6 = 20: 12 pixels each, 5 for the separator.
  EXPECT_EQ(b.item(1, 1)->Y, 20);
  // Row tops add up from 20: Shell takes 12 (32), the empty row 12 (44) and the separator 5 (49).
  EXPECT_EQ(b.item(1, 2)->Y, 32);
  EXPECT_EQ(b.item(1, 3)->Y, 44);
  EXPECT_EQ(b.item(1, 4)->Y, 49);
  EXPECT_EQ(b.item(1, 4)->X, 3 + 5);
  EXPECT_EQ(b.item(1, 4)->Width, 13 * 8 + 8);
  // The pointer on the Quit row is item 2; on the empty row and the
  // separator it is no item.
  host::set_mouse(30, 55, 0);
  EXPECT_EQ(b.itemhit(), 2);
  host::set_mouse(30, 25, 0);
  EXPECT_EQ(b.itemhit(), 1);
  host::set_mouse(30, 37, 0);
  EXPECT_EQ(b.itemhit(), 0);
  host::set_mouse(30, 46, 0);
  EXPECT_EQ(b.itemhit(), 0);
  // The same point is no item but still inside the pull-down. pdhit() and itemhit() together tell
  // a dead row from a press outside.
  EXPECT_EQ(b.pdhit(), 1);
  EXPECT_EQ(readtext(3 + 8, 49 + 6, 13, 1), "Quit    ALT+X");
  // Undone in the reverse order of opening, so that checkforevent() below starts from an idle bar.
  b.pushup();
  b.menuclear();

  // Alt+M opens it; Down twice reaches Quit.
  for (int k : {altkey(50), kDown, kDown, kEnter}) host::push_key(k);
  // Does not return until a choice or a cancel, so the keys are queued beforehand. The first Down
  // highlights Shell, the second skips the empty row and the separator to Quit.
  b.checkforevent();
  EXPECT_EQ(b.lastevntmenu(), 1);
  EXPECT_EQ(b.lastevntitem(), 2);
}

TEST_F(MenuBar, HeadingsTildeAndCellWidths) {
  menubar b(2, 2, getmaxx() - 4, 12, 1, 15, 12, 0);
  b.sethkhiclr(10);
  b.addmenu("~Main", "Shell", 50);
  b.addmenu("Scroll-~Back", "View", 48);
  b.show();
  const MenuTYPE* m1 = b.menu(1);
  const MenuTYPE* m2 = b.menu(2);
  EXPECT_EQ(m1->X, 3);
  EXPECT_EQ(m1->Y, 2);
  EXPECT_EQ(m1->Height, 12);
  EXPECT_EQ(m1->Width, 5 * 8 + 8);
  // The "~" counts in the width: 12 * 8 + 8.
  EXPECT_EQ(m2->Width, 104);
  // Headings are 8 pixels apart: 3 + 48 + 8 = 59.
  EXPECT_EQ(m2->X, m1->X + m1->Width + 8);

  std::vector<int> inks;
  // Twelve characters are read although eleven are drawn: the tilde is not shown, but its width
  // stays as a blank at the end. The letter after it, B at index 7, has the hot key colour.
  EXPECT_EQ(readtext(m2->X + 4, 8, 12, 1, &inks), "Scroll-Back ");
  for (int i = 0; i < 11; i++) EXPECT_EQ(inks[size_t(i)], i == 7 ? 10 : 15) << "character " << i;
  inks.clear();
  EXPECT_EQ(readtext(m1->X + 4, 8, 4, 1, &inks), "Main");
  EXPECT_EQ(inks[0], 10);

  // The highlighted heading sits on a bar of the highlight colour.
  b.menuselect(2);
  EXPECT_EQ(b.menuselected(), 2);
  EXPECT_EQ(px(m2->X + 1, m2->Y + 1), 12);
  // The bar of the highlight covers column X + Width, 59 + 104 = 163, which the hit test below no
  // longer counts as part of the heading.
  EXPECT_EQ(px(m2->X + m2->Width, m2->Y + m2->Height - 2), 12);
  EXPECT_EQ(readtext(m2->X + 4, 8, 11, 12), "Scroll-Back");
  b.menuclear();
  EXPECT_EQ(px(m2->X + 1, m2->Y + 1), 1);

  // The hit area includes its left edge and excludes X + Width: 59 is a hit, 163 is not. The gap
  // between two cells belongs to neither heading.
  host::set_mouse(m2->X, m2->Y, 0);
  EXPECT_EQ(b.menuhit(), 2);
  host::set_mouse(m2->X + m2->Width, m2->Y, 0);
  EXPECT_EQ(b.menuhit(), 0);
  host::set_mouse(m1->X + m1->Width + 2, m1->Y + 3, 0);
  EXPECT_EQ(b.menuhit(), 0);
}

// Keys to queue and the choice expected from them. Menu 0 with item 0 means cancelled; a menu with
// item 0 means Enter was pressed with no item highlighted.
struct KeyCase {
  const char* what;
  std::vector<int> keys;
  int menu, item;
};
// googletest finds this overload by the argument's type and prints the description in a failure
// instead of the raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class MenuKeys : public MenuBar, public ::testing::WithParamInterface<KeyCase> {};

// The whole sequence is queued before the modal loop starts, so it has to end in a key that closes
// the menu, Enter or Esc; otherwise the loop would go on waiting.
TEST_P(MenuKeys, ChoiceAndIdleAfterwards) {
  const KeyCase& c = GetParam();
  mainscreen s;
  // Taken after the main screen is drawn, so the comparison covers the bar's headings as well as
  // the area under the pull-down.
  const std::vector<uint8_t> before = surface();
  for (int k : c.keys) host::push_key(k);
  s.bar.checkforevent();
  EXPECT_EQ(s.bar.lastevntmenu(), c.menu);
  EXPECT_EQ(s.bar.lastevntitem(), c.item);
  EXPECT_EQ(s.bar.menuselected(), 0);
  EXPECT_EQ(s.bar.itemselected(), 0);
  EXPECT_EQ(s.bar.pulleddown(), 0);
  EXPECT_TRUE(surface() == before) << "the screen is not as it was";
  EXPECT_FALSE(keyhit()) << "keys left over";
}

// How a menu is opened decides where the highlight starts. An Alt key opens it with no item
// highlighted, so Alt+M, Down, Down is item 2. Enter or Down on a heading, and Left or Right with
// a pull-down open, start on item 1, so Alt+M, Right, Down is item 2 of menu 2. In the Setup case
// Up gives item 1, ten of the twelve Downs reach item 11 and the last two stay there.
INSTANTIATE_TEST_SUITE_P(
    MenuBarKeys, MenuKeys,
    ::testing::Values(
        KeyCase{"F10 then Enter opens, Enter picks item 1", {kF10, kEnter, kEnter}, 1, 1},
        KeyCase{"Enter with nothing highlighted gives item 0", {altkey(50), kEnter}, 1, 0},
        KeyCase{"Down on the last item stays", {altkey(50), kDown, kDown, kDown, kDown, kEnter}, 1, 2},
        KeyCase{"Up on item 1 stays", {altkey(20), kDown, kUp, kUp, kEnter}, 2, 1},
        KeyCase{"Up with no item highlighted gives item 1", {altkey(32), kUp, kEnter}, 3, 1},
        KeyCase{"Right on the last heading stays, bar only",
                {kF10, kRight, kRight, kRight, kRight, kRight, kRight, kEnter, kEnter}, 5, 1},
        KeyCase{"Right with a pull-down moves it", {altkey(50), kRight, kDown, kEnter}, 2, 2},
        KeyCase{"Right on the last heading with a pull-down", {altkey(31), kRight, kDown, kEnter}, 5, 2},
        KeyCase{"Left on the first heading stays", {kF10, kLeft, kDown, kEnter}, 1, 1},
        KeyCase{"Left with a pull-down", {altkey(31), kLeft, kEnter}, 4, 1},
        KeyCase{"Down opens a highlighted heading", {kF10, kRight, kDown, kDown, kEnter}, 2, 2},
        KeyCase{"a menu's Alt key switches menus", {altkey(50), kDown, altkey(48), kDown, kDown, kEnter}, 4, 2},
        KeyCase{"Esc cancels", {altkey(20), kDown, kEsc}, 0, 0},
        KeyCase{"Esc on a bare heading cancels", {kF10, kEsc}, 0, 0},
        KeyCase{"other keys are ignored inside", {altkey(50), 'q', 256 + 0x49, altkey(16), kDown, kEnter}, 1, 1},
        KeyCase{"Setup's last item", {altkey(31), kUp, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown,
                                      kDown, kDown, kDown, kDown, kEnter}, 5, 11}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(MenuBar, KeysThatAreNotTheMenusArePushedBack) {
  mainscreen s;
  const std::vector<uint8_t> before = surface();
  // An ordinary letter, an Alt+letter of no menu, PgUp and Alt+X.
  for (int k : {int('a'), altkey(16), 256 + 0x49, 0x12D}) {
    host::push_key(k);
    // With a foreign key waiting the call returns at once and leaves the key for the caller.
    s.bar.checkforevent();
    EXPECT_EQ(s.bar.lastevntmenu(), 0);
    EXPECT_EQ(s.bar.lastevntitem(), 0);
    ASSERT_TRUE(keyhit());
    EXPECT_EQ(getkey(), k);
    // The key comes back exactly once and with its code unchanged.
    EXPECT_FALSE(keyhit());
  }
  // Nothing waiting and no button: nothing happens.
  s.bar.checkforevent();
  EXPECT_EQ(s.bar.lastevntmenu(), 0);
  // A button down away from the headings does not start the menus.
  host::set_mouse(300, 200, 1);
  s.bar.checkforevent();
  EXPECT_EQ(s.bar.lastevntmenu(), 0);
  EXPECT_TRUE(surface() == before);
}

TEST_F(MenuBar, HotKeyQueries) {
  mainscreen s;
  EXPECT_EQ(s.bar.htkypressed(), 0);
  host::push_key(altkey(32));
  // Only looks at the waiting key: it answers with the menu's number, and the key can still be
  // read afterwards.
  EXPECT_EQ(s.bar.htkypressed(), 3);
  ASSERT_TRUE(keyhit());
  EXPECT_EQ(getkey(), altkey(32));
  host::push_key(32);  // a space has the same number as Alt+D's scan code
  EXPECT_EQ(s.bar.htkypressed(), 0);
  EXPECT_EQ(getkey(), 32);
  // ishtkey() takes the bare scan code without the 256. F10's code, 0x44, starts the menus but
  // belongs to no single menu, so it gives 0.
  EXPECT_EQ(s.bar.ishtkey(48), 4);
  EXPECT_EQ(s.bar.ishtkey(0x44), 0);
  EXPECT_EQ(s.bar.ishtkey(0), 0);
}

// Where the second press goes and the choice expected; 0, 0 is a cancel.
struct ClickCase {
  const char* what;
  int x, y;
  int menu, item;
};
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.what; }

class MenuClicks : public MenuBar, public ::testing::WithParamInterface<ClickCase> {};

// A press on the Main heading opens it; after the release a press at
// (x, y) decides.
TEST_P(MenuClicks, PressOnHeadingThenAt) {
  const ClickCase& c = GetParam();
  mainscreen s;
  const std::vector<uint8_t> before = surface();
  // The button must be down before checkforevent() is called, since a press on a heading is what
  // starts the menus here.
  pointat_heading(s.bar, 1, 1);
  {
    // checkforevent() holds this thread, so the feeder supplies the release and the second click
    // meanwhile. The release stays on the heading and leaves the menu open.
    feeder f({[] { host::set_mouse(20, 8, 0); },
              [&c] { host::set_mouse(c.x, c.y, 1); },
              [&c] { host::set_mouse(c.x, c.y, 0); }});
    s.bar.checkforevent();
  }
  EXPECT_EQ(s.bar.lastevntmenu(), c.menu);
  EXPECT_EQ(s.bar.lastevntitem(), c.item);
  EXPECT_EQ(s.bar.pulleddown(), 0);
  EXPECT_TRUE(surface() == before);
}

// Rows as in the main menu test: y 55 lies in Quit's row (49 to 60), y 21 in Shell's (20 to 31). A
// press on a row without an item, on the frame or outside closes the menu with no choice.
INSTANTIATE_TEST_SUITE_P(
    MenuBarClicks, MenuClicks,
    ::testing::Values(ClickCase{"Quit", 40, 55, 1, 2},  //
                      ClickCase{"Shell", 12, 21, 1, 1},
                      ClickCase{"separator", 40, 46, 0, 0},
                      ClickCase{"empty row", 40, 37, 0, 0},
                      ClickCase{"left frame", 2, 25, 0, 0},
                      ClickCase{"bottom cap", 40, 63, 0, 0},
                      ClickCase{"terminal area", 300, 200, 0, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(MenuBar, PressOnAnotherHeadingSwitchesMenus) {
  mainscreen s;
  pointat_heading(s.bar, 2, 1);
  const MenuTYPE* setup = s.bar.menu(5);
  {
    feeder f({[] { host::set_mouse(100, 8, 0); },
              [setup] { host::set_mouse(setup->X + 10, setup->Y + 5, 1); },
              [setup] { host::set_mouse(setup->X + 10, setup->Y + 5, 0); },
              // Save Config: the tenth row of Setup.
              [] { host::set_mouse(380, 20 + 9 * 12 + 6, 1); },
              [] { host::set_mouse(380, 20 + 9 * 12 + 6, 0); }});
    // The tenth row starts at 20 + 9 * 12 = 128, so the last press at y 134 is in its middle.
    s.bar.checkforevent();
  }
  EXPECT_EQ(s.bar.lastevntmenu(), 5);
  EXPECT_EQ(s.bar.lastevntitem(), 10);
}

// The rows of a pull-down that is not drawn any more cannot be picked.
TEST_F(MenuBar, ClickWhereAClosedPullDownWasCancels) {
  mainscreen s;
  host::push_key(altkey(50));
  host::push_key(kEsc);
  s.bar.checkforevent();  // Main was open once: its rows are recorded
  // F10 highlights a heading without opening it, so the press at (40, 55), where Quit was drawn,
  // must not count as item 2.
  host::push_key(kF10);
  {
    feeder f({[] { host::set_mouse(40, 55, 1); }, [] { host::set_mouse(40, 55, 0); }});
    s.bar.checkforevent();
  }
  EXPECT_EQ(s.bar.lastevntmenu(), 0);
  EXPECT_EQ(s.bar.lastevntitem(), 0);
  EXPECT_EQ(s.bar.menuselected(), 0);
}

TEST_F(MenuBar, PullDownBackgroundInExpandedMemoryAndWithout) {
  mainscreen s;
  // Something to save: a pattern under the pull-down's place.
  for (int y = 15; y < 200; y++)
    for (int x = 0; x < 300; x++) putpixel(x, y, (x * 7 + y * 3) % 16);
  // Neighbouring pixels of the pattern differ in colour, so a background put back even one pixel
  // off would show in the comparison.
  const std::vector<uint8_t> before = surface();

  // Page counts are compared with this reading rather than a fixed number, so the test does not
  // depend on the size of expanded memory.
  const int free0 = emm_pgsleft();
  ASSERT_GT(free0, 0);
  s.bar.menuselect(5);
  s.bar.pulldown();
  EXPECT_GT(s.bar.bkgpages(), 0);
  EXPECT_EQ(emm_pgsleft(), free0 - s.bar.bkgpages());
  s.bar.pushup();
  s.bar.menuclear();
  EXPECT_EQ(emm_pgsleft(), free0);
  EXPECT_TRUE(surface() == before);

  // Expanded memory exhausted: the pull-down still opens, its background
  // on the heap, and closing it puts the screen back.
  const int hog = emm_maloc(free0);
  ASSERT_NE(hog, 0);
  EXPECT_EQ(emm_pgsleft(), 0);
  s.bar.menuselect(1);
  s.bar.pulldown();
  EXPECT_EQ(s.bar.pulleddown(), 1);
  EXPECT_EQ(s.bar.bkgpages(), 0);
  // The pattern has colour (700 + 75) % 16 = 7 at this point, so 1 shows that the pull-down really
  // was drawn.
  EXPECT_EQ(px(100, 25), 1);  // the face of the Shell row
  s.bar.pushup();
  s.bar.menuclear();
  EXPECT_TRUE(surface() == before);
  // Given back here because the pages would otherwise stay taken for later tests.
  emm_free(hog);
  EXPECT_EQ(emm_pgsleft(), free0);
}

TEST_F(MenuBar, DelMenu) {
  mainscreen s;
  s.bar.menuselect(2);
  s.bar.pulldown();
  // Deleting the open menu closes its pull-down first. Later menus move down by one with their hot
  // keys, so Alt+D goes from menu 3 to 2.
  s.bar.delmenu(2);
  EXPECT_EQ(s.bar.pulleddown(), 0);
  EXPECT_EQ(s.bar.nummenus(), 4);
  EXPECT_EQ(s.bar.ishtkey(20), 0);
  EXPECT_EQ(s.bar.ishtkey(32), 2);
  // Numbers outside 1 to nummenus() are ignored.
  s.bar.delmenu(9);
  s.bar.delmenu(0);
  EXPECT_EQ(s.bar.nummenus(), 4);
  EXPECT_STREQ(s.bar.menu(4)->Heading, "~Setup");
}

TEST_F(MenuBar, LongTextsAndEmptyLists) {
  menubar b(2, 2, 400, 12, 1, 15, 12, 0);
  b.addmenu("A heading that is far longer than the thirty-nine characters", "", 30);
  // A trailing comma adds an empty row: this list has the four rows "one", "", "two" and "".
  b.addmenu("~X", "one,,two,", 45);
  EXPECT_EQ(std::strlen(b.menu(1)->Heading), 39u);
  ASSERT_NE(b.item(1, 1), nullptr);  // "" is one empty row
  EXPECT_STREQ(b.item(1, 1)->Item, "");
  EXPECT_EQ(b.item(1, 2), nullptr);
  EXPECT_STREQ(b.item(2, 3)->Item, "two");
  EXPECT_STREQ(b.item(2, 4)->Item, "");
  b.show();
  // A menu with no selectable item: Down and Enter choose nothing.
  for (int k : {altkey(30), kDown, kUp, kEnter}) host::push_key(k);
  b.checkforevent();
  // Enter still reports the menu, with item 0, as there was nothing to highlight.
  EXPECT_EQ(b.lastevntmenu(), 1);
  EXPECT_EQ(b.lastevntitem(), 0);
}

// This find_char gives -1 when nothing is found, also for a start past the end; the free function
// of the same name in the item list tests gives the string's length.
TEST(MenuBarStrings, FindCharAndMids) {
  EXPECT_EQ(menubar::find_char("a,b,,c", ',', 0), 1);
  EXPECT_EQ(menubar::find_char("a,b,,c", ',', 2), 3);
  EXPECT_EQ(menubar::find_char("a,b,,c", ',', 5), -1);
  EXPECT_EQ(menubar::find_char("a,b", ',', 40), -1);
  // A negative start counts as 0, a negative count gives an empty string, and a count past the end
  // is cut: from 8, 20 characters of the 11 long text leave "M2:".
  struct {
    int begin, count;
    const char* want;
  } cases[] = {{6, 5, "COM2:"}, {0, 4, "COM1"}, {8, 20, "M2:"}, {30, 2, ""}, {-3, 2, "CO"}, {2, -1, ""}};
  for (auto& c : cases) {
    char* s = menubar::mids("COM1:,COM2:", c.begin, c.count);
    EXPECT_STREQ(s, c.want) << c.begin << "," << c.count;
    // The caller owns the returned array, also when the string is empty.
    delete[] s;
  }
}

// A key that comes while the menu waits inside its modal loop reaches it:
// Esc closes the menu without a choice.
TEST_F(MenuBar, KeyArrivingDuringTheWaitClosesTheMenu) {
  mainscreen s;
  host::push_key(altkey(50));
  {
    // Esc is not queued with Alt+M, so the loop runs out of keys and has to notice one that
    // arrives later.
    feeder f({[] { host::push_key(kEsc); }}, 400);
    s.bar.checkforevent();
  }
  EXPECT_EQ(s.bar.lastevntmenu(), 0);
  EXPECT_EQ(s.bar.lastevntitem(), 0);
}

}  // namespace

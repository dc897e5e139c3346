// The text input field: capacity, the editing keys, Shift and mouse
// highlights, the keys that leave the field, and the cursor.
#include <gtest/gtest.h>

#include <atomic>

#include "gui/instrn.h"
#include "tests/gui/menu_support.h"

using namespace menutest;

namespace {

// Drives a text input field with queued keys and fed mouse events, then checks its text, cursor
// position, leaving key and pixels. getinput() is modal, so keys are either queued before the call
// or supplied by a feeder thread while it waits. The field has to be shown first, and its cursor
// position carries over from one getinput() to the next, which the editing table uses to place the
// cursor. Shift, mouse and key queue outlive a test, so the fixture resets them before and after.
constexpr int kHome = 327, kEnd = 335, kLeft = 331, kRight = 333, kUp = 328, kDown = 336;
// Keys without a character come as 256 plus a code: kUp is 256 + 72, which keeps it distinct from
// a typed 'H', 72.
constexpr int kIns = 338, kDel = 339, kPgUp = 329, kF1 = 315;

// The file-name field of the file dialog: a face 300 pixels wide, depth 1.
// Box (99, 199, 302, 12); text from x 103 on the line y 206.
constexpr int kX = 100, kY = 200;
instrn* newfield() { return new instrn(kX, kY, 300, 10, 1, 7, 0); }
constexpr int kTextX = 103, kTextY = 206;

class Instrn : public ::testing::Test {
 protected:
  void SetUp() override { freshscreen(); }
  void TearDown() override {
    host::set_shift_flags(0);
    host::set_mouse(630, 470, 0);
    drainkeys();
  }
  // The whole list is queued before getinput() starts, so for a shown field it has to end with a
  // key that leaves the field, or the call would go on waiting.
  static std::string edit(instrn& f, std::initializer_list<int> keys, int hi = 0) {
    for (int k : keys) host::push_key(k);
    return f.getinput(hi);
  }
};

// A character cell is 8 pixels wide: 37 cells take 296 of the 300 pixels, a 38th would need 304.
TEST_F(Instrn, CapacityFollowsTheWidth) {
  std::unique_ptr<instrn> f(newfield());
  EXPECT_EQ(f->getW(), 302);
  f->show();
  EXPECT_EQ(edit(*f, {13}), "");
  EXPECT_EQ(f->maxlen(), 37);

  // Typing into a full field keeps replacing its last character.
  std::string full(40, 'a');
  f->preset(full.c_str());
  EXPECT_EQ(std::string(f->buffer()), std::string(37, 'a'));
  // End puts the cursor at 37, behind the last cell. X replaces the last 'a', then Y replaces X,
  // and the cursor stays at 37.
  EXPECT_EQ(edit(*f, {kEnd, 'X', 'Y', 13}), std::string(36, 'a') + "Y");
  EXPECT_EQ(f->pointer(), 37);
  EXPECT_EQ(edit(*f, {kIns, 'Z', 13}), std::string(36, 'a') + "Z");

  // A low field grows to ten pixels when shown.
  instrn low(10, 10, 100, 2, 1, 7, 0);
  low.show();
  EXPECT_EQ(low.getH(), 10);
}

struct EditCase {
  const char* what;
  const char* preset;
  std::vector<int> before;  // keys of a first getinput, without Shift (then Enter)
  bool shift;               // Shift held through the second one
  // Passed to getinput(): 1 starts with the whole text highlighted, so typing X turns COM1 into X;
  // 0 starts without a highlight.
  int hi_init;
  std::vector<int> keys;
  const char* want;
  int pointer;
  int lastkey;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.what; }

class InstrnEdit : public Instrn, public ::testing::WithParamInterface<EditCase> {};

TEST_P(InstrnEdit, Keys) {
  const EditCase& c = GetParam();
  std::unique_ptr<instrn> f(newfield());
  f->preset(c.preset);
  f->show();
  if (!c.before.empty()) {
    for (int k : c.before) host::push_key(k);
    host::push_key(13);
    f->getinput(0);
  }
  // Shift goes down only after the first getinput() has returned; held earlier, it would make the
  // arrows that place the cursor highlight text as well.
  host::set_shift_flags(c.shift ? 2 : 0);
  for (int k : c.keys) host::push_key(k);
  std::string got = f->getinput(c.hi_init);
  EXPECT_EQ(got, c.want);
  EXPECT_EQ(f->pointer(), c.pointer);
  EXPECT_EQ(f->lastkey(), c.lastkey);
  EXPECT_FALSE(keyhit()) << "keys left over";
  // The field shows the text, and nothing after it.
  std::string shown = readtext(kTextX, kTextY, int(got.size()) + 1, 7);
  // One cell more than the text is read, to catch leftovers: when ABCDE is cut to ABC, the fourth
  // cell must no longer show D.
  EXPECT_EQ(shown, got + " ");
  char out[40];
  f->gettext(out);
  EXPECT_STREQ(out, c.want);
}

// In the second case End leaves the cursor at 5, Shift+Left twice highlights D and E with the
// cursor at 3, and Backspace removes both, giving ABC and 3. Test names are built from the index
// because googletest does not accept the spaces and signs of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    InstrnKeys, InstrnEdit,
    ::testing::Values(
        EditCase{"getinput(1) then typing replaces all", "COM1", {}, false, 1, {'X', 13}, "X", 1, 13},
        EditCase{"Shift+Left twice then Backspace", "ABCDE", {kEnd}, true, 0, {kLeft, kLeft, 8, 13}, "ABC", 3, 13},
        EditCase{"overwrite is the default", "ABC", {}, false, 0, {'X', 13}, "XBC", 1, 13},
        EditCase{"Ins switches to insert", "ABC", {}, false, 0, {kIns, 'X', 13}, "XABC", 1, 13},
        EditCase{"Right at the end does nothing", "AB", {kEnd}, false, 0, {kRight, 'X', 13}, "ABX", 3, 13},
        EditCase{"Left at 0 does nothing", "AB", {}, false, 0, {kLeft, 'X', 13}, "XB", 1, 13},
        EditCase{"PgUp and F1 are ignored", "AB", {}, false, 0, {kPgUp, kF1, 'X', 13}, "XB", 1, 13},
        EditCase{"Up ends with 72", "AB", {}, false, 0, {kUp}, "AB", 0, 72},
        EditCase{"a typed H does not end", "AB", {}, false, 0, {'H', 13}, "HB", 1, 13},
        EditCase{"a typed G is not Home", "AB", {kEnd}, false, 0, {'G', 13}, "ABG", 3, 13},
        EditCase{"Down ends with 80", "AB", {}, false, 0, {kRight, kDown}, "AB", 1, 80},
        EditCase{"Tab ends", "AB", {}, false, 0, {9}, "AB", 0, 9},
        EditCase{"Esc ends", "AB", {}, false, 0, {27}, "AB", 0, 27},
        EditCase{"Home, End and Del", "ABC", {}, false, 0, {kEnd, kHome, kDel, 13}, "BC", 0, 13},
        EditCase{"Del at the end does nothing", "ABC", {kEnd}, false, 0, {kDel, 13}, "ABC", 3, 13},
        EditCase{"Backspace at 0 does nothing", "ABC", {}, false, 0, {8, 13}, "ABC", 0, 13},
        EditCase{"Backspace in the middle", "ABC", {kRight, kRight}, false, 0, {8, 13}, "AC", 1, 13},
        EditCase{"typing over a Shift highlight", "ABCDE", {kEnd}, true, 0, {kLeft, kLeft, 'X', 13}, "ABCX", 4, 13},
        EditCase{"insert mode over a highlight", "ABCDE", {kEnd}, true, 0, {kIns, kLeft, kLeft, 'X', 13}, "ABCX", 4, 13},
        EditCase{"Shift+Home from the middle", "ABCD", {kEnd, kLeft}, true, 0, {kHome, kDel, 13}, "D", 0, 13},
        EditCase{"Del removes the whole highlight", "ABCDE", {}, false, 1, {kDel, 13}, "", 0, 13},
        EditCase{"a selection after typing starts at the cursor", "", {}, true, 0, {'a', 'b', 'c', kLeft, 8, 13},
                 "ab", 2, 13},
        EditCase{"a plain arrow drops the highlight", "ABCDE", {}, false, 1, {kRight, 'X', 13}, "AXCDE", 2, 13},
        EditCase{"characters above 127 are typed", "", {}, false, 0, {200, 'z', 13}, "\xC8z", 2, 13}),
    [](const ::testing::TestParamInfo<EditCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(Instrn, MousePressOutsideEndsWithZero) {
  std::unique_ptr<instrn> f(newfield());
  f->preset("COM1");
  f->show();
  host::push_key(kEnd);
  {
    // The feeder starts first because getinput() blocks this thread. Its 80 ms pause leaves the
    // queued End time to move the cursor to 4, and the closing brace joins the thread, so the
    // button is up before the checks below.
    feeder fd({[] { host::set_mouse(50, 50, 1); }, [] { host::set_mouse(50, 50, 0); }});
    EXPECT_STREQ(f->getinput(1), "COM1");
  }
  EXPECT_EQ(f->lastkey(), 0);
  EXPECT_EQ(f->pointer(), 4);
}

TEST_F(Instrn, MouseDragHighlightsAndTypingReplacesIt) {
  std::unique_ptr<instrn> f(newfield());
  f->preset("ABCD");
  f->setcsrblink(0);
  f->show();
  // Columns are (pointer x - 99) / 8: press in column 1, drag to column 3.
  {
    // x 109 gives (109 - 99) / 8 = 1 and x 125 gives 3. The end column is not included, so X
    // replaces B and C and the cursor stands at 2.
    feeder fd({[] { host::set_mouse(99 + 8 + 2, 205, 1); },
               [] { host::set_mouse(99 + 24 + 2, 205, 1); },
               [] { host::set_mouse(99 + 24 + 2, 205, 0); },
               [] { host::push_key('X'); },
               [] { host::push_key(13); }});
    EXPECT_STREQ(f->getinput(0), "AXD");
  }
  EXPECT_EQ(f->pointer(), 2);
  EXPECT_EQ(f->lastkey(), 13);
}

TEST_F(Instrn, MouseHighlightPastTheTextDeletesOnlyText) {
  std::unique_ptr<instrn> f(newfield());
  f->preset("ABCD");
  f->setcsrblink(0);
  f->show();
  {
    // x 116 is column 2 and x 260 is column 20, far behind the four characters. Z replaces C and
    // D, then Y is appended, which leaves the cursor at 4.
    feeder fd({[] { host::set_mouse(99 + 16 + 1, 205, 1); },
               [] { host::set_mouse(99 + 8 * 20 + 1, 205, 1); },
               [] { host::set_mouse(99 + 8 * 20 + 1, 205, 0); },
               [] { host::push_key('Z'); },
               [] { host::push_key('Y'); },
               [] { host::push_key(13); }});
    EXPECT_STREQ(f->getinput(0), "ABZY");
  }
  EXPECT_EQ(f->pointer(), 4);
}

TEST_F(Instrn, CursorBarAndBlinkSleeps) {
  std::unique_ptr<instrn> f(newfield());
  f->preset("AB");
  f->setcsrblink(0);
  f->show();
  // Without blinking the bar stays at x = X + D + 2 + 8 * Pointer.
  std::atomic<int> seen{-1};
  {
    // The pixel has to be sampled by the second thread while getinput() waits, since the bar is
    // gone once it returns. With the cursor at 0 the bar is at x 102.
    feeder fd({[&seen] { seen = px(99 + 1 + 2, 205); }, [] { host::push_key(13); }}, 150);
    f->getinput(0);
  }
  EXPECT_EQ(seen.load(), 0);
  EXPECT_EQ(px(102, 205), 7) << "the cursor is left on the screen";

  // Blinking, the field still takes the key that comes while it waits (what
  // the wait costs in processor time is the idle benchmark's to measure).
  f->setcsrblink(1);
  {
    feeder fd({[] { host::push_key(27); }}, 500);
    f->getinput(0);
  }
  EXPECT_EQ(f->lastkey(), 27);
}

TEST_F(Instrn, HilightClearAndHiddenField) {
  std::unique_ptr<instrn> f(newfield());
  // Hidden: nothing happens, the keys stay.
  host::push_key('Q');
  EXPECT_STREQ(f->getinput(1), "");
  EXPECT_TRUE(keyhit());
  // The Q still waiting would otherwise be typed into the field by the later edit.
  drainkeys();
  char out[40] = "junk";
  f->gettext(out);
  EXPECT_STREQ(out, "");

  f->preset("HELLO");
  f->show();
  // Both ends are clamped to the text: -4 becomes 0 and 9 becomes the length, 5. The highlight
  // then covers x 101, one pixel left of the first column, to 102 + 40 = 142.
  f->hilight(-4, 9);
  EXPECT_EQ(f->hilightbegin(), 0);
  EXPECT_EQ(f->hilightend(), 5);
  EXPECT_EQ(px(100, 200), 7);
  EXPECT_EQ(px(101, 200), 4);
  EXPECT_EQ(px(99 + 1 + 2 + 40, 200), 4);
  EXPECT_EQ(px(99 + 1 + 2 + 41, 200), 7);
  f->show();
  // Column 2 begins at 102 + 16 = 118, so 117 keeps the face colour.
  f->hilight(2, 4);  // from its own column
  EXPECT_EQ(px(101, 200), 7);
  EXPECT_EQ(px(99 + 1 + 2 + 15, 200), 7);
  EXPECT_EQ(px(99 + 1 + 2 + 16, 200), 4);

  // Leaving with Esc makes lastkey() 27, so the 0 checked below can only come from clear().
  EXPECT_EQ(edit(*f, {kRight, 27}), "HELLO");
  f->clear();
  EXPECT_EQ(f->lastkey(), 0);
  f->gettext(out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(edit(*f, {'n', 'e', 'w', 13}), "new");
}

TEST_F(Instrn, TooNarrowForAnyText) {
  // No 8-pixel cell fits into a width of 2, so the characters have to be taken and dropped until
  // Enter ends the call.
  instrn f(50, 50, 2, 8, 1, 7, 0);
  f.show();
  EXPECT_STREQ(edit(f, {'A', 'B', kIns, 'C', 13}).c_str(), "");
  EXPECT_EQ(f.maxlen(), 0);
  EXPECT_EQ(f.pointer(), 0);
}

TEST_F(Instrn, LastKeyIsASignedCharacter) {
  std::unique_ptr<instrn> f(newfield());
  f->show();
  host::push_key(kDown);
  f->getinput(0);
  EXPECT_EQ(f->lastkey(), 80);
}

}  // namespace

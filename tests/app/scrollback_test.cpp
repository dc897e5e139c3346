// The scroll-back viewer's place in the buffer: its limits at both ends, the
// two column offsets, and a buffer that has dropped its oldest lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/scrollback.h"
#include "term/textplane.h"
#include "tests/term/termfixture.h"

namespace {

using scrollview::view;

TEST(ScrollView, StepsStopAtBothEnds) {
  // A buffer of 14 pages with the current screen at cell 40000.
  std::vector<char> txt(61600, ' ');
  std::vector<attr> atr(61600);
  struct Case {
    const char* name;
    unsigned start;        // where the view is moved to first, by steps
    const char* steps;     // u: up, d: down
    unsigned want;
  };
  const unsigned cur = 40000;
  static const std::string ups(31, 'u');
  const Case cases[] = {
      {"OpensOnTheCurrentScreen", cur, "", cur},
      {"DownStopsAtTheScreensLast34Rows", cur, "d", cur + 1360},
      {"SecondDownStopsAtTheLimit", cur, "dd", cur + 1680},
      {"DownAtTheLimitStays", cur, "ddd", cur + 1680},
      {"UpIs16Rows", cur, "u", cur - 1280},
      {"UpAndDownAreNotSymmetric", cur, "ud", cur + 80},
      {"ThirtyOneUpsAreNotYetAtTheStart", cur, ups.c_str(), cur - 1280 * 31},
  };
  for (const Case& c : cases) {
    view v(txt.data(), atr.data(), c.start);
    for (const char* s = c.steps; *s; ++s) (*s == 'u') ? v.up() : v.down();
    EXPECT_EQ(v.offset(), c.want) << c.name;
  }
  // From 1000 one step up reaches 0, and no further.
  view low(txt.data(), atr.data(), 1000);
  EXPECT_TRUE(low.up());
  EXPECT_EQ(low.offset(), 0u);
  EXPECT_FALSE(low.up());
  EXPECT_EQ(low.offset(), 0u);
  // From 1600 past the screen's top, down goes to 1680 and stops.
  view high(txt.data(), atr.data(), 0);
  while (high.offset() < 1600) high.down();
  EXPECT_EQ(high.offset(), 1680u);
  EXPECT_FALSE(high.down());
}

TEST(ScrollView, RightShowsColumns9To79OnceAndLeftComesBack) {
  std::vector<char> txt(4400);
  std::vector<attr> atr(4400);
  for (unsigned i = 0; i < txt.size(); ++i) txt[i] = static_cast<char>('0' + i % 80 % 10);
  view v(txt.data(), atr.data(), 0);
  std::vector<char> t(71 * 34);
  std::vector<attr> a(71 * 34);
  EXPECT_FALSE(v.left());   // already at column 0
  v.copy(t.data(), a.data());
  EXPECT_EQ(std::string(t.data(), 10), "0123456789");
  EXPECT_TRUE(v.right());
  EXPECT_FALSE(v.right());  // twice: still columns 9 to 79
  EXPECT_EQ(v.column(), 9);
  v.copy(t.data(), a.data());
  EXPECT_EQ(t[0], '9');       // column 9 first
  EXPECT_EQ(t[70], '9');      // column 79 last
  EXPECT_TRUE(v.left());
  EXPECT_EQ(v.column(), 0);
}

class ScrollBackOfAPlane : public termtest::Plane {};

// After far more lines than the buffer holds, the view's first row at the
// buffer's start is the oldest line kept, and the last rows of a view moved
// all the way down are the screen's own last rows.
TEST_F(ScrollBackOfAPlane, ABufferThatDroppedItsOldestLinesIsViewedWhole) {
  ASSERT_EQ(tp->setbuffsize(4 * 4400), 1);
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "line %04d\r\n", i);
    text += line;
  }
  feed(text);
  view v(tp->gettxt(), tp->getatr(), tp->getscrnptr());
  while (v.up()) {
  }
  std::vector<char> t(71 * 34);
  std::vector<attr> a(71 * 34);
  v.copy(t.data(), a.data());
  const std::string first(t.data(), 9);
  ASSERT_EQ(first.rfind("line ", 0), 0u) << first;
  const int oldest = std::stoi(first.substr(5));
  EXPECT_GT(oldest, 0);   // the first lines were dropped
  // Each row below holds the next line.
  for (int r = 1; r < 34; ++r) {
    char want[24];
    std::snprintf(want, sizeof want, "line %04d", oldest + r);
    EXPECT_EQ(std::string(t.data() + 71 * r, 9), want) << r;
  }
  // Down to the limit: the view ends with the screen's last row.
  while (v.down()) {
  }
  EXPECT_EQ(v.offset(), tp->getscrnptr() + 1680);
  // View row k is screen row 21 + k (an empty cell holds NUL where the
  // window shows a space).
  v.copy(t.data(), a.data());
  bool any_text = false;
  for (int k = 0; k < 34; ++k) {
    std::string shown(t.data() + 71 * k, 71);
    for (char& ch : shown)
      if (ch == '\0') ch = ' ';
    EXPECT_EQ(shown, tp->rowtext(21 + k).substr(0, 71)) << k;
    any_text = any_text || shown.find("line") != std::string::npos;
  }
  EXPECT_TRUE(any_text);
}

}  // namespace

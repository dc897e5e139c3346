// Pictures of the main screen with each of its five menus pulled down,
// compared with the references kept beside the tests.
#include <gtest/gtest.h>

#include "tests/gui/menu_support.h"

using namespace menutest;

namespace {

struct Shot {
  int menu;
  const char* name;
};
void PrintTo(const Shot& s, std::ostream* os) { *os << s.name; }

class MenuScreens : public ::testing::TestWithParam<Shot> {
 protected:
  void SetUp() override { freshscreen(); }
};

TEST_P(MenuScreens, PulledDown) {
  const Shot& s = GetParam();
  mainscreen scr;
  scr.bar.menuselect(s.menu);
  scr.bar.pulldown();
  scr.bar.itemselect(1);
  const std::string png = std::string("menu_") + s.name + ".png";
  EXPECT_EQ(matchref(png, png), "");
  scr.bar.itemclear();
  scr.bar.pushup();
  scr.bar.menuclear();
}

INSTANTIATE_TEST_SUITE_P(MainScreen, MenuScreens,
                         ::testing::Values(Shot{1, "main"}, Shot{2, "transfer"}, Shot{3, "dialing"},
                                           Shot{4, "scrollback"}, Shot{5, "setup"}),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });

}  // namespace

// The main screen's menus against their command table: every selectable
// item has a command, and the key named in an item's text is the hot key of
// the same command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/mainmenus.h"
#include "gui/menubar.h"
#include "tests/gui/menu_support.h"

namespace {

// getkey code of Alt+letter: 256 + the scan code of the letter's key.
int altcode(char letter) {
  static const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const int first[] = {16, 30, 44};
  for (int r = 0; r < 3; r++)
    if (const char* p = std::strchr(rows[r], letter)) return 256 + first[r] + int(p - rows[r]);
  return 0;
}

// The key named at the end of an item's text ("Quit    ALT+X", "Send  Pg UP").
int namedkey(const std::string& text) {
  if (text.size() > 5 && text.compare(text.size() - 5, 4, "ALT+") == 0) return altcode(text.back());
  if (text.size() > 5 && text.compare(text.size() - 5, 5, "Pg UP") == 0) return 329;
  if (text.size() > 5 && text.compare(text.size() - 5, 5, "Pg DN") == 0) return 337;
  return 0;
}

TEST(MainMenus, ItemsCommandsAndHotKeys) {
  menutest::freshscreen();
  menubar bar(2, 2, getmaxx() - 4, 12, 1, 15, 12, 0);
  addmainmenus(bar);
  ASSERT_EQ(bar.nummenus(), 5);
  const char* titles[] = {"~Main", "~Transfer", "~Dialing", "Scroll-~Back", "~Setup"};
  const int scans[] = {50, 20, 32, 48, 31};
  const int selectable[] = {2, 3, 3, 2, 11};
  int hotkeys = 0;
  std::vector<int> seen;
  for (int m = 1; m <= 5; m++) {
    EXPECT_STREQ(bar.menu(m)->Heading, titles[m - 1]);
    EXPECT_EQ(bar.ishtkey(scans[m - 1]), m);
    // The Alt+letter of a menu title opens the menu; it is no command.
    EXPECT_EQ(commandforkey(256 + scans[m - 1]), CMD_NONE);
    int item = 0;
    for (int row = 1; const itemTYPE* it = bar.item(m, row); row++) {
      if (!it->Item[0] || std::strcmp(it->Item, "LINE") == 0) continue;
      item++;
      const int cmd = commandfor(m, item);
      EXPECT_NE(cmd, CMD_NONE) << it->Item;
      for (int s : seen) EXPECT_NE(s, cmd) << it->Item << " shares a command";
      seen.push_back(cmd);
      if (int key = namedkey(it->Item)) {
        EXPECT_EQ(commandforkey(key), cmd) << it->Item;
        hotkeys++;
      }
    }
    EXPECT_EQ(item, selectable[m - 1]) << titles[m - 1];
    EXPECT_EQ(commandfor(m, item + 1), CMD_NONE);
  }
  EXPECT_EQ(hotkeys, 15);
  EXPECT_EQ(commandfor(1, 2), CMD_QUIT);
  EXPECT_EQ(commandforkey(0x12D), CMD_QUIT);
  EXPECT_EQ(commandfor(5, 11), CMD_LOAD_CONFIG);
  EXPECT_EQ(commandfor(0, 0), CMD_NONE);
  EXPECT_EQ(commandfor(6, 1), CMD_NONE);
  for (int k : {0, int('x'), 13, 256 + 0x44, 256 + 0x48})
    EXPECT_EQ(commandforkey(k), CMD_NONE) << k;
}

}  // namespace

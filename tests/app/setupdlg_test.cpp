// The setup dialogs driven by keys and the mouse as a user would: the
// choosers' marks and results, and what the two forms store.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/setupdlg.h"
#include "app/transfers.h"
#include "gui/keyboard.h"
#include "host/events.h"
#include "host/graphics.h"
#include "host/input.h"

namespace {

constexpr int kTab = 9, kEnter = 13, kEsc = 27, kUp = 328, kDown = 336, kLeft = 331,
              kRight = 333;

void keys(const std::vector<int>& ks) {
  for (int k : ks) host::push_key(k);
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    host::clear_keys();
    host::set_mouse(600, 400, 0);
    host::clear_exit_request();
  }
  void TearDown() override { host::set_mouse(600, 400, 0); }
  // Presses the left button at (x, y) now and lets it go a little later.
  std::thread click(int x, int y) {
    host::set_mouse(x, y, 1);
    return std::thread([x, y] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      host::set_mouse(x, y, 0);
    });
  }
};

TEST_F(Dialogs, ChoosersByKey) {
  struct Case {
    const char* what;
    std::function<int()> run;
    std::vector<int> keys;
    int result;
  };
  const Case cases[] = {
      {"a rate that is no item marks 57600", [] { return set_baud(4800); }, {kEsc}, 57600},
      {"Enter keeps the mark", [] { return set_baud(4800); }, {kEnter}, 57600},
      {"Down from 115200", [] { return set_baud(115200); }, {kDown, kEnter}, 230400},
      {"a stored pattern", [] { return set_baud(0xC200); }, {kEnter}, 115200},
      {"Down stops at the last", [] { return set_baud(460800); }, {kDown, kDown, kEnter}, 921600},
      {"Tab wraps", [] { return set_baud(921600); }, {kTab, kEnter}, 300},
      {"Esc gives the first mark back", [] { return set_baud(9600); }, {kUp, kUp, kEsc}, 9600},
      {"Tab, Tab, Tab from COM2", [] { return set_port(2); }, {kTab, kTab, kTab, kEnter}, 1},
      {"Down three times from COM2", [] { return set_port(2); }, {kDown, kDown, kDown, kEnter}, 4},
      {"Up stops at the first", [] { return set_port(2); }, {kUp, kUp, kUp, kEnter}, 1},
      {"other keys are ignored", [] { return set_port(3); }, {'x', kLeft, kRight, kEnter}, 3},
      {"terminal", [] { return set_term(1); }, {kDown, kEnter}, 2},
      {"protocol: Esc chooses none", [] { return get_Protocol(3); }, {kDown, kEsc}, 0},
      {"protocol: Enter", [] { return get_Protocol(3); }, {kEnter}, 3},
      {"protocol: Tab wraps round seven", [] { return get_Protocol(3); },
       {kTab, kTab, kTab, kTab, kTab, kEnter}, 1},
  };
  for (const Case& c : cases) {
    keys(c.keys);
    EXPECT_EQ(c.run(), c.result) << c.what;
    EXPECT_FALSE(keyhit()) << c.what;  // every key was read, none more
  }
}

TEST_F(Dialogs, ChoosersByMouse) {
  // The terminal panel at (30, 30) grows to three items: item 3's button has
  // its centre at (41, 85).
  std::thread t = click(41, 85);
  EXPECT_EQ(set_term(1), 3);
  t.join();
  // The protocol panel at (310, 190): Ymodem's button, the fifth, at
  // (321, 275); the choice counts once the button is up.
  t = click(321, 275);
  EXPECT_EQ(get_Protocol(3), 5);
  t.join();
}

TEST_F(Dialogs, ChoosersEndWhenTheProgramIsAskedToEnd) {
  host::request_exit(0);
  EXPECT_EQ(set_port(2), 2);
  EXPECT_EQ(get_Protocol(3), 0);
  host::clear_exit_request();
}

TEST_F(Dialogs, MiscParmsStoresOnlyOnDone) {
  DEFAULTS cur = builtin_defaults();
  cur.StopB = 2;
  // Right to Even, choose it; Down to 8 data bits, Left to 7, choose it.
  const std::vector<int> even_and_7 = {kRight, kEnter, kDown, kLeft, kEnter};
  std::vector<int> ks = even_and_7;
  ks.insert(ks.end(), {kEsc});
  keys(ks);
  SetParms(cur);
  EXPECT_EQ(cur.Parity, 0);
  EXPECT_EQ(cur.DataB, 8);
  EXPECT_EQ(cur.StopB, 2);
  // The same, then Down, Down to Done and Enter.
  ks = even_and_7;
  ks.insert(ks.end(), {kDown, kDown, kEnter});
  keys(ks);
  SetParms(cur);
  EXPECT_EQ(cur.Parity, 1);
  EXPECT_EQ(cur.DataB, 7);
  EXPECT_EQ(cur.StopB, 2);
  EXPECT_FALSE(keyhit());
  // Odd by the mouse, then Done by the mouse: (cx + 50, cy - 34), then
  // inside Done at (cx - 73, cy + 44).
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  std::thread odd([&] {
    host::set_mouse(cx + 50, cy - 34, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host::set_mouse(cx + 50, cy - 34, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host::set_mouse(cx - 60, cy + 50, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host::set_mouse(cx - 60, cy + 50, 0);
  });
  SetParms(cur);
  odd.join();
  EXPECT_EQ(cur.Parity, 2);
  EXPECT_EQ(cur.DataB, 7);
}

TEST_F(Dialogs, DirectoriesKeepTwentyNineCharactersAndOnlyOnDone) {
  DEFAULTS cur = builtin_defaults();
  std::strcpy(cur.ULPath, "/up/");
  std::strcpy(cur.DLPath, "/down/");
  const std::string typed = "/a/path/of/thirty-four/characters/";  // 34
  ASSERT_EQ(typed.size(), 34u);
  std::vector<int> ks(typed.begin(), typed.end());
  ks.insert(ks.end(), {kEsc});  // Esc from the field presses Quit
  keys(ks);
  SetDirs(cur);
  EXPECT_STREQ(cur.SystPath, "");
  EXPECT_FALSE(keyhit());

  ks.assign(typed.begin(), typed.end());
  // Enter moves on through the other two fields to Done, which Enter presses.
  ks.insert(ks.end(), {kEnter, kEnter, kEnter, kEnter});
  keys(ks);
  SetDirs(cur);
  EXPECT_EQ(std::string(cur.SystPath), typed.substr(0, 29));
  EXPECT_STREQ(cur.ULPath, "/up/");
  EXPECT_STREQ(cur.DLPath, "/down/");
  EXPECT_FALSE(keyhit());

  // Done by the mouse at once: the paths stay as they were.
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  std::thread t = click(cx - 130, cy + 56);
  SetDirs(cur);
  t.join();
  EXPECT_EQ(std::string(cur.SystPath), typed.substr(0, 29));
  EXPECT_STREQ(cur.ULPath, "/up/");
}

}  // namespace

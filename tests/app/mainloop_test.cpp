// The main loop on real lines: programs on pseudo-terminals (exec: lines)
// play the remote side, keys come through the real input queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "comm/defaults.h"
#include "app/keytable.h"
#include "app/mainloop.h"
#include "app/mainmenus.h"
#include "app/startup.h"
#include "comm/commport.h"
#include "comm/portlines.h"
#include "gui/keyboard.h"
#include "gui/menubar.h"
#include "gui/statbar.h"
#include "host/clock.h"
#include "host/ctrlbrk.h"
#include "host/events.h"
#include "host/graphics.h"
#include "host/input.h"
#include "term/textplane.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAltP = 0x119;  // Toggle Duplex
constexpr int kF1 = 315;

// One terminal session: a port on an exec: line, the main window and a loop.
class Session {
 public:
  explicit Session(const std::string& remote, int term = 1, bool with_menus = false) {
    set_port_line(1, "exec:" + remote);
    cur = builtin_defaults();
    cur.Term = term;
    tmp = cur;
    COMM = std::make_unique<commport>(1, 2400, 0, 8, 1);
    wind = std::make_unique<textplane>(0, 17, 640, 445, 15, 0);
    wind->show();
    wind->settermem(term);
    wind->setcsr(1);
    if (with_menus) {
      menu = std::make_unique<menubar>(2, 2, 635, 12, 1, 15, 12, 0);
      addmainmenus(*menu);
      menu->show();
      stat = std::make_unique<statbar>(2, 464, 634, 11, 1, 1, 0);
    }
    loop = std::make_unique<mainloop>(*COMM, *wind, menu.get(), stat.get(), cur, tmp);
  }
  ~Session() {
    loop.reset();
    stat.reset();
    menu.reset();
    COMM.reset();
    wind.reset();
  }

  // Runs passes, sleeping when one finds nothing, until `done` or the limit.
  template <class Pred>
  bool run_until(Pred done, int limit_ms = 5000) {
    uint32_t end = millis() + static_cast<uint32_t>(limit_ms);
    while (static_cast<int32_t>(end - millis()) > 0) {
      uint64_t seen = host::activity();
      if (done()) return true;
      if (!loop->pass()) host::wait_activity(seen, 50);
    }
    return done();
  }
  bool shows(const std::string& text, int limit_ms = 5000) {
    return run_until([&] { return screen_text().find(text) != std::string::npos; }, limit_ms);
  }
  // The same for a text that may run on over the end of a row.
  bool shows_wrapped(const std::string& text, int limit_ms = 5000) {
    return run_until(
        [&] {
          std::string all;
          for (int r = 0; r < wind->getrows(); ++r) all += wind->rowtext(r);
          return all.find(text) != std::string::npos;
        },
        limit_ms);
  }
  std::string screen_text() const {
    std::string s;
    for (int r = 0; r < wind->getrows(); ++r) s += wind->rowtext(r) + "\n";
    return s;
  }

  DEFAULTS cur, tmp;
  std::unique_ptr<commport> COMM;
  std::unique_ptr<textplane> wind;
  std::unique_ptr<menubar> menu;
  std::unique_ptr<statbar> stat;
  std::unique_ptr<mainloop> loop;
};

class MainLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    host::clear_keys();
    while (putbk(0) == 0 && keyhit()) getkey();  // nothing left in the push-back slot
    Set_Ttable();
    zmodem_receiver = nullptr;
  }
};

// The remote side prints what it receives in hexadecimal after n bytes.
std::string hex_of_next(int n) {
  return "head -c " + std::to_string(n) + " | od -An -tx1 | tr -s ' ' | tr -d '\\n'; printf '|'";
}

TEST_F(MainLoop, CursorPositionRequestIsAnsweredOnceWithTheRealPosition) {
  // "ab" puts the cursor in column 3 of row 1; the bytes after the request
  // would each repeat the answer if the capture were not cleared.  The '#'
  // typed afterwards is the seventh byte the remote side waits for.
  Session s("printf 'ab\\033[6nxy'; head -c 7 | tr '\\033' E; printf '|'");
  ASSERT_TRUE(s.shows("abxy"));
  host::push_key('#');
  EXPECT_TRUE(s.shows("E[1;3R#|")) << s.screen_text();
}

TEST_F(MainLoop, CursorPositionFollowsTheCursor) {
  Session s("printf '\\r\\n\\r\\n12345\\033[6\\033[6n'; head -c 6 | tr '\\033' E; printf '|'");
  // The second ESC restarts the capture; the answer comes after the final n.
  EXPECT_TRUE(s.shows("E[3;6R|")) << s.screen_text();
}

TEST_F(MainLoop, NoAnswerOutsideTheAnsiEmulation) {
  Session s("printf 'q\\033[6n'; sleep 0.3; printf 'z'; head -c 1 | tr '\\033' E; printf '|'", 3);
  ASSERT_TRUE(s.shows("z"));
  host::push_key('#');
  EXPECT_TRUE(s.shows("#|")) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("E["), std::string::npos);
}

int zmodem_calls = 0;
int record_zmodem(commport& port, DEFAULTS& cur) {
  ++zmodem_calls;
  // The rest of the header is left in the ring for the receiver.
  char c = 0;
  port >> c;
  EXPECT_EQ(c, '\r');
  EXPECT_EQ(cur.Term, 1);
  return 1;
}

TEST_F(MainLoop, ZmodemStartCallsTheReceiver) {
  zmodem_calls = 0;
  zmodem_receiver = record_zmodem;
  Session s("printf 'rz\\r**\\030B00\\r'; sleep 0.2; printf '*\\030A00 *\\030xB00 done'; sleep 5");
  ASSERT_TRUE(s.shows("done"));
  EXPECT_EQ(zmodem_calls, 1);
}

// The start is found wherever the line cuts it into separate reads and
// wherever the end of the receive ring falls in it: the ring's first byte
// goes to slot 1 of its 5119, so after f bytes of filler the first '*'
// lies in slot f + 1.
TEST_F(MainLoop, ZmodemStartFoundWhereverTheRunsAndTheRingSplitIt) {
  struct Case {
    const char* where;
    int filler;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"between the stars", 0, "rz\\r*", "*\\030B00\\r"},
      {"between star and CAN", 0, "rz\\r**", "\\030B00\\r"},
      {"after CAN", 0, "**\\030", "B00\\r"},
      {"between the zeros", 0, "**\\030B0", "0\\r"},
      {"CAN after the ring's end", 5116, "**\\030B00\\r", ""},
      {"second star after the ring's end", 5117, "**\\030B00\\r", ""},
      {"B after the ring's end", 5115, "**\\030B00\\r", ""},
      {"the ring's end and a pause at once", 5117, "*", "*\\030B00\\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    zmodem_calls = 0;
    zmodem_receiver = record_zmodem;
    std::string remote;
    if (c.filler > 0) remote = "head -c " + std::to_string(c.filler) + " /dev/zero | tr '\\0' x; ";
    remote += std::string("printf '") + c.first + "'; sleep 0.3; printf '" + c.second + " done'; sleep 5";
    Session s(remote);
    ASSERT_TRUE(s.shows_wrapped("B00 done")) << s.screen_text();
    EXPECT_EQ(zmodem_calls, 1);
  }
}

// During a flood the screen is brought up to date only every few
// milliseconds; once the line pauses, what the screen shows is the cells,
// without anything else being drawn in the window.
TEST_F(MainLoop, FloodIsOnTheScreenOnceTheLinePauses) {
  Session s("seq 1 30000 | awk '{ printf \"%s\\r\\n\", $0 }'; sleep 5");
  ASSERT_TRUE(s.shows("\n30000 ", 20000)) << s.screen_text();
  s.run_until([] { return false; }, 200);  // the line is quiet from here on
  std::vector<uint8_t> before;
  {
    std::lock_guard<std::mutex> g(gfx::surface_mutex());
    before.assign(gfx::pixels(), gfx::pixels() + gfx::kWidth * gfx::kHeight);
  }
  s.wind->move_csr();  // paints whatever the loop left out
  std::lock_guard<std::mutex> g(gfx::surface_mutex());
  const uint8_t* after = gfx::pixels();
  std::size_t differ = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differ += before[i] != after[i];
  EXPECT_EQ(differ, 0u);
}

// A '*' makes the loop look at the next byte, which may take the port's
// time-out; the '*' and what came before it are drawn before that look.
TEST_F(MainLoop, StarIsDrawnBeforeTheLookAhead) {
  Session s("printf 'a*'; sleep 5");
  uint32_t end = millis() + 5000;
  while (s.COMM->COMM_Buffer_Size.load() < 2 && static_cast<int32_t>(end - millis()) > 0) {
    uint64_t seen = host::activity();
    host::wait_activity(seen, 50);
  }
  ASSERT_EQ(s.COMM->COMM_Buffer_Size.load(), 2u);
  // Watches the '*' cell (column 1 of the first row) from another thread.
  std::atomic<int32_t> drawn_after{-1};
  std::atomic<bool> stop{false};
  uint32_t t0 = millis();
  std::thread watch([&] {
    while (!stop.load() && drawn_after.load() < 0) {
      {
        std::lock_guard<std::mutex> g(gfx::surface_mutex());
        const uint8_t* px = gfx::pixels();
        for (int y = 17; y < 26 && drawn_after.load() < 0; ++y)
          for (int x = 8; x < 16; ++x)
            if (px[y * gfx::kWidth + x] != 0) drawn_after = static_cast<int32_t>(millis() - t0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  s.loop->pass();  // takes the look-ahead's time-out: nothing follows the '*'
  int32_t pass_took = static_cast<int32_t>(millis() - t0);
  stop = true;
  watch.join();
  EXPECT_GE(pass_took, 900);
  ASSERT_GE(drawn_after.load(), 0) << "the '*' was never drawn";
  EXPECT_LT(drawn_after.load(), pass_took - 500);
  EXPECT_EQ(s.wind->rowtext(0).substr(0, 2), "a*");
}

TEST_F(MainLoop, MacroWithOutgoingLineFeedAndHalfDuplex) {
  std::strcpy(KeyTable + kF1 * kKeyEntrySize, "ATZ\r");
  Session s(hex_of_next(5));
  s.cur.OLft = 1;
  s.cur.Duplex = 1;
  host::push_key(kF1);
  EXPECT_TRUE(s.shows(" 41 54 5a 0d 0a|")) << s.screen_text();
  EXPECT_EQ(s.wind->rowtext(0).substr(0, 3), "ATZ");  // the local echo, then CR LF
}

TEST_F(MainLoop, IncomingLineFeedAfterCarriageReturn) {
  Session s("printf 'one\\rtwo'; sleep 5");
  s.cur.ILft = 1;
  ASSERT_TRUE(s.shows("two"));
  EXPECT_EQ(s.wind->rowtext(0).substr(0, 3), "one");
  EXPECT_EQ(s.wind->rowtext(1).substr(0, 3), "two");
}

TEST_F(MainLoop, HotKeyEndsThePassAndAPlainKeyDoesNot) {
  Session s("printf 'xy'; " + hex_of_next(1));
  // Both bytes in the ring before any pass runs.
  uint32_t end = millis() + 5000;
  while (s.COMM->COMM_Buffer_Size.load() < 2 && static_cast<int32_t>(end - millis()) > 0) {
    uint64_t seen = host::activity();
    if (s.COMM->COMM_Buffer_Size.load() < 2) host::wait_activity(seen, 100);
  }
  ASSERT_EQ(s.COMM->COMM_Buffer_Size.load(), 2u);
  host::push_key(kAltP);
  ASSERT_TRUE(keyhit());
  EXPECT_TRUE(s.loop->pass());
  EXPECT_EQ(s.cur.Duplex, 1);
  EXPECT_EQ(s.wind->rowtext(0).substr(0, 2), "  ");  // nothing read from the ring
  host::push_key('k');
  ASSERT_TRUE(keyhit());
  EXPECT_TRUE(s.loop->pass());
  EXPECT_EQ(s.wind->rowtext(0).substr(0, 3), "kxy");  // half-duplex echo, then the ring
  EXPECT_TRUE(s.shows(" 6b|"));
}

// Menu commands through the real menu bar; its Alt+letters never reach the
// key-macro table.
TEST_F(MainLoop, MenuCommandsAndMenuKeys) {
  Session s(hex_of_next(1), 1, true);
  const int kAltS = 256 + 31, kDown = 336;
  host::push_key(kAltS);
  for (int i = 0; i < 7; ++i) host::push_key(kDown);
  host::push_key(13);  // Setup, Toggle Duplex
  ASSERT_TRUE(s.run_until([&] { return !keyhit(); }));
  EXPECT_EQ(s.cur.Duplex, 1);
  EXPECT_EQ(s.cur.ILft, 0);
  host::push_key(kAltS);
  host::push_key(27);  // the menu opened and closed: nothing is sent
  host::push_key('m');
  EXPECT_TRUE(s.shows(" 6d|")) << s.screen_text();
  EXPECT_EQ(s.wind->rowtext(0).substr(0, 1), "m");  // half duplex since the toggle
}

TEST_F(MainLoop, CtrlBreakSendsControlC) {
  ctrlbrk(hndlbrk);
  Session s(hex_of_next(1));
  host::raise_break();
  EXPECT_TRUE(s.shows(" 03|")) << s.screen_text();
}

TEST_F(MainLoop, TogglesAndConfigFile) {
  char tmpl[] = "/tmp/vyxloopXXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::path back = fs::current_path();
  fs::current_path(dir);
  {
    Session s("sleep 5");
    s.cur.Duplex = 5;
    s.loop->command(CMD_TOGGLE_DUPLEX);
    EXPECT_EQ(s.cur.Duplex, 0);
    s.loop->command(CMD_TOGGLE_DUPLEX);
    s.loop->command(CMD_TOGGLE_INLF);
    s.loop->command(CMD_TOGGLE_OUTLF);
    EXPECT_EQ(s.cur.Duplex, 1);
    EXPECT_EQ(s.cur.ILft, 1);
    EXPECT_EQ(s.cur.OLft, 1);

    s.loop->command(CMD_LOAD_CONFIG);  // no file: nothing changes
    EXPECT_EQ(s.cur.Duplex, 1);

    s.cur.Baud = 38400;
    std::strcpy(s.cur.SystPath, "/opt/vyx/");
    s.loop->command(CMD_SAVE_CONFIG);
    EXPECT_EQ(fs::file_size("VYXTRM.DEF"), 138u);
    DEFAULTS saved = s.cur;
    s.cur = builtin_defaults();
    s.loop->command(CMD_LOAD_CONFIG);
    EXPECT_EQ(encode_defaults(s.cur), encode_defaults(saved));

    fs::resize_file("VYXTRM.DEF", 137);  // a short file is refused as a whole
    s.cur.Port = 2;
    s.loop->command(CMD_LOAD_CONFIG);
    EXPECT_EQ(s.cur.Port, 2);
  }
  fs::current_path(back);
  fs::remove_all(dir);
}

TEST_F(MainLoop, ConfigFailuresAreToldAndALoadedConfigIsPutInForce) {
  char tmpl[] = "/tmp/vyxloopXXXXXX";
  fs::path dir = mkdtemp(tmpl);
  fs::path back = fs::current_path();
  fs::current_path(dir);
  {
    // The remote side tells the rate of its line after each key.
    Session s("while head -c 1 >/dev/null; do printf '[%s]' \"$(stty speed)\"; done", 1, true);
    s.loop->command(CMD_LOAD_CONFIG);
    EXPECT_TRUE(s.shows_wrapped("Load Config: no whole settings file " + (dir / "VYXTRM.DEF").string() +
                        "; the settings are unchanged"))
        << s.screen_text();

    fs::create_directory("VYXTRM.DEF");
    s.loop->command(CMD_SAVE_CONFIG);
    EXPECT_TRUE(s.shows_wrapped("Save Config: cannot write " + (dir / "VYXTRM.DEF").string() +
                        ": it is a directory"))
        << s.screen_text();
    fs::remove("VYXTRM.DEF");

    DEFAULTS d = builtin_defaults();
    d.Baud = 115200;
    d.Term = 2;
    d.OLft = 3;  // out of range
    ASSERT_TRUE(write_defaults("VYXTRM.DEF", d));
    s.loop->command(CMD_LOAD_CONFIG);
    EXPECT_TRUE(s.shows("Load Config: OLft out of range; the defaults are used")) << s.screen_text();
    EXPECT_EQ(s.cur.Baud, 115200);
    EXPECT_EQ(s.cur.OLft, 0);
    EXPECT_EQ(s.wind->gettermem(), 2);  // the emulation switched at once
    host::push_key('x');
    EXPECT_TRUE(s.shows("[115200]")) << s.screen_text();  // and the line's rate
  }
  fs::current_path(back);
  fs::remove_all(dir);
}

TEST_F(MainLoop, QuitEndsTheLoopAndExitRequestsGiveTheirStatus) {
  Session s("sleep 5");
  host::push_key(0x12D);  // Alt+X, and Enter in the Quit window
  host::push_key(13);
  EXPECT_EQ(s.loop->run(), 0);
  EXPECT_EQ(s.loop->Exit, 1);

  Session t("sleep 5");
  host::request_exit(7);
  EXPECT_EQ(t.loop->run(), 7);
  host::clear_exit_request();
}

// Main, Shell away from a terminal: a terminal emulator of the desktop runs
// the user's shell; without one the reason shows in the window.
TEST_F(MainLoop, ShellWithoutATerminal) {
  if (isatty(0) && isatty(1)) GTEST_SKIP() << "started from a terminal";
  char tmpl[] = "/tmp/vyxshellXXXXXX";
  fs::path dir = mkdtemp(tmpl);
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* old_display = std::getenv("DISPLAY");
  std::string keep_display = old_display ? old_display : "";
  {
    std::ofstream(dir / "xterm") << "#!/bin/sh\necho \"$@\" > '" << (dir / "ran").string() << "'\n";
    fs::permissions(dir / "xterm", fs::perms::owner_all);
    setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
    setenv("DISPLAY", ":99", 1);
    setenv("SHELL", "/bin/sh", 1);
    Session s("sleep 5");
    s.loop->command(CMD_SHELL);
    std::ifstream in(dir / "ran");
    std::string args;
    std::getline(in, args);
    EXPECT_EQ(args, "-e /bin/sh");

    unsetenv("DISPLAY");
    s.loop->command(CMD_SHELL);
    EXPECT_NE(s.screen_text().find("No terminal to run a shell in"), std::string::npos)
        << s.screen_text();
  }
  setenv("PATH", old_path.c_str(), 1);
  if (old_display) setenv("DISPLAY", keep_display.c_str(), 1);
  fs::remove_all(dir);
}

TEST_F(MainLoop, HangUpSequence) {
  // The remote side answers only after the key typed once the hang-up is
  // over, since the hang-up empties the receive ring at its end.
  Session s("x=$(head -c 9 | tr '\\r\\n' 'RN'); head -c 1 >/dev/null; printf '%s|' \"$x\"");
  uint32_t t0 = millis();
  s.loop->command(CMD_HANGUP);
  EXPECT_GE(millis() - t0, 4000u);
  host::push_key('.');
  EXPECT_TRUE(s.shows("+++ATH0RN|")) << s.screen_text();
}

}  // namespace

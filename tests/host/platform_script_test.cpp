// The script runner: the parser, start-up errors, and scripts run end to end
// against a foreground loop like the program's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "host/events.h"
#include "host/graphics.h"
#include "host/input.h"
#include "host/keytrans.h"
#include "host/clock.h"
#include "host/script.h"

namespace fs = std::filesystem;
using host::ScriptCommand;

namespace {

// Fixture for the tests that really start a script. The runner works on state shared by the whole
// process (key queue, exit request, text source, mouse), so each test starts and ends with that
// state cleared and has a scratch directory of its own.
class PlatformScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep two runs of this binary, or two tests
    // within one, from sharing script files.
    dir_ = fs::temp_directory_path() / ("vyx_script_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    host::clear_exit_request();
    // The tests compare the complete list of keys read, so one key left over from an earlier test
    // would fail the next.
    host::clear_keys();
    while (keyhit()) getkey();
    host::set_text_source(nullptr);
  }
  void TearDown() override {
    // Stop first: a script still running could queue keys, ask for an exit or write a screenshot
    // after the lines below have cleaned up.
    host::script_stop();
    // A source may capture a test's locals by reference, as the READY test's does, so it must not
    // stay registered once the test is over.
    host::set_text_source(nullptr);
    host::clear_exit_request();
    fs::remove_all(dir_);
  }
  std::string write(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    // Binary mode keeps \r, \n and high bytes as given. The stream is a temporary, closed at the
    // end of this statement, so the file is complete before script_start opens it.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  // The program's side: polls the keyboard (which also answers waitfor) and
  // sleeps on activity until an exit is asked for or the time is up.
  std::vector<int> foreground(int limit_ms, const std::function<void(int)>& on_key = nullptr) {
    std::vector<int> keys;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (std::chrono::steady_clock::now() < until) {
      // Take the count before looking for keys. Activity that comes after the look then differs
      // from `seen` and ends the wait below; read afterwards, it would be missed until the 50 ms
      // ran out.
      uint64_t seen = host::activity();
      while (keyhit()) {
        keys.push_back(getkey());
        if (on_key) on_key(keys.back());
      }
      // Looked at only after the queue is drained, so keys sent ahead of an exit command are still
      // collected. The request stays set, and the test reads its status afterwards.
      if (host::exit_requested(nullptr)) break;
      // The 50 ms limit brings the loop back to its deadline even when nothing happens.
      host::wait_activity(seen, 50);
    }
    return keys;
  }
  fs::path dir_;
};

TEST(PlatformScriptParser, Commands) {
  // What a and b hold depends on the kind: key code and keypad mark, x and y, milliseconds in a,
  // or the exit code in a. Fields a command doesn't use are expected to be 0 or empty.
  struct Case {
    const char* line;
    ScriptCommand::Kind kind;
    int a, b;
    const char* text;
  };
  // For waitfor, a last word that is a number is the time limit, and 10000 stands in when there is
  // none. "NO CARRIER 500" is thus the text "NO CARRIER" with 500 ms, while "Baud 2400" needs its
  // quotes to keep 2400 in the text.
  const Case cases[] = {
      {"key F1", ScriptCommand::Key, 315, 0, ""},
      {"key Alt+X", ScriptCommand::Key, 301, 0, ""},
      {"  key   Shift+F3  ", ScriptCommand::Key, 342, 0, ""},
      {"key Ctrl+Break", ScriptCommand::Key, host::kBreakCode, 0, ""},
      {"key 337", ScriptCommand::Key, 337, 0, ""},
      {"key a", ScriptCommand::Key, 97, 0, ""},
      {"KEY Esc\r", ScriptCommand::Key, 27, 0, ""},
      {"key KP7", ScriptCommand::Key, '7', '7', ""},        // the keypad's 7, marked
      {"key KPEnter", ScriptCommand::Key, 13, '\r', ""},
      {"key 7", ScriptCommand::Key, '7', 0, ""},            // the main 7
      {"type ATZ\\r", ScriptCommand::Type, 0, 0, "ATZ\r"},
      {"type  two  spaces ", ScriptCommand::Type, 0, 0, " two  spaces "},
      {"type \\e[2J\\t\\\\\\x41\\xfF\\n", ScriptCommand::Type, 0, 0, "\x1b[2J\t\\A\xff\n"},
      {"click 10 20", ScriptCommand::Click, 10, 20, ""},
      {"press 0 479", ScriptCommand::Press, 0, 479, ""},
      {"release", ScriptCommand::Release, 0, 0, ""},
      {"move -5 700", ScriptCommand::Move, -5, 700, ""},
      {"wait 250", ScriptCommand::Wait, 250, 0, ""},
      {"screenshot shots/a.png", ScriptCommand::Screenshot, 0, 0, "shots/a.png"},
      {"waitfor CONNECT", ScriptCommand::WaitFor, 10000, 0, "CONNECT"},
      {"waitfor NO CARRIER 500", ScriptCommand::WaitFor, 500, 0, "NO CARRIER"},
      {"waitfor \"Baud 2400\"", ScriptCommand::WaitFor, 10000, 0, "Baud 2400"},
      {"waitfor \"say \\\"hi\\\"\" 30", ScriptCommand::WaitFor, 30, 0, "say \"hi\""},
      // UTF-8 in the script becomes code page 437; \x gives raw codes.
      {"type caf\xC3\xA9 \\xE9", ScriptCommand::Type, 0, 0, "caf\x82 \xE9"},
      {"key \xC3\xA9", ScriptCommand::Key, 130, 0, ""},
      {"waitfor \xE2\x96\x88 50", ScriptCommand::WaitFor, 50, 0, "\xDB"},
      {"screenshot caf\xC3\xA9.png", ScriptCommand::Screenshot, 0, 0, "caf\xC3\xA9.png"},
      // Not well-formed UTF-8 is taken as code page 437 bytes, never decoded:
      // leads 0xF8-0xFF, overlong forms, surrogates, beyond U+10FFFF.
      {"type \xF8\x81\x81", ScriptCommand::Type, 0, 0, "\xF8\x81\x81"},
      {"type \xFF\xBF", ScriptCommand::Type, 0, 0, "\xFF\xBF"},
      {"type \xE0\x81\x81", ScriptCommand::Type, 0, 0, "\xE0\x81\x81"},
      {"type \xC1\x81", ScriptCommand::Type, 0, 0, "\xC1\x81"},
      {"type \xF0\x80\x81\x81", ScriptCommand::Type, 0, 0, "\xF0\x80\x81\x81"},
      {"type \xED\xA0\x80", ScriptCommand::Type, 0, 0, "\xED\xA0\x80"},
      {"type \xF4\x90\x80\x80", ScriptCommand::Type, 0, 0, "\xF4\x90\x80\x80"},
      {"type \xE2\x96", ScriptCommand::Type, 0, 0, "\xE2\x96"},
      {"exit 0", ScriptCommand::Exit, 0, 0, ""},
      {"exit 255", ScriptCommand::Exit, 255, 0, ""},
  };
  for (const Case& c : cases) {
    ScriptCommand cmd;
    std::string reason;
    // The parser returns 1 for a command, 0 for a line with nothing to do and -1 for an error.
    // Without a 1 the fields mean nothing, hence ASSERT.
    ASSERT_EQ(host::parse_script_line(c.line, &cmd, &reason), 1) << c.line << ": " << reason;
    EXPECT_EQ(cmd.kind, c.kind) << c.line;
    EXPECT_EQ(cmd.a, c.a) << c.line;
    EXPECT_EQ(cmd.b, c.b) << c.line;
    EXPECT_EQ(cmd.text, c.text) << c.line;
  }
}

TEST(PlatformScriptParser, BlankAndCommentLines) {
  // The lone \r is a blank line from a file with CRLF line ends.
  for (const char* line : {"", "   ", "# a comment", "   # indented", "\r"}) {
    ScriptCommand cmd;
    std::string reason;
    EXPECT_EQ(host::parse_script_line(line, &cmd, &reason), 0) << line;
  }
}

TEST(PlatformScriptParser, Errors) {
  // Each line is paired with its exact reason, without file name or line number; script_start puts
  // those in front. The last case is well-formed UTF-8 with no code page 437 character, which is
  // an error, unlike the malformed bytes accepted above.
  const std::pair<const char*, const char*> cases[] = {
      {"jump 1", "unknown command \"jump\""},
      {"key F13", "unknown key \"F13\""},
      {"key", "usage: key NAME"},
      {"key Alt+X Alt+Y", "usage: key NAME"},
      {"type", "usage: type TEXT"},
      {"type bad\\q", "unknown escape \\q"},
      {"type \\x4", "\\x needs two hexadecimal digits"},
      {"type \\xZZ", "\\x needs two hexadecimal digits"},
      {"type \\x00", "\\x00 is not a key"},
      {"type end\\", "a backslash ends the text"},
      {"click 10", "usage: click X Y"},
      {"click a b", "usage: click X Y"},
      {"release 1 2", "usage: release"},
      {"wait -1", "usage: wait MS"},
      {"wait soon", "usage: wait MS"},
      {"screenshot", "usage: screenshot FILE.png"},
      {"waitfor", "usage: waitfor TEXT [MS]"},
      {"waitfor \"open", "the quoted text has no closing quote"},
      {"waitfor \"x\" y", "usage: waitfor TEXT [MS]"},
      {"exit", "usage: exit CODE (0 to 255)"},
      {"exit 256", "usage: exit CODE (0 to 255)"},
      {"type 5\xE2\x82\xAC", "U+20AC is not in code page 437"},
  };
  for (const auto& c : cases) {
    ScriptCommand cmd;
    std::string reason;
    EXPECT_EQ(host::parse_script_line(c.first, &cmd, &reason), -1) << c.first;
    EXPECT_EQ(reason, c.second) << c.first;
  }
}

TEST_F(PlatformScript, StartReportsTheFailingLineAndRunsNothing) {
  std::string path = write("bad.txt", "# test\ntype hello\n\nkey Nope\nexit 0\n");
  std::string err;
  EXPECT_FALSE(host::script_start(path, &err));
  EXPECT_EQ(err, "script " + path + ":4: unknown key \"Nope\"");
  EXPECT_FALSE(host::script_running());
  // The valid "type hello" ahead of the bad line must have queued nothing: the whole file is
  // checked before any of it runs.
  EXPECT_FALSE(host::key_waiting());
  EXPECT_FALSE(host::script_start((dir_ / "missing.txt").string(), &err));
  EXPECT_NE(err.find("missing.txt: cannot open"), std::string::npos) << err;
}

TEST_F(PlatformScript, KeysTextScreenshotWaitforAndExit) {
  int gd = DETECT, gm = VGAHI;
  initgraph(&gd, &gm, "");
  std::string shot = (dir_ / "shot.png").string();
  std::string path = write("run.txt",
                           "type ab\\r\n"
                           "key F1\n"
                           "key Alt+X\n"
                           "screenshot " + shot + "\n"
                           "waitfor READY 5000\n"
                           "key Down\n"
                           "exit 5\n");
  // The source is only ever read on this (the foreground) thread; it starts
  // showing READY once Alt+X has been taken.
  bool ready = false;
  // Until `ready` is set the text lacks READY, so waitfor has to hold back "key Down".
  host::set_text_source([&] { return std::string(ready ? "line one\nREADY\n" : "line one\n"); });
  std::string err;
  ASSERT_TRUE(host::script_start(path, &err)) << err;
  // The limit is longer than the script's 5000 ms waitfor, so if READY is never found the test
  // sees that failure's exit status instead of running out of time first.
  std::vector<int> keys = foreground(8000, [&](int k) {
    if (k == 301) ready = true;
  });
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b', 13, 315, 301, 336}));
  int status = -1;
  ASSERT_TRUE(host::exit_requested(&status));
  EXPECT_EQ(status, 5);
  // A 640 by 480 PNG: the IHDR width and height, big-endian.
  std::ifstream png(shot, std::ios::binary);
  ASSERT_TRUE(png.good());
  // 24 bytes reach the end of the height: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // width at 16 and height at 20. A width of 640 is the bytes 0, 0, 2, 128. Starting from zeros, a
  // short file fails the checks below.
  unsigned char h[24] = {};
  png.read(reinterpret_cast<char*>(h), 24);
  EXPECT_EQ(h[1], 'P');
  EXPECT_EQ((h[16] << 24) | (h[17] << 16) | (h[18] << 8) | h[19], 640);
  EXPECT_EQ((h[20] << 24) | (h[21] << 16) | (h[22] << 8) | h[23], 480);
  closegraph();
}

TEST_F(PlatformScript, FailingWaitforNamesTheLineAndAsksExitThree) {
  host::set_text_source([] { return std::string("nothing here"); });
  // "key b" must never arrive: a waitfor that fails ends the script there.
  std::string path = write("wf.txt", "key a\nwaitfor NEVER 200\nkey b\n");
  std::string err;
  // Capture before the start, since the script runs alongside this thread and its message must not
  // slip out first.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(host::script_start(path, &err)) << err;
  auto t0 = std::chrono::steady_clock::now();
  std::vector<int> keys = foreground(5000);
  std::string out = testing::internal::GetCapturedStderr();
  // Well under foreground's own 5000 ms, so passing shows that the exit request ended the loop and
  // not the deadline.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3000));
  EXPECT_EQ(keys, std::vector<int>{'a'});
  EXPECT_EQ(out, "script " + path + ":2: \"NEVER\" did not appear within 200 ms\n");
  int status = -1;
  ASSERT_TRUE(host::exit_requested(&status));
  EXPECT_EQ(status, 3);
}

TEST_F(PlatformScript, WaitforWaitsForASourceToBeRegistered) {
  std::string path = write("late.txt", "waitfor Hello 5000\nexit 0\n");
  std::string err;
  ASSERT_TRUE(host::script_start(path, &err)) << err;
  // With no source registered the waitfor must neither succeed nor fail yet; the second foreground
  // call below answers it. "Hello" needs to be only a part of the text.
  foreground(150);
  EXPECT_FALSE(host::exit_requested(nullptr));
  host::set_text_source([] { return std::string("Hello world"); });
  foreground(3000);
  int status = -1;
  ASSERT_TRUE(host::exit_requested(&status));
  EXPECT_EQ(status, 0);
}

TEST_F(PlatformScript, ClickIsHeldUntilTheProgramSawIt) {
  // The reset also lifts any bounds an earlier test set, which would clamp the positions below.
  mouse.init();
  std::string path = write("click.txt", "click 30 40\nmove 50 60\nexit 0\n");
  std::string err;
  ASSERT_TRUE(host::script_start(path, &err)) << err;
  // A slow polling loop: one look at the mouse every 40 ms.
  bool saw_down = false, saw_up_after = false;
  int down_x = -1, down_y = -1;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!host::exit_requested(nullptr) && std::chrono::steady_clock::now() < until) {
    // This look is what lets the script go on to the release. A click let go at once could fall
    // wholly between two looks 40 ms apart. The "move" comes after the release, so the position
    // read here is still the click's.
    if (mouse.getbutton(1)) {
      saw_down = true;
      down_x = mouse.getmX();
      down_y = mouse.getmY();
    } else if (saw_down) {
      // Counts only after a press, as the button is up at the start too. The loop ends on the exit
      // request, so the release has to be seen before the script gets to "exit 0".
      saw_up_after = true;
    }
    delay(40);
  }
  EXPECT_TRUE(saw_down);
  EXPECT_TRUE(saw_up_after);
  EXPECT_EQ(down_x, 30);
  EXPECT_EQ(down_y, 40);
  EXPECT_EQ(mouse.getmX(), 50);
  EXPECT_EQ(mouse.getmY(), 60);
}

TEST_F(PlatformScript, EndingWithoutExitLeavesTheProgramRunning) {
  std::string path = write("short.txt", "key Ctrl+C\n");
  std::string err;
  ASSERT_TRUE(host::script_start(path, &err)) << err;
  std::vector<int> keys = foreground(300);
  // Ctrl+C from a script is the plain key code 3 and asks for no exit.
  EXPECT_EQ(keys, std::vector<int>{3});
  EXPECT_FALSE(host::exit_requested(nullptr));
  // The runner ends by itself after its last command, with no script_stop.
  EXPECT_FALSE(host::script_running());
}

TEST_F(PlatformScript, StopEndsALongWait) {
  std::string path = write("long.txt", "wait 60000\nkey a\n");
  std::string err;
  ASSERT_TRUE(host::script_start(path, &err)) << err;
  EXPECT_TRUE(host::script_running());
  auto t0 = std::chrono::steady_clock::now();
  host::script_stop();
  // Far less than the 60000 ms wait, so the stop must have cut it short; "key a" after it must not
  // run either.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_FALSE(host::key_waiting());
  // A press that nobody reads holds on, but not against a stop.
  path = write("hold.txt", "press 10 10\nkey a\n");
  ASSERT_TRUE(host::script_start(path, &err)) << err;
  // Gives the script time to reach the press. Nothing here reads the mouse, so "key a" stays held
  // behind it.
  delay(100);
  t0 = std::chrono::steady_clock::now();
  host::script_stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_FALSE(host::key_waiting());
}

}  // namespace

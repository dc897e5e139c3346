// ASCII send and capture over a pseudo-terminal: the test holds the far
// end; the file name comes from a dialog of the test's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>

#include "gui/keyboard.h"
#include "host/events.h"
#include "host/input.h"
#include "term/textplane.h"
#include "xfer/ascii.h"
#include "tests/xfer/xfer_support.h"
#include "xfer/xysend.h"

using namespace xt;

namespace {

struct Dialog {
  std::string name;
  int done = 1;
  std::string prompt;  // what the last call asked
  int calls = 0;
};
Dialog g_dlg;

int test_dialog(char* name, const char* prompt) {
  g_dlg.prompt = prompt;
  ++g_dlg.calls;
  std::snprintf(name, 81, "%s", g_dlg.name.c_str());
  return g_dlg.done;
}

class Ascii : public ::testing::Test {
 protected:
  void SetUp() override {
    host::clear_keys();
    set_filename_dialog(test_dialog);
    g_dlg = Dialog{};
    cur = DEFAULTS{};
    port = open_port("pty");
    ASSERT_TRUE(port->Active);
    far = std::make_unique<Far>(port->linename());
    wind.show();
  }
  void TearDown() override {
    far.reset();
    port.reset();
    set_filename_dialog(nullptr);
  }
  std::string screen() const {
    std::string s;
    for (int r = 0; r < wind.getrows(); ++r) s += wind.rowtext(r) + "\n";
    return s;
  }
  // Sends `data` from the far end, waits until the port has taken it all,
  // then presses Esc: the capture has seen every byte by then.
  // `before_esc` runs just before the key is pressed.
  std::thread far_sends_then_esc(const std::string& data,
                                 std::function<void()> before_esc = nullptr) {
    return std::thread([this, data, before_esc] {
      far->send(data);
      int quiet = 0;
      while (quiet < 20) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        quiet = port->COMM_Buffer_Size.load() == 0 ? quiet + 1 : 0;
      }
      if (before_esc) before_esc();
      host::push_key(27);
    });
  }

  TempDir dir;
  DEFAULTS cur;
  std::unique_ptr<commport> port;
  std::unique_ptr<Far> far;
  textplane wind{0, 17, 640, 445, 15, 0};
};

TEST_F(Ascii, SendPutsTheFileOnTheLineAsStoredWithOptionalLineFeeds) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  struct Case {
    std::string content;
    int OLft;
    std::string expected;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\n", 0, "one\r\ntwo\r\n"},
      {"one\r\ntwo\r\n", 1, "one\r\n\ntwo\r\n\n"},  // CR LF pairs become CR LF LF
      {all, 0, all},                                // every byte as it is
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    write_file(dir / "up.txt", c.content);
    cur.OLft = c.OLft;
    EXPECT_EQ(type_file(*port, wind, cur, dir / "up.txt"), 1);
    EXPECT_EQ(far->drain(300), c.expected) << "OLft " << c.OLft;
  }
}

TEST_F(Ascii, SendAsksForTheNameAndLooksForABareOneInTheUploadDirectory) {
  std::snprintf(cur.ULPath, sizeof cur.ULPath, "%s/", dir.path.c_str());
  write_file(dir / "hello.txt", "hello\r");
  cur.Duplex = 1;
  g_dlg.name = "hello.txt";
  type_file(*port, wind, cur);
  EXPECT_EQ(g_dlg.prompt, "Send what file?");
  EXPECT_EQ(far->drain(300), "hello\r");
  EXPECT_NE(screen().find("hello"), std::string::npos) << screen();  // half duplex echo
}

TEST_F(Ascii, SendOfAMissingFileOrAfterQuitSendsNothing) {
  g_dlg.name = dir / "missing.txt";
  type_file(*port, wind, cur);
  EXPECT_EQ(far->drain(200), "");
  EXPECT_NE(screen().find("Cannot send " + dir / "missing.txt" + ": no such file"),
            std::string::npos)
      << screen();

  write_file(dir / "there.txt", "data");
  g_dlg.name = dir / "there.txt";
  g_dlg.done = 0;  // the name was typed, then Quit
  wind.clearwin();
  type_file(*port, wind, cur);
  EXPECT_EQ(far->drain(200), "");
  EXPECT_EQ(screen().find_first_not_of(" \n"), std::string::npos) << screen();
}

TEST_F(Ascii, CaptureStoresEveryByteUntilEsc) {
  struct Case {
    int ILft;
    std::string data, stored;
  };
  const Case cases[] = {
      {0, std::string("a\rb\r\n\x1b[1mc\0\xff", 12), std::string("a\rb\r\n\x1b[1mc\0\xff", 12)},
      {1, "a\rb\r\n", "a\r\nb\r\n\n"},  // a line feed after each CR, in the file too
      {0, random_bytes(100000, 7), random_bytes(100000, 7)},
  };
  for (const Case& c : cases) {
    cur.ILft = c.ILft;
    std::thread t = far_sends_then_esc(c.data);
    int r = receive_text(*port, wind, cur, dir / "cap.bin");
    t.join();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(read_file(dir / "cap.bin"), c.stored) << "ILft " << c.ILft;
  }
  // Nothing but the capture is left in the directory.
  int files = 0;
  for (auto& e : fs::directory_iterator(dir.path)) files += e.path().filename() != "cap.bin";
  EXPECT_EQ(files, 0);
}

TEST_F(Ascii, CaptureReplacesTheTypedFileOnlyWhenItEnds) {
  std::snprintf(cur.DLPath, sizeof cur.DLPath, "%s/", dir.path.c_str());
  write_file(dir / "log.txt", "old contents");
  chmod((dir / "log.txt").c_str(), 0600);
  g_dlg.name = "log.txt";
  std::atomic<bool> old_kept{false};
  std::thread t = far_sends_then_esc("new", [&] {
    old_kept = read_file(dir / "log.txt") == "old contents";  // while the capture runs
  });
  receive_text(*port, wind, cur);
  t.join();
  EXPECT_EQ(g_dlg.prompt, "Save to what file?");
  EXPECT_TRUE(old_kept.load());
  EXPECT_EQ(read_file(dir / "log.txt"), "new");
  struct stat st {};
  ASSERT_EQ(stat((dir / "log.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Ascii, CaptureCancelledOrImpossibleLeavesFilesAloneAndSaysWhy) {
  write_file(dir / "keep.txt", "precious");
  g_dlg.name = dir / "keep.txt";
  g_dlg.done = 0;  // Quit after the name was typed: nothing is captured
  receive_text(*port, wind, cur);
  EXPECT_EQ(read_file(dir / "keep.txt"), "precious");

  // A file that cannot be created is reported at once; no Esc is needed.
  EXPECT_EQ(receive_text(*port, wind, cur, dir / "no/such/dir/cap.txt"), 0);
  EXPECT_NE(screen().find("Cannot capture to " + dir / "no/such/dir/cap.txt" +
                          ": no such directory"),
            std::string::npos)
      << screen();
  EXPECT_FALSE(exists(dir / "no"));
}

}  // namespace

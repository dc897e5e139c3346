// The real window under Xvfb, driven by xdotool: key presses arrive as the
// BIOS codes, Ctrl+Pause reaches the Ctrl-Break handler, the mouse arrives
// in surface coordinates.  Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "host/ctrlbrk.h"
#include "host/display.h"
#include "host/events.h"
#include "host/fitscale.h"
#include "host/graphics.h"
#include "host/input.h"

// The system's D-Bus library, which SDL loads for the window, keeps a buffer
// to the end of the process; that is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

bool on_path(const char* prog) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "";
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find(':', i);
    if (j == std::string::npos) j = p.size();
    std::string f = p.substr(i, j - i) + "/" + prog;
    if (access(f.c_str(), X_OK) == 0) return true;
    i = j + 1;
  }
  return false;
}

pid_t spawn(const std::vector<std::string>& args, int keep_fd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int g_breaks = 0;
int on_break() {
  ++g_breaks;
  putbk(3);
  return 1;
}

// Takes the next key as the program would, with a time limit; 0 if none came.
int next_key(int limit_ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (std::chrono::steady_clock::now() < until) {
    uint64_t seen = host::activity();
    if (keyhit()) return getkey();
    host::wait_activity(seen, 50);
  }
  return 0;
}

class PlatformWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!on_path("Xvfb") || !on_path("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1400x1100x24",
                   "-nolisten", "tcp"},
                  fds[1]);
    close(fds[1]);
    std::string num;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') num += c;
    close(fds[0]);
    ASSERT_FALSE(num.empty()) << "Xvfb did not start";
    display_ = ":" + num;
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    host::display_stop();
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }
  // Runs xdotool on our window and waits for it.
  int xdotool(const std::vector<std::string>& cmds) {
    std::vector<std::string> a = {"xdotool", "search", "--sync", "--name", "VyxTerm",
                                  "windowfocus", "--sync", "%1"};
    a.insert(a.end(), cmds.begin(), cmds.end());
    pid_t pid = spawn(a);
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  pid_t xvfb_ = -1;
  std::string display_;
};

// What a command prints on its standard output.
std::string output_of(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// A window's picture as the X server has it (xwd's format, 32 bits a pixel).
struct Shot {
  int w = 0, h = 0;
  std::vector<uint32_t> px;   // 0xRRGGBB
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};
Shot window_shot(const std::string& id, const std::string& file) {
  Shot s;
  if (std::system(("xwd -silent -id " + id + " -out " + file).c_str()) != 0) return s;
  std::ifstream in(file, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), {});
  auto be32 = [&](size_t i) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + i * 4;
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  };
  if (d.size() < 100 || be32(11) != 32) return s;
  const uint32_t header = be32(0), bpl = be32(12), ncolors = be32(19);
  const size_t data = header + ncolors * 12;
  s.w = static_cast<int>(be32(4));
  s.h = static_cast<int>(be32(5));
  if (d.size() < data + static_cast<size_t>(bpl) * s.h) return Shot{};
  const bool lsb = be32(7) == 0;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) {
      const unsigned char* p = reinterpret_cast<const unsigned char*>(d.data()) + data +
                               static_cast<size_t>(y) * bpl + x * 4;
      uint32_t v = lsb ? (p[0] | p[1] << 8 | p[2] << 16) : (p[3] | p[2] << 8 | p[1] << 16);
      s.px.push_back(v & 0xFFFFFF);
    }
  return s;
}

TEST_F(PlatformWindow, KeysAndMouseArriveAsTheProgramReadsThem) {
  host::clear_keys();
  g_breaks = 0;
  ctrlbrk(on_break);
  host::DisplayOptions o;
  ASSERT_TRUE(host::display_start(o));
  ASSERT_EQ(xdotool({"key", "--delay", "40", "alt+x", "F1", "a", "shift+a", "ctrl+c", "shift+F1",
                     "ctrl+F10", "alt+F2", "F12", "Left", "ctrl+Left", "shift+Tab", "alt+1",
                     "Return", "Escape", "BackSpace", "Down", "KP_Enter"}),
            0);
  const int expected[] = {301, 315, 97, 65, 3, 340, 359, 361, 390, 331, 371, 271, 376,
                          13, 27, 8, 336, 13};
  for (int want : expected) EXPECT_EQ(next_key(3000), want);
  EXPECT_EQ(next_key(200), 0);       // nothing more: Alt+x gave no 'x'
  EXPECT_EQ(g_breaks, 0);
  // Ctrl+Pause is Ctrl+Break: the handler runs on this thread's next poll.
  ASSERT_EQ(xdotool({"key", "ctrl+Pause"}), 0);
  EXPECT_EQ(next_key(3000), 3);
  EXPECT_EQ(g_breaks, 1);
  EXPECT_EQ(next_key(200), 0);

  mouse.init();
  mouse.arm();
  mouse.show();
  // Window pixels (201, 101) at scale 2 are surface pixel (100, 50).
  ASSERT_EQ(xdotool({"mousemove", "--window", "%1", "201", "101", "mousedown", "1"}), 0);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!mouse.getbutton(1) && std::chrono::steady_clock::now() < until)
    host::wait_activity(host::activity(), 50);
  EXPECT_EQ(mouse.getbutton(1), 1);
  EXPECT_EQ(mouse.getmX(), 100);
  EXPECT_EQ(mouse.getmY(), 50);
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (mouse.btnpressed() && std::chrono::steady_clock::now() < until)
    host::wait_activity(host::activity(), 50);
  EXPECT_EQ(mouse.btnpressed(), 0);
  mouse.init();
}

// On a German layout right Alt is AltGr: AltGr+Q types "@", AltGr+8 "[",
// AltGr+sharp s a backslash, while left Alt still gives the Alt keys.  On the
// US layout right Alt is Alt.
TEST_F(PlatformWindow, RightAltTypesTheCharactersOfAltGrLayouts) {
  if (!on_path("setxkbmap")) GTEST_SKIP() << "setxkbmap missing";
  host::clear_keys();
  host::DisplayOptions o;
  ASSERT_TRUE(host::display_start(o));
  // After the window is open: the server keeps the layout while a client is
  // connected.
  auto layout = [](const char* name) {
    pid_t pid = spawn({"setxkbmap", name});
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  if (layout("de") != 0) GTEST_SKIP() << "no German layout";
  ASSERT_EQ(xdotool({"keydown", "ISO_Level3_Shift", "key", "q", "keyup", "ISO_Level3_Shift",
                     "key", "--delay", "40", "ISO_Level3_Shift+8", "ISO_Level3_Shift+ssharp",
                     "z", "alt+x", "ISO_Level3_Shift+a"}),
            0);
  // AltGr+a is the ash, 145 in code page 437.
  for (int want : {int{'@'}, int{'['}, int{'\\'}, int{'z'}, 301, 145})
    EXPECT_EQ(next_key(3000), want);
  EXPECT_EQ(next_key(200), 0);
  ASSERT_EQ(layout("us"), 0);
  ASSERT_EQ(xdotool({"key", "--delay", "40", "Alt_R+x", "Alt_R+8", "a"}), 0);
  for (int want : {301, 383, int{'a'}}) EXPECT_EQ(next_key(3000), want);
  EXPECT_EQ(next_key(200), 0);
}

// xdotool's click sends the press and the release at once, as a tap on a
// touchpad does.  A loop that looks at the mouse only now and then (here,
// only after the click is over) must still see the button down once.
TEST_F(PlatformWindow, AQuickClickIsSeenByALoopThatPollsLate) {
  host::DisplayOptions o;
  ASSERT_TRUE(host::display_start(o));
  mouse.init();
  mouse.arm();
  ASSERT_EQ(xdotool({"mousemove", "--window", "%1", "201", "101", "click", "1"}), 0);
  // Both events are at the window now; nobody has read the mouse since.
  usleep(200 * 1000);
  EXPECT_EQ(mouse.getbutton(1), 1);
  EXPECT_EQ(mouse.getmX(), 100);
  EXPECT_EQ(mouse.getmY(), 50);
  // Once seen, the release follows.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (mouse.btnpressed() && std::chrono::steady_clock::now() < until)
    host::wait_activity(host::activity(), 50);
  EXPECT_EQ(mouse.btnpressed(), 0);
  // A press held as a person holds it is not delayed at its release.
  ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
  until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!mouse.getbutton(1) && std::chrono::steady_clock::now() < until)
    host::wait_activity(host::activity(), 50);
  ASSERT_EQ(mouse.getbutton(1), 1);
  auto up = std::chrono::steady_clock::now();
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  while (mouse.btnpressed() && std::chrono::steady_clock::now() < up + std::chrono::seconds(3))
    host::wait_activity(host::activity(), 20);
  EXPECT_EQ(mouse.btnpressed(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - up, std::chrono::milliseconds(400));
  mouse.init();
}

// A window the user makes larger or smaller shows the whole picture at the
// largest size that fits, centred, and a click at a place of the picture
// reaches that surface pixel.  The title follows what the program sets.
TEST_F(PlatformWindow, TheResizedWindowShowsTheWholePictureAndTheMouseFollows) {
  if (!on_path("xwd")) GTEST_SKIP() << "xwd missing";
  int driver = 0, mode = 0;
  initgraph(&driver, &mode, "");
  setfillstyle(SOLID_FILL, 1);
  bar(0, 0, 639, 479);
  putpixel(639, 479, 15);
  host::display_set_title("VyxTerm - COM1 test-line 115200 8N1");
  host::DisplayOptions o;
  ASSERT_TRUE(host::display_start(o));
  mouse.init();
  mouse.arm();
  std::string id = output_of("xdotool search --sync --name 'VyxTerm - COM1 test-line 115200 8N1'");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  ASSERT_FALSE(id.empty());
  const std::string file = "/tmp/vyx_scale_" + std::to_string(getpid()) + ".xwd";
  for (auto [w, h] : {std::pair{1000, 600}, {700, 500}, {1280, 960}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    ASSERT_EQ(xdotool({"windowsize", "--sync", "%1", std::to_string(w), std::to_string(h)}), 0);
    const host::Fit f = host::fit_picture(640, 480, w, h);
    // What the window must show: the picture's corners inside it, black
    // margins beside it (the 1280x960 window has none).
    const int margin_x = f.off_x == 0 ? 0 : f.off_x - 1;
    const uint32_t margin = f.off_x == 0 ? 0x0000AAu : 0u;
    auto corners = [&](const Shot& s) {
      return std::vector<uint32_t>{s.at(f.off_x, f.off_y),
                                   s.at(f.off_x + f.pic_w - 1, f.off_y + f.pic_h - 1),
                                   s.at(margin_x, h / 2)};
    };
    const std::vector<uint32_t> want{0x0000AAu, 0xFFFFFFu, margin};
    // The window thread redraws when it sees the new size; look until it has.
    Shot s;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      s = window_shot(id, file);
      if (s.w == w && s.h == h && corners(s) == want) break;
      if (std::chrono::steady_clock::now() > until) break;
      usleep(50 * 1000);
    }
    ASSERT_EQ(s.w, w);
    ASSERT_EQ(s.h, h);
    EXPECT_EQ(corners(s), want);
    // The pointer over surface pixel (100, 50), wherever the window puts it.
    int x, y;
    host::surface_to_window(f, 640, 480, 100, 50, &x, &y);
    ASSERT_EQ(xdotool({"mousemove", "--window", "%1", std::to_string(x), std::to_string(y)}), 0);
    until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while ((mouse.getmX() != 100 || mouse.getmY() != 50) && std::chrono::steady_clock::now() < until)
      host::wait_activity(host::activity(), 50);
    EXPECT_EQ(mouse.getmX(), 100);
    EXPECT_EQ(mouse.getmY(), 50);
  }
  std::remove(file.c_str());
  mouse.init();
  closegraph();
}

// When the window is destroyed under the program, Xlib ends the process
// from the window thread.  That is an orderly exit with Xlib's status, not
// an abort in the exit handlers.
TEST_F(PlatformWindow, AWindowDestroyedUnderTheProgramEndsItWithoutAnAbort) {
  // The child is forked as it stands, with this test's display; no thread
  // runs yet, the earlier windows having been closed.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(
      {
        host::DisplayOptions o;
        if (!host::display_start(o)) _exit(100);
        xdotool({"windowclose", "%1"});
        for (;;) pause();
      },
      ::testing::ExitedWithCode(1), "X Error");
}

}  // namespace

// The Quit confirmation and the screen shot, in the program's own widgets on
// the headless screen: keys and clicks of the Quit window, and the 4756-byte
// text image written where the file dialog says, or a one-line reason why not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/confexit.h"
#include "app/scrnshot.h"
#include "term/textplane.h"
#include "tests/gui/menu_support.h"

using namespace menutest;
namespace fs = std::filesystem;

namespace {

constexpr int kLeft = 331, kRight = 333;

class ExitShot : public ::testing::Test {
 protected:
  void SetUp() override {
    freshscreen();
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, 639, 479);
  }
  void TearDown() override {
    host::set_mouse(630, 470, 0);
    drainkeys();
  }
};

// Window at (midx - 80, midy - 44) = (239, 195); Yes at (261, 248), Quit at
// (329, 248), 48 by 12.
TEST_F(ExitShot, QuitWindowKeysAndClicks) {
  struct Case {
    const char* what;
    std::vector<std::function<void()>> steps;
    int result;
  } cases[] = {
      {"Enter confirms at once", {[] { host::push_key(13); }}, 1},
      {"Esc stays", {[] { host::push_key(27); }}, 0},
      {"Tab, Enter stays", {[] { host::push_key(9); }, [] { host::push_key(13); }}, 0},
      {"Tab, Tab, Enter confirms", {[] { host::push_key(9); }, [] { host::push_key(9); }, [] { host::push_key(13); }}, 1},
      {"Right, Enter stays", {[] { host::push_key(kRight); }, [] { host::push_key(13); }}, 0},
      {"Right, Left, Enter confirms",
       {[] { host::push_key(kRight); }, [] { host::push_key(kLeft); }, [] { host::push_key(13); }}, 1},
      {"other keys change nothing", {[] { host::push_key('q'); }, [] { host::push_key(13); }}, 1},
      {"a click on Quit", {[] { host::set_mouse(350, 254, 1); }, [] { host::set_mouse(350, 254, 0); }}, 0},
      {"a click on Yes", {[] { host::set_mouse(280, 254, 1); }, [] { host::set_mouse(280, 254, 0); }}, 1},
      {"the window's close button", {[] { host::set_mouse(244, 199, 1); }, [] { host::set_mouse(244, 199, 0); }}, 0},
  };
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) putpixel(x, y, (x / 7 + y / 3) & 15);
  for (const Case& c : cases) {
    const std::vector<uint8_t> before = surface();
    {
      feeder f(c.steps, 120);
      EXPECT_EQ(ConfExit(), c.result) << c.what;
    }
    EXPECT_TRUE(surface() == before) << c.what << ": the screen under the window is back";
  }
}

TEST_F(ExitShot, QuitWindowPicture) {
  std::string result, text;
  {
    feeder f({[&] {
                result = matchref("dialog_quit.png");
                text = readtext(319 - 72, 229, 18, LIGHTGRAY);
              },
              [] { host::push_key(27); }},
             300);
    ConfExit();
  }
  EXPECT_EQ(result, "");
  EXPECT_EQ(text, "Really want to go?");
}

struct ShotDir {
  fs::path dir;
  ShotDir() {
    char tmpl[] = "/tmp/vyx-shot-XXXXXX";
    dir = mkdtemp(tmpl);
  }
  ~ShotDir() { fs::remove_all(dir); }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ExitShot, ScreenShotOfTheVisibleRows) {
  ShotDir d;
  DEFAULTS cur = builtin_defaults();
  const std::string dl = d.dir.string() + "/";
  std::strncpy(cur.DLPath, dl.c_str(), sizeof cur.DLPath - 1);
  ASSERT_LT(dl.size(), sizeof cur.DLPath);
  textplane w(0, 17, 640, 445, 15, 0);
  w.show();
  // An empty window: spaces, line feeds and carriage returns only.
  {
    feeder f({[] { host::push_key(13); }}, 200);
    scrn_shot(w, cur);
  }
  std::string img = d.read("VYXTRM.CAP");
  ASSERT_EQ(img.size(), 4756u);
  for (int l = 0; l < 58; ++l) {
    EXPECT_EQ(img.substr(size_t(l * 82), 80), std::string(80, ' ')) << l;
    EXPECT_EQ(img.substr(size_t(l * 82 + 80), 2), "\n\r") << l;
  }
  // After 70 lines the window shows the last ones, not the oldest.
  for (int i = 1; i <= 70; ++i) {
    const std::string line = "line " + std::to_string(i) + "\r\n";
    w.write(line.data(), line.size());
  }
  {
    feeder f({[] { host::push_key(13); }}, 200);
    scrn_shot(w, cur);
  }
  img = d.read("VYXTRM.CAP");
  ASSERT_EQ(img.size(), 4756u);
  EXPECT_EQ(img, shot_image(w));
  const int rows = w.getrows();
  const int first = 70 - (rows - 1) + 1;  // the cursor's row below the last line is empty
  EXPECT_EQ(img.substr(0, 8), "line " + std::to_string(first) + (first < 100 ? " " : ""));
  EXPECT_EQ(img.substr(size_t((rows - 2) * 82), 8), "line 70 ");
  EXPECT_EQ(img.substr(size_t(55 * 82), 80), std::string(80, ' '));
}

TEST_F(ExitShot, ScreenShotNamesQuitAndFailure) {
  ShotDir d;
  DEFAULTS cur = builtin_defaults();
  textplane w(0, 17, 640, 445, 15, 0);
  w.show();
  w.write("hello", 5);
  // A name with a directory is written exactly there.
  const std::string there = (d.dir / "sub dir").string();
  fs::create_directory(there);
  struct Case {
    const char* what;
    std::string name;  // typed over the default
    bool quit;
    std::string file;  // where it lands, "" for nowhere
  } cases[] = {
      {"a path with a directory", there + "/SHOT.TXT", false, there + "/SHOT.TXT"},
      {"Quit writes nothing", "", true, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::function<void()>> steps;
    if (c.quit) {
      steps.push_back([] { host::push_key(27); });
    } else {
      // Home, Shift+End and Del clear the field; then the name and Enter.
      steps.push_back([] { host::push_key(327); });
      steps.push_back([] { host::set_shift_flags(2); host::push_key(335); });
      steps.push_back([] { host::set_shift_flags(0); host::push_key(339); });
      steps.push_back([&c] { for (char ch : c.name) host::push_key(static_cast<unsigned char>(ch)); });
      steps.push_back([] { host::push_key(13); });
    }
    {
      feeder f(steps, 150);
      scrn_shot(w, cur);
    }
    if (!c.file.empty()) {
      EXPECT_EQ(fs::file_size(c.file), 4756u) << c.what;
    }
  }
  EXPECT_FALSE(fs::exists("VYXTRM.CAP")) << "Quit wrote nothing";

  // A file that cannot be written: one line says why, until a key.
  std::string shown;
  const std::vector<uint8_t> before = surface();
  {
    feeder f({[] { host::push_key(327); },
              [] { host::set_shift_flags(2); host::push_key(335); },
              [] { host::set_shift_flags(0); host::push_key(339); },
              [] { for (char ch : std::string("/nonexistent-dir/x.cap")) host::push_key(ch); },
              [] { host::push_key(13); },
              [&] {  // centred: on one of two cell grids
                shown = readtext(319 - 152, 240, 37, LIGHTGRAY) + "|" + readtext(319 - 148, 240, 37, LIGHTGRAY);
              },
              [] { host::push_key(' '); }},
             200);
    scrn_shot(w, cur);
  }
  EXPECT_NE(shown.find("x.cap: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("no such"), std::string::npos) << shown;
  EXPECT_TRUE(surface() == before);
  EXPECT_FALSE(fs::exists("/nonexistent-dir/x.cap"));
}

}  // namespace

// The start-up logo: where the picture is found, the frame and the picture
// on the screen, the screen put back, and a wait that sleeps.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>

#include "app/logo.h"
#include "gui/bitmap.h"
#include "tests/gui/widget_util.h"

namespace {
const std::string kLogo = VYX_LOGO_FILE;
const std::string kLogoDir = std::filesystem::path(kLogo).parent_path().string() + "/";

// Runs in a directory of its own and comes back.
struct InDir {
  std::filesystem::path old = std::filesystem::current_path();
  explicit InDir(const std::filesystem::path& p) { std::filesystem::current_path(p); }
  ~InDir() { std::filesystem::current_path(old); }
};

std::vector<uint8_t> during;
void snapshot() { during = wt::surface(); }
void docs_shot() { gfx::write_png((wt::source_dir() + "/docs/logo.png").c_str()); }
}  // namespace

TEST(Logo, WhereThePictureIsLookedFor) {
  wt::TempDir dir;
  InDir in(dir.path);
  EXPECT_EQ(LogoFile("/opt/vyx/"), "/opt/vyx/vyxlogo.pcx");
  EXPECT_EQ(LogoFile("sys-"), "sys-vyxlogo.pcx") << "a plain prefix";
  // Empty: beside the program, unless the current directory has one.
  const auto exe_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const bool beside = std::filesystem::exists(exe_dir / "vyxlogo.pcx");
  EXPECT_EQ(LogoFile(""), beside ? (exe_dir / "vyxlogo.pcx").string() : std::string("vyxlogo.pcx"));
  wt::write_file("vyxlogo.pcx", {});
  EXPECT_EQ(LogoFile(""), "vyxlogo.pcx");
}

TEST(Logo, FrameAndPictureThenTheScreenComesBack) {
  wt::pattern();
  const auto before = wt::surface();
  during.clear();
  ShowLogo(kLogoDir, 10, snapshot);
  ASSERT_FALSE(during.empty());
  EXPECT_EQ(wt::surface(), before);

  // On the screen: the bevel around the face (184, 141) 270 by 196, and the
  // picture at (194, 152).
  const auto saved = wt::surface();
  std::memcpy(const_cast<uint8_t*>(gfx::pixels()), during.data(), during.size());
  wt::expect_frame(177, 134, 284, 210, 2, WHITE, DARKGRAY);
  wt::expect_frame(182, 139, 274, 200, 2, DARKGRAY, WHITE);
  wt::expect_box(184, 141, 453, 151, LIGHTGRAY);
  bitmap pic(0, 0, 1, kLogo.c_str(), 0);
  ASSERT_EQ(pic.getW(), 250);
  for (int y = 0; y < pic.getH(); ++y)
    for (int x = 0; x < pic.getW(); ++x) ASSERT_EQ(wt::px(194 + x, 152 + y), int(pic.get_imgpxl(x, y)));
  EXPECT_EQ(wt::px(176, 133), before[133 * 640 + 176]);
  std::memcpy(const_cast<uint8_t*>(gfx::pixels()), saved.data(), saved.size());
}

// With VYX_UPDATE_REF=1: the logo on the black screen of the start, for the
// documentation.
TEST(Logo, DocumentationPicture) {
  const char* up = std::getenv("VYX_UPDATE_REF");
  if (!up || *up != '1') GTEST_SKIP() << "VYX_UPDATE_REF=1 writes docs/logo.png";
  wt::clear(BLACK);
  ShowLogo(kLogoDir, 0, docs_shot);
}

TEST(Logo, MissingPictureLeavesTheFrameEmpty) {
  wt::TempDir dir;
  wt::clear(BLUE);
  during.clear();
  ShowLogo(dir.path.string() + "/", 10, snapshot);
  ASSERT_FALSE(during.empty());
  int grey = 0;
  for (int y = 141; y <= 336; ++y)
    for (int x = 184; x <= 453; ++x) grey += during[y * 640 + x] == LIGHTGRAY;
  EXPECT_EQ(grey, 270 * 196);
}

// The record's SystPath and six seconds.
TEST(Logo, SixSeconds) {
  DEFAULTS d;
  const std::string dir = kLogoDir.substr(0, 39);
  std::memcpy(d.SystPath, dir.data(), dir.size());
  const auto start = std::chrono::steady_clock::now();
  ShowLogo(d);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 6000);
}

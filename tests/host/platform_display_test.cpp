// The display: headless, the window thread on SDL's dummy driver, and the
// frame composition with the pointer overlay.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "gui/gmouse.h"
#include "host/display.h"
#include "host/graphics.h"
#include "host/input.h"
#include "host/overlay.h"
#include "host/speaker.h"
#include "host/clock.h"

namespace {

// Tests never open a real window, whatever the environment has.
const bool g_env = (setenv("SDL_VIDEODRIVER", "dummy", 1), setenv("SDL_AUDIODRIVER", "dummy", 1), true);

TEST(PlatformDisplay, HeadlessStartsNothing) {
  host::DisplayOptions o;
  o.headless = true;
  EXPECT_FALSE(host::display_start(o));
  EXPECT_TRUE(host::display_is_headless());
  host::display_stop();
  host::display_stop();
}

TEST(PlatformDisplay, SpeakerIsSilentHeadless) {
  testing::internal::CaptureStderr();
  for (unsigned hz : {440u, 0u, 100000u}) {
    sound(hz);
    nosound();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PlatformDisplay, DummyDriverCountsAsNoDisplay) {
  // The test environment sets SDL_VIDEODRIVER=dummy.
  host::DisplayOptions o;
  EXPECT_FALSE(host::display_start(o));
  EXPECT_TRUE(host::display_is_headless());
  host::display_stop();
}

TEST(PlatformDisplay, WindowThreadRunsOnTheDummyDriver) {
  host::DisplayOptions o;
  o.allow_dummy = true;
  ASSERT_TRUE(host::display_start(o));
  EXPECT_FALSE(host::display_is_headless());
  EXPECT_TRUE(host::display_start(o));           // already open
  // The first frame comes by itself; a drawing brings another one.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (host::display_frames() < 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  unsigned long f = host::display_frames();
  EXPECT_GE(f, 1u);
  int gd = DETECT, gm = VGAHI;
  initgraph(&gd, &gm, "");
  setfillstyle(SOLID_FILL, RED);
  bar(10, 10, 20, 20);
  while (host::display_frames() <= f && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(host::display_frames(), f);
  // The pointer shown over the red square is never drawn into the surface.
  mouse.init();
  mouse.arm();
  mouse.show();
  mouse.moveptr(12, 12);
  f = host::display_frames();
  while (host::display_frames() <= f && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_GT(host::display_frames(), f);
  for (int y = 10; y <= 20; ++y)
    for (int x = 10; x <= 20; ++x) ASSERT_EQ(gfx::pixels()[y * gfx::kWidth + x], RED) << x << "," << y;
  // Tones go to SDL's dummy audio device without a word.
  testing::internal::CaptureStderr();
  sound(880);
  delay(20);
  nosound();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  mouse.init();
  // Nothing changes: no more frames.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  unsigned long idle = host::display_frames();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(host::display_frames(), idle);
  host::display_stop();
  EXPECT_TRUE(host::display_is_headless());
  closegraph();
}

// A 20 by 20 surface with the arrow at (5, 5): AND with the screen mask,
// XOR with the cursor mask, the hot spot at (1, 1) of the shape.
TEST(PlatformDisplay, PointerIsComposedOverACopy) {
  const int W = 20, H = 20;
  std::vector<uint8_t> src(W * H, 1);            // blue everywhere
  std::vector<uint8_t> before = src;
  std::vector<uint32_t> out(W * H);
  mouse.init();
  mouse.newpointer(1);
  mouse.arm();
  mouse.show();
  host::PointerState p = host::pointer_state();
  p.x = 5;
  p.y = 5;
  host::compose_frame(src.data(), W, H, p, gfx::kPalette, out.data());
  EXPECT_EQ(src, before);
  auto at = [&](int x, int y) { return out[y * W + x]; };
  // Row 0 of the shape (y 4): screen mask FFFF, cursor 0000: unchanged.
  EXPECT_EQ(at(4, 4), gfx::kPalette[1]);
  // Row 2 (y 6): screen mask 8FFF, cursor 2000.  Column 0 (x 4) is kept,
  // column 1 (x 5) is the black border.
  EXPECT_EQ(at(4, 6), gfx::kPalette[1]);
  EXPECT_EQ(at(5, 6), gfx::kPalette[0]);
  // Row 2, column 2 (x 6): screen 0, cursor 1 -> white.
  EXPECT_EQ(at(6, 6), gfx::kPalette[15]);
  // Outside the 16 by 16 block: the surface colour.
  EXPECT_EQ(at(2, 2), gfx::kPalette[1]);
  // Clipped at the edges without writing outside.
  p.x = 19;
  p.y = 19;
  host::compose_frame(src.data(), W, H, p, gfx::kPalette, out.data());
  EXPECT_EQ(at(18, 18), gfx::kPalette[1]);      // shape row 0: clear
  EXPECT_EQ(at(19, 19), gfx::kPalette[0]);      // shape row 1, column 1: border
  p.visible = false;
  host::compose_frame(src.data(), W, H, p, gfx::kPalette, out.data());
  for (uint32_t c : out) ASSERT_EQ(c, gfx::kPalette[1]);
  mouse.init();
}

}  // namespace

namespace {

// What the window sends after a change: the box around the changed pixels.
TEST(PlatformDisplay, ChangedBoxBoundsEveryDifference) {
  const int W = 32, H = 16;
  std::vector<uint8_t> a(W * H, 0), b = a;
  host::Box box{};
  EXPECT_FALSE(host::changed_box(a.data(), b.data(), W, H, &box));
  b[3 * W + 7] = 4;                              // one pixel
  ASSERT_TRUE(host::changed_box(a.data(), b.data(), W, H, &box));
  EXPECT_EQ(box.x0, 7); EXPECT_EQ(box.x1, 7); EXPECT_EQ(box.y0, 3); EXPECT_EQ(box.y1, 3);
  b[10 * W + 2] = 1;                             // a second, lower and further left
  b[0 * W + 31] = 2;                             // and a third in the corner
  ASSERT_TRUE(host::changed_box(a.data(), b.data(), W, H, &box));
  EXPECT_EQ(box.x0, 2); EXPECT_EQ(box.x1, 31); EXPECT_EQ(box.y0, 0); EXPECT_EQ(box.y1, 10);
}

TEST(PlatformDisplay, IndexFrameCarriesThePointer) {
  const int W = 24, H = 24;
  std::vector<uint8_t> src(W * H, 7), dst(W * H, 0);
  host::PointerState p{};
  p.visible = true;
  p.x = 10;
  p.y = 10;
  p.hot_x = 7;
  p.hot_y = 7;
  for (int r = 0; r < 16; ++r) {
    p.screen[r] = 0xFFFF;
    p.cursor[r] = 0;
  }
  p.screen[7] = 0x7FFF;                          // row 7: first pixel cleared to 0
  p.cursor[7] = 0x4000;                          // second pixel inverted
  host::compose_indices(src.data(), W, H, p, dst.data());
  EXPECT_EQ(dst[10 * W + 3], 0);
  EXPECT_EQ(dst[10 * W + 4], 7 ^ 15);
  EXPECT_EQ(dst[10 * W + 5], 7);
  EXPECT_EQ(dst[9 * W + 3], 7);
  for (uint8_t v : src) ASSERT_EQ(v, 7);
}

}  // namespace

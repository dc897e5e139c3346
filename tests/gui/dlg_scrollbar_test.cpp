// Scroll bars: geometry of the handle for a position, ranges and page sizes,
// and every mouse interaction of getevent (arrow steps and their repeat,
// paging in the trough, dragging the handle to both ends).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/scrollbar.h"
#include "host/clock.h"
#include "tests/gui/menu_support.h"
#include "tests/gui/widget_util.h"

using namespace menutest;

namespace {

// The file list's bar of the file dialog: 15 by 152 at (212, 139), handle
// and arrow buttons 10 long, so the track is 152 - 20 - 10 - 8 = 114.
constexpr int kX = 212, kY = 139, kW = 15, kH = 152;
std::unique_ptr<vscroll> filebar() {
  return std::make_unique<vscroll>(kX, kY, kW, kH, 10, 10, LIGHTGRAY, LIGHTGRAY, LIGHTGRAY, 0);
}

// Positions reported by onmove, with the clock reading of each; waits for
// a wanted position from another thread.
struct moves {
  std::mutex m;
  std::condition_variable cv;
  std::vector<int> pos;
  std::vector<uint32_t> at;
  void attach(scrollbar& b) {
    b.onmove([this](int p) {
      std::lock_guard<std::mutex> lk(m);
      pos.push_back(p);
      at.push_back(millis());
      cv.notify_all();
    });
  }
  int initial = 0;  // the position before the first move
  bool waitfor(int p) {
    std::unique_lock<std::mutex> lk(m);
    return cv.wait_for(lk, std::chrono::seconds(10),
                       [&] { return (pos.empty() ? initial : pos.back()) == p; });
  }
  size_t count() {
    std::lock_guard<std::mutex> lk(m);
    return pos.size();
  }
};

class ScrollBar : public ::testing::Test {
 protected:
  void SetUp() override {
    freshscreen();
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, 639, 479);
  }
  void TearDown() override { host::set_mouse(630, 470, 0); }
};

TEST_F(ScrollBar, HandlePlacedByPositionWithinTheTrack) {
  auto b = filebar();
  EXPECT_EQ(b->track(), 114);
  b->setrange(0, 6);
  b->setpagesize(15);
  b->show();
  struct Case {
    int pos, offset;
  } cases[] = {{0, 0}, {3, 57}, {6, 114}, {-5, 0}, {99, 114}};
  for (const Case& c : cases) {
    b->setpos(c.pos);
    EXPECT_EQ(b->handleoffset(), c.offset) << c.pos;
    // The handle's face is at (X + 2, Y + B + offset + 4); its box one pixel out.
    EXPECT_EQ(b->handle().getY() + 1, kY + 10 + c.offset + 4) << c.pos;
    wt::expect_frame(kX + 1, kY + 10 + c.offset + 3, 13, 12, 1, WHITE, DARKGRAY);
    // The trough shows again where the handle was.
    EXPECT_EQ(px(kX + 5, kY + 10 + (c.offset ? 3 : 125)), LIGHTGRAY);
  }
  EXPECT_EQ(b->getpos(), 6);
  // A range set later moves the position into it, not the handle.
  b->setrange(0, 2);
  EXPECT_EQ(b->getpos(), 2);
  EXPECT_EQ(b->handleoffset(), 114);
  EXPECT_EQ(b->handle().getY() + 1, kY + 10 + 114 + 4);
  // An empty range has no scale: the handle stays at the top.
  b->setrange(4, 4);
  b->setpos(9);
  EXPECT_EQ(b->getpos(), 4);
  EXPECT_EQ(b->handleoffset(), 0);
}

TEST_F(ScrollBar, ArrowCaptionsOnlyWhereTheyFit) {
  // Arrow buttons 10 long on a bar 15 wide show the arrows; 8 long do not.
  struct Case {
    int bt, w;
    bool arrows;
  } cases[] = {{10, 15, true}, {8, 15, false}, {10, 13, false}};
  for (const Case& c : cases) {
    SetUp();
    vscroll b(100, 100, c.w, 120, 10, c.bt, LIGHTGRAY, LIGHTGRAY, CYAN, 0);
    b.show();
    // Face of the up arrow: (102, 101) to (102 + w - 5, 100 + bt).
    EXPECT_EQ(wt::count(102, 101, 102 + c.w - 5, 100 + c.bt, WHITE) > 0, c.arrows) << c.bt << " " << c.w;
  }
}

TEST_F(ScrollBar, ReleasedButtonOrPointerElsewhereChangesNothing) {
  auto b = filebar();
  b->setrange(0, 6);
  b->setpos(3);
  b->show();
  host::set_mouse(kX + 7, kY + 5, 0);  // on the up arrow, no button
  EXPECT_EQ(b->getevent(), 0);
  host::set_mouse(kX - 3, kY + 50, 1);  // button down beside the bar
  EXPECT_EQ(b->getevent(), 0);
  EXPECT_EQ(b->getpos(), 3);
  b->hide();
  host::set_mouse(kX + 7, kY + 5, 1);  // a hidden bar is not hit
  EXPECT_EQ(b->getevent(), 0);
}

// A click: the button is released as soon as the bar has moved once, or
// after a moment when it does not move.
int click(scrollbar& b, int x, int y) {
  b.onmove([x, y](int) { host::set_mouse(x, y, 0); });
  host::set_mouse(x, y, 1);
  const uint64_t reads = host::mouse_reads();
  std::thread t([x, y, reads] {
    host::wait_mouse_read(reads, 10000);  // the press has been seen
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host::set_mouse(x, y, 0);
  });
  const int r = b.getevent();
  t.join();
  b.onmove(nullptr);
  return r;
}

TEST_F(ScrollBar, ArrowAndTroughClicksStepWithinTheRange) {
  auto b = filebar();
  b->setrange(0, 20);
  b->setpagesize(5);
  b->setpos(10);
  b->show();
  const int up = kY + 5, down = kY + kH - 5;
  const int above = kY + 20;   // trough between the up arrow and the handle
  const int below = kY + 120;  // trough between the handle and the down arrow
  struct Step {
    int y, want;
  } steps[] = {{up, 9},    {down, 10}, {above, 5}, {above, 0}, {above, 0}, {up, 0},
               {below, 5}, {below, 10}, {below, 15}, {below, 20}, {down, 20}};
  for (const Step& s : steps) {
    EXPECT_EQ(click(*b, kX + 7, s.y), 1) << s.y;
    EXPECT_EQ(b->getpos(), s.want) << "after a click at y " << s.y;
    EXPECT_EQ(b->handleoffset(), s.want * 114 / 20);
  }
  // The pressed arrow is drawn released again.
  EXPECT_EQ(px(kX + 1, kY + kH - 5), WHITE);
}

TEST_F(ScrollBar, HeldArrowRepeatsAfterASecondAndStopsOffTheArrow) {
  auto b = filebar();
  b->setrange(0, 1000);
  b->show();
  moves m;
  m.attach(*b);
  const int x = kX + 7, y = kY + kH - 5;  // the down arrow
  std::atomic<uint32_t> off{0};
  size_t at_off = 0;
  host::set_mouse(x, y, 1);
  const uint32_t pressed = millis();
  const uint64_t reads = host::mouse_reads();
  std::thread t([&] {
    host::wait_mouse_read(reads, 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    at_off = m.count();
    off = millis();
    host::set_mouse(x + 40, y, 1);  // still held, off the arrow
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    host::set_mouse(x + 40, y, 0);
  });
  EXPECT_EQ(b->getevent(), 1);
  t.join();
  ASSERT_GE(m.pos.size(), 2u) << "no repeat while held for more than a second";
  EXPECT_GE(m.at[0] - pressed, 0u);
  // One step at once, the next only a second later, then one each 50 ms at most.
  EXPECT_GE(m.at[1] - m.at[0], uint32_t(scrollbar::kRepeatDelayMs));
  for (size_t i = 2; i < m.at.size(); ++i) EXPECT_GE(m.at[i] - m.at[i - 1], 50u) << i;
  for (size_t i = 0; i < m.pos.size(); ++i) EXPECT_EQ(m.pos[i], int(i) + 1);
  // Off the arrow the repeat stops (one step may have been under way).
  EXPECT_LE(m.pos.size(), at_off + 1);
  EXPECT_EQ(b->getpos(), int(m.pos.size()));
}

TEST_F(ScrollBar, HeldTroughPagesUntilTheHandleReachesThePointer) {
  auto b = filebar();
  b->setrange(0, 100);
  b->setpagesize(10);
  b->show();
  moves m;
  m.attach(*b);
  // Below the handle, low in the trough: pages down until the handle passes
  // the pointer, then stays while the button is still held.
  const int x = kX + 7, y = kY + 120;
  host::set_mouse(x, y, 1);
  std::thread t([&] {
    m.waitfor(90);  // the handle's box then lies below y
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    host::set_mouse(x, y, 0);
  });
  EXPECT_EQ(b->getevent(), 1);
  t.join();
  EXPECT_EQ(b->getpos(), 90) << "paged past the pointer";
  for (size_t i = 0; i < m.pos.size(); ++i) EXPECT_EQ(m.pos[i], 10 * int(i + 1));
  EXPECT_GT(b->handle().getY(), y - 12);
}

struct DragCase {
  const char* what;
  bool vertical;
  int min, max;
  std::vector<std::pair<int, int>> path;  // pointer coordinate along the bar, wanted position
};
void PrintTo(const DragCase& c, std::ostream* os) { *os << c.what; }

class ScrollDrag : public ScrollBar, public ::testing::WithParamInterface<DragCase> {};

// Drags the handle along `path`; each point waits for its position.
TEST_P(ScrollDrag, HandleFollowsThePointer) {
  const DragCase& c = GetParam();
  std::unique_ptr<scrollbar> b;
  if (c.vertical)
    b = filebar();
  else
    b = std::make_unique<hscroll>(100, 300, 200, 15, 20, 10, LIGHTGRAY, LIGHTGRAY, LIGHTGRAY, 0);
  b->setrange(c.min, c.max);
  b->show();
  moves m;
  m.initial = b->getpos();
  m.attach(*b);
  // Press on the middle of the handle.
  panel& h = b->handle();
  const int across = c.vertical ? h.getX() + 5 : h.getY() + 5;
  auto put = [&](int along, int btn) {
    if (c.vertical)
      host::set_mouse(across, along, btn);
    else
      host::set_mouse(along, across, btn);
  };
  put(c.vertical ? h.getY() + 6 : h.getX() + 10, 1);
  std::atomic<bool> reached{true};
  const uint64_t reads = host::mouse_reads();
  std::thread t([&] {
    // The press must be seen on the handle before the pointer moves off it.
    host::wait_mouse_read(reads, 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (auto [along, want] : c.path) {
      put(along, 1);
      if (!m.waitfor(want)) reached = false;
    }
    put(c.path.back().first, 0);
  });
  EXPECT_EQ(b->getevent(), 1);
  t.join();
  EXPECT_TRUE(reached) << "a position along the path was not reached";
  EXPECT_EQ(b->getpos(), c.path.back().second);
  EXPECT_EQ(b->handleoffset(), b->getmax() == b->getmin() ? 0 : (b->getpos() - c.min) * b->track() / (c.max - c.min));
}

// Vertical bar: position = (y - 139 - 10 - 8 - 5) / 19 for the range 0..6.
// Horizontal bar at x 100, 200 wide, arrows 10, handle 20: track 150;
// position = (x - 100 - 10 - 5 - 10) / 1.5 for 0..100.
INSTANTIATE_TEST_SUITE_P(
    Paths, ScrollDrag,
    ::testing::Values(
        DragCase{"vertical down to the end, past the bar, and back to the top", true, 0, 6,
                 {{162 + 57, 3}, {162 + 56, 2}, {162 + 114, 6}, {470, 6}, {162 + 19, 1}, {162 + 18, 0}, {0, 0}}},
        DragCase{"vertical, empty range", true, 5, 5, {{250, 5}}},
        DragCase{"horizontal to both ends", false, 0, 100,
                 {{125 + 75, 50}, {639, 100}, {125 + 1, 0}, {125 + 150, 100}, {20, 0}}}),
    [](const ::testing::TestParamInfo<DragCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(ScrollBar, HscrollMirrorsTheGeometry) {
  // Box (100, 300, 200, 15): left arrow face (102, 302, 10, 11), right arrow
  // face (288, 302, 10, 11), handle face at (100 + 10 + o + 5, 302).
  hscroll b(100, 300, 200, 15, 20, 10, LIGHTGRAY, CYAN, LIGHTGRAY, 0);
  EXPECT_EQ(b.track(), 200 - 20 - 20 - 10);
  b.setrange(0, 4);
  b.show();
  b.setpos(2);
  EXPECT_EQ(b.handle().getX() + 1, 100 + 10 + 75 + 5);
  EXPECT_EQ(b.handle().getY() + 1, 302);
  EXPECT_EQ(click(b, 105, 307), 1);  // left arrow
  EXPECT_EQ(b.getpos(), 1);
  EXPECT_EQ(click(b, 295, 307), 1);  // right arrow
  EXPECT_EQ(b.getpos(), 2);
  b.setpagesize(3);
  EXPECT_EQ(click(b, 280, 307), 1);  // trough right of the handle
  EXPECT_EQ(b.getpos(), 4);
}

TEST_F(ScrollBar, HideRestoresWhatWasUnder) {
  wt::pattern();
  const std::vector<uint8_t> before = surface();
  vscroll b(300, 100, 15, 152, 10, 10, LIGHTGRAY, LIGHTGRAY, LIGHTGRAY, 1);
  b.setrange(0, 6);
  b.show();
  b.setpos(4);
  b.hide();
  // The arrow buttons reach one row beyond the bar's box, above and below.
  std::vector<uint8_t> after = surface();
  for (int x = 300; x < 315; ++x) {
    after[size_t(99 * 640 + x)] = before[size_t(99 * 640 + x)];
    after[size_t(252 * 640 + x)] = before[size_t(252 * 640 + x)];
  }
  EXPECT_TRUE(after == before);
  EXPECT_FALSE(b.shown());
}

}  // namespace

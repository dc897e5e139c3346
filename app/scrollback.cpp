/*
 * Shows the terminal window's cell buffer in a modal viewer and resizes that buffer. The view
 * class only keeps a position and copies cells out, while ScrollBack does the drawing and input.
 * Clicks and keys both end as a selected button, and one loop turns selected buttons into steps of
 * the view.
 */
#include "app/scrollback.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "app/say.h"
#include "gui/button.h"
#include "gui/gmouse.h"
#include "gui/instrn.h"
#include "gui/keyboard.h"
#include "gui/modal.h"
#include "gui/panel.h"
#include "host/clock.h"
#include "host/events.h"
#include "host/graphics.h"
#include "term/textplane.h"

namespace scrollview {

bool view::up() {
  // The test comes before the subtraction because the offset is unsigned and would wrap below 0.
  // From cell 800 (row 10) a step goes to 0, and the next one returns false.
  const unsigned was = CurrOff;
  CurrOff = CurrOff > kUpStep ? CurrOff - kUpStep : 0;
  return CurrOff != was;
}

bool view::down() {
  // From the screen's top the first step adds 1360 cells, the second only the 320 left up to
  // `last`, and a third returns false.
  const unsigned was = CurrOff, last = CurScrn + kLastView;
  CurrOff = CurrOff + kDownStep < last ? CurrOff + kDownStep : last;
  return CurrOff != was;
}

bool view::left() {
  if (LftOff != 9) return false;
  LftOff = 0;
  return true;
}

bool view::right() {
  if (LftOff != 0) return false;
  LftOff = 9;
  return true;
}

void view::copy(char* txt, attr* atr) const {
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      // At column offset 9 the last cell of a row is 9 + 70 = 79, so a row never runs into the
      // next. At the lowest position the last cell read is CurScrn + 1680 + 33 * 80 + 79 = CurScrn
      // + 4399, the end of one page.
      const unsigned from = CurrOff + LftOff + kRowCells * r + c;
      txt[kCols * r + c] = T[from];
      atr[kCols * r + c] = A[from];
    }
}

}  // namespace scrollview

namespace {

constexpr int kEsc = 27;
constexpr int kUp = 0x148, kDown = 0x150, kLeft = 0x14B, kRight = 0x14D;

}  // namespace

void ScrollBack(textplane& Wind) {
  using namespace scrollview;
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  panel Outer(cx - 292, cy - 154, 584, 308, 2, 1, 7, 1);
  panel Inner(cx - 286, cy - 148, 572, 274, 2, 0, 7, 0);
  button Up(cx - 286, cy + 136, 40, 12, 1, 7, 1, 0, "Up", 0);
  button Down(cx - 234, cy + 136, 40, 12, 1, 7, 1, 0, "Down", 0);
  button Left(cx - 182, cy + 136, 40, 12, 1, 7, 1, 0, "Left", 0);
  button Right(cx - 130, cy + 136, 40, 12, 1, 7, 1, 0, "Right", 0);
  button Quit(cx + 246, cy + 136, 40, 12, 1, 7, 1, 0, "Quit", 0);
  textplane BackWind(cx - 286, cy - 148, 572, 274, 15, 0);

  view View(Wind.gettxt(), Wind.getatr(), Wind.getscrnptr());
  static char BTBuf[kCols * kRows];
  static attr BABuf[kCols * kRows];

  Outer.show();
  Inner.show();
  BackWind.show();
  for (button* b : {&Up, &Down, &Left, &Right, &Quit}) b->show();
  mouse.arm();
  mouse.show();

  auto draw = [&]() {
    View.copy(BTBuf, BABuf);
    BackWind.drawscrn(BTBuf, BABuf, kRows);
  };
  draw();

  for (;;) {
    // Taken before the input is tested, so that activity arriving between the tests and the wait
    // still differs from `seen`.
    const uint64_t seen = host::activity();
    if (Quit.is_selected() || quitting()) break;
    bool acted = false;
    if (mouse.getbutton(1)) {
      for (button* b : {&Quit, &Left, &Right, &Up, &Down})
        if (b->hit()) b->select();
      waitrelease();
      acted = true;
    }
    if (keyhit()) {
      switch (getkey()) {
        case kEsc: Quit.select(); break;
        case kUp: Up.select(); break;
        case kDown: Down.select(); break;
        case kLeft: Left.select(); break;
        case kRight: Right.select(); break;
        default: break;
      }
      acted = true;
    }
    // Each pressed button is released, and the view drawn again if it moved.
    for (auto [b, step] : {std::pair{&Up, &view::up}, {&Down, &view::down},
                           {&Right, &view::right}, {&Left, &view::left}}) {
      if (!b->is_selected()) continue;
      b->show();
      if ((View.*step)()) draw();
    }
    // After any input the wait is skipped, so a selected Quit or a further waiting key is handled
    // at once.
    if (!acted) host::wait_activity(seen, 500);
  }
  mouse.hide();
  Outer.hide();
  mouse.show();
}

void SetScrollSize(textplane& Wind) {
  using namespace scrollview;
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  panel Dialog(cx - 150, cy - 30, 300, 60, 2, 1, 7, 1);
  instrn Pages(cx + 50, cy + 10, 20, 12, 1, 7, 0);

  Dialog.show();
  say(cx, cy - 23, "Set Scroll-Back buffer");
  // Memory is no limit here; the 16-bit cell count is.
  const int PgsLft = kMaxPages;
  const std::string avail = "You may use up to " + std::to_string(PgsLft) + " Pages.";
  say(cx, cy - 13, avail.c_str());
  mouse.hide();
  settextjustify(LEFT_TEXT, CENTER_TEXT);
  setcolor(15);
  outtextxy(cx - 70, cy + 16, "How many pages:");
  mouse.show();
  Pages.show();

  int PgsSel = 0;
  for (;;) {
    Pages.getinput(0);
    const int how = Pages.lastkey();
    if (quitting()) return;
    if (how != '\r' && how != kEsc) continue;
    char text[8] = {};
    Pages.gettext(text);
    PgsSel = std::atoi(text);
    // Empty or non-numeric text gives 0 from atoi and, like a number above 14, asks again.
    if (PgsSel >= 1 && PgsSel <= PgsLft) break;
  }
  // 16-bit arithmetic, as the buffer's cell count is.
  const uint16_t cells = static_cast<uint16_t>(PgsSel * kPageCells);
  if (Wind.setbuffsize(cells) == 0) {
    Dialog.show();
    say(cx, cy, "Sorry, unable to change buffer size");
    delay(1000);
  }
  mouse.hide();
  Dialog.hide();
  mouse.show();
}

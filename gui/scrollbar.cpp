#include "gui/scrollbar.h"

#include "gui/gmouse.h"
#include "gui/modal.h"
#include "host/clock.h"
#include "host/events.h"

namespace {

// Sleeps until something happens or `ms` pass (ms < 0: until something
// happens, looking again every second).
void waitfor(uint64_t seen, int ms) { host::wait_activity(seen, ms < 0 ? 1000 : ms < 1 ? 1 : ms); }

}  // namespace

namespace {
// Arrow captions only where the glyph fits.
const char* arrowcaption(bool vertical, bool low, int w, int h, int bt) {
  if (bt < 10 || (vertical ? w : h) < 14) return "";
  if (vertical) return low ? "\x18" : "\x19";
  return low ? "\x1b" : "\x1a";
}
}  // namespace

scrollbar::scrollbar(bool vertical, int x, int y, int w, int h, int hd, int bt, int bc, int hc,
                     int bkgc, int k)
    : panel(x + 1, y + 1, w - 2, h - 2, 1, 0, bkgc, k),
      Vertical(vertical),
      HD(hd),
      BT(bt),
      Lo(lowface().x, lowface().y, lowface().w, lowface().h, 2, bc, 0, 0,
         arrowcaption(vertical, true, w, h, bt), 0),
      Hi(highface().x, highface().y, highface().w, highface().h, 2, bc, 0, 0,
         arrowcaption(vertical, false, w, h, bt), 0),
      Hnd(handleface(-1).x, handleface(-1).y, handleface(-1).w, handleface(-1).h, 1, 1, hc, 1) {}

// ---- geometry ------------------------------------------------------------------

scrollbar::rect scrollbar::lowface() const {
  if (Vertical) return {X + 2, Y + 1, Width - 4, BT};
  return {X + 2, Y + 2, BT, Height - 4};
}

scrollbar::rect scrollbar::highface() const {
  if (Vertical) return {X + 2, Y + Height - BT - 1, Width - 4, BT};
  return {X + Width - BT - 2, Y + 2, BT, Height - 4};
}

// offset < 0: where the handle is built, before the bar places it.
scrollbar::rect scrollbar::handleface(int o) const {
  if (Vertical) return {X + 2, o < 0 ? Y + BT + 5 : Y + BT + o + 4, Width - 4, HD};
  return {o < 0 ? X + BT + 5 : X + BT + o + 5, Y + 2, HD, Height - 4};
}

int scrollbar::track() const {
  const int t = Vertical ? Height - 2 * BT - HD - 8 : Width - 2 * BT - HD - 10;
  return t > 0 ? t : 0;
}

double scrollbar::scale() const {
  if (Max_Position == Min_Position) return 0;
  return double(track()) / double(Max_Position - Min_Position);
}

int scrollbar::offsetfor(int p) const {
  int o = int((p - Min_Position) * scale());
  if (o < 0) o = 0;
  if (o > track()) o = track();
  return o;
}

int scrollbar::along() const {
  if (Vertical) return mouse.getmY() - Y - BT - 8 - HD / 2;
  return mouse.getmX() - X - BT - 5 - HD / 2;
}

void scrollbar::place() {
  const rect l = lowface(), r = highface(), n = handleface(offsetfor(Curr_Position));
  Lo.moveto(l.x, l.y);
  Lo.resize(l.w, l.h);
  Hi.moveto(r.x, r.y);
  Hi.resize(r.w, r.h);
  Hnd.moveto(n.x, n.y);
  Hnd.resize(n.w, n.h);
}

void scrollbar::movehandle() {
  const rect n = handleface(offsetfor(Curr_Position));
  // The handle keeps what lies under it, so the trough comes back where it was.
  if (Hnd.getX() + 1 != n.x || Hnd.getY() + 1 != n.y || !Hnd.shown()) Hnd.moveto(n.x, n.y);
}

// ---- showing and placing ---------------------------------------------------------

void scrollbar::show() {
  mouse.hide();
  panel::show();
  Lo.show();
  Hi.show();
  Hnd.show();
  movehandle();
  mouse.show();
}

void scrollbar::hide() {
  if (!isShown) return;
  Hnd.hide();
  Lo.hide();
  Hi.hide();
  gbase::hide();
}

void scrollbar::moveto(int x, int y) {
  const int was = isShown;
  if (was) hide();
  X = x;
  Y = y;
  place();
  if (was) show();
}

void scrollbar::resize(int w, int h) {
  const int was = isShown;
  if (was) hide();
  Width = w;
  Height = h;
  place();
  if (was) show();
}

void scrollbar::setbkgclr(int c) { Color = c; }
void scrollbar::setbtnclr(int c) {
  Lo.setbkgclr(c);
  Hi.setbkgclr(c);
}
void scrollbar::sethdlclr(int c) { Hnd.setbkgclr(c); }
void scrollbar::setarrclr(int c) {
  Lo.setextclr(c);
  Hi.setextclr(c);
}

// ---- position --------------------------------------------------------------------

void scrollbar::setrange(int min, int max) {
  if (max < min) max = min;
  Min_Position = min;
  Max_Position = max;
  if (Curr_Position < min) Curr_Position = min;
  if (Curr_Position > max) Curr_Position = max;
}

void scrollbar::setpos(int p) {
  if (p < Min_Position) p = Min_Position;
  if (p > Max_Position) p = Max_Position;
  Curr_Position = p;
  const rect n = handleface(offsetfor(p));
  Hnd.moveto(n.x, n.y);
}

bool scrollbar::setposition(int p) {
  if (p < Min_Position) p = Min_Position;
  if (p > Max_Position) p = Max_Position;
  if (p == Curr_Position) return false;
  Curr_Position = p;
  movehandle();
  if (Moved) Moved(p);
  return true;
}

// ---- the mouse -------------------------------------------------------------------

// An arrow: one step at once, then while the buttons stay down and the
// pointer on the arrow, a step every kRepeatEveryMs once kRepeatDelayMs have
// passed since the press.
void scrollbar::arrow(button& b, int step) {
  b.select();
  setposition(Curr_Position + step);
  uint32_t next = millis() + kRepeatDelayMs;
  for (;;) {
    const uint64_t seen = host::activity();
    if (!mouse.btnpressed() || quitting()) break;
    if (!b.hit()) {
      waitfor(seen, -1);
      continue;
    }
    const int32_t left = int32_t(next - millis());
    if (left <= 0) {
      setposition(Curr_Position + step);
      next = millis() + kRepeatEveryMs;
      continue;
    }
    waitfor(seen, left);
  }
  b.show();
}

// The trough: a page towards the pointer, repeated as the arrows repeat
// while the pointer stays in the trough on the same side of the handle.
void scrollbar::page() {
  auto side = [this] {
    const int p = Vertical ? mouse.getmY() : mouse.getmX();
    return p < (Vertical ? Hnd.getY() : Hnd.getX()) ? -1 : 1;
  };
  const int dir = side();
  setposition(Curr_Position + dir * Lines_Per_Page);
  uint32_t next = millis() + kRepeatDelayMs;
  for (;;) {
    const uint64_t seen = host::activity();
    if (!mouse.btnpressed() || quitting()) break;
    const bool trough = hit() && !Lo.hit() && !Hi.hit() && !Hnd.hit();
    if (!trough || side() != dir) {
      waitfor(seen, -1);
      continue;
    }
    const int32_t left = int32_t(next - millis());
    if (left <= 0) {
      setposition(Curr_Position + dir * Lines_Per_Page);
      next = millis() + kRepeatEveryMs;
      continue;
    }
    waitfor(seen, left);
  }
}

// The handle follows the pointer, which may leave the bar, until release.
void scrollbar::drag() {
  for (;;) {
    const uint64_t seen = host::activity();
    if (!mouse.btnpressed() || quitting()) break;
    const double s = scale();
    double p = s == 0 ? Min_Position : Min_Position + along() / s;
    if (p < Min_Position) p = Min_Position;
    if (p > Max_Position) p = Max_Position;
    setposition(int(p));
    waitfor(seen, -1);
  }
}

int scrollbar::getevent() {
  if (!mouse.getbutton(1) || !hit()) return 0;
  if (Lo.hit())
    arrow(Lo, -1);
  else if (Hi.hit())
    arrow(Hi, 1);
  else if (Hnd.hit())
    drag();
  else
    page();
  return 1;
}

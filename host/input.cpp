// The input queue shared by the window, scripts and tests (producers) and the
// keyboard and mouse functions (the foreground).
#include "host/input.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "host/events.h"

namespace host {
namespace {

constexpr int kMaxTypeAhead = 4096;   // keys beyond this are dropped

// The arrow of the pointer table, the shape after a reset.
constexpr uint16_t kArrow[32] = {
    0xFFFF, 0x8FFF, 0x8FFF, 0x87FF, 0x83FF, 0x81FF, 0x80FF, 0x807F,
    0x803F, 0x801F, 0x800F, 0x801F, 0x807F, 0x887F, 0xDC3F, 0xFC3F,
    0x0000, 0x0000, 0x2000, 0x3000, 0x3800, 0x3C00, 0x3E00, 0x3F00,
    0x3F80, 0x3FC0, 0x3FE0, 0x3E00, 0x3300, 0x2300, 0x0180, 0x0180};

struct State {
  std::mutex m;
  std::deque<int> keys;
  std::deque<std::string> pastes;
  int shift = 0;
  int mx = 320, my = 240, mbtn = 0;
  int rawx = 320, rawy = 240;   // last position given, before clamping
  int left = 0, right = 639, top = 0, bottom = 479;
  long dx = 0, dy = 0;
  bool visible = false;
  int hot_x = 1, hot_y = 1;
  uint16_t masks[32];
  bool excl = false;
  int ex_l = 0, ex_r = 0, ex_t = 0, ex_b = 0;
  uint64_t pointer_serial = 0;
  uint64_t warp_serial = 0;
  uint64_t reads = 0;
  int read_waiters = 0;
  std::condition_variable read_cv;
  unsigned routine_mask = 0;
  MouseEventRoutine routine = nullptr;
  State() { std::memcpy(masks, kArrow, sizeof masks); }
};

State& st() {
  static State s;
  return s;
}

int clampi(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void push_paste(const std::string& utf8) {
  if (utf8.empty()) return;
  State& s = st();
  {
    std::lock_guard<std::mutex> lk(s.m);
    s.pastes.push_back(utf8);
  }
  notify();
}

bool take_paste(std::string* utf8) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  if (s.pastes.empty()) return false;
  *utf8 = std::move(s.pastes.front());
  s.pastes.pop_front();
  return true;
}

void push_key(int code) {
  State& s = st();
  {
    std::lock_guard<std::mutex> lk(s.m);
    if (static_cast<int>(s.keys.size()) < kMaxTypeAhead) s.keys.push_back(code);
  }
  notify();
}

bool key_waiting() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  return !s.keys.empty();
}

int take_key() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  if (s.keys.empty()) return 0;
  int k = s.keys.front();
  s.keys.pop_front();
  return k;
}

int wait_key() {
  for (;;) {
    uint64_t seen = activity();
    int k = take_key();
    if (k) return k;
    wait_activity(seen, 1000);
  }
}

void clear_keys() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  s.keys.clear();
}

void set_shift_flags(int flags) {
  State& s = st();
  {
    std::lock_guard<std::mutex> lk(s.m);
    if (s.shift == (flags & 0xFF)) return;
    s.shift = flags & 0xFF;
  }
  notify();
}

int shift_flags() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  return s.shift;
}

void set_mouse(int x, int y, int buttons) {
  State& s = st();
  MouseEventRoutine routine = nullptr;
  int cond = 0, cx = 0, cy = 0, cb = 0;
  {
    std::lock_guard<std::mutex> lk(s.m);
    s.dx += x - s.rawx;
    s.dy += y - s.rawy;
    s.rawx = x;
    s.rawy = y;
    int nx = clampi(x, s.left, s.right), ny = clampi(y, s.top, s.bottom);
    buttons &= 7;
    if (nx != s.mx || ny != s.my) cond |= 1;
    int changed = buttons ^ s.mbtn;
    if (changed & 1) cond |= (buttons & 1) ? 2 : 4;
    if (changed & 2) cond |= (buttons & 2) ? 8 : 16;
    if (changed & 4) cond |= (buttons & 4) ? 32 : 64;
    if (cond == 0) return;
    if (cond & 1) ++s.pointer_serial;
    s.mx = nx;
    s.my = ny;
    s.mbtn = buttons;
    if (s.routine && (cond & s.routine_mask)) {
      routine = s.routine;
      cond &= s.routine_mask;
      cx = nx;
      cy = ny;
      cb = buttons;
    }
  }
  if (routine) routine(cond, cb, cx, cy);
  notify();
}

void mouse_state(int* x, int* y, int* buttons) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  ++s.reads;
  if (x) *x = s.mx;
  if (y) *y = s.my;
  if (buttons) *buttons = s.mbtn;
  if (s.read_waiters) s.read_cv.notify_all();
}

bool wait_mouse_read(uint64_t seen, int timeout_ms) {
  State& s = st();
  std::unique_lock<std::mutex> lk(s.m);
  ++s.read_waiters;
  bool ok = s.read_cv.wait_for(lk, std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms),
                               [&] { return s.reads != seen; });
  --s.read_waiters;
  return ok;
}

uint64_t mouse_reads() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  return s.reads;
}

void set_mouse_bounds(int left, int right, int top, int bottom) {
  State& s = st();
  {
    std::lock_guard<std::mutex> lk(s.m);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    s.left = left;
    s.right = right;
    s.top = top;
    s.bottom = bottom;
    s.mx = clampi(s.mx, left, right);
    s.my = clampi(s.my, top, bottom);
    ++s.pointer_serial;
    ++s.warp_serial;
  }
  notify();
}

void mouse_bounds(int* left, int* right, int* top, int* bottom) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  if (left) *left = s.left;
  if (right) *right = s.right;
  if (top) *top = s.top;
  if (bottom) *bottom = s.bottom;
}

void mouse_motion(int* dx, int* dy) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  if (dx) *dx = static_cast<int>(std::clamp<long>(s.dx, -32768, 32767));
  if (dy) *dy = static_cast<int>(std::clamp<long>(s.dy, -32768, 32767));
  s.dx = s.dy = 0;
}

void warp_mouse(int x, int y) {
  State& s = st();
  {
    std::lock_guard<std::mutex> lk(s.m);
    s.mx = s.rawx = clampi(x, s.left, s.right);
    s.my = s.rawy = clampi(y, s.top, s.bottom);
    ++s.pointer_serial;
    ++s.warp_serial;
  }
  notify();
}

uint64_t warp_serial() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  return s.warp_serial;
}

void reset_mouse() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  s.left = 0;
  s.right = 639;
  s.top = 0;
  s.bottom = 479;
  s.mx = clampi(s.mx, s.left, s.right);
  s.my = clampi(s.my, s.top, s.bottom);
  s.visible = false;
  s.excl = false;
  std::memcpy(s.masks, kArrow, sizeof s.masks);
  s.hot_x = s.hot_y = 1;
  s.routine = nullptr;
  s.routine_mask = 0;
  s.dx = s.dy = 0;
  ++s.pointer_serial;
}

void set_pointer_visible(bool visible) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  if (s.visible == visible) return;
  s.visible = visible;
  ++s.pointer_serial;
}

void set_pointer_shape(const unsigned int* masks32, int hot_x, int hot_y) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  for (int i = 0; i < 32; ++i) s.masks[i] = static_cast<uint16_t>(masks32[i]);
  s.hot_x = hot_x;
  s.hot_y = hot_y;
  ++s.pointer_serial;
}

void set_pointer_exclusion(int left, int right, int top, int bottom) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  s.excl = true;
  s.ex_l = left;
  s.ex_r = right;
  s.ex_t = top;
  s.ex_b = bottom;
  ++s.pointer_serial;
}

void clear_pointer_exclusion() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  if (!s.excl) return;
  s.excl = false;
  ++s.pointer_serial;
}

PointerState pointer_state() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  PointerState p{};
  bool inside = s.excl && s.mx >= s.ex_l && s.mx <= s.ex_r && s.my >= s.ex_t && s.my <= s.ex_b;
  p.visible = s.visible && !inside;
  p.x = s.mx;
  p.y = s.my;
  p.hot_x = s.hot_x;
  p.hot_y = s.hot_y;
  std::memcpy(p.screen, s.masks, sizeof p.screen);
  std::memcpy(p.cursor, s.masks + 16, sizeof p.cursor);
  return p;
}

uint64_t pointer_serial() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  return s.pointer_serial;
}

void set_mouse_event_routine(unsigned mask, MouseEventRoutine routine) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  s.routine = routine;
  s.routine_mask = routine ? (mask & 0x7F) : 0;
}

}  // namespace host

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

// The first sixteen words become the screen mask and the last sixteen the cursor mask, so row 2
// pairs 0x8FFF with 0x2000.
const unsigned int kArrowPointer[32] = {
    0xFFFF, 0x8FFF, 0x8FFF, 0x87FF, 0x83FF, 0x81FF, 0x80FF, 0x807F,
    0x803F, 0x801F, 0x800F, 0x801F, 0x807F, 0x887F, 0xDC3F, 0xFC3F,
    0x0000, 0x0000, 0x2000, 0x3000, 0x3800, 0x3C00, 0x3E00, 0x3F00,
    0x3F80, 0x3FC0, 0x3FE0, 0x3E00, 0x3300, 0x2300, 0x0180, 0x0180};

namespace {

constexpr int kMaxTypeAhead = 4096;   // keys beyond this are dropped

// A rectangle of pixels, edges included.
struct Box {
  int left, right, top, bottom;
  // The box of two corners given in either order.
  static Box ordered(int left, int right, int top, int bottom) {
    // std::clamp is undefined when its low bound exceeds its high one, so corners are sorted
    // before a box is used for clamping.
    return {std::min(left, right), std::max(left, right), std::min(top, bottom),
            std::max(top, bottom)};
  }
  int clamp_x(int x) const { return std::clamp(x, left, right); }
  int clamp_y(int y) const { return std::clamp(y, top, bottom); }
  bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};
constexpr Box kScreenBox{0, 639, 0, 479};

// The functions below take m around their access to these fields. Those that also call notify()
// release m first, so a woken thread doesn't immediately block on it.
struct State {
  std::mutex m;
  struct Key {
    int code;
    int pad;   // the keypad character, 0 for any other key
  };
  std::deque<Key> keys;
  std::deque<std::string> pastes;
  int shift = 0;
  int mx = 320, my = 240, mbtn = 0;
  int rawx = 320, rawy = 240;   // last position given, before clamping
  Box bounds = kScreenBox;       // the pointer stays inside
  // Movement summed from unclamped positions since the last mouse_motion().
  long dx = 0, dy = 0;
  bool visible = false;
  int hot_x = 1, hot_y = 1;
  uint16_t masks[32];
  bool excl = false;
  Box excl_box{0, 0, 0, 0};      // hidden inside while excl
  // Moves on when the pointer's place, shape or visibility may have changed, but not on a button
  // change alone.
  uint64_t pointer_serial = 0;
  // Counts positions imposed by warp_mouse() or set_mouse_bounds(), not those arriving through
  // set_mouse().
  uint64_t warp_serial = 0;
  uint64_t reads = 0;
  // Lets mouse_state() skip the wake-up when no thread is in wait_mouse_read().
  int read_waiters = 0;
  std::condition_variable read_cv;
  unsigned routine_mask = 0;
  MouseEventRoutine routine = nullptr;
  State() { arrow(); }
  void arrow() {
    for (int i = 0; i < 32; ++i) masks[i] = static_cast<uint16_t>(kArrowPointer[i]);
    hot_x = hot_y = 1;
  }
};

// Built on first call, which the language makes thread-safe, so use during static initialisation
// elsewhere also works.
State& st() {
  static State s;
  return s;
}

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

void push_key(int code, int pad) {
  State& s = st();
  {
    std::lock_guard<std::mutex> lk(s.m);
    if (static_cast<int>(s.keys.size()) < kMaxTypeAhead) s.keys.push_back({code, pad});
  }
  notify();
}

bool key_waiting() {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  return !s.keys.empty();
}

// Returns 0 when the queue is empty and then leaves *pad untouched, so 0 can't serve as the code
// of a real key.
int take_key(int* pad) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  if (s.keys.empty()) return 0;
  State::Key k = s.keys.front();
  s.keys.pop_front();
  if (pad) *pad = k.pad;
  return k.code;
}

int wait_key() {
  for (;;) {
    // The counter is read before the queue is checked. A key pushed between the two steps then
    // counts as new activity; read afterwards, it would pass as already seen and the wait could
    // run on with a key queued.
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
    // Repeating the same flags wakes nobody.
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
    // Motion is measured between raw positions, so it goes on while the pointer is held at an
    // edge: with a right bound of 639, going from x 650 to 670 adds 20 to dx although mx stays
    // 639.
    s.dx += x - s.rawx;
    s.dy += y - s.rawy;
    s.rawx = x;
    s.rawy = y;
    int nx = s.bounds.clamp_x(x), ny = s.bounds.clamp_y(y);
    buttons &= 7;
    if (nx != s.mx || ny != s.my) cond |= 1;
    // Each changed button gives one press or release bit. Going from buttons 1 to 2 makes changed
    // 3: the first button's release gives 4 and the second's press gives 8, so cond is 12.
    int changed = buttons ^ s.mbtn;
    if (changed & 1) cond |= (buttons & 1) ? 2 : 4;
    if (changed & 2) cond |= (buttons & 2) ? 8 : 16;
    if (changed & 4) cond |= (buttons & 4) ? 32 : 64;
    // The raw position and motion are already stored here, so a push against the bounds still
    // counts for mouse_motion().
    if (cond == 0) return;
    if (cond & 1) ++s.pointer_serial;
    s.mx = nx;
    s.my = ny;
    s.mbtn = buttons;
    // The routine and its arguments are copied under the lock but called after it is released: m
    // is not recursive, so a routine calling mouse_state() would otherwise lock it twice.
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
  // The wait releases m, so mouse_state() can get in and raise reads. If reads already differs
  // from seen, it returns true at once; a negative timeout counts as 0.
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
    s.bounds = Box::ordered(left, right, top, bottom);
    // The pointer is pulled inside the new box, but rawx and rawy stay, so this shift adds no
    // motion.
    s.mx = s.bounds.clamp_x(s.mx);
    s.my = s.bounds.clamp_y(s.my);
    ++s.pointer_serial;
    ++s.warp_serial;
  }
  notify();
}

void mouse_bounds(int* left, int* right, int* top, int* bottom) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  if (left) *left = s.bounds.left;
  if (right) *right = s.bounds.right;
  if (top) *top = s.bounds.top;
  if (bottom) *bottom = s.bounds.bottom;
}

void mouse_motion(int* dx, int* dy) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  // The result is held to the signed 16-bit range and any excess is lost, since both sums restart
  // at 0: a sum of 40000 reports 32767.
  if (dx) *dx = static_cast<int>(std::clamp<long>(s.dx, -32768, 32767));
  if (dy) *dy = static_cast<int>(std::clamp<long>(s.dy, -32768, 32767));
  s.dx = s.dy = 0;
}

void warp_mouse(int x, int y) {
  State& s = st();
  {
    std::lock_guard<std::mutex> lk(s.m);
    // The raw position moves too, so the jump adds nothing to dx and dy and the next set_mouse()
    // measures from here.
    s.mx = s.rawx = s.bounds.clamp_x(x);
    s.my = s.rawy = s.bounds.clamp_y(y);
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
  s.bounds = kScreenBox;
  // Position and buttons survive a reset; only a pointer outside the full screen box is moved.
  s.mx = s.bounds.clamp_x(s.mx);
  s.my = s.bounds.clamp_y(s.my);
  s.visible = false;
  s.excl = false;
  s.arrow();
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
  // The caller must supply 32 words, screen mask first; only the low 16 bits of each are kept.
  for (int i = 0; i < 32; ++i) s.masks[i] = static_cast<uint16_t>(masks32[i]);
  s.hot_x = hot_x;
  s.hot_y = hot_y;
  ++s.pointer_serial;
}

void set_pointer_exclusion(int left, int right, int top, int bottom) {
  State& s = st();
  std::lock_guard<std::mutex> lk(s.m);
  s.excl = true;
  s.excl_box = Box::ordered(left, right, top, bottom);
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
  // Exclusion is worked out at each read and leaves s.visible alone, so the pointer reappears once
  // it leaves the box or the exclusion is cleared.
  bool inside = s.excl && s.excl_box.contains(s.mx, s.my);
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
  // 0x7F covers the seven condition bits set_mouse() can raise, 1 to 64.
  s.routine_mask = routine ? (mask & 0x7F) : 0;
}

}  // namespace host

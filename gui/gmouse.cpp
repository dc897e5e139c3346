// The mouse over the host's pointer state: show level, bounds, shapes, the
// motion counters and the driver's event routine feeding a queue of 50.
#include "gui/gmouse.h"

#include <atomic>
#include <mutex>

#include "host/input.h"

namespace {

// Screen mask (16 words) then cursor mask (16 words), most significant bit
// leftmost.  The arrow is the host's, the shape a reset gives.
const unsigned int uparrow[32] = {
    0xF9FF, 0xF0FF, 0xE07F, 0xE07F, 0xC03F, 0xC03F, 0x801F, 0x801F,
    0x000F, 0x000F, 0xF0FF, 0xF0FF, 0xF0FF, 0xF0FF, 0xF0FF, 0xF0FF,
    0x0000, 0x0600, 0x0F00, 0x0F00, 0x1F80, 0x1F80, 0x3FC0, 0x3FC0,
    0x7FE0, 0x0600, 0x0600, 0x0600, 0x0600, 0x0600, 0x0600, 0x0600};
const unsigned int lftarrow[32] = {
    0xFE1F, 0xF01F, 0x0000, 0x0000, 0x0000, 0xF01F, 0xFE1F, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0x0000, 0x00C0, 0x07C0, 0x7FFE, 0x07C0, 0x00C0, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};
const unsigned int chekmark[32] = {
    0xFFF0, 0xFFE0, 0xFFC0, 0xFF81, 0xFF03, 0x0607, 0x000F, 0x001F,
    0xC03F, 0xF07F, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0x0000, 0x0006, 0x000C, 0x0018, 0x0030, 0x0060, 0x70C0, 0x1D80,
    0x0700, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000};
const unsigned int pointhand[32] = {
    0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE000, 0xE000, 0xE000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x1E00, 0x1200, 0x1200, 0x1200, 0x1200, 0x13FF, 0x1249, 0x1249,
    0xF249, 0x9001, 0x9001, 0x9001, 0x9002, 0x8001, 0x8001, 0xFFFF};
const unsigned int hourglass[32] = {
    0x0000, 0x0000, 0x0000, 0x0000, 0x8001, 0xC003, 0xE007, 0xF00F,
    0xE007, 0xC003, 0x8001, 0x0000, 0x0000, 0x0000, 0x0000, 0xFFFF,
    0x0000, 0x7FFE, 0x6006, 0x300C, 0x1818, 0x0C30, 0x0660, 0x03C0,
    0x0660, 0x0C30, 0x1998, 0x33CC, 0x67E6, 0x7FFE, 0x0000, 0x0000};

struct Shape {
  const unsigned int* masks;
  int hot_x, hot_y;
};
const Shape kShapes[6] = {{host::kArrowPointer, 1, 1}, {uparrow, 5, 1},   {lftarrow, 0, 3},
                          {chekmark, 6, 7}, {pointhand, 5, 0}, {hourglass, 7, 7}};

// The event queue the default routine fills.  The routine runs on whatever
// thread produced the mouse change; the lock stands in for the driver's
// interrupt context against nextevent().
Event EventQueue[50];
int EventHead = 0, EventTail = 0, EventSize = 0;
std::mutex g_queue_lock;

// Mickeys per 8 pixels, as the driver starts.
unsigned g_sens_x = 8, g_sens_y = 16;

// The window thread and a script's thread may post at once; the lock keeps
// the queue whole, so every event finds its slot while there is room.
void MouseInterruptHndlr(int cond, int /*btns*/, int x, int y) {
  std::lock_guard<std::mutex> lk(g_queue_lock);
  if (EventSize + 1 < 50) {
    EventQueue[EventTail] = Event{x, y, cond};
    EventTail = (EventTail + 1) % 50;
    ++EventSize;
  }
}

}  // namespace

// Built before SCREEN (gui/screen.cpp) and destroyed after it.
gmouse mouse __attribute__((init_priority(1001)));

gmouse::gmouse() { init(); }

gmouse::~gmouse() {
  hide();
  init();
}

void gmouse::init() {
  host::reset_mouse();
  g_sens_x = 8;
  g_sens_y = 16;
  num_btns = 3;
  show_lvl = -100;
  host::set_pointer_visible(false);
}

void gmouse::arm() {
  show_lvl = 0;
  host::set_pointer_visible(false);
}

void gmouse::disarm() {
  show_lvl = -100;
  host::set_pointer_visible(false);
}

void gmouse::show() {
  // The driver's show (on the step 0 -> 1) also ends an exclusion area.
  if (show_lvl == 0) host::clear_pointer_exclusion();
  ++show_lvl;
  host::set_pointer_visible(show_lvl >= 1);
}

void gmouse::hide() {
  --show_lvl;
  host::set_pointer_visible(show_lvl >= 1);
}

int gmouse::getmX() {
  int x = 0;
  host::mouse_state(&x, nullptr, nullptr);
  return x;
}

int gmouse::getmY() {
  int y = 0;
  host::mouse_state(nullptr, &y, nullptr);
  return y;
}

int gmouse::getbutton(int btn) {
  int b = 0;
  host::mouse_state(nullptr, nullptr, &b);
  return (b & btn) ? 1 : 0;
}

int gmouse::btnpressed() {
  int b = 0;
  host::mouse_state(nullptr, nullptr, &b);
  return (b & 7) ? 1 : 0;
}

void gmouse::moveptr(int X, int Y) { host::warp_mouse(X, Y); }

void gmouse::setbounds(int left, int right, int top, int btm) {
  host::set_mouse_bounds(left, right, top, btm);
}

void gmouse::setexclarea(int left, int right, int top, int btm) {
  host::set_pointer_exclusion(left, right, top, btm);
}

void gmouse::newpointer(int Type) {
  if (Type < 1 || Type > 6) return;
  const Shape& s = kShapes[Type - 1];
  custmpointer(s.hot_x, s.hot_y, s.masks);
}

void gmouse::custmpointer(int X, int Y, const unsigned int* Ptr) {
  if (!Ptr) return;
  host::set_pointer_shape(Ptr, X, Y);
}

int gmouse::getrecentX() {
  int dx = 0, dy = 0;
  host::mouse_motion(&dx, &dy);
  return static_cast<int>(static_cast<long>(dx) * static_cast<long>(g_sens_x) / 8);
}

int gmouse::getrecentY() {
  int dx = 0, dy = 0;
  host::mouse_motion(&dx, &dy);
  return static_cast<int>(static_cast<long>(dy) * static_cast<long>(g_sens_y) / 8);
}

void gmouse::setevnthndlr(unsigned int mask, void (*pointer)(int cond, int btns, int x, int y)) {
  host::set_mouse_event_routine(mask, pointer);
}

void gmouse::setdefhndlr() { setevnthndlr(6, MouseInterruptHndlr); }

int gmouse::nextevent(int& X, int& Y, int& Btn) {
  std::lock_guard<std::mutex> lk(g_queue_lock);
  if (EventSize == 0) return 0;
  const Event& e = EventQueue[EventHead];
  X = e.X;
  Y = e.Y;
  Btn = e.Btns;
  EventHead = (EventHead + 1) % 50;
  --EventSize;
  return 1;
}

void gmouse::setsens(unsigned int X, unsigned int Y) {
  g_sens_x = X;
  g_sens_y = Y;
}

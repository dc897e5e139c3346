// The input queue between the devices (the window, a script, a test) and the
// keyboard and mouse functions of the widget toolkit.  Every producer calls
// these; each call also wakes a sleeping wait (host/events.h).
#pragma once

#include <cstdint>
#include <string>

namespace host {
// Keys, as the keyboard functions return them: the character code 1..255, or
// 256 + the BIOS scan code.  The queue holds what the user typed ahead.
// A key of the numeric keypad that types a character also carries that
// character as `pad` ('0'..'9', '.', ',', '+', '-', '*', '/', and '\r' for
// its Enter), so that a terminal can tell it from the main keys.
void push_key(int code, int pad = 0);
bool key_waiting();
int take_key(int* pad = nullptr);   // 0 when the queue is empty; *pad its keypad character
int wait_key();                 // sleeps until a key is there, then takes it
void clear_keys();

// Shift-state byte: bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt,
// 4 Scroll Lock, 5 Num Lock, 6 Caps Lock, 7 Insert.
void set_shift_flags(int flags);
int shift_flags();

// The mouse in surface coordinates; buttons: bit 0 left, 1 right, 2 middle.
// set_mouse clamps the position to the current bounds.
void set_mouse(int x, int y, int buttons);
void mouse_state(int* x, int* y, int* buttons);
void set_mouse_bounds(int left, int right, int top, int bottom);
void mouse_motion(int* dx, int* dy);   // motion since last call, then cleared

// The pointer as the display draws it over the surface (never into it).
// Masks: 16 words of screen mask, then 16 of cursor mask, bit 15 leftmost.
void set_pointer_visible(bool visible);
void set_pointer_shape(const unsigned int* masks32, int hot_x, int hot_y);
// The arrow, the shape after reset_mouse(); its hot spot is (1, 1).
extern const unsigned int kArrowPointer[32];

// Text to paste, UTF-8 as the clipboard holds it: from the window (Shift+Insert,
// the middle button) or a script.  The program takes each paste whole.
void push_paste(const std::string& utf8);
bool take_paste(std::string* utf8);

// Ctrl+Break: from the window (Ctrl+Pause) or SIGINT.  Calls the handler
// registered with ctrlbrk (host/ctrlbrk.h) on the foreground's next poll.
void raise_break();
}  // namespace host

// ---- more of the mouse driver, for gmouse, the display and scripts ----------
namespace host {
// Moves the pointer on the program's behalf (clamped, not counted as motion);
// the window moves the system pointer along.  warp_serial() counts the moves.
void warp_mouse(int x, int y);
uint64_t warp_serial();
void mouse_bounds(int* left, int* right, int* top, int* bottom);
// Resets what the driver's reset resets: bounds to the surface, pointer
// hidden, no exclusion area, no event routine, motion counters cleared.
void reset_mouse();

// The exclusion area: the pointer is not drawn while its position is inside.
void set_pointer_exclusion(int left, int right, int top, int bottom);
void clear_pointer_exclusion();

struct PointerState {
  bool visible;        // shown and outside the exclusion area
  int x, y;            // position of the hot spot
  int hot_x, hot_y;
  uint16_t screen[16];  // AND mask, bit 15 leftmost
  uint16_t cursor[16];  // XOR mask
};
PointerState pointer_state();
uint64_t pointer_serial();   // moves whenever pointer_state() may have changed

// The driver's event routine: called on the producing thread, outside any
// lock, with the conditions of `mask` that happened (bit 0 motion, 1 left
// pressed, 2 left released, 3 right pressed, 4 right released, 5 middle
// pressed, 6 middle released), the buttons and the position.
using MouseEventRoutine = void (*)(int cond, int btns, int x, int y);
void set_mouse_event_routine(unsigned mask, MouseEventRoutine routine);

// How many times mouse_state() has been read: lets a script hold a button
// until the program has seen it.
uint64_t mouse_reads();
// Sleeps until mouse_reads() passes `seen` or timeout_ms passes; true if it did.
bool wait_mouse_read(uint64_t seen, int timeout_ms);
}  // namespace host

#pragma once

#include "gui/panel.h"

// The one-line text entry field: a sunken panel holding a buffer whose
// capacity follows from the width.  getinput() edits it until Tab, Enter,
// Esc, Up, Down or a mouse press outside the field; lastkey() says which.
class instrn : public panel {
 public:
  instrn(int x, int y, int w, int h, int d, int c, int k);
  ~instrn();

  void show() override;

  void settxtclr(int clr);
  void setcsrclr(int clr);
  void sethiclr(int clr) { HiClr = clr; }
  void setcsrblink(int blk) { CsrBlink = blk; }

  // Capacity in characters when it is to exceed what the field shows (a
  // path, a long file name): the text then scrolls within the field.  0 (the
  // default) makes it what the width shows.  Takes effect with the next
  // buffer (preset, or getinput after clear).
  void setcapacity(int n) { Capacity = n; }
  // Shows the end of a text longer than the field (for a field that only
  // displays, such as a directory path); redrawn by the next show().
  void showend();
  int view() const { return View; }

  void preset(const char* B);
  void gettext(char* text);
  void clear();
  void hilight(int start, int end);
  char* getinput(int hi_init);
  // The key that ended the last getinput: a character, an extended key's
  // scan code, or 0 for a mouse press outside; as a signed character.
  int lastkey() { return static_cast<signed char>(inkey & 0xFF); }

  // For callers and tests that look at the editing state.
  int maxlen() const { return MaxLen; }
  int pointer() const { return Pointer; }
  int insertmode() const { return instmode; }
  int hilightbegin() const { return Hilight_Begin; }
  int hilightend() const { return Hilight_End; }
  const char* buffer() const { return Buffer; }

 protected:
  void makebuffer(const char* fatalmsg);
  int textlen() const;
  int visible() const;        // characters the field shows
  int colx(int k) const;      // x of the cursor before character k
  bool scrollview();          // keeps the cursor in view; true when it moved
  void erasetext();
  void drawtext();
  void drawhilight(int left, int hi);  // bar from x = left to column hi
  void deletehilight();
  void typechar(char ch);
  void blinkpause(int ms);

  int TxtColor = 15;
  int CsrColor = 0;
  int CsrBlink = 1;
  int instmode = 0;
  int MaxLen = 0;
  int Capacity = 0;
  int View = 0;               // first character shown
  int Pointer = 0;
  int HiClr = 4;
  int Hilight_Begin = 0, Hilight_End = 0;
  int inkey = 0;
  char* Buffer = nullptr;
  char Empty[1] = {0};
};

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
  int Pointer = 0;
  int HiClr = 4;
  int Hilight_Begin = 0, Hilight_End = 0;
  int inkey = 0;
  char* Buffer = nullptr;
  char Empty[1] = {0};
};

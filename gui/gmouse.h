/*
 * Declares the pointer object the widgets share and the record of a queued mouse event. Calls of
 * hide() and show() nest through a level, and the pointer is visible from level 1 up.
 */
#pragma once

// The mouse, polled: show level, position, buttons, bounds and pointer shapes.
struct Event {
  int X, Y, Btns;
};

class gmouse {
 public:
  gmouse();
  ~gmouse();
  void init();
  void arm();
  void disarm();
  void show();
  void hide();
  int getmX();
  int getmY();
  int getbutton(int btn);
  int btnpressed();
  void moveptr(int X, int Y);
  void setbounds(int left, int right, int top, int btm);
  void setexclarea(int left, int right, int top, int btm);
  void newpointer(int Type);
  void custmpointer(int X, int Y, const unsigned int* Ptr);
  int getrecentX();
  int getrecentY();
  void setevnthndlr(unsigned int mask, void (*pointer)(int cond, int btns, int x, int y));
  void setdefhndlr();
  int nextevent(int& X, int& Y, int& Btn);
  void setsens(unsigned int X, unsigned int Y);

  int level() const { return show_lvl; }

 private:
  // Far below 1, so matched hide and show calls cannot reveal the pointer before arm() sets 0.
  int show_lvl = -100;
  int num_btns = 0;
};

extern gmouse mouse;

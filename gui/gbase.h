#pragma once

#include "gui/saveunder.h"

// Base of every widget: its box, whether it is shown, and the pixels saved
// from under it (a saveunder: expanded-memory strips, or one heap block).
class gbase {
 public:
  gbase(int x, int y, int w, int h, int k);
  virtual ~gbase();
  gbase(const gbase&) = delete;
  gbase& operator=(const gbase&) = delete;

  virtual void getbkg();
  virtual void show() = 0;
  virtual void hide();
  virtual int hit();
  virtual int getX() { return X; }
  virtual int getY() { return Y; }
  virtual int getW() { return Width; }
  virtual int getH() { return Height; }
  virtual int shown() { return isShown; }
  virtual void moveto(int x, int y);

  void ReSize(int w, int h);

  // Rows of one saved strip for a box `w` pixels wide (0 when w <= 0).
  static int strip_height(int w) { return saveunder::strip_height(w); }
  int bkgpages() const { return Bkg.pages(); }
  int bkghandle() const { return Bkg.handle(); }
  bool bkgsaved() const { return Bkg.saved(); }

 protected:
  int X, Y, Width, Height;
  int isShown = 0;
  int KeepBkg;
  saveunder Bkg;  // the pixels under the box while it is shown (KeepBkg)
};

#pragma once

#include <cstdint>

// Base of every widget: its box, whether it is shown, and the pixels saved
// from under it (expanded-memory strips, or one block on the heap).
class gbase {
 public:
  gbase(int x, int y, int w, int h, int k);
  ~gbase();  // not virtual: widgets are destroyed through their own type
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
  static int strip_height(int w);
  int bkgpages() const { return BkgPages; }
  int bkghandle() const { return BkgHndl; }
  bool bkgsaved() const { return BackBuffer != nullptr; }

 protected:
  void releasebkg();

  int X, Y, Width, Height;
  int isShown = 0;
  int KeepBkg;
  uint8_t* BackBuffer = nullptr;
  int BkgHndl = 0;
  int BkgPages = 0;
};

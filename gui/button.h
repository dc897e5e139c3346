#pragma once

#include "gui/panel.h"

class graphic;

// A push button: a raised panel with a caption (hot-key letters follow "~")
// or a picture, drawn released by show() and pressed by select().  Border is
// a black outline of 0 to 5 pixels inside the frame's depth.
class button : public panel {
 public:
  // m: 0 caption strn; 1 picture from the image-block file strn; 2 picture
  // from the PCX file strn.
  button(int x, int y, int w, int h, int d, int c, int b, int m, const char* strn, int k);
  ~button();

  void show() override;
  void setextclr(int clr) { TxtClr = clr; }
  void sethkhiclr(int clr) { HkHiClr = clr; }
  void select();
  int is_selected() { return Selected; }
  void setborder(int b);

 protected:
  void outline();
  void caption(int dx, int dy);

  int TxtClr = 15;
  int HkHiClr = 15;
  int Border;
  int Mode;
  char* String = nullptr;
  graphic* Bgraphic = nullptr;
  int Selected = 0;
};

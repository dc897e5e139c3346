#pragma once

#include "gui/gbase.h"

// A round radio button: a sunken grey socket, with a raised dot of colour
// Color while selected.  Positions given are those of the centre.
class rbutton : public gbase {
 public:
  rbutton(int x, int y, int R, int C, int k);

  void show() override;
  void moveto(int x, int y) override;   // centre
  void select();
  int is_selected() { return Selected; }
  void chgclr(int c) { Color = c; }
  void resize(int R);                   // keeps the centre

 protected:
  void disc(int r, int face, int upper, int lower);

  int Radius;
  int Color;
  int Selected = 0;
};

#pragma once

#include <string>

#include "gui/bevel.h"
#include "gui/button.h"

// A framed window: a bevel with a caption bar and a close button across the
// top of its inner face, a groove under them and a client area below.  The
// rectangle given is the bevel's inner face.  Hiding the window puts back
// what was under it (when built with k set); the close button and the
// caption bar go with it.
class wndow : public bevel {
 public:
  wndow(int x, int y, int w, int h, int d, int bw, const char* caption, int k);

  void show() override;                  // nothing when already shown
  void hide() override;                  // the close button and caption bar go with it
  void moveto(int x, int y) override;    // inner face position
  void resize(int w, int h) override;    // inner face size
  void setbkgclr(int c) override;        // frame colour

  void setcliclr(int c);
  void setcapclr(int c);
  void settxtclr(int c);

  int clbtnhit() { return cl_button.hit(); }
  int capbarhit() { return cap_panl.hit(); }
  void clbtnprs() { cl_button.select(); }
  void clbtnrls() { cl_button.show(); }
  int clbtnpressed() { return cl_button.is_selected(); }

  // The client area's first row (for the window's owner).
  int clienttop() const { return Y + 6 * Depth + 2 * BWidth + 10; }

 private:
  void place();
  void caption();          // the caption bar and its text
  void recaption();        // caption() for a shown window
  void fillclient();

  std::string Caption;
  button cl_button;
  panel cap_panl;
  int Client_Clr = 7;
  int Txt_Clr = 15;
};

#pragma once

#include "gui/gbase.h"
#include "host/graphics.h"

// The graphics settings a widget changes while it draws, taken when it is
// built and put back when it goes out of scope: colour, fill and line
// settings, and the text justification when `text` is set.
struct gsettings {
  explicit gsettings(bool text = false);
  ~gsettings();
  gsettings(const gsettings&) = delete;
  gsettings& operator=(const gsettings&) = delete;

 private:
  bool withText;
  int color;
  fillsettingstype fill;
  linesettingstype lines;
  textsettingstype text;
};

// A three-dimensional frame around a filled face, raised or sunken.  The
// coordinates given are those of the face; the box is larger by Depth on
// every side.  The lit edge is drawn in Color + 8, the shaded one in 8.
class panel : public gbase {
 public:
  panel(int x, int y, int w, int h, int d, int io, int c, int k);

  void show() override;
  void moveto(int x, int y) override;     // face position
  virtual void resize(int w, int h);      // face size
  virtual void setbkgclr(int c);          // no redraw

 protected:
  // The two sloped edges: the top-left one in colour tl, the bottom-right one
  // in br, each filled and outlined.  No pointer handling, no settings kept.
  void drawslopes(int tl, int br);

  int Depth;
  int InorOut;
  int Color;
};

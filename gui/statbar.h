#pragma once

#include <cstdint>

#include "comm/rates.h"
#include "gui/panel.h"

// The one-line panel at the bottom of the screen showing the line settings
// in force.  Display only: the setters store, show() redraws everything.
class statbar : public panel {
 public:
  statbar(int x, int y, int w, int h, int d, int c, int k);
  ~statbar() = default;

  // The rate itself or, as the settings file keeps it, its 16-bit pattern.
  void setbaud(int baud) { Baud = rate_of(baud) ? rate_of(baud) : baud; }
  void setterm(int term) { Term = term; }
  void setduplx(int duplex) { Duplex = duplex; }
  void setlfi(int lfi) { ALI = lfi; }
  void setlfo(int lfo) { ALO = lfo; }
  void setparms(int par, int data, int stop) {
    Parity = par;
    Data = data;
    Stop = stop;
  }
  void setboard(const char* Str);

  void show() override;

 private:
  long Baud = 2400;
  int Term = 3;
  int Duplex = 0;
  int ALI = 0;
  int ALO = 0;
  int Parity = 0;
  int Data = 8;
  int Stop = 1;
  char Board[30] = {};
};

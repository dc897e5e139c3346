#pragma once

#include <cstdint>

#include "gui/panel.h"

// The one-line panel at the bottom of the screen showing the line settings
// in force.  Display only: the setters store, show() redraws everything.
class statbar : public panel {
 public:
  statbar(int x, int y, int w, int h, int d, int c, int k);
  ~statbar() = default;

  void setbaud(unsigned baud) { Baud = uint16_t(baud); }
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
  // The settings record keeps the rate as a 16-bit pattern, so 38400 and
  // 57600 arrive sign-extended; read unsigned they are the rates again.
  uint16_t Baud = 2400;
  int Term = 3;
  int Duplex = 0;
  int ALI = 0;
  int ALO = 0;
  int Parity = 0;
  int Data = 8;
  int Stop = 1;
  char Board[30] = {};
};

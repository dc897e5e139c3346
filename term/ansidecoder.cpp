// The ANSI interpreter: cursor movement, erasing, colours and the saved cursor.
#include "term/escparser.h"
#include "term/textplane.h"

namespace {
// ANSI colour numbers 0-7 to palette colours.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}  // namespace

void textplane::ANSI_Decode(char c) {
  if (!collect(c)) return;
  MouseHold hold(*this);

  if (STR[0] == 27 && STR[1] == '[') {
    switch (STR[SIndex]) {
      case 'A': csr_up(param(0)); break;
      case 'B': csr_down(param(0)); break;
      case 'C': csr_right(param(0)); break;
      case 'D': csr_left(param(0)); break;
      case 'H':
      case 'f': csr_pos(param(0), param(1)); break;
      case 'J':
        if (param(0) == 2) erase_display(2);
        break;
      case 'K': {
        erase_line(2);
        break;
      }
      case 'm': {
        int pos = 2;
        for (;;) {
          int p = escparse::number(STR, pos);
          if (p == 0)
            Bold = 0;
          else if (p == 1)
            Bold = 1;
          else if (p >= 30 && p <= 37)
            TxtClr = 8 * Bold + kAnsiColour[p - 30];
          else if (p >= 40 && p <= 47)
            BkgClr = kAnsiColour[p - 40];
          pos = escparse::after_semicolon(STR, pos);
          if (pos < 0) break;
        }
        break;
      }
      case 's':
        SavX = CsrX;
        SavY = CsrY;
        break;
      case 'u':
        CsrX = SavX;
        CsrY = SavY;
        break;
      default: break;
    }
  } else {
    Print_Char(STR[0]);
  }
  move_csr();
}

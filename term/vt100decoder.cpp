// The VT100 interpreter: cursor movement, the partial erasures and the
// bold / reverse renditions.
#include "term/escparser.h"
#include "term/textplane.h"

void textplane::VT100_Decode(char c) {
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
      case 'J': erase_display(param(0)); break;
      case 'K': erase_line(param(0)); break;
      case 'm':
        switch (param(0)) {
          case 0:
            Bold = 0;
            TxtClr = 7;
            BkgClr = 0;
            break;
          case 1:
            Bold = 1;
            if (TxtClr == 7) TxtClr = 15;
            break;
          case 7:
            TxtClr = 0;
            BkgClr = 8 * Bold + 7;
            break;
          default: break;
        }
        break;
      default: break;
    }
  } else if (STR[0] == 27) {
    // ESC and a letter is dropped; anything else shows the escape character.
    if (!escparse::is_final(STR[1])) Print_Char(STR[0]);
  } else {
    Print_Char(STR[0]);
  }
  move_csr();
}

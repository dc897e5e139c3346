// The control sequences both emulations carry out the same way: cursor
// movement, erasing, inserting and deleting, scrolling, margins, tab stops,
// modes and the answers to the remote side's questions.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "term/textplane.h"

bool textplane::csi_common() {
  const escparser& e = Esc;
  if (e.ninter() > 0) {
    // CSI ! p: the soft reset.
    if (e.ninter() == 1 && e.inter() == '!' && e.final() == 'p' && e.marker() == 0) reset_modes();
    return true;
  }
  const unsigned char m = e.marker();
  if (m != 0) {
    if (m == '?' && (e.final() == 'h' || e.final() == 'l')) {
      for (int k = 0; k < std::max(e.nparams(), 1); ++k) set_private_mode(e.param(k), e.final() == 'h');
    }
    // Secondary device attributes: a VT100 (model 0), firmware 1.0, no
    // cartridge; programs that ask wait for an answer.
    if (m == '>' && e.final() == 'c' && e.param(0) == 0) reply("\x1b[>0;10;0c");
    return true;  // other private sequences are not ours
  }
  const int n = e.count(0);
  switch (e.final()) {
    case 'A': move_rows(-n); break;
    case 'B':
    case 'e': move_rows(n); break;
    case 'C':
    case 'a': move_cols(n); break;
    case 'D': move_cols(-n); break;
    case 'E':
      move_rows(n);
      Col = 0;
      break;
    case 'F':
      move_rows(-n);
      Col = 0;
      break;
    case 'G':
    case '`': goto_cell(Row, n - 1); break;
    case 'd': goto_origin(n - 1, Col); break;
    case 'H':
    case 'f': goto_origin(e.count(0) - 1, e.count(1) - 1); break;
    case 'I': tab_forward(n); break;
    case 'Z': tab_back(n); break;
    case 'K': erase_line(e.param(0)); break;
    case '@': insert_chars(n); break;
    case 'P': delete_chars(n); break;
    case 'X': erase_cells(Row, Col, Col + std::min(n, Cols), blank()); break;
    case 'L': insert_lines(n); break;
    case 'M': delete_lines(n); break;
    case 'S': scroll_up(Top, Bot, n); break;
    case 'T':
      if (e.nparams() <= 1) scroll_down(Top, Bot, n);
      break;
    case 'b':
      if (HaveLast) {
        const long times = std::min<long>(n, Scrn);
        for (long k = 0; k < times; ++k) put_glyph(LastGlyph);
      }
      break;
    case 'r': set_margins(e.param(0, 1) - 1, e.param(1, Rows) - 1); break;
    case 'g':
      if (e.param(0) == 0 && Col < Cols)
        Tabs[Col] = 0;
      else if (e.param(0) == 3)
        std::memset(Tabs, 0, static_cast<std::size_t>(Cols));
      break;
    case 'h':
    case 'l':
      for (int k = 0; k < std::max(e.nparams(), 1); ++k) {
        if (e.param(k) == 4) Insert = e.final() == 'h';
        if (e.param(k) == 20) NewLine = e.final() == 'h';
      }
      break;
    case 'n':
      if (e.param(0) == 5) {
        reply("\x1b[0n");
      } else if (e.param(0) == 6) {
        char b[32];
        const int r = Origin ? Row - Top : Row;
        std::snprintf(b, sizeof b, "\x1b[%d;%dR", r + 1, Col + 1);
        reply(b);
      }
      break;
    case 'c':
      if (e.param(0) == 0) reply("\x1b[?1;2c");
      break;
    default: return false;
  }
  return true;
}

void textplane::set_private_mode(int mode, bool on) {
  switch (mode) {
    case 1: AppCursor = on; break;
    case 3:
      // 132 columns are not there; what the switch does besides stays:
      // the screen is cleared, the margins reset and the cursor homed.
      Top = 0;
      Bot = Rows - 1;
      for (int r = 0; r < Rows; ++r) erase_cells(r, 0, Cols, attr{0, 0});
      goto_cell(0, 0);
      break;
    case 5:
      if (ScreenRev != on) touch_rows(0, Rows - 1);
      ScreenRev = on;
      break;
    case 6:
      Origin = on;
      goto_origin(0, 0);
      break;
    case 7:
      AutoWrap = on;
      if (!on) WrapPend = false;
      break;
    case 25: CsrVisible = on; break;
    default: break;
  }
}

// Modes, margins, rendition, character sets and the saved cursor as after
// power-on.
void textplane::reset_modes() {
  Top = 0;
  Bot = Rows - 1;
  if (ScreenRev) touch_rows(0, Rows - 1);
  Origin = Insert = NewLine = AppCursor = AppKeypad = ScreenRev = false;
  AutoWrap = CsrVisible = true;
  FgBase = 7;
  BgBase = 0;
  Bold = 0;
  Uline = Blink = Rev = Hidden = false;
  G[0] = G[1] = 'B';
  GL = 0;
  Sav = Saved{};
  colours();
}

void textplane::full_reset() {
  reset_modes();
  HaveLast = false;
  reset_tabs();
  for (int r = 0; r < Rows; ++r) erase_cells(r, 0, Cols, attr{0, 0});
  goto_cell(0, 0);
}

// The escape sequences both emulations know; false for any other.
bool textplane::esc_common() {
  switch (Esc.final()) {
    case '7': save_cursor(); break;
    case '8': restore_cursor(); break;
    case 'D': linefeed(); break;
    case 'M': reverse_index(); break;
    case 'E':
      Col = 0;
      linefeed();
      break;
    case 'H':
      if (Col < Cols) Tabs[Col] = 1;
      break;
    case 'c': full_reset(); break;
    case '=': AppKeypad = true; break;
    case '>': AppKeypad = false; break;
    default: return false;
  }
  return true;
}

// The ANSI interpreter, as BBS software and ANSI art expect of ANSI.SYS and
// its successors: colours with bold brightening the foreground, code page
// 437 drawn as it comes, the wrap right after the last column, the saved
// cursor of CSI s and CSI u.
#include <algorithm>

#include "term/textplane.h"

namespace {
// ANSI colour numbers 0-7 to palette colours.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A colour of the 256-colour set (38;5;n) as one of the 16.
int colour256(int n) {
  if (n < 8) return kAnsiColour[n];
  if (n < 16) return kAnsiColour[n - 8] + 8;
  int r, g, b;
  if (n >= 232) {
    const int level = n - 232;  // 24 greys
    return level < 6 ? 0 : level < 12 ? 8 : level < 20 ? 7 : 15;
  }
  n -= 16;
  r = n / 36;
  g = (n / 6) % 6;
  b = n % 6;
  const int hi = std::max(r, std::max(g, b));
  if (hi == 0) return 0;
  const int bright = hi >= 4 ? 8 : 0;
  // The palette's bits: 4 red, 2 green, 1 blue.
  const int bits = (r * 2 >= hi ? 4 : 0) | (g * 2 >= hi ? 2 : 0) | (b * 2 >= hi ? 1 : 0);
  return bits + bright;
}

// 38;2;r;g;b as one of the 16.
int colour_rgb(int r, int g, int b) {
  const int hi = std::max(r, std::max(g, b));
  if (hi < 48) return 0;
  const int bits = (r * 2 >= hi ? 4 : 0) | (g * 2 >= hi ? 2 : 0) | (b * 2 >= hi ? 1 : 0);
  if (bits == 7) return hi >= 192 ? 15 : hi >= 128 ? 7 : 8;
  return bits + (hi >= 192 ? 8 : 0);
}
}  // namespace

// The extended colour forms take the parameters after them; returns how
// many parameters the choice used in all, and the colour in `out` (-1 none).
static int extended_colour(const escparser& e, int k, int* out) {
  *out = -1;
  const int form = e.param(k + 1, -1);
  if (form == 5) {
    const int n = e.param(k + 2, -1);
    if (n >= 0 && n < 256) *out = colour256(n);
    return 3;
  }
  if (form == 2) {
    *out = colour_rgb(e.param(k + 2) & 255, e.param(k + 3) & 255, e.param(k + 4) & 255);
    return 5;
  }
  return 1;
}

void textplane::ansi_sgr() {
  const escparser& e = Esc;
  const int np = e.nparams() > 0 ? e.nparams() : 1;
  for (int k = 0; k < np;) {
    const int p = e.param(k);
    int used = 1;
    if (p == 0) {
      Bold = 0;
      FgBase = 7;
      BgBase = 0;
      Uline = Blink = Rev = Hidden = false;
    } else if (p == 1) {
      Bold = 1;
    } else if (p == 2 || p == 22) {
      Bold = 0;
    } else if (p == 4) {
      Uline = true;
    } else if (p == 24) {
      Uline = false;
    } else if (p == 5 || p == 6) {
      Blink = true;
    } else if (p == 25) {
      Blink = false;
    } else if (p == 7) {
      Rev = true;
    } else if (p == 27) {
      Rev = false;
    } else if (p == 8) {
      Hidden = true;
    } else if (p == 28) {
      Hidden = false;
    } else if (p >= 30 && p <= 37) {
      FgBase = kAnsiColour[p - 30];
    } else if (p == 39) {
      FgBase = 7;
    } else if (p >= 40 && p <= 47) {
      BgBase = kAnsiColour[p - 40];
    } else if (p == 49) {
      BgBase = 0;
    } else if (p >= 90 && p <= 97) {
      FgBase = kAnsiColour[p - 90] + 8;
    } else if (p >= 100 && p <= 107) {
      BgBase = kAnsiColour[p - 100] + 8;
    } else if (p == 38 || p == 48) {
      int c;
      used = extended_colour(e, k, &c);
      if (c >= 0) (p == 38 ? FgBase : BgBase) = c;
    }
    k += used;
  }
  colours();
}

void textplane::ansi_csi() {
  const escparser& e = Esc;
  if (e.ninter() == 0 && e.marker() == 0) {
    switch (e.final()) {
      case 'm': ansi_sgr(); return;
      case 'J':
        erase_display(e.param(0));
        // ANSI.SYS homes the cursor after clearing the screen; art relies on it.
        if (e.param(0) == 2) goto_cell(0, 0);
        return;
      case 's': save_cursor(); return;
      case 'u': restore_cursor(); return;
      default: break;
    }
  }
  csi_common();
}

void textplane::ansi_esc() {
  // Character sets and the like (ESC with intermediates): nothing to do here.
  if (Esc.ninter() == 0) esc_common();
}

void textplane::ansi_event(escparser::Event ev) {
  switch (ev) {
    case escparser::Print: put_glyph(Esc.byte()); break;
    // The control codes the font has glyphs for show them, as on a PC screen.
    case escparser::Execute: plain(Esc.byte()); break;
    case escparser::Csi: ansi_csi(); break;
    case escparser::Esc: ansi_esc(); break;
    case escparser::None: break;
  }
}

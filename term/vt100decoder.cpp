// The VT100 interpreter: everything a VT100 does on its screen but 132
// columns and double-size lines (drawn as normal lines), with UTF-8 from
// today's hosts drawn in the font's code page 437 glyphs.
#include <algorithm>
#include <cstring>

#include "term/cp437.h"
#include "term/textplane.h"

void textplane::vt_sgr() {
  const escparser& e = Esc;
  const int np = e.nparams() > 0 ? e.nparams() : 1;
  for (int k = 0; k < np; ++k) {
    const int p = e.param(k);
    switch (p) {
      case 0:
        Bold = 0;
        FgBase = 7;
        BgBase = 0;
        Uline = Blink = Rev = Hidden = false;
        break;
      case 1: Bold = 1; break;
      case 2:
      case 22: Bold = 0; break;
      case 4: Uline = true; break;
      case 24: Uline = false; break;
      case 5: Blink = true; break;
      case 25: Blink = false; break;
      case 7: Rev = true; break;
      case 27: Rev = false; break;
      case 38:
      case 48: {
        // A colour the VT100 does not show; its numbers are skipped.
        const int form = e.param(k + 1, -1);
        k += form == 5 ? 2 : form == 2 ? 4 : 0;
        break;
      }
      default: break;  // colours: a VT100 has none
    }
  }
  colours();
}

void textplane::vt_csi() {
  const escparser& e = Esc;
  if (e.ninter() == 0 && e.marker() == 0) {
    switch (e.final()) {
      case 'm': vt_sgr(); return;
      case 'J': erase_display(e.param(0)); return;
      case 's':
      case 'u': return;  // not a VT100 sequence
      default: break;
    }
  }
  csi_common();
}

void textplane::vt_esc() {
  const escparser& e = Esc;
  if (e.ninter() == 1) {
    const unsigned char i = e.inter(), f = e.final();
    if (i == '(' || i == ')') {
      G[i == ')' ? 1 : 0] = (f == '0' || f == 'A') ? f : 'B';
    } else if (i == '#' && f == '8') {
      // DECALN: the screen full of E for adjusting it.
      Top = 0;
      Bot = Rows - 1;
      for (int r = 0; r < Rows; ++r) {
        std::memset(rowtxt(r), 'E', static_cast<std::size_t>(Cols));
        fill_attr(rowatr(r), static_cast<std::size_t>(Cols), attr{7, 0});
        std::memset(FlgBuf + rowindex(r), 0, static_cast<std::size_t>(Cols));
        touch(r);
      }
      goto_cell(0, 0);
    }
    return;  // double-size lines (ESC # 3 to 6) are drawn as normal lines
  }
  if (e.ninter() > 1 || esc_common()) return;
  if (e.final() == 'Z') reply("\x1b[?1;2c");
}

// A character from the line: ASCII through the character set in use, bytes
// 0x80 and above as UTF-8.
void textplane::vt_print(unsigned char c) {
  if (c < 0x80) {
    if (U8Need > 0) {
      U8Need = 0;
      put_glyph(cp437::kReplacement);
    }
    const unsigned char set = G[GL];
    if (set == '0')
      c = cp437::dec_graphics(c);
    else if (set == 'A' && c == '#')
      c = 0x9C;  // the pound sign
    put_glyph(c);
    return;
  }
  if ((c & 0xC0) == 0x80) {
    if (U8Need == 0) {
      put_glyph(cp437::kReplacement);
      return;
    }
    U8Code = (U8Code << 6) | (c & 0x3F);
    if (--U8Need > 0) return;
    const uint32_t u = U8Code;
    // Combining marks and zero-width characters take no cell.
    if ((u >= 0x300 && u <= 0x36F) || (u >= 0x200B && u <= 0x200F) || (u >= 0xFE00 && u <= 0xFE0F))
      return;
    const bool bad = (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF || u < U8Min;
    const unsigned char g = bad ? 0 : cp437::from_unicode(u);
    put_glyph(g != 0 ? g : cp437::kReplacement);
    return;
  }
  if (U8Need > 0) put_glyph(cp437::kReplacement);
  U8Need = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    U8Need = 1;
    U8Code = c & 0x1F;
    U8Min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    U8Need = 2;
    U8Code = c & 0x0F;
    U8Min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    U8Need = 3;
    U8Code = c & 0x07;
    U8Min = 0x10000;
  } else {
    put_glyph(cp437::kReplacement);
  }
}

void textplane::vt_event(escparser::Event ev) {
  if (ev != escparser::Print && ev != escparser::None && U8Need > 0) {
    U8Need = 0;
    put_glyph(cp437::kReplacement);
  }
  switch (ev) {
    case escparser::Print: vt_print(Esc.byte()); break;
    case escparser::Execute:
      switch (Esc.byte()) {
        case 7: bell(); break;
        case 8: backspace(); break;
        case 9: tab_forward(1); break;
        case 10:
        case 11:
        case 12: linefeed(); break;
        case 13: carriage_return(); break;
        case 14: GL = 1; break;
        case 15: GL = 0; break;
        default: break;  // NUL, DEL and the rest do nothing
      }
      break;
    case escparser::Csi: vt_csi(); break;
    case escparser::Esc: vt_esc(); break;
    case escparser::None: break;
  }
}

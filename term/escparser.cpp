/*
 * Turns a byte stream into terminal events with a state machine that survives between calls, so a
 * sequence may be split across writes. step() takes one byte and hands those after ESC to
 * esc_byte(), which either finishes the sequence or moves on to a control sequence or a string.
 * csi_run() is a shortcut that reads a complete control sequence from a buffer and leaves the same
 * fields behind. The caller reads those fields right after an event, before the next byte
 * overwrites them.
 */
#include "term/escparser.h"

namespace {
constexpr unsigned char ESC = 0x1B, CAN = 0x18, SUB = 0x1A, BEL = 0x07, DEL = 0x7F;

bool is_final(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool is_inter(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
}  // namespace

// Param needs no clearing here: with NParams at 0 none of it is readable, and each slot is set to
// -1 when it comes into use.
void escparser::start_csi() {
  State = CsiEntry;
  Marker = 0;
  Inter[0] = Inter[1] = 0;
  NInter = 0;
  NParams = 0;
  SubParam = false;
  Over = false;
}

escparser::Event escparser::esc_byte(unsigned char c) {
  if (c < 0x20) {
    Byte = c;
    return Execute;
  }
  if (is_inter(c)) {
    // The count runs on past the two kept bytes, so that step() can reject a control sequence with
    // three.
    if (NInter < 2) Inter[NInter] = c;
    ++NInter;
    State = EscInter;
    return None;
  }
  if (c == DEL || c >= 0x80) return None;
  // Only directly after ESC do these open a sequence or string; after an intermediate the same
  // byte is a final.
  if (State == Escape) {
    switch (c) {
      case '[': start_csi(); return None;
      case ']': State = OscStr; return None;
      case 'P': case 'X': case '^': case '_': State = Str; return None;
      default: break;
    }
  }
  Final = c;
  NParams = 0;
  Marker = 0;
  State = Ground;
  return Esc;
}

escparser::Event escparser::step(unsigned char c) {
  if (c == ESC) {
    if (State == Str || State == OscStr) {
      State = StrEsc;
    } else {
      State = Escape;
      Inter[0] = Inter[1] = 0;
      NInter = 0;
    }
    return None;
  }
  if (c == CAN || c == SUB) {
    State = Ground;
    return None;
  }
  switch (State) {
    case Ground:
      Byte = c;
      return (c < 0x20 || c == DEL) ? Execute : Print;

    case Escape:
    case EscInter:
      return esc_byte(c);

    case CsiEntry:
    case CsiParam:
    case CsiInter:
    case CsiIgnore:
      if (c < 0x20) {
        // State is kept, so the sequence goes on after the control: ESC [ 1 LF 2 m gives LF, then
        // parameter 12.
        Byte = c;
        return Execute;
      }
      if (c == DEL || c >= 0x80) return None;
      if (is_final(c)) {
        const bool ok = State != CsiIgnore;
        State = Ground;
        if (!ok) return None;
        Final = c;
        if (NInter > 2) return None;  // more intermediates than any sequence has
        return Csi;
      }
      if (State == CsiIgnore) return None;
      if (is_inter(c)) {
        if (NInter < 2) Inter[NInter] = c;
        ++NInter;
        State = CsiInter;
        return None;
      }
      // 0x30-0x3F: parameter bytes, allowed only before any intermediate.
      if (State == CsiInter) {
        State = CsiIgnore;
        return None;
      }
      if (c >= 0x3C) {  // a private marker, allowed only first
        if (State == CsiEntry) {
          Marker = c;
          State = CsiParam;
        } else {
          State = CsiIgnore;
        }
        return None;
      }
      State = CsiParam;
      // The first digit or separator creates parameter 0 as empty (-1), so ESC [ ; 5 H has two
      // parameters, -1 and 5.
      if (NParams == 0) {
        NParams = 1;
        Param[0] = -1;
      }
      if (c >= '0' && c <= '9') {
        if (SubParam || Over) return None;
        int32_t& v = Param[NParams - 1];
        int32_t n = (v < 0 ? 0 : v) * 10 + (c - '0');
        // Capping at each digit keeps the product at 655359 or less, well inside int32_t.
        v = n > kMaxValue ? kMaxValue : n;
      } else if (c == ';') {
        SubParam = false;
        if (NParams < kMaxParams)
          Param[NParams++] = -1;
        else
          Over = true;
      } else if (c == ':') {
        SubParam = true;
      } else {
        State = CsiIgnore;  // 0x3C-0x3F were taken above; nothing else is left
      }
      return None;

    case OscStr:
      if (c == BEL) State = Ground;
      return None;
    case Str:
      return None;
    case StrEsc:
      if (c == '\\') {
        State = Ground;
        return None;
      }
      // ESC and anything else: the string ended and a new sequence began.
      State = Escape;
      Inter[0] = Inter[1] = 0;
      NInter = 0;
      return esc_byte(c);
  }
  return None;
}

bool escparser::csi_run(const unsigned char*& p, const unsigned char* end) {
  const unsigned char* q = p;
  // Three bytes is the shortest form, as in ESC [ m, and makes the read of *q below valid.
  if (State != Ground || end - q < 3 || q[0] != ESC || q[1] != '[') return false;
  q += 2;
  unsigned char marker = 0;
  if (*q >= 0x3C && *q <= 0x3F) marker = *q++;
  int n = 0;
  bool over = false;
  for (; q < end; ++q) {
    const unsigned char c = *q;
    if (c >= '0' && c <= '9') {
      if (n == 0) {
        n = 1;
        Param[0] = -1;
      }
      if (!over) {
        int32_t& v = Param[n - 1];
        const int32_t x = (v < 0 ? 0 : v) * 10 + (c - '0');
        v = x > kMaxValue ? kMaxValue : x;
      }
    } else if (c == ';') {
      if (n == 0) {
        n = 1;
        Param[0] = -1;
      }
      if (n < kMaxParams)
        Param[n++] = -1;
      else
        over = true;
    } else if (is_final(c)) {
      // Only a final byte commits the fields. On false just Param has been written, and step() can
      // then parse the same bytes from the start.
      Marker = marker;
      Inter[0] = Inter[1] = 0;
      NInter = 0;
      NParams = n;
      SubParam = false;
      Over = over;
      Final = c;
      State = Ground;
      p = q + 1;
      return true;
    } else {
      return false;
    }
  }
  return false;
}

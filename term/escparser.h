// The structure of what a terminal receives, shared by the ANSI and VT100
// emulations: C0 controls, ESC with intermediates and a final byte, control
// sequences (CSI) with a private marker, parameters, intermediates and a final
// byte in 0x40-0x7E, and the strings (OSC, DCS, SOS, PM, APC) that are read
// up to BEL or ST and thrown away.  The parser only tells what it found; each
// emulation has its own table of actions.
//
// Everything is bounded: at most kMaxParams numbers, each held at kMaxValue,
// at most two intermediates; a string's text is not kept.  A sequence that
// breaks the structure is read to its end and ignored, so it never prints and
// never swallows the text after it.
#pragma once

#include <cstdint>

class escparser {
 public:
  static constexpr int kMaxParams = 16;
  static constexpr int kMaxValue = 65535;

  enum Event : uint8_t {
    None,     // the byte was taken into a sequence (or ignored)
    Print,    // a byte to draw (0x20 and above, DEL excepted)
    Execute,  // a C0 control to carry out (in `byte()`), also in a sequence
    Esc,      // ESC [intermediates] final: see `final()`, `inter()`
    Csi,      // ESC [ [marker] params [intermediates] final
  };

  Event step(unsigned char c);
  // In the ground state, a whole control sequence of the common form
  // (ESC [, a private marker or none, digits and semicolons, the final
  // byte) at the start of [p, end): taken exactly as step() would take it
  // byte by byte, p moved past it, true (the sequence is a Csi event).
  // False, and nothing taken, for any other form or one that does not end
  // in the run.
  bool csi_run(const unsigned char*& p, const unsigned char* end);
  void reset() { State = Ground; }
  bool ground() const { return State == Ground; }

  unsigned char byte() const { return Byte; }
  unsigned char final() const { return Final; }
  // The private marker (one of < = > ?) or 0.
  unsigned char marker() const { return Marker; }
  // First and second intermediate (0x20-0x2F) or 0; ninter() of them.
  unsigned char inter(int k = 0) const { return k >= 0 && k < 2 ? Inter[k] : 0; }
  int ninter() const { return NInter; }
  int nparams() const { return NParams; }
  // Parameter k; `def` when it is missing or empty, and (for the movements
  // and counts) when it is 0 and `zero_is_default` holds.
  int param(int k, int def = 0) const {
    if (k < 0 || k >= NParams || Param[k] < 0) return def;
    return Param[k];
  }
  int count(int k) const {  // a repeat count: missing or 0 reads as 1
    int v = param(k, 1);
    return v < 1 ? 1 : v;
  }

 private:
  enum St : uint8_t {
    Ground, Escape, EscInter, CsiEntry, CsiParam, CsiInter, CsiIgnore, Str, StrEsc, OscStr
  };
  Event esc_byte(unsigned char c);
  void start_csi();

  St State = Ground;
  unsigned char Byte = 0, Final = 0, Marker = 0;
  unsigned char Inter[2] = {0, 0};
  int NInter = 0;
  int NParams = 0;
  bool SubParam = false;  // after ':' until the next ';'
  bool Over = false;      // more parameters than are kept
  int32_t Param[kMaxParams] = {};
};

/*
 * Builds the window's title from the line's description, and recovers the real rate from the 16
 * bits a settings record keeps.
 */
#include "app/wintitle.h"

long rate_of_pattern(int baud) {
  // Rates above 65535 are known by their low 16 bits: 115200 is 0x1C200, kept as 0xC200. The mask
  // also undoes sign extension, and 9600 passes through unchanged.
  switch (baud & 0xFFFF) {
    case 0x9600: return 38400;
    case 0xE100: return 57600;
    case 0xC200: return 115200;
    case 0x8400: return 230400;
    case 0x0800: return 460800;
    case 0x1000: return 921600;
    default: return baud & 0xFFFF;
  }
}

std::string window_title(const TitleLine& t) {
  std::string s = "VyxTerm - COM" + std::to_string(t.port) + " ";
  const bool program = t.line.rfind("exec:", 0) == 0;
  const bool network = t.line.rfind("tcp:", 0) == 0 || t.line.rfind("modem:", 0) == 0;
  if (program) {
    // "exec: COMMAND", the command as given.
    s += "exec: " + t.line.substr(5);
  } else {
    s += t.line;
  }
  if (!t.far_end.empty()) s += " " + t.far_end;
  if (!program && !network) {
    static const char kParity[] = "NEOMS";
    // A parity outside 0 to 4 is shown as N.
    const int p = t.parity >= 0 && t.parity <= 4 ? t.parity : 0;
    s.append(" ").append(std::to_string(rate_of_pattern(t.baud))).append(" ");
    s.append(std::to_string(t.data)).append(1, kParity[p]).append(std::to_string(t.stop));
  }
  if (!t.state.empty()) s += " " + t.state;
  if (!t.open) s += " (closed)";
  return s;
}

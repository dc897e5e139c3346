// A one-line notice of the program's own in the terminal window ("COM1
// exec:cat: the program on the line has ended"): on a line of its own,
// started on a fresh row when the cursor is not at the left edge.
#pragma once

#include <string>

#include "term/textplane.h"

inline void notice(textplane& w, const std::string& text) {
  std::string line = w.csrcol() != 0 ? "\r\n" : "";
  line += text;
  line += "\r\n";
  w.write(line.data(), line.size());
}

// Key names, as scripts write them: "F1", "Alt+X", "Shift+F3", "Ctrl+PgUp",
// "Enter", "Shift+Tab", "Ctrl+Break", a single character, or a code number.
#pragma once

#include <string>

namespace host {
// The key code of the name (1..511), host::kBreakCode (keytrans.h) for
// Ctrl+Break, 0 for a name that is not a key.  Names ignore case; a single
// character stands for itself (so "5" is the digit), a number of two or more
// digits is the code itself.
int key_code_by_name(const std::string& name);
// The keys of the numeric keypad by name: "KP0" to "KP9", "KPDot",
// "KPComma", "KPPlus", "KPMinus", "KPStar", "KPSlash", "KPEnter" (ignoring
// case).  Returns the character the key types ('\r' for KPEnter), which is
// also its key code, or 0 for any other name.
int keypad_char_by_name(const std::string& name);
}  // namespace host

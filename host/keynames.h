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
}  // namespace host

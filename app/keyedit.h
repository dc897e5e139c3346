// The key-macro editor (Alt+K, Setup Key Mapping): views and retypes the
// macros of F1-F12 with Shift, Ctrl and Alt, the editing keys and the arrows
// for the emulation in force, and loads or saves that emulation's table.
#pragma once

#include <string>

// The modal editor for emulation `Term`; `Path` is the system directory
// prefix the table files live under.
void Edit_Ttable(int Term, const char* Path);
// Shows the macro of key code c; nothing for 0.
void ViewTableEntry(int c);
// Lets the user retype the macro of key code c; nothing for 0.
void EditTableEntry(int c);

namespace keyedit {
// The 100 key codes: plain (0-24), Alt (25-49), Shift (50-74), Ctrl (75-99);
// button b of group g at 25 g + b, 0 where that combination has no code.
extern const int keys[100];
// A macro as the dialogs show it: a control byte as a backslash and the
// character 64 above it (\M for CR); built while it is under 30 characters.
std::string display_form(const char* entry, int size);
// The typed form back into an entry of `size` bytes (NUL-terminated):
// "\X" with X from @ to _ is the control byte X - 64; anything else as is.
void parse_form(const std::string& text, char* entry, int size);
}  // namespace keyedit

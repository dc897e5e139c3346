// The key-macro table: 512 entries of 31 bytes, entry k the NUL-terminated
// text (up to 30 bytes) sent for key code k, plus one final byte.  One table
// file per emulation, ANSI.KEY, VT100.KEY and ASCII.KEY, in the system
// directory.
#pragma once

#include <string>

constexpr int kKeyEntries = 512;
constexpr int kKeyEntrySize = 31;
constexpr int kKeyMacroMax = 30;
constexpr int kKeyTableSize = kKeyEntries * kKeyEntrySize + 1;  // 15873

extern char KeyTable[kKeyTableSize];

// Every character key sends itself; in the ANSI and VT100 tables (Term 1
// and 2) the arrows send ESC [ A to D and Home, Ins, Del and End the usual
// ESC [ 1 ~ to ESC [ 4 ~; every other key sends nothing.
void Set_Ttable(int Term = 3);
// Loads the table of emulation `Term` (1 ANSI, 2 VT100, 3 ASCII) from the
// directory prefix `Path` (its first 40 characters, as SystPath holds it).
// A missing or short file gets the default table of the emulation, which is
// written back; a table file that is there is used as it is.
void Load_Ttable(int Term, const char* Path);
// Writes the table whole (a temporary file, then a rename over the old one).
// False, with the reason in `why`, when it could not be written; the old
// file is then as it was.
bool Save_Ttable(int Term, const char* Path, std::string* why = nullptr);

// The file of emulation `Term` under the prefix, or "" for another Term.
std::string keytable_path(int Term, const char* Path);

// The macro of key `code` as it goes to the line: at most 30 bytes up to the
// entry's NUL, a line feed inserted after each carriage return when `olft`.
std::string expand_macro(int code, bool olft);

// What a key of the numeric keypad sends while a VT100 remote program has
// put the keypad in application mode, by the character the key types
// (keypadkey(), '\r' for its Enter): ESC O p to ESC O y for the digits,
// ESC O n for '.', ESC O l for ',', ESC O m for '-', ESC O M for Enter, and
// for the keys a VT100 keypad does not have ESC O k for '+', ESC O j for '*'
// and ESC O o for '/'.  "" for anything else.
std::string keypad_application(int pad);

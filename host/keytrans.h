// Turning a key press into the BIOS key code, without any window library:
// the window maps its own key symbols onto HostKey and calls bios_key();
// script key names use the same table.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class HostKey {
  None,
  Char,        // a key with a character; `ch` is its unshifted ASCII character
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del,
  Enter, Esc, Backspace, Tab, Pause,
  KpEnter,
};

enum : unsigned { kModShift = 1, kModCtrl = 2, kModAlt = 4, kModSuper = 8 };

// The code getkey() returns for the key (1..255 or 256 + scan code), 0 when
// the key gives nothing by itself (its character comes as text input, or the
// combination has no BIOS code), or kBreakCode for Ctrl+Break.
constexpr int kBreakCode = -1;
int bios_key(HostKey key, unsigned mods, char ch = 0);

// Typed text: UTF-8 in, the code page 437 codes out (characters outside the
// code page are dropped).  While Alt, Ctrl or Super is held, nothing is typed.
std::vector<int> text_to_cp437(const char* utf8, unsigned mods);

// The code page 437 code of one Unicode character, 0 when there is none.
int cp437_of(char32_t cp);
// The Unicode character of a code page 437 code; codes below 32 and 127 stay
// the control characters they are.
char32_t unicode_of_cp437(unsigned char code);
// One character as UTF-8, appended to `out`.
void append_utf8(char32_t cp, std::string* out);

// Right Alt is Alt on some keyboard layouts and AltGr on others, and the
// window library reports both alike.  What the press typed tells them apart:
// AltGr types a character of its own (AltGr+Q is "@" on a German keyboard),
// Alt types the key's own character.  `key_char` is the key's character as
// the layout gives it unshifted (a Unicode code point).
bool typed_by_altgr(const char* utf8, char32_t key_char);

}  // namespace host

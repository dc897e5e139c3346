/*
 * Keeps the macros of the emulation in force in the one shared KeyTable, fills it with defaults,
 * and moves it whole to and from the emulation's file. Load_Ttable falls back on Set_Ttable and
 * then Save_Ttable. expand_macro reads whatever table is there, so a change of emulation needs a
 * load before the next key is sent.
 */
#include "app/keytable.h"

#include <cstring>
#include <fstream>

#include "comm/defaults.h"
#include "host/wholefile.h"

char KeyTable[kKeyTableSize];

void Set_Ttable(int Term) {
  // Whole entries, so that a default table file is the same every time.
  std::memset(KeyTable, 0, kKeyEntries * kKeyEntrySize);
  // Entry 65 starts at byte 65 * 31 = 2015 and holds the letter A; the memset has already put the
  // NUL after it.
  for (int k = 1; k < 256; ++k) KeyTable[k * kKeyEntrySize] = static_cast<char>(k);
  if (Term != 1 && Term != 2) return;
  // What remote programs expect of the cursor and editing keys.
  static const struct {
    int code;
    const char* text;
  } kKeys[] = {{328, "\x1b[A"},  {336, "\x1b[B"},  {333, "\x1b[C"},  {331, "\x1b[D"},
               {327, "\x1b[1~"}, {338, "\x1b[2~"}, {339, "\x1b[3~"}, {335, "\x1b[4~"}};
  for (const auto& k : kKeys) std::strcpy(KeyTable + k.code * kKeyEntrySize, k.text);
}

std::string keytable_path(int Term, const char* Path) {
  static const char* const kNames[] = {"ANSI.KEY", "VT100.KEY", "ASCII.KEY"};
  if (Term < 1 || Term > 3) return std::string();
  // strnlen stops at kPathSize, so a path that fills its field without a NUL is not read past the
  // end.
  std::string p = Path ? std::string(Path, strnlen(Path, kPathSize)) : std::string();
  return p + kNames[Term - 1];
}

bool Save_Ttable(int Term, const char* Path, std::string* why) {
  std::string path = keytable_path(Term, Path);
  std::string reason = "no table file for this emulation";
  if (!path.empty() && host::write_whole(path, KeyTable, kKeyTableSize, &reason)) return true;
  if (why) *why = reason;
  return false;
}

void Load_Ttable(int Term, const char* Path) {
  std::string path = keytable_path(Term, Path);
  // An emulation without a table file (a damaged setting) gets the default
  // table; nothing is written, since the bare prefix names no table file.
  if (path.empty()) {
    Set_Ttable(Term);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  if (in) {
    // The file is read in here first, so that a short one never leaves KeyTable half replaced.
    static char image[kKeyTableSize];
    in.read(image, kKeyTableSize);
    if (in.gcount() == kKeyTableSize) {
      std::memcpy(KeyTable, image, kKeyTableSize);
      return;
    }
  }
  in.close();
  Set_Ttable(Term);
  Save_Ttable(Term, Path);
}

std::string expand_macro(int code, bool olft) {
  std::string out;
  if (code < 0 || code >= kKeyEntries) return out;
  const char* e = KeyTable + code * kKeyEntrySize;
  // The count also ends an entry that has no NUL, before the next key's bytes.
  for (int i = 0; i < kKeyMacroMax && e[i] != '\0'; ++i) {
    out += e[i];
    if (e[i] == '\r' && olft) out += '\n';
  }
  return out;
}

std::string keypad_application(int pad) {
  char last;
  if (pad >= '0' && pad <= '9') {
    // The digits run on from p: 5 gives p + 5 = u, so ESC O u is sent.
    last = static_cast<char>('p' + (pad - '0'));
  } else {
    switch (pad) {
      case '.': last = 'n'; break;
      case ',': last = 'l'; break;
      case '-': last = 'm'; break;
      case '\r': last = 'M'; break;
      case '+': last = 'k'; break;
      case '*': last = 'j'; break;
      case '/': last = 'o'; break;
      default: return std::string();
    }
  }
  return std::string{'\x1b', 'O', last};
}

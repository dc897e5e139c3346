// The BIOS key codes of key presses, and typed text in code page 437.
#include "host/keytrans.h"

#include <cctype>

namespace host {
namespace {

// BIOS scan codes of the letter keys, a..z.
constexpr int kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Code points of code page 437, 128..255.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Alt wins over Ctrl and Ctrl over Shift when several are held. Each modifier has its own run of
// ten codes, so Shift+F3 is 340 + 2 = 342. The subtraction relies on F1 to F10 being consecutive
// in HostKey.
int fkey(HostKey key, unsigned mods) {
  if (key >= HostKey::F1 && key <= HostKey::F10) {
    int i = static_cast<int>(key) - static_cast<int>(HostKey::F1);
    if (mods & kModAlt) return 360 + i;
    if (mods & kModCtrl) return 350 + i;
    if (mods & kModShift) return 340 + i;
    return 315 + i;
  }
  // F11 and F12 lie outside the runs above and have pairs of their own. Any other key would be
  // taken for F12 here, so callers pass function keys only, as bios_key() does.
  int i = key == HostKey::F11 ? 0 : 1;
  if (mods & kModAlt) return 395 + i;
  if (mods & kModCtrl) return 393 + i;
  if (mods & kModShift) return 391 + i;
  return 389 + i;
}

// Only Ctrl changes a code here; Shift and Alt are ignored. Up, Down, Ins and Del give the same
// code with Ctrl as without it.
int editing_key(HostKey key, unsigned mods) {
  bool ctrl = (mods & kModCtrl) != 0;
  switch (key) {
    case HostKey::Home: return ctrl ? 375 : 327;
    case HostKey::Up: return 328;
    case HostKey::PgUp: return ctrl ? 388 : 329;
    case HostKey::Left: return ctrl ? 371 : 331;
    case HostKey::Right: return ctrl ? 372 : 333;
    case HostKey::End: return ctrl ? 373 : 335;
    case HostKey::Down: return 336;
    case HostKey::PgDn: return ctrl ? 374 : 337;
    case HostKey::Ins: return 338;
    case HostKey::Del: return 339;
    default: return 0;
  }
}

// Alt is tested before Ctrl, so a press with both is resolved as Alt alone. Lowering the character
// first makes 'X' and 'x' the same key: Alt with either is 256 + 45 = 301.
int char_key(char ch, unsigned mods) {
  unsigned char c = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(ch)));
  if (mods & kModAlt) {
    if (c >= 'a' && c <= 'z') return 256 + kLetterScan[c - 'a'];
    // The codes follow the order of the keys on the keyboard, where 0 comes after 9: Alt+1 is 376,
    // Alt+9 is 384 and Alt+0 is 385.
    if (c >= '1' && c <= '9') return 376 + (c - '1');
    if (c == '0') return 385;
    if (c == '-') return 386;
    if (c == '=') return 387;
    return 0;
  }
  if (mods & kModCtrl) {
    // Control codes 1 to 26, so Ctrl+C is 3.
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    switch (c) {
      case '[': return 27;
      case '\\': return 28;
      case ']': return 29;
      case '6': return 30;
      case '-': return 31;
      // NUL cannot be returned as 0, since 0 means that the key gives nothing; it travels as an
      // extended code, 259.
      case '2': return 256 + 3;   // Ctrl+@, the NUL key
      default: return 0;
    }
  }
  return 0;   // its character arrives as text input
}

}  // namespace

// `ch` is read only for HostKey::Char. Keys without a case of their own fall to editing_key(),
// which returns 0 for those it does not know, so a new HostKey value stays silent until it is
// given a code.
int bios_key(HostKey key, unsigned mods, char ch) {
  switch (key) {
    case HostKey::None: return 0;
    case HostKey::Char: return char_key(ch, mods);
    case HostKey::F1: case HostKey::F2: case HostKey::F3: case HostKey::F4:
    case HostKey::F5: case HostKey::F6: case HostKey::F7: case HostKey::F8:
    case HostKey::F9: case HostKey::F10: case HostKey::F11: case HostKey::F12:
      return fkey(key, mods);
    case HostKey::Enter:
    // Both Enter keys give the same code, so a caller that must tell them apart has to look at the
    // HostKey itself.
    case HostKey::KpEnter: return (mods & kModCtrl) ? 10 : 13;
    case HostKey::Esc: return 27;
    case HostKey::Backspace:
      if (mods & kModAlt) return 256 + 14;
      return (mods & kModCtrl) ? 127 : 8;
    // Only Shift matters: Shift+Tab is 271, while Ctrl+Tab and Alt+Tab give a plain 9.
    case HostKey::Tab: return (mods & kModShift) ? 256 + 15 : 9;
    case HostKey::Pause: return (mods & kModCtrl) ? kBreakCode : 0;
    default: return editing_key(key, mods);
  }
}

// Because 0 stands for "none", control characters such as Tab and newline also give 0. Above ASCII
// the position in kHigh decides: U+00E9 is at index 2, so its code is 130.
int cp437_of(char32_t cp) {
  if (cp >= 32 && cp < 127) return static_cast<int>(cp);
  if (cp < 0xA0 && cp != 0) return 0;
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == cp) return 128 + i;
  return 0;
}

// Undoes cp437_of() for the upper half: 130 reads kHigh[2], U+00E9.
char32_t unicode_of_cp437(unsigned char code) {
  return code < 128 ? code : kHigh[code - 128];
}

// Expects a valid code point. The lead byte carries the length and the top bits, and each further
// byte six more: U+00E9 becomes 0xC3 (0xC0 | 3), then 0xA9 (0x80 | 0x29).
void append_utf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

namespace {
// The first character of UTF-8 text; 0 when there is none or it is malformed.
char32_t first_char(const unsigned char* p) {
  int len = *p < 0x80 ? 1 : (*p & 0xE0) == 0xC0 ? 2 : (*p & 0xF0) == 0xE0 ? 3
          : (*p & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0) return 0;
  // The mask keeps the payload of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  char32_t cp = len == 1 ? *p : (*p & (0x7F >> len));
  for (int i = 1; i < len; ++i) {
    // The terminating NUL fails this test too, so text that ends inside a character is never read
    // past its end.
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  return cp;
}

char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
}  // namespace

// Compares only the first character typed. Ignoring ASCII case keeps Alt+Shift+Q, which types "Q",
// an Alt press, while "@" from the same key counts as AltGr. Empty or malformed text gives false,
// hence Alt.
bool typed_by_altgr(const char* utf8, char32_t key_char) {
  if (!utf8 || !*utf8) return false;
  char32_t c = first_char(reinterpret_cast<const unsigned char*>(utf8));
  return c != 0 && ascii_lower(c) != ascii_lower(key_char);
}

std::vector<int> text_to_cp437(const char* utf8, unsigned mods) {
  std::vector<int> out;
  // Shift is not in this test, because it merely selects which character is typed.
  if (!utf8 || (mods & (kModAlt | kModCtrl | kModSuper))) return out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    char32_t cp;
    int len;
    if (*p < 0x80) { cp = *p; len = 1; }
    else if ((*p & 0xE0) == 0xC0) { cp = *p & 0x1F; len = 2; }
    else if ((*p & 0xF0) == 0xE0) { cp = *p & 0x0F; len = 3; }
    else if ((*p & 0xF8) == 0xF0) { cp = *p & 0x07; len = 4; }
    else { ++p; continue; }   // a stray continuation byte
    int i = 1;
    for (; i < len; ++i) {
      if ((p[i] & 0xC0) != 0x80) break;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Skips only the bytes that belonged to the sequence, so the byte that broke it is decoded
    // afresh. For 0xC3 followed by 'A', i is 1: the 0xC3 is dropped and 'A' is kept.
    p += i;
    if (i < len) continue;    // cut short: dropped
    int c = cp437_of(cp);
    // Control characters give 0 in cp437_of(), so a newline or Tab in the text is dropped as well.
    if (c) out.push_back(c);
  }
  return out;
}

}  // namespace host

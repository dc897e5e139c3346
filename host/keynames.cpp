// Key names for scripts, resolved through the same table as the window's keys.
#include "host/keynames.h"

#include <cctype>
#include <cstdlib>

#include "host/keytrans.h"

namespace host {
namespace {

// The cast to unsigned char matters: tolower() is undefined for a negative char, which a byte
// above 127 can be.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Named {
  const char* name;
  HostKey key;
};
// Searched from the top with a name already in lower case, so a new entry must be spelled in lower
// case to be found. Several spellings may share one key.
const Named kNamed[] = {
    {"f1", HostKey::F1},     {"f2", HostKey::F2},       {"f3", HostKey::F3},
    {"f4", HostKey::F4},     {"f5", HostKey::F5},       {"f6", HostKey::F6},
    {"f7", HostKey::F7},     {"f8", HostKey::F8},       {"f9", HostKey::F9},
    {"f10", HostKey::F10},   {"f11", HostKey::F11},     {"f12", HostKey::F12},
    {"home", HostKey::Home}, {"up", HostKey::Up},       {"pgup", HostKey::PgUp},
    {"left", HostKey::Left}, {"right", HostKey::Right}, {"end", HostKey::End},
    {"down", HostKey::Down}, {"pgdn", HostKey::PgDn},   {"ins", HostKey::Ins},
    {"del", HostKey::Del},   {"enter", HostKey::Enter}, {"esc", HostKey::Esc},
    {"backspace", HostKey::Backspace},                  {"tab", HostKey::Tab},
    {"break", HostKey::Pause}, {"pause", HostKey::Pause},
    {"insert", HostKey::Ins}, {"delete", HostKey::Del}, {"escape", HostKey::Esc},
    {"pageup", HostKey::PgUp}, {"pagedown", HostKey::PgDn}, {"return", HostKey::Enter},
};

}  // namespace

int keypad_char_by_name(const std::string& name) {
  static const struct {
    const char* name;
    char ch;
  } kPad[] = {{"kpdot", '.'},   {"kpcomma", ','}, {"kpplus", '+'},  {"kpminus", '-'},
              {"kpstar", '*'},  {"kpslash", '/'}, {"kpenter", '\r'}};
  const std::string n = lower(name);
  // "KP7" becomes "kp7" and gives '7', the third character itself.
  if (n.size() == 3 && n.compare(0, 2, "kp") == 0 && std::isdigit(static_cast<unsigned char>(n[2])))
    return n[2];
  for (const auto& k : kPad)
    if (n == k.name) return k.ch;
  return 0;
}

int key_code_by_name(const std::string& name) {
  if (name.empty()) return 0;
  // Keypad names are tried first because they are plain words without a prefix; "KP5" therefore
  // gives '5', the same code as the main key.
  if (int pad = keypad_char_by_name(name)) return pad;
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  bool digits = true;
  for (char c : name) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  // One-character names have returned by now, so "5" is 53 (the digit) while "05" is code 5. The
  // limit of four digits keeps atoi() far from overflow.
  if (digits) {
    if (name.size() > 4) return 0;
    int v = std::atoi(name.c_str());
    return (v >= 1 && v <= 511) ? v : 0;
  }
  // Modifier prefixes, then the key itself.  A '+' that is the last
  // character is the key ("Ctrl++" is not a key, "Alt+-" is).
  unsigned mods = 0;
  std::string rest = name;
  for (;;) {
    // Each turn strips one prefix. "Alt+-" leaves "-", and "Ctrl++" leaves "+", where the loop
    // stops because nothing follows that '+'; bios_key() then gives 0 for it.
    size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    std::string m = lower(rest.substr(0, plus));
    if (m == "shift") mods |= kModShift;
    else if (m == "ctrl" || m == "control") mods |= kModCtrl;
    else if (m == "alt") mods |= kModAlt;
    else return 0;
    rest = rest.substr(plus + 1);
  }
  if (mods == 0 && rest.size() == 1) return 0;   // "++" and the like
  std::string base = lower(rest);
  if (base == "space") {
    if (mods == 0) return ' ';
    return 0;
  }
  if (base.size() == 1) {
    // bios_key() gives 0 for a character with Shift alone, so letters are resolved here: "Shift+a"
    // is 65. "Shift+1" still ends as 0.
    if (mods == kModShift && std::isalpha(static_cast<unsigned char>(base[0])))
      return std::toupper(static_cast<unsigned char>(base[0]));
    int c = bios_key(HostKey::Char, mods, base[0]);
    return c > 0 ? c : 0;
  }
  if (base == "break" && !(mods & kModCtrl)) return 0;
  for (const Named& n : kNamed) {
    if (base == n.name) {
      // The result can be negative (kBreakCode), so callers must not take "not above 0" to mean an
      // unknown name.
      int c = bios_key(n.key, mods);
      return c;   // kBreakCode, a code, or 0
    }
  }
  return 0;
}

}  // namespace host

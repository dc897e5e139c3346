// Key presses to BIOS codes, typed text to code page 437, and key names.
#include <gtest/gtest.h>

#include <SDL.h>

#include "host/keynames.h"
#include "host/keytrans.h"
#include "host/sdlkeys.h"

using host::HostKey;
using host::bios_key;

namespace {
constexpr unsigned S = host::kModShift, C = host::kModCtrl, A = host::kModAlt;

struct KeyCase {
  HostKey key;
  unsigned mods;
  char ch;
  int code;
};

TEST(PlatformKeys, TranslationTable) {
  const KeyCase cases[] = {
      {HostKey::F1, 0, 0, 315},        {HostKey::F10, 0, 0, 324},
      {HostKey::F1, S, 0, 340},        {HostKey::F10, S, 0, 349},
      {HostKey::F1, C, 0, 350},        {HostKey::F10, C, 0, 359},
      {HostKey::F1, A, 0, 360},        {HostKey::F10, A, 0, 369},
      {HostKey::F3, C | S, 0, 352},    {HostKey::F11, 0, 0, 389},
      {HostKey::F12, 0, 0, 390},       {HostKey::F11, S, 0, 391},
      {HostKey::F12, C, 0, 394},       {HostKey::F12, A, 0, 396},
      {HostKey::Char, A, 'q', 272},    {HostKey::Char, A, 'p', 281},
      {HostKey::Char, A, 'a', 286},    {HostKey::Char, A, 'l', 294},
      {HostKey::Char, A, 'z', 300},    {HostKey::Char, A, 'x', 301},
      {HostKey::Char, A, 'm', 306},    {HostKey::Char, A | S, 'X', 301},
      {HostKey::Char, A, '1', 376},    {HostKey::Char, A, '9', 384},
      {HostKey::Char, A, '0', 385},    {HostKey::Char, A, '-', 386},
      {HostKey::Char, A, '=', 387},    {HostKey::Home, 0, 0, 327},
      {HostKey::Up, 0, 0, 328},        {HostKey::PgUp, 0, 0, 329},
      {HostKey::Left, 0, 0, 331},      {HostKey::Right, 0, 0, 333},
      {HostKey::End, 0, 0, 335},       {HostKey::Down, 0, 0, 336},
      {HostKey::PgDn, 0, 0, 337},      {HostKey::Ins, 0, 0, 338},
      {HostKey::Del, 0, 0, 339},       {HostKey::Left, C, 0, 371},
      {HostKey::Right, C, 0, 372},     {HostKey::End, C, 0, 373},
      {HostKey::PgDn, C, 0, 374},      {HostKey::Home, C, 0, 375},
      {HostKey::PgUp, C, 0, 388},      {HostKey::Left, S, 0, 331},
      {HostKey::Tab, S, 0, 271},       {HostKey::Tab, 0, 0, 9},
      {HostKey::Enter, 0, 0, 13},      {HostKey::KpEnter, 0, 0, 13},
      {HostKey::Esc, 0, 0, 27},        {HostKey::Backspace, 0, 0, 8},
      {HostKey::Char, C, 'a', 1},      {HostKey::Char, C, 'c', 3},
      {HostKey::Char, C | S, 'Z', 26}, {HostKey::Pause, C, 0, host::kBreakCode},
      {HostKey::Pause, 0, 0, 0},
      // Characters without Alt or Ctrl come as text input, not from the key.
      {HostKey::Char, 0, 'a', 0},      {HostKey::Char, S, 'a', 0},
      {HostKey::Char, A, '.', 0},
  };
  for (const KeyCase& c : cases)
    EXPECT_EQ(bios_key(c.key, c.mods, c.ch), c.code)
        << "key " << static_cast<int>(c.key) << " mods " << c.mods << " ch " << c.ch;
}

// The keypad's keys that type a character, as the window marks them: the
// digits and the point only with Num Lock (without it they are the editing
// block), the others always; no main key is the keypad's.
TEST(PlatformKeys, KeypadKeysByTheirCharacter) {
  struct Case {
    int sym;
    int mod;
    int pad;
  };
  const Case cases[] = {
      {SDLK_KP_0, KMOD_NUM, '0'},      {SDLK_KP_1, KMOD_NUM, '1'},
      {SDLK_KP_5, KMOD_NUM, '5'},      {SDLK_KP_9, KMOD_NUM, '9'},
      {SDLK_KP_PERIOD, KMOD_NUM, '.'}, {SDLK_KP_5, KMOD_NONE, 0},
      {SDLK_KP_0, KMOD_NONE, 0},       {SDLK_KP_PERIOD, KMOD_NONE, 0},
      {SDLK_KP_PLUS, KMOD_NONE, '+'},  {SDLK_KP_MINUS, KMOD_NUM, '-'},
      {SDLK_KP_MULTIPLY, KMOD_NONE, '*'}, {SDLK_KP_DIVIDE, KMOD_NUM, '/'},
      {SDLK_KP_COMMA, KMOD_NONE, ','}, {SDLK_KP_ENTER, KMOD_NONE, '\r'},
      {SDLK_5, KMOD_NUM, 0},           {SDLK_RETURN, KMOD_NUM, 0},
      {SDLK_MINUS, KMOD_NONE, 0},      {SDLK_PERIOD, KMOD_NUM, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::keypad_char_of(c.sym, c.mod), c.pad) << "sym " << c.sym << " mod " << c.mod;
}

TEST(PlatformKeys, TextInputToCodePage437) {
  EXPECT_EQ(host::text_to_cp437("a", 0), std::vector<int>{97});
  EXPECT_EQ(host::text_to_cp437("Hi!", S), (std::vector<int>{72, 105, 33}));
  // Ä, é, the full block and a Greek alpha exist in the code page; the euro does not.
  EXPECT_EQ(host::text_to_cp437("\xC3\x84\xC3\xA9\xE2\x96\x88\xCE\xB1\xE2\x82\xAC", 0),
            (std::vector<int>{142, 130, 219, 224}));
  // Alt+x, Ctrl+a and Super+e also produce text events: they are not typed.
  EXPECT_TRUE(host::text_to_cp437("x", A).empty());
  EXPECT_TRUE(host::text_to_cp437("a", C).empty());
  EXPECT_TRUE(host::text_to_cp437("e", host::kModSuper).empty());
  // Broken UTF-8 is dropped without reading past the end.
  EXPECT_EQ(host::text_to_cp437("\xC3", 0), std::vector<int>{});
  EXPECT_EQ(host::text_to_cp437("\x80z\xE2\x96", 0), std::vector<int>{'z'});
}

// Right Alt held with a key: AltGr when the text typed is not the key's own
// character, else Alt.
TEST(PlatformKeys, RightAltIsAltGrWhenItTypesACharacterOfItsOwn) {
  struct Case {
    const char* text;
    char32_t key;
    bool altgr;
  } cases[] = {
      {"@", U'q', true},        // German AltGr+Q
      {"[", U'8', true},
      {"\\", U'\u00DF', true},  // AltGr+sharp s
      {"\xE2\x82\xAC", U'e', true},  // the euro sign, though code page 437 lacks it
      {"q", U'q', false},       // right Alt as Alt: the key's own character
      {"Q", U'q', false},
      {"1", U'1', false},
      {"\xC3\x9F", U'\u00DF', false},
      {"", U'q', false},        // no text at all
      {"\x80", U'q', false},    // malformed
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::typed_by_altgr(c.text, c.key), c.altgr) << c.text;
  EXPECT_FALSE(host::typed_by_altgr(nullptr, U'q'));
}

TEST(PlatformKeys, Names) {
  const std::pair<const char*, int> cases[] = {
      {"F1", 315},         {"f10", 324},       {"Shift+F3", 342}, {"Ctrl+F2", 351},
      {"Alt+F1", 360},     {"Alt+X", 301},     {"alt+q", 272},    {"Alt+1", 376},
      {"Alt+-", 386},      {"Alt+=", 387},     {"PgUp", 329},     {"PgDn", 337},
      {"Home", 327},       {"End", 335},       {"Ins", 338},      {"Del", 339},
      {"Enter", 13},       {"Esc", 27},        {"Tab", 9},        {"Shift+Tab", 271},
      {"Backspace", 8},    {"Up", 328},        {"Down", 336},     {"Left", 331},
      {"Right", 333},      {"Ctrl+Left", 371}, {"Ctrl+PgUp", 388}, {"Ctrl+C", 3},
      {"Ctrl+Break", host::kBreakCode},        {"a", 97},         {"5", 53},
      {"+", 43},           {"336", 336},       {"F13", 0},        {"Hyper+F1", 0},
      {"Break", 0},        {"", 0},            {"999", 0},        {"Alt+.", 0},
      {"Space", 32},       {"Shift+a", 65},    {"KP0", '0'},      {"kp9", '9'},
      {"KPDot", '.'},      {"KPComma", ','},   {"KPPlus", '+'},   {"KPMinus", '-'},
      {"KPStar", '*'},     {"KPSlash", '/'},   {"KPEnter", 13},   {"KP10", 0},
      {"KPx", 0},          {"Alt+KP5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(host::key_code_by_name(c.first), c.second) << c.first;
  // The keypad's names, and no other, mark the key as the keypad's.
  const std::pair<const char*, int> pads[] = {
      {"KP5", '5'}, {"kpenter", '\r'}, {"KPSlash", '/'}, {"5", 0}, {"Enter", 0}, {"+", 0}, {"KP", 0},
  };
  for (const auto& c : pads) EXPECT_EQ(host::keypad_char_by_name(c.first), c.second) << c.first;
}

}  // namespace

// SDL key symbols and modifiers onto the host's key identities.
#include "host/sdlkeys.h"

#include <SDL.h>

namespace host {

// Left and right keys of a pair give the same bit, since SDL's KMOD_SHIFT, KMOD_CTRL, KMOD_ALT and
// KMOD_GUI masks each cover both sides.
unsigned host_mods_of(int sdl_mod) {
  unsigned m = 0;
  if (sdl_mod & KMOD_SHIFT) m |= kModShift;
  if (sdl_mod & KMOD_CTRL) m |= kModCtrl;
  // AltGr (Mode) types characters; it is not Alt.
  if ((sdl_mod & KMOD_ALT) && !(sdl_mod & KMOD_MODE)) m |= kModAlt;
  if (sdl_mod & KMOD_GUI) m |= kModSuper;
  return m;
}

// Takes Alt as SDL reports it, without the KMOD_MODE exception of host_mods_of(), and tells the
// two Shift keys apart. The bits add up: left Shift with Num Lock on gives 0x02 | 0x20 = 0x22.
int shift_bits_of(int sdl_mod) {
  int f = 0;
  if (sdl_mod & KMOD_RSHIFT) f |= 0x01;
  if (sdl_mod & KMOD_LSHIFT) f |= 0x02;
  if (sdl_mod & KMOD_CTRL) f |= 0x04;
  if (sdl_mod & KMOD_ALT) f |= 0x08;
  if (sdl_mod & KMOD_SCROLL) f |= 0x10;
  if (sdl_mod & KMOD_NUM) f |= 0x20;
  if (sdl_mod & KMOD_CAPS) f |= 0x40;
  return f;
}

int keypad_char_of(int sym, int sdl_mod) {
  const bool num = (sdl_mod & KMOD_NUM) != 0;
  switch (sym) {
    case SDLK_KP_0: case SDLK_KP_1: case SDLK_KP_2: case SDLK_KP_3: case SDLK_KP_4:
    case SDLK_KP_5: case SDLK_KP_6: case SDLK_KP_7: case SDLK_KP_8: case SDLK_KP_9:
      // SDL numbers the keypad keys 1 to 9 and then 0, so 0 is picked out by hand and the rest
      // count from SDLK_KP_1: key 7 has offset 6, plus 1 makes '7'. Without Num Lock the digits
      // type nothing here, and host_key_of() gives them as editing keys.
      return num ? '0' + (sym == SDLK_KP_0 ? 0 : sym - SDLK_KP_1 + 1) : 0;
    case SDLK_KP_PERIOD: return num ? '.' : 0;
    case SDLK_KP_COMMA: return ',';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_ENTER: return '\r';
    default: return 0;
  }
}

// *ch is written only when the result is HostKey::Char, and `ch` may be null. Of the modifiers
// only Num Lock matters here; Shift does not change the character.
HostKey host_key_of(int sym, int sdl_mod, char* ch) {
  const bool num = (sdl_mod & KMOD_NUM) != 0;
  switch (sym) {
    case SDLK_F1: return HostKey::F1;
    case SDLK_F2: return HostKey::F2;
    case SDLK_F3: return HostKey::F3;
    case SDLK_F4: return HostKey::F4;
    case SDLK_F5: return HostKey::F5;
    case SDLK_F6: return HostKey::F6;
    case SDLK_F7: return HostKey::F7;
    case SDLK_F8: return HostKey::F8;
    case SDLK_F9: return HostKey::F9;
    case SDLK_F10: return HostKey::F10;
    case SDLK_F11: return HostKey::F11;
    case SDLK_F12: return HostKey::F12;
    case SDLK_HOME: return HostKey::Home;
    case SDLK_UP: return HostKey::Up;
    case SDLK_PAGEUP: return HostKey::PgUp;
    case SDLK_LEFT: return HostKey::Left;
    case SDLK_RIGHT: return HostKey::Right;
    case SDLK_END: return HostKey::End;
    case SDLK_DOWN: return HostKey::Down;
    case SDLK_PAGEDOWN: return HostKey::PgDn;
    case SDLK_INSERT: return HostKey::Ins;
    case SDLK_DELETE: return HostKey::Del;
    case SDLK_RETURN: return HostKey::Enter;
    case SDLK_KP_ENTER: return HostKey::KpEnter;
    case SDLK_ESCAPE: return HostKey::Esc;
    case SDLK_BACKSPACE: return HostKey::Backspace;
    case SDLK_TAB: return HostKey::Tab;
    case SDLK_PAUSE: return HostKey::Pause;
    // The keypad without Num Lock is the editing block; with it, its digits
    // come as text input.
    case SDLK_KP_7: return num ? HostKey::None : HostKey::Home;
    case SDLK_KP_8: return num ? HostKey::None : HostKey::Up;
    case SDLK_KP_9: return num ? HostKey::None : HostKey::PgUp;
    case SDLK_KP_4: return num ? HostKey::None : HostKey::Left;
    case SDLK_KP_6: return num ? HostKey::None : HostKey::Right;
    case SDLK_KP_1: return num ? HostKey::None : HostKey::End;
    case SDLK_KP_2: return num ? HostKey::None : HostKey::Down;
    case SDLK_KP_3: return num ? HostKey::None : HostKey::PgDn;
    case SDLK_KP_0: return num ? HostKey::None : HostKey::Ins;
    case SDLK_KP_PERIOD: return num ? HostKey::None : HostKey::Del;
    default: break;
  }
  // Printable ASCII symbols stand for themselves. Keypad symbols lie far above this range, so
  // keypad '+' ends as None here and gets its character from keypad_char_of().
  if (sym >= 32 && sym < 127) {
    if (ch) *ch = static_cast<char>(sym);
    return HostKey::Char;
  }
  return HostKey::None;
}

}  // namespace host

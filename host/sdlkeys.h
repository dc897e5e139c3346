// The window library's key symbols and modifiers in our own terms.  Only the
// display includes this; it keeps SDL's types out of the header.
#pragma once

#include "host/keytrans.h"

namespace host {
// `sym` is an SDL_Keycode, `sdl_mod` an SDL_Keymod.  Sets *ch for HostKey::Char.
HostKey host_key_of(int sym, int sdl_mod, char* ch);
unsigned host_mods_of(int sdl_mod);
// The BIOS shift-state bits (without Insert) for an SDL_Keymod.
int shift_bits_of(int sdl_mod);
// The character a key of the numeric keypad types: '0'..'9' and '.' with Num
// Lock on, ',', '+', '-', '*', '/' always, '\r' for its Enter; 0 for any
// other key.
int keypad_char_of(int sym, int sdl_mod);
}  // namespace host

// Code page 437, the character set of the window's font, and Unicode: what
// the VT100 emulation draws for the characters today's hosts send as UTF-8,
// and what the DEC special graphics set shows.
#pragma once

#include <cstdint>

namespace cp437 {

// Drawn for a character the font has no glyph for.
constexpr unsigned char kReplacement = 0xA8;  // an inverted question mark

// The font's code for Unicode character u: its glyph where the font has one
// (letters, box drawing, blocks, symbols), u itself for printable ASCII, 0
// when there is none.
unsigned char from_unicode(uint32_t u);

// The Unicode character of glyph c (0x01-0x1F and 0x7F are the font's
// symbols there, 0x00 is U+0000).
uint32_t to_unicode(unsigned char c);

// The glyph of byte c (0x5F-0x7E) in the DEC special graphics set; other
// bytes stand for themselves.
unsigned char dec_graphics(unsigned char c);

}  // namespace cp437

// Helpers of the escape-sequence collection shared by the ANSI and VT100
// decoders: what ends a sequence and how its numbers read.
#pragma once

namespace escparse {

constexpr int kStrLen = 20;  // positions of the collection buffer

// Only the ASCII letters end a sequence; bytes 128 to 255 are not letters.
inline bool is_final(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// A number read the way atoi reads it (white space, one sign, digits; the
// first other character ends it; nothing numeric reads as 0), from position
// `pos` of the zero-terminated buffer `s` of kStrLen bytes.  Values beyond
// any window saturate instead of overflowing.
int number(const char* s, int pos);

// Position just after the first ';' at or after `from`, or -1 when none.
int after_semicolon(const char* s, int from);

}  // namespace escparse

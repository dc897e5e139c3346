// The line rates the program offers.  The settings file keeps a rate in 16
// bits: the rates up to 19200 as themselves, the faster ones as their low 16
// bits (38400 as 0x9600, 57600 as 0xE100, 115200 as 0xC200, 230400 as 0x8400,
// 460800 as 0x0800, 921600 as 0x1000); no two of them share a pattern, so a
// stored value names one rate.
#pragma once

#include <cstdint>

inline constexpr long kRates[] = {300,   1200,   2400,   9600,   19200,  38400,
                                  57600, 115200, 230400, 460800, 921600};
inline constexpr int kNumRates = sizeof kRates / sizeof kRates[0];

// The rate that a settings value stands for: the rate itself, or its 16-bit
// pattern read signed or unsigned.  0 when it is none of the offered rates.
constexpr long rate_of(long v) {
  for (long r : kRates) {
    if (v == r) return r;
    if (v >= -32768 && v <= 65535 && static_cast<uint16_t>(v) == static_cast<uint16_t>(r))
      return r;
  }
  return 0;
}

// The 16-bit pattern a rate is stored as.
constexpr uint16_t rate_pattern(long rate) { return static_cast<uint16_t>(rate); }

// The 16-bit (CCITT, as Xmodem uses it) and 32-bit (IEEE 802.3) cyclic
// redundancy checks shared by the transfer protocols.
#pragma once

#include <cstddef>
#include <cstdint>

extern const uint16_t crctable[256];
extern const uint32_t crc32tab[256];

// One step of the 16-bit check in its augmented form: start from 0, feed
// the message and then two zero bytes; the result is CRC-16/XMODEM.
unsigned int UpdateCRC(unsigned int crc, unsigned char byte);
// The same steps over n bytes.
unsigned int UpdateCRC(unsigned int crc, const char* p, std::size_t n);

// One step of the 32-bit check (byte first, running value second).  The
// caller starts from 0xFFFFFFFF and inverts the result.
unsigned long UpdateCrc32(unsigned char b, unsigned long c);

// The check values of the transfers.
#include <gtest/gtest.h>

#include <cstring>

#include "xfer/crc.h"

namespace {

// Checks the CRC tables against values computed bit by bit, then the update functions against the
// known check values of these nine digits. The caller carries the register from call to call and
// supplies the start value and the closing step: two zero bytes for the 16-bit CRC, an inversion
// for the 32-bit one.
const char kCheck[] = "123456789";

// Every entry as the polynomials make it: x^16 + x^12 + x^5 + 1 most
// significant bit first, and the reflected CRC-32 polynomial 0xEDB88320.
TEST(Crc, TablesAreThePolynomialsBytes) {
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c16 = i << 8;
    uint32_t c32 = i;
    for (int k = 0; k < 8; ++k) {
      c16 = (c16 & 0x8000) ? ((c16 << 1) ^ 0x1021) & 0xFFFF : (c16 << 1) & 0xFFFF;
      c32 = (c32 & 1) ? (c32 >> 1) ^ 0xEDB88320u : c32 >> 1;
    }
    EXPECT_EQ(crctable[i], c16) << i;
    EXPECT_EQ(crc32tab[i], c32) << i;
  }
}

TEST(Crc16, AugmentedFormNeedsTheTwoZeroBytes) {
  unsigned c = 0;
  for (const char* p = kCheck; *p; ++p) c = UpdateCRC(c, static_cast<unsigned char>(*p));
  EXPECT_NE(c, 0x31C3u);
  c = UpdateCRC(UpdateCRC(c, 0), 0);
  EXPECT_EQ(c, 0x31C3u);
}

TEST(Crc16, RunOfBytesGivesTheCheckValue) {
  unsigned c = UpdateCRC(0, kCheck, std::strlen(kCheck));
  EXPECT_EQ(UpdateCRC(UpdateCRC(c, 0), 0), 0x31C3u);
  EXPECT_EQ(UpdateCRC(0x1234, kCheck, 0), 0x1234u);
}

TEST(Crc16, StaysWithinSixteenBits) {
  unsigned c = 0xFFFF;
  for (int i = 0; i < 1000; ++i) {
    c = UpdateCRC(c, static_cast<unsigned char>(i * 37));
    ASSERT_LE(c, 0xFFFFu);
  }
}

TEST(Crc32, StartAndInversionBelongToTheCaller) {
  unsigned long c = 0xFFFFFFFFUL;
  for (const char* p = kCheck; *p; ++p) c = UpdateCrc32(static_cast<unsigned char>(*p), c);
  EXPECT_EQ(c, 0x340BC6D9UL);
  // Where unsigned long has 64 bits, ~ also sets the upper 32, so the mask must come before the
  // comparison: 0x340BC6D9 inverted is 0xCBF43926.
  EXPECT_EQ(~c & 0xFFFFFFFFUL, 0xCBF43926UL);
}

}  // namespace

// The check values of the transfers.
#include <gtest/gtest.h>

#include <cstring>

#include "xfer/crc.h"

namespace {

const char kCheck[] = "123456789";

TEST(Crc16, TablesHoldTheStatedEntries) {
  EXPECT_EQ(crctable[0], 0x0000);
  EXPECT_EQ(crctable[1], 0x1021);
  EXPECT_EQ(crctable[2], 0x2042);
  EXPECT_EQ(crctable[3], 0x3063);
  EXPECT_EQ(crctable[255], 0x1EF0);
  EXPECT_EQ(crc32tab[0], 0x00000000u);
  EXPECT_EQ(crc32tab[1], 0x77073096u);
  EXPECT_EQ(crc32tab[2], 0xEE0E612Cu);
  EXPECT_EQ(crc32tab[3], 0x990951BAu);
  EXPECT_EQ(crc32tab[255], 0x2D02EF8Du);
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
  EXPECT_EQ(~c & 0xFFFFFFFFUL, 0xCBF43926UL);
}

}  // namespace

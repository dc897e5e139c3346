/*
 * Checks the expanded-memory page store by allocating handles, mapping their pages into the window
 * and giving them back. The fixture sets the pool to 32 pages before each test and to 256
 * afterwards, so the free-page counts expected here are exact. Page contents are reached through
 * the pointer emm_map returns, and a later mapping changes what that pointer shows, so a page is
 * mapped again before it is read back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ems/emmlib.h"

namespace {

class Ems : public ::testing::Test {
 protected:
  void SetUp() override { set_emm_pages(32); }
  void TearDown() override { set_emm_pages(256); }
};

TEST_F(Ems, NoPagesMeansNoManager) {
  set_emm_pages(0);
  EXPECT_EQ(emm_type(), 0);
  EXPECT_EQ(emm_pgsleft(), 0);
  EXPECT_EQ(emm_maloc(1), 0);
  int h = 1;
  EXPECT_EQ(emm_map(h, 1, 0), nullptr);
}

TEST_F(Ems, ReportsVersionFourAndFreePages) {
  EXPECT_EQ(emm_type(), 4);
  EXPECT_EQ(emm_pgsleft(), 32);
  int h = emm_maloc(20);
  ASSERT_NE(h, 0);
  EXPECT_EQ(emm_pgsleft(), 12);
  emm_free(h);
  EXPECT_EQ(emm_pgsleft(), 32);
}

TEST_F(Ems, TooManyPagesYieldsNoHandle) {
  int a = emm_maloc(30);
  ASSERT_NE(a, 0);
  EXPECT_EQ(emm_maloc(3), 0);
  EXPECT_EQ(emm_pgsleft(), 2);  // the refused request took nothing
  EXPECT_EQ(emm_maloc(0), 0);
  int b = emm_maloc(2);
  EXPECT_NE(b, 0);
  EXPECT_NE(a, b);
  emm_free(a);
  emm_free(b);
}

TEST_F(Ems, PagesKeepTheirBytesAcrossMappings) {
  int h = emm_maloc(3);
  ASSERT_NE(h, 0);
  for (int p = 0; p < 3; ++p) {
    uint8_t* w = emm_map(h, 1, p);
    ASSERT_NE(w, nullptr);
    std::memset(w, 0x10 + p, kEmmPageSize);
  }
  // Page 2 is still in the window from the loop above, so it is the reads of 0 and 1 that prove a
  // page survives being mapped out.
  for (int p : {2, 0, 1}) {
    uint8_t* w = emm_map(h, 1, p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0], 0x10 + p);
    EXPECT_EQ(w[kEmmPageSize - 1], 0x10 + p);
  }
  // Several pages at once lie one after another in the window.
  uint8_t* w = emm_map(h, 3, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[0], 0x10);
  EXPECT_EQ(w[kEmmPageSize], 0x11);
  EXPECT_EQ(w[2 * kEmmPageSize], 0x12);
  emm_free(h);
}

TEST_F(Ems, LogicalPageBeyondTheHandleFails) {
  int h = emm_maloc(2);
  ASSERT_NE(h, 0);
  EXPECT_EQ(emm_map(h, 1, 2), nullptr);
  EXPECT_EQ(emm_map(h, 2, 1), nullptr);  // second page out of range
  EXPECT_EQ(emm_map(h, 0, 0), nullptr);
  EXPECT_EQ(emm_map(h, 5, 0), nullptr);
  int gone = h;
  emm_free(h);
  EXPECT_EQ(emm_map(gone, 1, 0), nullptr);
}

TEST_F(Ems, LogicalPageIsTakenModulo256) {
  int h = emm_maloc(2);
  ASSERT_NE(h, 0);
  uint8_t* w = emm_map(h, 1, 1);
  ASSERT_NE(w, nullptr);
  w[0] = 0xA5;
  // 257 modulo 256 is 1, so the byte written through page 1 shows up here, although the handle
  // owns just two pages.
  uint8_t* again = emm_map(h, 1, 257);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again[0], 0xA5);
  emm_free(h);
}

TEST_F(Ems, TwoHandlesShareTheWindow) {
  int a = emm_maloc(1), b = emm_maloc(1);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  uint8_t* pa = emm_map(a, 1, 0);
  ASSERT_NE(pa, nullptr);
  std::memset(pa, 0x11, kEmmPageSize);
  uint8_t* pb = emm_map(b, 1, 0);
  ASSERT_EQ(pa, pb);
  EXPECT_EQ(pb[0], 0);  // a's page is no longer visible
  std::memset(pb, 0x22, kEmmPageSize);
  // pa and pb are the same address, so each handle has to be mapped again before its byte is read.
  EXPECT_EQ(emm_map(a, 1, 0)[100], 0x11);
  EXPECT_EQ(emm_map(b, 1, 0)[100], 0x22);
  emm_free(a);
  emm_free(b);
}

}  // namespace

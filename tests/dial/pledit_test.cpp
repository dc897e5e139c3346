// The entry editor, driven by keys: the focus order and its ends, the
// options chosen with Enter, the select bars' lists, Done refused without a
// name, and a record left untouched by Quit and Escape.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dial/pledit.h"
#include "gui/instrn.h"
#include "gui/keyboard.h"
#include "host/input.h"

namespace {

constexpr int kUp = 328, kDown = 336, kTab = 9, kEnter = 13, kEsc = 27, kEnd = 335;

List_Entry sample() {
  List_Entry e;
  PLblank(e, "Board");
  std::strcpy(e.Number, "555-1234");
  std::strcpy(e.Baud, "2400");
  std::strcpy(e.Term, "ANSI");
  std::strcpy(e.Parms, "N81");
  e.NumCalls = 9;
  e.LastCall = {1996, 4, 5};
  return e;
}

int edit(List_Entry& e, std::vector<int> keys) {
  host::clear_keys();
  while (keyhit()) getkey();
  for (int k : keys) host::push_key(k);
  // Whatever happens, the editor ends: Escape is its way out.
  for (int i = 0; i < 4; ++i) host::push_key(kEsc);
  return PLedit(e);
}

std::vector<int> tabs(int n) { return std::vector<int>(static_cast<std::size_t>(n), kTab); }

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(EntryEditor, EnterOnHalfChoosesItAndMovesToIn) {
  List_Entry e = sample();
  // Name, Number, Baud, Term, Parms, Full: six Tabs reach Half.
  EXPECT_EQ(edit(e, tabs(6) + std::vector<int>{kEnter, kEnter, kTab, kEnter}), 1);
  EXPECT_EQ(+e.Duplex, 1);
  EXPECT_EQ(+e.ALFin, 1);   // the second Enter was on In
  EXPECT_EQ(+e.ALFot, 0);
  EXPECT_EQ(+e.NumCalls, 9);
  EXPECT_EQ(+e.LastCall.da_year, 1996);
}

TEST(EntryEditor, FocusEnds) {
  struct Case { const char* what; std::vector<int> keys; };
  const Case cases[] = {
      // Down on Quit stays there: Up then reaches Done.
      {"Down on Quit", tabs(10) + std::vector<int>{kDown, kUp, kEnter}},
      // Tab from Quit goes to the name; nine more Tabs reach Done.
      {"Tab from Quit", tabs(11) + tabs(9) + std::vector<int>{kEnter}},
      // Up on the name stays there.
      {"Up on the name", std::vector<int>{kUp, kUp} + tabs(9) + std::vector<int>{kEnter}},
  };
  for (const Case& c : cases) {
    List_Entry e = sample();
    EXPECT_EQ(edit(e, c.keys), 1) << c.what;
  }
}

TEST(EntryEditor, EscapeInTheNumberFieldLeavesTheRecordUntouched) {
  List_Entry e = sample();
  List_Entry before = e;
  EXPECT_EQ(edit(e, {kEnd, 'X', 'Y', kTab, kEnd, '9', kEsc}), 0);
  EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
}

TEST(EntryEditor, TypedTextIsWrittenBackWithItsFieldFilledWithZeros) {
  List_Entry e = sample();
  std::memset(e.Number, 'z', sizeof e.Number);  // no terminator at all
  e.Number[0] = '1';
  e.Number[1] = 0;
  EXPECT_EQ(edit(e, std::vector<int>{kTab, kEnd, '2', '3'} + tabs(8) + std::vector<int>{kEnter}), 1);
  EXPECT_STREQ(e.Number, "123");
  for (std::size_t i = 3; i < sizeof e.Number - 1; ++i) EXPECT_EQ(e.Number[i], 0) << i;
}

TEST(EntryEditor, ChoosingFromTheSettingsListStoresIt) {
  List_Entry e = sample();
  // Down opens the list on N81; Down, Enter picks E71; editing goes on.
  EXPECT_EQ(edit(e, tabs(4) + std::vector<int>{kDown, kDown, kEnter} + tabs(5) +
                        std::vector<int>{kEnter}), 1);
  EXPECT_STREQ(e.Parms, "E71");
  EXPECT_STREQ(e.Baud, "2400");
}

TEST(EntryEditor, DoneIsRefusedWithoutAName) {
  List_Entry e = sample();
  e.Name[0] = 0;
  List_Entry before = e;
  EXPECT_EQ(edit(e, tabs(9) + std::vector<int>{kEnter}), 0);
  EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0);
}

TEST(EntryEditor, ALongNameIsCutToTheFieldAndWrittenBackCut) {
  List_Entry e = sample();
  std::strcpy(e.Name, "ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters
  EXPECT_EQ(edit(e, tabs(9) + std::vector<int>{kEnter}), 1);
  // The name field, 176 pixels wide, holds 21 characters.
  instrn probe(240, 221, 176, 10, 1, 7, 0);
  probe.preset("");
  EXPECT_EQ(probe.maxlen(), 21);
  EXPECT_EQ(field(e.Name), "ABCDEFGHIJKLMNOPQRSTU");
  for (std::size_t i = 21; i < sizeof e.Name; ++i) EXPECT_EQ(e.Name[i], 0) << i;
}

}  // namespace

// The key-macro editor's macro form, its 100 key codes, and the table file
// written whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/keyedit.h"
#include "app/keytable.h"

namespace {

TEST(KeyEdit, TypedFormsBecomeMacros) {
  struct Case {
    const char* name;
    std::string typed;
    std::string stored;   // up to the NUL
  };
  const Case cases[] = {
      {"BackslashMIsCarriageReturn", "ATDT5551234\\M", "ATDT5551234\r"},
      {"EscapeIsBackslashBracket", "\\[[A", "\x1b[A"},
      {"LowerCaseAfterBackslashIsLiteral", "\\m\\a", "\\m\\a"},
      {"BackslashAtTheEndStays", "abc\\", "abc\\"},
      {"BackslashAtEndsTheMacro", "ab\\@cd", "ab"},
      {"BackslashUnderscoreIsUnitSeparator", "\\_", "\x1f"},
  };
  for (const Case& c : cases) {
    char entry[31];
    std::memset(entry, 'x', sizeof entry);
    keyedit::parse_form(c.typed, entry, sizeof entry);
    EXPECT_EQ(std::string(entry), c.stored) << c.name;
  }
}

TEST(KeyEdit, MacrosShowWithVisibleControls) {
  EXPECT_EQ(keyedit::display_form("ATZ\r", 31), "ATZ\\M");
  EXPECT_EQ(keyedit::display_form("\x1b[A", 31), "\\[[A");
  // Thirty control bytes make a form that stops once it reaches 30 or 31.
  std::string ctl(30, '\x01');
  EXPECT_EQ(keyedit::display_form(ctl.c_str(), 31).size(), 30u);
  std::string mixed = "a" + std::string(29, '\x01');
  EXPECT_EQ(keyedit::display_form(mixed.c_str(), 31).size(), 31u);
  // The form never reads past the entry.
  char full[31];
  std::memset(full, 'z', sizeof full);
  EXPECT_EQ(keyedit::display_form(full, 31).size(), 30u);
}

TEST(KeyEdit, GroupsHoldTheirKeys) {
  using keyedit::keys;
  EXPECT_EQ(keys[2], 0x13D);        // F3
  EXPECT_EQ(keys[25 + 2], 0x16A);   // Alt+F3
  EXPECT_EQ(keys[50 + 2], 0x156);   // Shift+F3
  EXPECT_EQ(keys[75 + 2], 0x160);   // Ctrl+F3
  EXPECT_EQ(keys[10], 0);           // F11 has no code
  EXPECT_EQ(keys[50 + 12], 0);      // Shift+Inst has none
  EXPECT_EQ(keys[18], 0x148);       // up arrow
  EXPECT_EQ(keys[21], 0x14D);       // right arrow
}

TEST(KeyTableFile, SaveIsWholeAndAFailureIsReported) {
  char tmpl[] = "/tmp/vyxkeysXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string prefix = dir + "/";
  Set_Ttable();
  std::strcpy(KeyTable + 0x16A * kKeyEntrySize, "hello\r");
  std::string why;
  ASSERT_TRUE(Save_Ttable(1, prefix.c_str(), &why)) << why;
  std::ifstream in(prefix + "ANSI.KEY", std::ios::binary);
  std::string file((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(file.size(), static_cast<size_t>(kKeyTableSize));
  EXPECT_EQ(file.compare(0x16A * kKeyEntrySize, 7, std::string("hello\r\0", 7)), 0);
  // Nothing else is left in the directory: the temporary file became the table.
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir)) (void)e, ++entries;
  EXPECT_EQ(entries, 1);

  // A directory that cannot be written: the old table stays, the reason is told.
  if (geteuid() != 0) {
    chmod(dir.c_str(), 0555);
  } else {
    // Root writes anywhere; a prefix under a file is a place nobody can write.
    std::ofstream(dir + "/plain") << "x";
  }
  const std::string bad = geteuid() != 0 ? prefix : dir + "/plain/";
  std::strcpy(KeyTable + 0x16A * kKeyEntrySize, "changed");
  why.clear();
  EXPECT_FALSE(Save_Ttable(1, bad.c_str(), &why));
  EXPECT_FALSE(why.empty());
  std::ifstream again(prefix + "ANSI.KEY", std::ios::binary);
  std::string after((std::istreambuf_iterator<char>(again)), {});
  EXPECT_EQ(after, file);
  chmod(dir.c_str(), 0755);
  std::filesystem::remove_all(dir);
}

}  // namespace

// File names of the transfers: paths, wildcards, and names from the line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/xfer/xfer_support.h"
#include "xfer/filenames.h"

namespace {

// Checks how paths are split, joined and cleaned, and which files a pattern selects. The first two
// tests work on strings alone; the last fills a temporary directory and compares the matched
// names, in order, as one string. Directory parts keep their closing slash, so joining adds one
// only where it is missing, and none after an empty directory.
TEST(FileNames, SplitAndJoin) {
  EXPECT_TRUE(xfer::just_name("a.txt"));
  EXPECT_FALSE(xfer::just_name("d/a.txt"));
  EXPECT_EQ(xfer::name_part("/x/y/Long Name.tar.gz"), "Long Name.tar.gz");
  EXPECT_EQ(xfer::dir_part("/x/y/z"), "/x/y/");
  EXPECT_EQ(xfer::dir_part("z"), "");
  EXPECT_EQ(xfer::join_path("/d", "n"), "/d/n");
  EXPECT_EQ(xfer::join_path("/d/", "n"), "/d/n");
  EXPECT_EQ(xfer::join_path("", "n"), "n");
}

struct NameCase {
  const char* raw;
  bool ok;
  const char* kept;
};

TEST(FileNames, ReceivedNameKeepsOnlyASafeLastComponent) {
  const NameCase cases[] = {
      {"FOO.TXT", true, "FOO.TXT"},
      {"Mixed Case name.tar.gz", true, "Mixed Case name.tar.gz"},
      {"dir/sub/file.bin", true, "file.bin"},
      {"/etc/passwd", true, "passwd"},
      {"../../outside", true, "outside"},
      {"", false, ""},
      {".", false, ""},
      {"..", false, ""},
      {"dir/..", false, ""},
      {"dir/", false, ""},
      {"bad\x01name", false, ""},
      {"new\nline", false, ""},
      {"del\x7f", false, ""},
  };
  for (const NameCase& c : cases) {
    // Starting from junk shows that a refused name leaves out empty, not merely untouched.
    std::string out = "junk";
    EXPECT_EQ(xfer::received_name(c.raw, out), c.ok) << c.raw;
    EXPECT_EQ(out, c.kept) << c.raw;
  }
}

TEST(FileNames, WildcardsMatchOrdinaryFilesOnly) {
  xt::TempDir t;
  xt::write_file(t / "b.dat", "1");
  xt::write_file(t / "a.txt", "2");
  xt::write_file(t / "README", "3");
  xt::write_file(t / ".hidden", "4");
  xt::write_file(t / ".hidden.txt", "4");
  mkdir((t / "dir.d").c_str(), 0755);
  // Matches *.txt by name, as .hidden.txt does, so the "a.txt " result below holds only if pipes
  // and dot files are both left out.
  mkfifo((t / "pipe.txt").c_str(), 0644);

  auto names = [](const std::vector<std::string>& v) {
    std::string s;
    // The files were created b.dat first, so the joined string also pins the order: README before
    // a.txt, since capitals come first in byte order.
    for (auto& p : v) s += xfer::name_part(p) + " ";
    return s;
  };
  // "*.*" is every file, as "*" is, dotted or not.
  EXPECT_EQ(names(xfer::match_files(t / "*.*")), "README a.txt b.dat ");
  EXPECT_EQ(names(xfer::match_files(t / "*")), "README a.txt b.dat ");
  EXPECT_EQ(names(xfer::match_files(t / "*.txt")), "a.txt ");
  EXPECT_EQ(names(xfer::match_files(t / "?.dat")), "b.dat ");
  EXPECT_EQ(names(xfer::match_files(t / "a.txt")), "a.txt ");
  EXPECT_EQ(names(xfer::match_files(t / ".hidden")), "");
  EXPECT_EQ(names(xfer::match_files(t / "dir.d")), "");
  EXPECT_EQ(names(xfer::match_files(t / "*.none")), "");
  EXPECT_EQ(names(xfer::match_files(t / "nodir/*")), "");
}

}  // namespace

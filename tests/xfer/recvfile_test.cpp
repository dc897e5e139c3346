// The received-file opener against real directories holding what a hostile
// sender or an unlucky user may have left there: links, FIFOs, directories,
// files of the same name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "tests/xfer/xfer_support.h"
#include "xfer/recvfile.h"

namespace {

using xt::snapshot;
using xt::TempDir;
namespace fs = std::filesystem;

// What a case puts in the download directory dl/ (and outside it, out/)
// before the file "f.bin" arrives.
enum class Before { nothing, file, file_and_1, link_out, dangling, fifo, dir };

// One row drives both parameterised tests below. `name` becomes the suffix of the test's name, and
// `stored` matters only to the commit test, because an aborted file leaves no name behind.
struct Case {
  const char* name;
  Before before;
  recvfile::mode mode;
  const char* stored;  // the name the new data end up under
};

// Builds the same small tree for each row: dl/ and out/ side by side, with out/target present even
// where no link points to it. A write that escaped through a link would therefore show up in a
// snapshot of the whole scratch directory.
void prepare(const TempDir& t, Before b) {
  fs::create_directories(t / "dl");
  fs::create_directories(t / "out");
  xt::write_file(t / "out/target", "outside");
  switch (b) {
    case Before::nothing: break;
    case Before::file: xt::write_file(t / "dl/f.bin", "old"); break;
    case Before::file_and_1:
      xt::write_file(t / "dl/f.bin", "old");
      xt::write_file(t / "dl/f.bin.1", "old1");
      break;
    // A relative link target is resolved from the directory holding the link, so from dl/ this
    // reaches out/target.
    case Before::link_out: fs::create_symlink("../out/target", t / "dl/f.bin"); break;
    // out/new is not created here. Opening the link for creation would make it, and the snapshot
    // would then hold an extra path.
    case Before::dangling: fs::create_symlink("../out/new", t / "dl/f.bin"); break;
    case Before::fifo: ASSERT_EQ(mkfifo((t / "dl/f.bin").c_str(), 0644), 0); break;
    case Before::dir: fs::create_directories(t / "dl/f.bin"); break;
  }
}

class RecvFileCases : public ::testing::TestWithParam<Case> {};

// The expected tree is the earlier snapshot with one entry set. For ExistingKept, dl/f.bin stays
// "file old" and dl/f.bin.1 is added; for ReplaceRegular the entry dl/f.bin itself changes.
// Comparing whole trees also catches a leftover temporary file or a changed link target.
TEST_P(RecvFileCases, CommittedFileLandsBesideWhateverWasThere) {
  const Case c = GetParam();
  TempDir t;
  prepare(t, c.before);
  auto before = snapshot(t.path);
  std::string final_name;
  {
    recvfile f(t / "dl", "f.bin", c.mode);
    ASSERT_TRUE(f.ok()) << f.error();
    // This holds for the resume rows too: their name is taken by a link or a FIFO, so there is
    // nothing to continue and writing starts at offset 0.
    EXPECT_FALSE(f.resumed());
    EXPECT_EQ(f.offset(), 0);
    ASSERT_TRUE(f.write("new data", 8));
    ASSERT_TRUE(f.commit()) << f.error();
    // Copied out because `f` is destroyed before the tree is compared, so that anything its
    // destructor does is covered as well.
    final_name = f.final_name();
    EXPECT_EQ(f.final_path(), t / "dl/" + final_name);
  }
  EXPECT_EQ(final_name, c.stored);
  auto expect = before;
  expect["dl/" + std::string(c.stored)] = "file new data";
  EXPECT_EQ(snapshot(t.path), expect);
}

// Without a commit the destructor alone has to discard the new data.
TEST_P(RecvFileCases, AbortLeavesEverythingAsItWas) {
  const Case c = GetParam();
  TempDir t;
  prepare(t, c.before);
  auto before = snapshot(t.path);
  {
    recvfile f(t / "dl", "f.bin", c.mode);
    ASSERT_TRUE(f.ok()) << f.error();
    ASSERT_TRUE(f.write("half", 4));
    // The rows with an existing regular file abort explicitly, so the destructor then runs on an
    // object already aborted.
    if (c.before == Before::file) f.abort();  // and once by the destructor
  }
  EXPECT_EQ(snapshot(t.path), before);
}

// Resume appears only with a link or a FIFO in the way. Resuming a regular file keeps the partial
// data, which would contradict the abort test, so that has its own test below.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecvFileCases,
    ::testing::Values(Case{"Empty", Before::nothing, recvfile::keep, "f.bin"},
                      Case{"ExistingKept", Before::file, recvfile::keep, "f.bin.1"},
                      Case{"NextFreeNumber", Before::file_and_1, recvfile::keep, "f.bin.2"},
                      Case{"LinkOutNotFollowed", Before::link_out, recvfile::keep, "f.bin.1"},
                      Case{"DanglingLinkNotFollowed", Before::dangling, recvfile::keep, "f.bin.1"},
                      Case{"FifoLeftAlone", Before::fifo, recvfile::keep, "f.bin.1"},
                      Case{"DirectoryLeftAlone", Before::dir, recvfile::keep, "f.bin.1"},
                      Case{"ReplaceRegular", Before::file, recvfile::replace, "f.bin"},
                      Case{"ReplaceNothing", Before::nothing, recvfile::replace, "f.bin"},
                      Case{"ReplaceNeverALink", Before::link_out, recvfile::replace, "f.bin.1"},
                      Case{"ReplaceNeverADirectory", Before::dir, recvfile::replace, "f.bin.1"},
                      Case{"ResumeNeverThroughALink", Before::link_out, recvfile::resume,
                           "f.bin.1"},
                      Case{"ResumeNeverAFifo", Before::fifo, recvfile::resume, "f.bin.1"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(RecvFile, ResumeAppendsToTheExistingFileInPlace) {
  TempDir t;
  fs::create_directories(t / "dl");
  xt::write_file(t / "dl/f.bin", "0123456789");
  {
    recvfile f(t / "dl", "f.bin", recvfile::resume);
    ASSERT_TRUE(f.ok()) << f.error();
    EXPECT_TRUE(f.resumed());
    EXPECT_EQ(f.offset(), 10);
    ASSERT_TRUE(f.write("abc", 3));
    // The size counts what was already there: 10 old bytes plus 3 new ones.
    EXPECT_EQ(f.size(), 13);
    // An interrupted resume keeps what arrived, for the next one.
  }
  EXPECT_EQ(xt::read_file(t / "dl/f.bin"), "0123456789abc");
  {
    recvfile f(t / "dl", "f.bin", recvfile::resume);
    ASSERT_TRUE(f.write("de", 2));
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(f.final_name(), "f.bin");
  }
  EXPECT_EQ(xt::read_file(t / "dl/f.bin"), "0123456789abcde");
  // A single entry shows that the resume made neither a numbered copy nor a temporary file.
  EXPECT_EQ(snapshot(t / "dl").size(), 1u);
}

// Unlike an aborted keep or replace, an uncommitted resume leaves its part under the real name,
// where the next resume will look for it.
TEST(RecvFile, ResumeWithoutAFileStartsOneUnderItsName) {
  TempDir t;
  fs::create_directories(t / "dl");
  {
    recvfile f(t / "dl", "f.bin", recvfile::resume);
    ASSERT_TRUE(f.ok());
    EXPECT_FALSE(f.resumed());
    ASSERT_TRUE(f.write("part", 4));
  }
  EXPECT_EQ(snapshot(t / "dl"), (std::map<std::string, std::string>{{"f.bin", "file part"}}));
}

TEST(RecvFile, ModeIs0644LessTheUmaskWhateverWasThere) {
  TempDir t;
  fs::create_directories(t / "dl");
  // The umask belongs to the whole process, so it is put back before the assertion below can leave
  // the test. 0644 without the bits of 027 gives 0640.
  mode_t old = umask(027);
  {
    recvfile f(t / "dl", "f.bin");
    f.write("x", 1);
    f.commit();
  }
  umask(old);
  struct stat st;
  ASSERT_EQ(stat((t / "dl/f.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(RecvFile, NamesFromTheLineStayInTheDirectory) {
  struct NameCase {
    const char* raw;
    const char* stored;  // "" refused
  };
  // Only what follows the last slash counts, so "a/.." comes down to ".." and is refused just like
  // the bare one.
  const NameCase cases[] = {{"../../up.bin", "up.bin"}, {"/etc/passwd", "passwd"},
                            {"sub/dir/x", "x"},        {"..", ""},
                            {"a/..", ""},              {"", ""},
                            {"bad\x01name", ""},       {".profile", ".profile"}};
  for (const NameCase& c : cases) {
    TempDir t;
    fs::create_directories(t / "dl");
    recvfile f(t / "dl", c.raw);
    EXPECT_EQ(f.ok(), *c.stored != 0) << c.raw;
    if (*c.stored) {
      EXPECT_TRUE(f.commit());
      // The snapshot starts above dl/, so a file that climbed out with "../" would appear in it.
      // Nothing was written before the commit, hence the empty content after "file ".
      EXPECT_EQ(snapshot(t.path),
                (std::map<std::string, std::string>{{"dl", "dir"}, {"dl/" + std::string(c.stored), "file "}}))
          << c.raw;
    } else {
      EXPECT_FALSE(f.error().empty());
      EXPECT_EQ(snapshot(t.path), (std::map<std::string, std::string>{{"dl", "dir"}})) << c.raw;
    }
  }
}

// A name that fills the file system's limit still gets a numbered name: the
// suffix takes the place of its last characters.
TEST(RecvFile, LongestNameTakenGetsAShortenedNumberedName) {
  TempDir t;
  fs::create_directories(t / "dl");
  std::string name(255, 'n');
  xt::write_file(t / "dl/" + name, "old");
  recvfile f(t / "dl", name);
  ASSERT_TRUE(f.commit()) << f.error();
  // 253 characters and the two of ".1" make 255 again, the length of the name that was taken.
  EXPECT_EQ(f.final_name(), std::string(253, 'n') + ".1");
  EXPECT_EQ(xt::read_file(t / "dl/" + name), "old");
  EXPECT_EQ(xt::read_file(t / "dl/" + f.final_name()), "");
}

// An object that failed to open must still answer calls: write and commit return false, and the
// reason stays readable as text.
TEST(RecvFile, MissingDirectoryIsReported) {
  TempDir t;
  recvfile f(t / "nowhere", "f.bin");
  EXPECT_FALSE(f.ok());
  EXPECT_EQ(f.error(), "no such file or directory");
  EXPECT_FALSE(f.write("x", 1));
  EXPECT_FALSE(f.commit());
}

// The link leads to a regular file that does exist, so a lookup that followed it would wrongly
// succeed.
TEST(RecvFile, ExistingSeesOnlyRegularFiles) {
  TempDir t;
  fs::create_directories(t / "dl/sub");
  xt::write_file(t / "dl/f.bin", "12345");
  xt::write_file(t / "outside", "123");
  fs::create_symlink("../outside", t / "dl/link");
  // Starts at a value no file size can have, so the 5 must come from the call.
  long long n = -1;
  EXPECT_TRUE(recvfile::existing(t / "dl", "f.bin", n));
  EXPECT_EQ(n, 5);
  EXPECT_FALSE(recvfile::existing(t / "dl", "link", n));
  EXPECT_FALSE(recvfile::existing(t / "dl", "sub", n));
  EXPECT_FALSE(recvfile::existing(t / "dl", "none", n));
  std::string got;
  // The callback appends, so the check holds whether the content comes in one piece or several.
  EXPECT_TRUE(recvfile::read_existing(t / "dl", "f.bin",
                                      [&](const char* p, std::size_t k) { got.append(p, k); }));
  EXPECT_EQ(got, "12345");
  EXPECT_FALSE(recvfile::read_existing(t / "dl", "link", [](const char*, std::size_t) {}));
}

}  // namespace

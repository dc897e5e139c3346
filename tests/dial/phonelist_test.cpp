// The phone list file: the 87-byte record, whole lists round trip byte for
// byte, short, long and missing files, and saves that are written whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dial/phonelist.h"

namespace fs = std::filesystem;

namespace {

// Checks the list file at the level of bytes: a test writes an image with spit, loads it with
// PLload or writes records with PLsave, and compares fields or the whole file with what it
// expects. Each TempDir is a directory of its own, removed with everything in it when the test
// ends. Arrays are filled with a known byte before many loads, so that what PLload cleared can be
// told from what it left alone. The test of a refused save runs PLsave in a child process that has
// given up root.
struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/vyxplXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    // A test takes the write permission off the directory, and without it the files inside could
    // not be removed.
    chmod(path.c_str(), 0755);
    fs::remove_all(path);
  }
  std::string file(const std::string& n) const { return path + "/" + n; }
  std::string path;
};

std::string slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file when
// spit returns.
void spit(const std::string& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A list image whose every byte says where it is, with names in the records.
std::string patterned(int named) {
  std::string img(kListBytes, '\0');
  // 7 is odd, so the bytes run through all 256 values before they repeat: 3, 10, 17 and so on.
  // Data shifted by a few bytes, or by a whole 87-byte record, therefore does not match.
  for (int i = 0; i < kListBytes; ++i) img[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  for (int r = 0; r < kListEntries; ++r) {
    std::size_t at = static_cast<std::size_t>(r) * sizeof(List_Entry);
    if (r < named) {
      // The names are single letters, A for record 0 up to Y for record 24; the zero after the
      // letter ends the name before the pattern goes on.
      img[at] = 'A' + static_cast<char>(r);
      img[at + 1] = 0;
    } else {
      img[at] = 0;
    }
  }
  return img;
}

TEST(PhoneList, RecordFieldsSitAtTheirOffsets) {
  EXPECT_EQ(offsetof(List_Entry, Number), 30u);
  EXPECT_EQ(offsetof(List_Entry, Term), 50u);
  EXPECT_EQ(offsetof(List_Entry, Baud), 60u);
  EXPECT_EQ(offsetof(List_Entry, Parms), 70u);
  EXPECT_EQ(offsetof(List_Entry, Duplex), 75u);
  EXPECT_EQ(offsetof(List_Entry, ALFin), 77u);
  EXPECT_EQ(offsetof(List_Entry, ALFot), 79u);
  EXPECT_EQ(offsetof(List_Entry, NumCalls), 81u);
  EXPECT_EQ(offsetof(List_Entry, LastCall), 83u);
  // 25 records of 87 bytes. The offsets hold only for a packed record: NumCalls sits at the odd
  // offset 81.
  EXPECT_EQ(kListBytes, 2175);

  List_Entry e;
  PLblank(e);
  std::strcpy(e.Number, "555-1234");
  e.NumCalls = 0x0102;
  e.LastCall = {1996, 31, 12};
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&e);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 6), std::string("Empty\0", 6));
  // Integers are stored low byte first, so 0x0102 gives 02 and then 01.
  EXPECT_EQ(b[81], 0x02);
  EXPECT_EQ(b[82], 0x01);
  EXPECT_EQ(b[83] | (b[84] << 8), 1996);
  EXPECT_EQ(b[85], 31);
  EXPECT_EQ(b[86], 12);
}

TEST(PhoneList, WholeFileRoundTripsByteForByte) {
  TempDir d;
  std::string img = patterned(25);
  spit(d.file("in.lst"), img);
  List_Entry list[kListEntries];
  ASSERT_EQ(PLload(list, d.file("in.lst").c_str()), 1);
  std::string why;
  ASSERT_TRUE(PLsave(list, d.file("out.lst"), why)) << why;
  EXPECT_EQ(slurp(d.file("out.lst")), img);
}

// 2174 bytes and 0 bytes are refused, 2175 load, and with 2200 the 25 bytes at the end are
// ignored.
TEST(PhoneList, FileLengthsDecideWhatLoads) {
  struct Case { int extra; int result; int entries; };
  const Case cases[] = {{0, 1, 25}, {-1, 0, 0}, {25, 1, 25}, {-2175, 0, 0}};
  for (const Case& c : cases) {
    TempDir d;
    std::string img = patterned(25);
    if (c.extra < 0) {
      img.resize(img.size() + c.extra);
    } else {
      img += std::string(c.extra, 'x');
    }
    spit(d.file("l"), img);
    List_Entry list[kListEntries];
    // The fill makes sure that empty strings after a refused load come from PLload and not from
    // memory that happened to be zero.
    std::memset(list, 0x55, sizeof list);
    EXPECT_EQ(PLload(list, d.file("l").c_str()), c.result) << "extra " << c.extra;
    EXPECT_EQ(PLcount(list), c.entries) << "extra " << c.extra;
    if (c.result == 0) {
      // The strings are emptied; the terminal texts and integers stay as read.
      for (const List_Entry& e : list) {
        EXPECT_EQ(e.Name[0], 0);
        EXPECT_EQ(e.Number[0], 0);
        EXPECT_EQ(e.Baud[0], 0);
        EXPECT_EQ(e.Parms[0], 0);
      }
    }
  }
}

TEST(PhoneList, ShortFileLeavesTheTerminalTextsAndNumbersAsRead) {
  TempDir d;
  std::string img = patterned(25);
  // The 100 bytes are the 87 of record 0 and 13 of record 1. The terminal text of record 1 starts
  // at byte 137, so it keeps the fill.
  img.resize(100);  // all of record 0, part of record 1
  spit(d.file("l"), img);
  List_Entry list[kListEntries];
  std::memset(list, 0x55, sizeof list);
  ASSERT_EQ(PLload(list, d.file("l").c_str()), 0);
  EXPECT_EQ(std::memcmp(list[0].Term, img.data() + 50, 10), 0);
  const int16_t calls = list[0].NumCalls;   // a copy: the packed field is not aligned
  // Bytes 81 and 82 of the pattern are 0x3A and 0x41, which make 0x413A. The mask keeps a negative
  // char from spreading its sign into the high byte.
  EXPECT_EQ(calls, static_cast<int16_t>((img[81] & 0xFF) | (img[82] << 8)));
  EXPECT_EQ(static_cast<unsigned char>(list[1].Term[0]), 0x55);
  EXPECT_EQ(list[0].Name[0], 0);
}

TEST(PhoneList, MissingFileGivesAnEmptyList) {
  TempDir d;
  List_Entry list[kListEntries];
  std::memset(list, 'q', sizeof list);
  EXPECT_EQ(PLload(list, d.file("none").c_str()), 0);
  EXPECT_EQ(PLcount(list), 0);
}

TEST(PhoneList, AnEmptyNameEndsTheList) {
  TempDir d;
  std::string img = patterned(25);
  // Records 3 to 24 still have names, but the count stops at the first empty one.
  img[2 * sizeof(List_Entry)] = 0;  // the third record
  spit(d.file("l"), img);
  List_Entry list[kListEntries];
  ASSERT_EQ(PLload(list, d.file("l").c_str()), 1);
  EXPECT_EQ(PLcount(list), 2);
}

// Saves as a user who may not write into `dir` (root gives up its rights in
// a child first); returns whether it saved and the reason it gave.
bool save_unprivileged(const List_Entry* list, const std::string& path, std::string& why) {
  int fds[2];
  // A failed pipe counts as saved, so the test that expects a refusal fails instead of passing by
  // accident. Exit codes 3 and 4 come out the same way at the end; just code 0 means that PLsave
  // refused.
  if (pipe(fds) != 0) return true;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The group goes first, because after setuid the process no longer has the right to change it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    std::string r;
    bool ok = PLsave(list, path, r);
    // The child works on its own copy of memory, so the reason has to come back through the pipe.
    if (write(fds[1], r.data(), r.size()) < 0) _exit(4);
    _exit(ok ? 1 : 0);
  }
  // The read loop ends at end of file, which comes once no write end is open, this one included.
  close(fds[1]);
  char buf[256];
  ssize_t n;
  why.clear();
  while ((n = read(fds[0], buf, sizeof buf)) > 0) why.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return !(WIFEXITED(st) && WEXITSTATUS(st) == 0);
}

TEST(PhoneList, SaveIntoAReadOnlyDirectoryReportsAndKeepsTheOldFile) {
  TempDir d;
  std::string old = patterned(3);
  spit(d.file("Phone.lst"), old);
  // The file itself may be written by anyone, so the refusal has to come from the directory, where
  // the new file would be made.
  chmod(d.file("Phone.lst").c_str(), 0666);
  List_Entry list[kListEntries];
  for (List_Entry& e : list) PLblank(e);
  chmod(d.path.c_str(), 0555);
  std::string why;
  EXPECT_FALSE(save_unprivileged(list, d.file("Phone.lst"), why));
  EXPECT_EQ(why, "permission denied");
  chmod(d.path.c_str(), 0755);
  EXPECT_EQ(slurp(d.file("Phone.lst")), old);
  int files = 0;
  for (auto& f : fs::directory_iterator(d.path)) {
    (void)f;
    ++files;
  }
  EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST(PhoneList, SaveReplacesTheFileWholeAndKeepsItsPermissions) {
  TempDir d;
  spit(d.file("Phone.lst"), "old and short");
  // A mode unlike the usual 0644 of a new file, so that permissions carried over can be told from
  // default ones.
  chmod(d.file("Phone.lst").c_str(), 0600);
  List_Entry list[kListEntries];
  for (List_Entry& e : list) PLblank(e);
  std::string why;
  ASSERT_TRUE(PLsave(list, d.file("Phone.lst"), why)) << why;
  EXPECT_EQ(slurp(d.file("Phone.lst")),
            std::string(reinterpret_cast<const char*>(list), kListBytes));
  struct stat st;
  ASSERT_EQ(stat(d.file("Phone.lst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace

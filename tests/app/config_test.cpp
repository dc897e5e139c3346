// The settings file, the command line and the key-macro tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comm/defaults.h"
#include "app/keytable.h"
#include "app/options.h"

namespace fs = std::filesystem;

namespace {

// Gives a test a directory of its own and removes it, with whatever the test left inside, when the
// object goes out of scope.
class TempDir {
 public:
  TempDir() {
    // The name must sit in a writable array, because mkdtemp replaces the six X's in place. It
    // returns a pointer to this same local buffer, so the text is copied into path_ before the
    // constructor ends.
    char tmpl[] = "/tmp/vyxappXXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // Ends in a slash because the key-table functions put prefix and file name together as they are:
  // "/s/" and "ANSI.KEY" give "/s/ANSI.KEY".
  std::string prefix() const { return path_ + "/"; }

 private:
  std::string path_;
};

// Reads in binary so that CR, LF and NUL bytes arrive unchanged. A file that cannot be opened
// gives an empty vector, the same as an empty file.
std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream is flushed and closed on return, so the next call in
// the test can read the complete file.
void spill(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A record with a value in every field, the rate as its 16-bit pattern, and
// bytes after each path's NUL that must survive.
std::vector<uint8_t> sample_image() {
  std::vector<uint8_t> img(kDefaultsSize);
  // Three path fields of 40 bytes start at 0, 40 and 80. The letters run on across them, so byte 5
  // is an F until the NUL below replaces it, and bytes 6 to 39 stay as leftovers.
  for (int i = 0; i < 120; ++i) img[i] = static_cast<uint8_t>(0x41 + i % 26);
  img[5] = 0;   // "ABCDE", then leftovers
  img[45] = 0;
  img[80] = 0;  // empty DLPath
  // In record order: Port, Baud, Term, Parity, DataB, StopB, Duplex, ILft, OLft. They are stored
  // low byte first from offset 120, so the rate 0xE100 becomes 00 at 122 and E1 at 123.
  const uint16_t v[9] = {3, 0xE100, 2, 4, 7, 2, 5, 1, 1};
  for (int i = 0; i < 9; ++i) {
    img[120 + 2 * i] = v[i] & 0xFF;
    img[121 + 2 * i] = v[i] >> 8;
  }
  return img;
}

TEST(Defaults, BuiltInValues) {
  DEFAULTS d = builtin_defaults();
  DefaultsImage img = encode_defaults(d);
  for (int i = 0; i < 120; ++i) ASSERT_EQ(img[i], 0) << i;
  // The same nine words as defaults: port 1, then 60 09, which is 0x0960 or 2400 baud, terminal 1,
  // parity 0, 8 data bits, 1 stop bit and three zeros.
  const uint8_t tail[18] = {1, 0, 0x60, 0x09, 1, 0, 0, 0, 8, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(img.data() + 120, tail, 18));
}

TEST(Defaults, FileRoundTripsByteForByte) {
  TempDir dir;
  std::string f = dir / kConfigFile;
  spill(f, sample_image());
  DEFAULTS d;
  // Reading does not check ranges. The Duplex of 5 in the sample comes through as it is, although
  // check_defaults would put it back to its default.
  ASSERT_TRUE(read_defaults(f, d));
  EXPECT_EQ(path_field(d.SystPath), "ABCDE");
  EXPECT_EQ(path_field(d.DLPath), "");
  EXPECT_EQ(d.Port, 3);
  EXPECT_EQ(d.Baud, 0xE100);  // 57600's pattern, read as the positive number
  EXPECT_EQ(d.Term, 2);
  EXPECT_EQ(d.Parity, 4);
  EXPECT_EQ(d.DataB, 7);
  EXPECT_EQ(d.StopB, 2);
  EXPECT_EQ(d.Duplex, 5);
  EXPECT_EQ(d.ILft, 1);
  EXPECT_EQ(d.OLft, 1);
  std::string g = dir / "copy.def";
  ASSERT_TRUE(write_defaults(g, d));
  // Compares all 138 bytes, so the leftovers behind each NUL must travel through DEFAULTS too.
  // Rebuilding the paths from their visible text would fail here.
  EXPECT_EQ(slurp(g), sample_image());
  // A file that cannot be written is a failure, and nothing is left behind.
  EXPECT_FALSE(write_defaults(dir / "no-such-dir/VYXTRM.DEF", d));
  EXPECT_FALSE(std::filesystem::exists(dir / "no-such-dir"));
}

TEST(Defaults, ShortMissingAndLongFiles) {
  TempDir dir;
  std::string f = dir / kConfigFile;
  DEFAULTS d = builtin_defaults();
  // A mark that neither the sample (3) nor the defaults (1) contain, so any write to d by a failed
  // read shows up.
  d.Port = 9;
  EXPECT_FALSE(read_defaults(f, d));  // missing
  std::vector<uint8_t> img = sample_image();
  spill(f, std::vector<uint8_t>(img.begin(), img.end() - 1));  // 137 bytes
  EXPECT_FALSE(read_defaults(f, d));
  EXPECT_EQ(d.Port, 9);  // untouched: the caller takes the defaults
  // Added to the full 138 bytes, since the short file above was made from a copy. The three extra
  // bytes must not disturb the fields before them.
  img.insert(img.end(), {1, 2, 3});  // 141 bytes: accepted
  spill(f, img);
  ASSERT_TRUE(read_defaults(f, d));
  EXPECT_EQ(d.Port, 3);
}

TEST(Defaults, PathWithoutNulStopsAtItsField) {
  std::vector<uint8_t> img = sample_image();
  DefaultsImage a{};
  std::copy(img.begin(), img.end(), a.begin());
  // Fills the first field to its last byte. The next field begins with letters, so a reader
  // looking only for a NUL would run on into them and return more than 40 characters.
  for (int i = 0; i < 40; ++i) a[i] = 'x';
  DEFAULTS d = decode_defaults(a);
  EXPECT_EQ(path_field(d.SystPath), std::string(40, 'x'));
}

TEST(Defaults, RatesAreStoredAsTheirSixteenBitPatterns) {
  struct Case {
    int rate;
    uint16_t stored;
  };
  // Only the low 16 bits are kept: 115200 is 0x1C200 and is stored as 0xC200. From 38400 up the
  // plain number is not enough when reading: 0x9600 would be negative as a signed word, and 0x0800
  // would be 2048 instead of 460800.
  const Case cases[] = {{300, 300},       {19200, 19200},    {38400, 0x9600},  {57600, 0xE100},
                        {115200, 0xC200}, {230400, 0x8400},  {460800, 0x0800}, {921600, 0x1000}};
  for (const Case& c : cases) {
    DEFAULTS d = builtin_defaults();
    d.Baud = c.rate;
    DefaultsImage img = encode_defaults(d);
    EXPECT_EQ(img[122] | (img[123] << 8), c.stored) << c.rate;
    // Decoding has to map a pattern back to the offered rate it came from, which works because the
    // patterns of these rates are all different.
    EXPECT_EQ(decode_defaults(img).Baud, c.rate) << c.rate;
    EXPECT_EQ(check_defaults(d), "") << c.rate;
  }
}

TEST(Defaults, EachFieldOutOfRangeTakesItsDefault) {
  // Every field of the base holds a value in range that is not its default,
  // so a field put back is seen.
  DEFAULTS base = builtin_defaults();
  std::strcpy(base.SystPath, "sys/");
  base.Port = 3;
  base.Baud = 115200;
  base.Term = 2;
  base.Parity = 4;
  base.DataB = 7;
  base.StopB = 2;
  base.Duplex = base.ILft = base.OLft = 1;
  const DEFAULTS def = builtin_defaults();
  // One damaged record: set spoils one or more fields, and back applies the expected repair to a
  // second copy. The names in named are in record order, not in the order of spoiling, as the last
  // case with Baud, OLft, Term shows.
  struct Case {
    std::function<void(DEFAULTS&)> set;  // the value out of range
    std::string named;
    std::function<void(DEFAULTS&)> back;  // what it is afterwards
  };
  const Case cases[] = {
      {[](DEFAULTS& d) { d.Port = 0; }, "Port", [&](DEFAULTS& d) { d.Port = def.Port; }},
      {[](DEFAULTS& d) { d.Port = 5; }, "Port", [&](DEFAULTS& d) { d.Port = def.Port; }},
      {[](DEFAULTS& d) { d.Baud = 25836; }, "Baud", [&](DEFAULTS& d) { d.Baud = def.Baud; }},
      // not one of the offered rates
      {[](DEFAULTS& d) { d.Baud = 4800; }, "Baud", [&](DEFAULTS& d) { d.Baud = def.Baud; }},
      {[](DEFAULTS& d) { d.Term = 0; }, "Term", [&](DEFAULTS& d) { d.Term = def.Term; }},
      {[](DEFAULTS& d) { d.Parity = 5; }, "Parity", [&](DEFAULTS& d) { d.Parity = def.Parity; }},
      {[](DEFAULTS& d) { d.DataB = 9; }, "DataB", [&](DEFAULTS& d) { d.DataB = def.DataB; }},
      {[](DEFAULTS& d) { d.StopB = 3; }, "StopB", [&](DEFAULTS& d) { d.StopB = def.StopB; }},
      {[](DEFAULTS& d) { d.Duplex = 5; }, "Duplex", [&](DEFAULTS& d) { d.Duplex = def.Duplex; }},
      {[](DEFAULTS& d) { d.ILft = -1; }, "ILft", [&](DEFAULTS& d) { d.ILft = def.ILft; }},
      {[](DEFAULTS& d) { d.OLft = 2; }, "OLft", [&](DEFAULTS& d) { d.OLft = def.OLft; }},
      {[](DEFAULTS& d) { std::memset(d.ULPath, 'u', kPathSize); }, "ULPath",
       [](DEFAULTS& d) { std::memset(d.ULPath, 0, kPathSize); }},
      {[](DEFAULTS& d) {
         d.Baud = 1;
         d.OLft = 7;
         d.Term = 9;
       },
       "Baud, Term, OLft",
       [&](DEFAULTS& d) {
         d.Baud = def.Baud;
         d.OLft = def.OLft;
         d.Term = def.Term;
       }},
  };
  for (const Case& c : cases) {
    // Both copies start from the same base, so a repair that also touches a neighbouring field
    // makes the two images differ.
    DEFAULTS d = base, want = base;
    c.set(d);
    c.back(want);
    // This call repairs d as well as naming the fields, so it has to come before the images are
    // compared.
    EXPECT_EQ(check_defaults(d), c.named);
    EXPECT_EQ(encode_defaults(d), encode_defaults(want)) << c.named;
  }
  // A record of random bytes comes out with every field in range.
  DefaultsImage noise{};
  // The bytes come from a formula, so a failure repeats on the next run.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 73 + 41) ^ 0x5A);
  DEFAULTS d = decode_defaults(noise);
  // The first call must find something to repair, and the second must find nothing left: one pass
  // is enough to bring the whole record into range.
  EXPECT_FALSE(check_defaults(d).empty());
  EXPECT_EQ(check_defaults(d), "");
}

TEST(Defaults, WritingFailsWithAReasonAndLeavesNothingBehind) {
  TempDir dir;
  std::string why;
  EXPECT_FALSE(write_defaults(dir / "missing/VYXTRM.DEF", builtin_defaults(), &why));
  EXPECT_EQ(why, "no such directory");
  // The name is now taken by a directory, which gives a different reason from the missing parent
  // directory above.
  fs::create_directory(dir / kConfigFile);  // a directory where the file should be
  EXPECT_FALSE(write_defaults(dir / kConfigFile, builtin_defaults(), &why));
  EXPECT_EQ(why, "it is a directory");
  // A file that is there is replaced whole, and nothing else is left.
  spill(dir / "other.def", std::vector<uint8_t>(3, 7));
  ASSERT_TRUE(write_defaults(dir / "other.def", builtin_defaults(), &why));
  EXPECT_EQ(slurp(dir / "other.def").size(), 138u);
  int entries = 0;
  // Counts regular files only, so the directory made above is left out. A total of 1 means that no
  // helper file stays beside other.def.
  for (auto& e : fs::directory_iterator(dir / "")) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);
}

// The arguments without the program name, and the expected result. Port 0 means that no port was
// chosen. Numbers above 4 ask for the usage text, while 0, negative numbers and words are passed
// over without it.
struct ArgCase {
  std::vector<const char*> args;
  bool usage;
  int port;
};

TEST(Options, ThePortArgument) {
  const ArgCase cases[] = {
      {{}, false, 0},
      {{"?"}, true, 0},
      {{"5"}, true, 0},
      {{"12"}, true, 0},
      {{"4"}, false, 4},
      {{" 2x"}, false, 2},        // atoi: blanks, digits, the rest ignored
      {{"0"}, false, 0},
      {{"-3"}, false, 0},
      {{"modem"}, false, 0},
      {{"3", "?"}, false, 3},     // only the first argument counts
      {{"--headless", "5"}, true, 0},  // options are not the first argument
      {{"--com2=pty", "2"}, false, 2},
  };
  for (const ArgCase& c : cases) {
    std::vector<const char*> argv = {"vyxterm"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options o = parse_options(static_cast<int>(argv.size()), argv.data());
    // The brackets make blanks and empty argument lists visible in a failure message, as in "[
    // 2x]".
    std::string shown;
    for (const char* a : c.args) shown += std::string("[") + a + "]";
    EXPECT_EQ(o.usage, c.usage) << shown;
    EXPECT_EQ(o.port, c.port) << shown;
    EXPECT_TRUE(o.error.empty()) << shown;
  }
}

TEST(Options, OurOwnOptions) {
  const char* argv[] = {"vyxterm", "--headless", "--ems-pages=19", "--com1=exec:cat",
                        "--com4=tcp:localhost:23", "--script=run.vs", "--version"};
  // The count includes the program name and must match the array. Port N lands in com[N - 1], and
  // a port not mentioned keeps an empty string.
  Options o = parse_options(7, argv);
  EXPECT_TRUE(o.headless);
  EXPECT_TRUE(o.version);
  EXPECT_EQ(o.ems_pages, 19);
  EXPECT_EQ(o.com[0], "exec:cat");
  EXPECT_EQ(o.com[1], "");
  EXPECT_EQ(o.com[3], "tcp:localhost:23");
  EXPECT_EQ(o.script, "run.vs");
  EXPECT_EQ(o.rate, 0);
  EXPECT_TRUE(o.error.empty());
  for (long rate : {300L, 57600L, 115200L, 921600L}) {
    // Kept in a named string because v holds only a pointer into it while the options are parsed.
    std::string arg = "--rate=" + std::to_string(rate);
    const char* v[] = {"vyxterm", arg.c_str()};
    Options r = parse_options(2, v);
    EXPECT_EQ(r.rate, rate);
    EXPECT_TRUE(r.error.empty()) << arg;
  }
  // Each of these must set error. 4800 is a real line speed but not an offered one, and 49664 is
  // 0xC200, the stored pattern of 115200, which counts only in the settings file.
  for (const char* bad : {"--ems-pages=", "--ems-pages=-1", "--ems-pages=2x", "--com5=pty",
                          "--com1=", "--frobnicate", "--rate=12345", "--rate=4800", "--rate=",
                          "--rate=115200x", "--rate=49664"}) {
    const char* v[] = {"vyxterm", bad};
    EXPECT_FALSE(parse_options(2, v).error.empty()) << bad;
  }
}

// The short forms give the help and the version and are not the port.
TEST(Options, ShortHelpAndVersion) {
  struct Case {
    std::vector<const char*> args;
    bool help, version;
    int port;
  };
  // A short option does not use up the place of the port, so "-h 3" still gives port 3, and both
  // flags can be set together.
  const Case cases[] = {
      {{"-h"}, true, false, 0},
      {{"-v"}, false, true, 0},
      {{"-h", "3"}, true, false, 3},
      {{"2", "-v"}, false, true, 2},
      {{"-v", "-h"}, true, true, 0},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"vyxterm"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Options o = parse_options(static_cast<int>(argv.size()), argv.data());
    std::string shown;
    for (const char* a : c.args) shown += std::string("[") + a + "]";
    EXPECT_EQ(o.help, c.help) << shown;
    EXPECT_EQ(o.version, c.version) << shown;
    EXPECT_EQ(o.port, c.port) << shown;
    EXPECT_FALSE(o.usage) << shown;
    EXPECT_TRUE(o.error.empty()) << shown;
  }
}

TEST(Options, UsageText) {
  std::vector<std::string> u = usage_lines("./vyxterm");
  // Stops the test on a wrong count, so the lines below never index past the end.
  ASSERT_EQ(u.size(), 4u);
  EXPECT_EQ(u[0], "Usage:");
  EXPECT_EQ(u[1], "To specify a default port other than com1,");
  EXPECT_EQ(u[2], " place the port number (1 - 4) after the name in the command line");
  EXPECT_EQ(u[3], " example: ./vyxterm 3");
}

TEST(KeyTable, DefaultTableSendsCharactersOnly) {
  // KeyTable is shared by the tests, so each one that depends on the defaults sets them first.
  // Codes outside the table, such as 512 and -1, must expand to nothing.
  Set_Ttable();
  EXPECT_EQ(expand_macro('a', false), "a");
  EXPECT_EQ(expand_macro(3, false), "\x03");
  EXPECT_EQ(expand_macro(0, false), "");
  EXPECT_EQ(expand_macro(255, false), "\xff");
  EXPECT_EQ(expand_macro(315, false), "");  // F1
  EXPECT_EQ(expand_macro(512, false), "");
  EXPECT_EQ(expand_macro(-1, false), "");
}

TEST(KeyTable, MacroExpansion) {
  Set_Ttable();
  // The table is one flat array of 31-byte entries, so the entry of code 315 starts at byte 9765.
  char* f1 = KeyTable + 315 * kKeyEntrySize;
  std::strcpy(f1, "ATZ\r");
  EXPECT_EQ(expand_macro(315, false), "ATZ\r");
  EXPECT_EQ(expand_macro(315, true), "ATZ\r\n");
  // The longest macro, 30 carriage returns. With the flag set each one gains a line feed, so the
  // result is twice as long as the entry: 60 characters.
  std::memset(f1, '\r', kKeyMacroMax);
  f1[kKeyMacroMax] = '\0';
  EXPECT_EQ(expand_macro(315, true).size(), 60u);
  // An entry from a file with no NUL in its 31 bytes stops at 30 bytes.
  std::memset(f1, 'q', kKeyEntrySize);
  EXPECT_EQ(expand_macro(315, false), std::string(30, 'q'));
}

TEST(KeyTable, FilesPerEmulation) {
  EXPECT_EQ(keytable_path(1, "/s/"), "/s/ANSI.KEY");
  EXPECT_EQ(keytable_path(2, "/s/"), "/s/VT100.KEY");
  EXPECT_EQ(keytable_path(3, ""), "ASCII.KEY");
  EXPECT_EQ(keytable_path(4, "/s/"), "");
  char full[kPathSize];
  std::memset(full, 'd', sizeof full);  // no NUL: the first 40 characters
  EXPECT_EQ(keytable_path(1, full), std::string(40, 'd') + "ANSI.KEY");
}

// The ANSI and VT100 tables send the cursor and editing keys' sequences
// (they sent nothing); the ASCII table only the character keys.
TEST(KeyTable, MissingFilesAreCreatedWithTheDefaultTableOfTheirEmulation) {
  TempDir dir;
  const struct {
    int code;
    const char* text;
  } keys[] = {{328, "\x1b[A"},  {336, "\x1b[B"},  {333, "\x1b[C"},  {331, "\x1b[D"},
              {327, "\x1b[1~"}, {338, "\x1b[2~"}, {339, "\x1b[3~"}, {335, "\x1b[4~"}};
  for (int term = 1; term <= 3; ++term) {
    Set_Ttable(term);
    // Taken before the table is damaged below. The file that Load_Ttable creates must equal this
    // copy and not the damaged table.
    std::vector<uint8_t> expected(KeyTable, KeyTable + kKeyTableSize);
    // Makes 'a' send 'j', so the check after loading proves that the defaults were put back and
    // not merely left in memory.
    KeyTable['a' * kKeyEntrySize] = 'j';
    Load_Ttable(term, dir.prefix().c_str());
    EXPECT_EQ(expand_macro('a', false), "a");
    for (const auto& k : keys) EXPECT_EQ(expand_macro(k.code, false), term == 3 ? "" : k.text) << term;
    EXPECT_EQ(expand_macro(315, false), "");  // F1
    std::vector<uint8_t> file = slurp(keytable_path(term, dir.prefix().c_str()));
    ASSERT_EQ(file.size(), static_cast<size_t>(kKeyTableSize));
    EXPECT_EQ(file, expected);
  }
}

TEST(KeyTable, SavedTableLoadsBackByteForByte) {
  TempDir dir;
  Set_Ttable();
  // Any 256 bytes in a row hold every byte value once, because 31 is odd. NUL, CR and bytes above
  // 0x7F are therefore all written and read.
  for (int i = 0; i < kKeyTableSize; ++i) KeyTable[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  std::vector<uint8_t> saved(KeyTable, KeyTable + kKeyTableSize);
  Save_Ttable(2, dir.prefix().c_str());
  EXPECT_EQ(slurp(dir / "VT100.KEY"), saved);
  // Wipes the pattern from memory, so the comparison at the end can succeed only through the file.
  Set_Ttable();
  Load_Ttable(2, dir.prefix().c_str());
  EXPECT_EQ(0, std::memcmp(KeyTable, saved.data(), kKeyTableSize));
}

TEST(KeyTable, ShortFileIsReplacedAndLongFileAccepted) {
  TempDir dir;
  std::string f = dir / "ANSI.KEY";
  // One byte too short. Had it been accepted, code 'z' would expand to 30 z's and code 400 would
  // not be empty.
  std::vector<uint8_t> img(kKeyTableSize - 1, 'z');
  spill(f, img);
  Load_Ttable(1, dir.prefix().c_str());
  EXPECT_EQ(expand_macro('z', false), "z");
  EXPECT_EQ(expand_macro(400, false), "");
  EXPECT_EQ(fs::file_size(f), static_cast<uintmax_t>(kKeyTableSize));
  EXPECT_EQ(slurp(f)[400 * kKeyEntrySize], 0);

  img.assign(kKeyTableSize + 10, 0);
  // Copies no NUL; the zeros from the line above end the macro.
  std::memcpy(img.data() + 400 * kKeyEntrySize, "hello", 5);
  spill(f, img);
  Load_Ttable(1, dir.prefix().c_str());
  EXPECT_EQ(expand_macro(400, false), "hello");
  EXPECT_EQ(fs::file_size(f), static_cast<uintmax_t>(kKeyTableSize + 10));  // left alone
}

TEST(KeyTable, UnknownEmulationWritesNothing) {
  TempDir dir;
  std::string victim = dir / "notes";
  spill(victim, {'k', 'e', 'e', 'p'});
  // Leaves a wrong macro in memory, so the check below shows that an unknown emulation still gets
  // the default table, although no file is read or written for it.
  std::strcpy(KeyTable + 'a' * kKeyEntrySize, "junk");
  Load_Ttable(7, victim.c_str());  // a damaged Term: only the prefix would remain
  EXPECT_EQ(expand_macro('a', false), "a");
  EXPECT_EQ(slurp(victim), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

}  // namespace

// The dialing directory window: the list it opens with, marks, Add, Delete,
// Toggle, Load and Save, dialing the marked entries in turn against the
// tests' own modem, and the settings a call that connects leaves behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "comm/commport.h"
#include "comm/portlines.h"
#include "dial/dialer.h"
#include "dial/dialmenu.h"
#include "gui/keyboard.h"
#include "host/clock.h"
#include "host/graphics.h"
#include "host/input.h"
#include "tests/dial/hayessim.h"

namespace fs = std::filesystem;
using namespace testpeer;

namespace {

// Drives Dial_Menu with keys queued beforehand and then looks at what it leaves: the list file,
// the settings in cur and the bytes the modem received. The window runs in the test's thread until
// Escape or a call that connects closes it, so a key sequence must end in one of the two or run()
// does not return. The fixture makes a fresh temporary directory the current one, since the window
// opens Phone.lst there by its bare name. The file question is replaced by a function that answers
// at once from g_answer.
constexpr int kPort = 4;
// Extended keys are 256 plus the PC scan code: Alt-D has scan code 32 and so gives 288. In this
// window Alt-T deletes the marked entries and Alt-G toggles the view.
constexpr int kAltD = 288, kAltT = 276, kAltA = 286, kAltL = 294, kAltS = 287, kAltG = 290;
constexpr int kDown = 336, kEsc = 27, kTab = 9, kEnd = 335;

std::string g_answer;  // the name the file question gives
// Returning 1 accepts the name; look_and_quit below returns 0, which gives the question up, and
// nothing is saved or loaded.
int answer_with(std::string& name, const char*) {
  name = g_answer;
  return 1;
}

// PLblank comes first because it fills the fields not set here. The copies stop one byte short of
// each field, so Parms, 5 bytes long, takes at most 4 characters. The date follows from the call
// count, which ties the two together for the Delete test: 2 calls give the year 1992, day 3, month
// 3.
List_Entry entry(const char* name, const char* number, const char* baud = "2400",
                 const char* term = "ANSI", const char* parms = "N81", int calls = 0) {
  List_Entry e;
  PLblank(e, name);
  std::strncpy(e.Number, number, sizeof e.Number - 1);
  std::strncpy(e.Baud, baud, sizeof e.Baud - 1);
  std::strncpy(e.Term, term, sizeof e.Term - 1);
  std::strncpy(e.Parms, parms, sizeof e.Parms - 1);
  e.NumCalls = static_cast<int16_t>(calls);
  e.LastCall = {static_cast<int16_t>(1990 + calls), static_cast<int8_t>(calls + 1), 3};
  return e;
}

struct Directory : ::testing::Test {
  // The directory has to be current before the window opens, and the port line set before the port
  // is constructed.
  void SetUp() override {
    char tmpl[] = "/tmp/vyxdirXXXXXX";
    dir = mkdtemp(tmpl);
    old = fs::current_path();
    fs::current_path(dir);
    host::clear_keys();
    while (keyhit()) getkey();
    set_port_line(kPort, sim.slave());
    port = std::make_unique<commport>(kPort, 2400, 0, 8, 1);
    ASSERT_EQ(port->Active, 1);
    cur = DEFAULTS{};
    set_dial_file_question(answer_with);
  }
  void TearDown() override {
    set_dial_file_question(nullptr);
    port.reset();
    // The process leaves the directory before it is removed; otherwise the next test's
    // current_path() would ask for a directory that is gone.
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // Takes at most kListEntries entries. The records after them stay zeroed, and the first empty
  // name among them is where PLcount stops.
  void write_list(const std::vector<List_Entry>& entries, const char* file = "Phone.lst") {
    List_Entry all[kListEntries];
    for (List_Entry& e : all) std::memset(&e, 0, sizeof e);
    for (std::size_t i = 0; i < entries.size(); ++i) all[i] = entries[i];
    std::string why;
    ASSERT_TRUE(PLsave(all, file, why)) << why;
  }
  std::vector<List_Entry> read_list(const char* file = "Phone.lst") {
    List_Entry all[kListEntries];
    EXPECT_EQ(PLload(all, file), 1);
    return std::vector<List_Entry>(all, all + PLcount(all));
  }
  void keys(std::initializer_list<int> ks) {
    for (int k : ks) host::push_key(k);
  }
  void run() { Dial_Menu(port.get(), &cur); }

  std::string dir;
  fs::path old;
  hayessim sim;
  std::unique_ptr<commport> port;
  DEFAULTS cur;
};

TEST_F(Directory, ClosingAlwaysWritesTheListAnew) {
  write_list({entry("One", "1"), entry("Two", "2")});
  struct stat before;
  ASSERT_EQ(stat("Phone.lst", &before), 0);
  keys({kEsc});
  run();
  struct stat after;
  ASSERT_EQ(stat("Phone.lst", &after), 0);
  // The new file is made while the old one still exists, so the two cannot have the same inode
  // number; writing into the old file would have kept it.
  EXPECT_NE(before.st_ino, after.st_ino);  // a new file put in place
  auto l = read_list();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_STREQ(l[1].Name, "Two");
}

TEST_F(Directory, OpensOnAMissingFileAndAddsEntries) {
  keys({kAltA, kAltA, kEsc});
  run();
  auto l = read_list();
  ASSERT_EQ(l.size(), 2u);
  for (const List_Entry& e : l) {
    EXPECT_STREQ(e.Name, "Empty");
    EXPECT_EQ(e.Number[0], 0);
    // The unary plus makes a plain int of the field. EXPECT_EQ takes its arguments by reference,
    // and a reference cannot be bound to a member of a packed record.
    EXPECT_EQ(+e.NumCalls, 0);
    EXPECT_EQ(+e.LastCall.da_year, 0);
  }
}

// 25 entries fill all kListEntries records, so Add has no free one; E24 in the last place shows
// that it was not overwritten either.
TEST_F(Directory, AddOnAFullListDoesNothing) {
  std::vector<List_Entry> full;
  // append(), not "x" + string: GCC 12 gives a false -Wrestrict on that.
  for (int i = 0; i < 25; ++i) full.push_back(entry(std::string("E").append(std::to_string(i)).c_str(), "1"));
  write_list(full);
  keys({kAltA, kEsc});
  run();
  auto l = read_list();
  ASSERT_EQ(l.size(), 25u);
  EXPECT_STREQ(l[24].Name, "E24");
}

// The keys mark A and C. B, D and E move up with their 2, 4 and 5 calls, and as the year is 1990
// plus the calls, a date left behind in its old record would not match its counter.
TEST_F(Directory, DeleteClosesTheGapsWithCountersAndDates) {
  write_list({entry("A", "1", "2400", "ANSI", "N81", 1), entry("B", "2", "2400", "ANSI", "N81", 2),
              entry("C", "3", "2400", "ANSI", "N81", 3), entry("D", "4", "2400", "ANSI", "N81", 4),
              entry("E", "5", "2400", "ANSI", "N81", 5)});
  keys({' ', kDown, kDown, ' ', kAltT, kEsc});
  run();
  auto l = read_list();
  ASSERT_EQ(l.size(), 3u);
  const char* names[] = {"B", "D", "E"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(l[i].Name, names[i]);
    EXPECT_EQ(+l[i].NumCalls, i == 0 ? 2 : i + 3);
    EXPECT_EQ(+l[i].LastCall.da_year, 1990 + l[i].NumCalls);
  }
}

// The file question runs inside the window's loop: a look at the screen then.
std::vector<int> g_red;
// Counts the pixels of colour 12, the red of a mark, in the name column of list row i. Rows are 14
// lines apart and 10 of them are looked at: row 1 covers y from 56 to 65.
int red_in_row(int i) {
  int n = 0;
  for (int y = 42 + 14 * i; y < 52 + 14 * i; ++y)
    for (int x = 34; x < 274; ++x) n += gfx::pixels()[y * 640 + x] == 12;
  return n;
}
int look_and_quit(std::string&, const char*) {
  g_red.push_back(red_in_row(0));
  g_red.push_back(red_in_row(1));
  return 0;
}

// Alt-S serves as a probe here: its question adds the counts of rows 0 and 1 to g_red, so three
// questions give six numbers and the odd places belong to B. The last look, after a second toggle,
// shows that the mark is gone and not merely hidden by the statistics view.
TEST_F(Directory, MarksShowInRedAndAFullRedrawClearsThem) {
  write_list({entry("A", "1"), entry("B", "2"), entry("C", "3")});
  set_dial_file_question(look_and_quit);
  g_red.clear();
  keys({kDown, ' ', kAltS, kAltG, kAltS, kAltG, kAltS, kEsc});
  run();
  ASSERT_EQ(g_red.size(), 6u);
  EXPECT_EQ(g_red[0], 0);   // A not marked
  EXPECT_GT(g_red[1], 0);   // B marked
  EXPECT_EQ(g_red[3], 0);   // statistics view: marks cleared
  EXPECT_EQ(g_red[5], 0);   // and back in the normal view
}

// Closing writes to the current file, which is other.lst after the save. Phone.lst therefore keeps
// its one entry although the list in the window has two.
TEST_F(Directory, SaveWritesTheListAndMakesItTheCurrentFile) {
  write_list({entry("A", "1")});
  g_answer = "other.lst";
  keys({kAltA, kAltS, kEsc});
  run();
  auto saved = read_list("other.lst");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_STREQ(saved[1].Name, "Empty");
  EXPECT_EQ(read_list("Phone.lst").size(), 1u);  // closing wrote other.lst again
}

TEST_F(Directory, SaveAsksWithTheFileDialog) {
  write_list({entry("A", "1")});
  set_dial_file_question(nullptr);
  // The dialog's own loop takes the first key before its field edits.
  std::vector<int> k = {kAltS, 'x', kEnd};
  // The number of backspaces only has to exceed the length of the name shown; those left over meet
  // an empty field and change nothing.
  for (int i = 0; i < 100; ++i) k.push_back(8);  // the name shown rubbed out
  for (char c : std::string("copy.lst")) k.push_back(c);
  k.push_back(13);
  k.push_back(kEsc);
  for (int c : k) host::push_key(c);
  run();
  auto l = read_list("copy.lst");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_STREQ(l[0].Name, "A");
}

TEST_F(Directory, SaveThatFailsIsReportedInOneLine) {
  write_list({entry("A", "1")});
  g_answer = "no/such/dir/x.lst";
  keys({kAltS, kEsc});
  run();
  // The notice is read after run() has returned, so its text has to outlast the window.
  EXPECT_EQ(dial_notice(), "Cannot save no/such/dir/x.lst: no such directory");
  // The list still goes back where it came from when the window closes.
  EXPECT_EQ(read_list().size(), 1u);
}

// The short file holds 9 bytes instead of 2175, so the first run keeps A and writes it back to
// Phone.lst. In the second run two.lst becomes the current file, and closing writes X, Y and the
// added entry there.
TEST_F(Directory, LoadReplacesTheListOnlyWithAWholeOne) {
  write_list({entry("A", "1")});
  write_list({entry("X", "9"), entry("Y", "8")}, "two.lst");
  std::ofstream("short.lst") << "too short";
  // First a short file (nothing changes), then a whole list, then Add.
  g_answer = "short.lst";
  keys({kAltL, kEsc});
  run();
  EXPECT_EQ(dial_notice(), "Not a phone list: short.lst");
  EXPECT_EQ(read_list("Phone.lst").size(), 1u);
  g_answer = "two.lst";
  keys({kAltL, kAltA, kEsc});
  run();
  auto l = read_list("two.lst");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_STREQ(l[0].Name, "X");
  EXPECT_STREQ(l[2].Name, "Empty");
  EXPECT_EQ(read_list("Phone.lst").size(), 1u);
}

// B and E are marked. B is busy, E gets no carrier, and the round starts again with B, which
// connects; that closes the window, so no Escape is queued. Only the connected entry gets a new
// count and date: B goes from 0 to 1 and E stays at 7.
TEST_F(Directory, DialTriesTheMarkedEntriesInTurnUntilOneConnects) {
  write_list({entry("A", "111"), entry("B", "222", "1200"), entry("C", "333"),
              entry("D", "444"), entry("E", "555", "9600", "ASCII", "O71", 7)});
  cur.Baud = 2400;
  sim.script({{{"\r\nBUSY\r\n"}}, {{"\r\nNO CARRIER\r\n"}}, {{"\r\nCONNECT 1200\r\n"}}});
  keys({kDown, ' ', kDown, kDown, kDown, ' ', kAltD});
  run();
  std::string sent = sim.received();
  std::size_t b1 = sent.find("ATDT222"), e1 = sent.find("ATDT555"),
              b2 = sent.find("ATDT222", b1 + 1);
  ASSERT_NE(b1, std::string::npos);
  ASSERT_NE(e1, std::string::npos);
  ASSERT_NE(b2, std::string::npos);
  EXPECT_LT(b1, e1);
  EXPECT_LT(e1, b2);
  EXPECT_EQ(sent.find("ATDT111"), std::string::npos);
  // B connected at its own rate; the other settings it has are N81, ANSI.
  EXPECT_EQ(cur.Baud, 1200);
  EXPECT_EQ(cur.Parity, 0);
  EXPECT_EQ(cur.Term, 1);
  auto l = read_list();
  EXPECT_EQ(+l[1].NumCalls, 1);
  std::tm t = host::local_time();
  EXPECT_EQ(+l[1].LastCall.da_year, t.tm_year + 1900);
  // tm_mon counts from 0 and tm_year from 1900, while the record holds the calendar month and the
  // full year.
  EXPECT_EQ(+l[1].LastCall.da_mon, t.tm_mon + 1);
  EXPECT_EQ(+l[1].LastCall.da_day, t.tm_mday);
  EXPECT_EQ(+l[4].NumCalls, 7);
}

// O71 reads as odd parity (2), 7 data bits and 1 stop bit, and ASCII is terminal 3. ALFin goes to
// ILft; ALFot was left unset, so OLft is 0. The port itself has to be switched as well, not just
// the settings in cur.
TEST_F(Directory, AConnectedEntryGivesItsLineSettingsAndTerminal) {
  List_Entry e = entry("Board", "555", "9600", "ASCII", "O71");
  e.Duplex = 1;
  e.ALFin = 1;
  write_list({e});
  sim.script({{{"\r\nCONNECT\r\n"}}});
  keys({' ', kAltD});
  run();
  EXPECT_EQ(cur.Baud, 9600);
  EXPECT_EQ(cur.Parity, 2);
  EXPECT_EQ(cur.DataB, 7);
  EXPECT_EQ(cur.StopB, 1);
  EXPECT_EQ(cur.Term, 3);
  EXPECT_EQ(+cur.Duplex, 1);
  EXPECT_EQ(cur.ILft, 1);
  EXPECT_EQ(cur.OLft, 0);
  EXPECT_EQ(port->COMM_PortSettings, static_cast<char>(commport::linecontrol(2, 7, 1)));
}

// Both entries dial at 1200, so the 2400 in cur shows that the rate was put back after the
// attempt.
TEST_F(Directory, EscapeDuringAnAttemptStopsTheDialingAndTheRateComesBack) {
  write_list({entry("A", "111", "1200"), entry("B", "222", "1200")});
  cur.Baud = 2400;
  sim.script({{}, {}});
  // One Escape ends the attempt and the dialing, the next closes the window
  // (keys typed before an attempt are discarded by it).
  sim.on_dial([](int) {
    host::push_key(kEsc);
    host::push_key(kEsc);
  });
  keys({' ', kDown, ' ', kAltD});
  run();
  EXPECT_EQ(sim.dials(), 1);
  EXPECT_EQ(cur.Baud, 2400);
  // 115200 / 2400 = 48.
  EXPECT_EQ(port->divisor(cur.Baud), 48u);
  auto l = read_list();
  EXPECT_EQ(+l[0].NumCalls, 0);
}

// The x ends the call to A without counting it; B then connects, gets its count and closes the
// window.
TEST_F(Directory, AnotherKeyEndsOnlyTheAttemptAndTheNextEntryIsDialed) {
  write_list({entry("A", "111"), entry("B", "222")});
  sim.script({{}, {{"\r\nCONNECT\r\n"}}});
  sim.on_dial([](int n) {
    if (n == 1) host::push_key('x');
  });
  keys({' ', kDown, ' ', kAltD});
  run();
  EXPECT_EQ(sim.dials(), 2);
  auto l = read_list();
  EXPECT_EQ(+l[0].NumCalls, 0);
  EXPECT_EQ(+l[1].NumCalls, 1);
}

// In A's editor one Tab leads from the name to the number, End and 7 turn 1 into 17, and eight
// more Tabs reach Done for Enter. The x goes into C's editor, the first Escape leaves that editor
// without keeping it, and the second closes the window.
TEST_F(Directory, EditChangesEachMarkedEntryThatEndsWithDone) {
  write_list({entry("A", "1"), entry("B", "2"), entry("C", "3", "2400", "ANSI", "N81", 4)});
  constexpr int kAltE = 274;
  // A and C are marked; A's editor ends with Done after a new number, C's
  // with Escape.
  keys({' ', kDown, kDown, ' ', kAltE, kTab, kEnd, '7', kTab, kTab, kTab, kTab, kTab, kTab,
        kTab, kTab, 13, 'x', kEsc, kEsc});
  run();
  auto l = read_list();
  ASSERT_EQ(l.size(), 3u);
  EXPECT_STREQ(l[0].Number, "17");
  EXPECT_STREQ(l[2].Number, "3");
  EXPECT_EQ(+l[2].NumCalls, 4);
}

TEST_F(Directory, DialWithNothingMarkedDoesNothing) {
  write_list({entry("A", "111")});
  keys({kAltD, kEsc});
  run();
  EXPECT_EQ(sim.dials(), 0);
}

// The presets 3, 6, 2 and 2 show what apply_entry leaves alone. X9 names neither a parity nor a
// data size, so both stay; M has no digits, so 6 and 2 stay. Letters count in either case, as s82
// and aNsi show.
TEST(DirectoryEntry, SettingsThatNameNothingKeepWhatWasThere) {
  struct Case { const char* parms; const char* term; const char* baud; int parity, data, stop, t, rate; };
  const Case cases[] = {
      {"E71", "VT100", "2400", 1, 7, 1, 2, 2400},
      {"s82", "ascii", "300", 4, 8, 2, 3, 300},
      {"", "", "", 3, 6, 2, 2, 19200},          // a new "Empty" entry
      {"X9", "Z", "fast", 3, 6, 2, 2, 19200},
      {"M", "aNsi", "57600", 3, 6, 2, 1, 57600},
  };
  for (const Case& c : cases) {
    DEFAULTS d;
    d.Parity = 3;
    d.DataB = 6;
    d.StopB = 2;
    d.Term = 2;
    List_Entry e = entry("x", "1", c.baud, c.term, c.parms);
    apply_entry(e, d);
    EXPECT_EQ(d.Parity, c.parity) << c.parms;
    EXPECT_EQ(d.DataB, c.data) << c.parms;
    EXPECT_EQ(d.StopB, c.stop) << c.parms;
    EXPECT_EQ(d.Term, c.t) << c.term;
    // The second argument is the rate to fall back on: an empty text and "fast" give 19200, while
    // "300" gives 300.
    EXPECT_EQ(entry_rate(e, 19200), c.rate) << c.baud;
  }
}

}  // namespace

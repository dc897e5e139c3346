// Transfers started from the keyboard of the real program, with lrzsz on an
// exec: line and the names typed into the file dialog, as a user would;
// every file that arrives is compared byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "comm/defaults.h"
#include "tests/app/program_support.h"

namespace {

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g() & 0xFF);
  return s;
}

// Marks a file kept as an Xmodem receiver keeps it: the data filled with
// SUB to whole blocks of 128 or 1024 bytes.
const std::string kPadded = "\x1A(padded)";
std::string padded(const std::string& s) { return s + kPadded; }

bool same(const std::string& got, const std::string& want) {
  if (want.size() < kPadded.size() || want.compare(want.size() - kPadded.size(), std::string::npos, kPadded) != 0)
    return got == want;
  const std::string data = want.substr(0, want.size() - kPadded.size());
  if (got.size() % 128 != 0 || got.size() < data.size() || got.size() >= data.size() + 1024) return false;
  return got.compare(0, data.size(), data) == 0 &&
         got.find_first_not_of('\x1A', data.size()) == std::string::npos;
}

struct Transfer {
  const char* what;
  std::vector<std::pair<std::string, std::string>> up;  // files in up/
  std::string peer;     // the program on the line, run in up/ or down/
  std::string keys;     // script lines after the line said "ready"
  std::vector<std::pair<std::string, std::string>> want;  // path from the run's directory, contents
};

// Runs one transfer: the settings send from up/ and receive into down/; the
// peer starts when the program shows its window, and says "done N" with
// its exit status at the end.
void run_transfer(const Transfer& t) {
  Dir dir;
  fs::create_directory(dir.file("up"));
  fs::create_directory(dir.file("down"));
  for (const auto& [name, data] : t.up) dir.write("up/" + name, data);
  DEFAULTS d = builtin_defaults();
  std::snprintf(d.ULPath, sizeof d.ULPath, "up/");
  std::snprintf(d.DLPath, sizeof d.DLPath, "down/");
  ASSERT_TRUE(write_defaults(dir.file("VYXTRM.DEF"), d));
  dir.write("run.vs", "waitfor ready 20000\n" + t.keys + "waitfor \"done 0\" 90000\nexit 0\n");
  const std::string peer = "printf 'ready\\r\\n'; " + t.peer +
                           " 2>peer.log; printf '\\r\\ndone %s\\r\\n' $?; exec cat >/dev/null";
  Outcome r = run_vyxterm(dir, {"--headless", "--script=run.vs", "--com1=exec:" + peer}, 120000);
  EXPECT_EQ(r.status, 0) << t.what << "\n" << r.err << dir.read("peer.log") << dir.read("up/peer.log");
  for (const auto& [path, data] : t.want) {
    EXPECT_TRUE(fs::exists(dir.file(path))) << t.what << ": " << path;
    EXPECT_TRUE(same(dir.read(path), data)) << t.what << ": " << path << " differs ("
                                          << dir.read(path).size() << " bytes, "
                                          << data.size() << " wanted)";
  }
}

const std::string kPre = "LD_PRELOAD='" VYX_PEERDELAY "' ";

TEST(ProgramTransfers, ReceiveFromTheMenuKeys) {
  const std::string a = random_bytes(5000, 1), b = random_bytes(70000, 2);
  const std::string one = random_bytes(3000, 3);
  // The protocol chooser opens on Xmodem (3): Down twice is Ymodem, three
  // times Ymodem-G, once Xmodem-1k.
  const Transfer cases[] = {
      {"PgDn, Ymodem, a batch of two from sb",
       {{"a.bin", a}, {"b.bin", b}},
       "cd up && " + kPre + "sb a.bin b.bin",
       "key PgDn\nkey Down\nkey Down\nkey Enter\n",
       {{"down/a.bin", a}, {"down/b.bin", b}}},
      {"PgDn, Ymodem-G, a batch of two from sb",
       {{"a.bin", a}, {"b.bin", b}},
       "cd up && " + kPre + "sb a.bin b.bin",
       "key PgDn\nkey Down\nkey Down\nkey Down\nkey Enter\n",
       {{"down/a.bin", a}, {"down/b.bin", b}}},
      {"PgDn, Xmodem-1k from sx -k, the name typed",
       {{"one.bin", one}},
       "cd up && " + kPre + "sx -k one.bin",
       "key PgDn\nkey Down\nkey Enter\nwait 300\ntype got.bin\nkey Enter\n",
       {{"down/got.bin", padded(one)}}},
  };
  for (const Transfer& t : cases) run_transfer(t);
}

TEST(ProgramTransfers, SendFromTheMenuKeys) {
  const std::string x = random_bytes(4000, 4), y = random_bytes(50000, 5);
  const Transfer cases[] = {
      {"PgUp, Xmodem to rx, the name typed",
       {{"x.bin", x}},
       "cd down && " + kPre + "rx -c x.out",
       "key PgUp\nkey Enter\nwait 300\ntype x.bin\nkey Enter\n",
       {{"down/x.out", padded(x)}}},
      {"PgUp, Ymodem to rb, the name typed",
       {{"y.bin", y}},
       "cd down && " + kPre + "rb",
       "key PgUp\nkey Down\nkey Down\nkey Enter\nwait 300\ntype y.bin\nkey Enter\n",
       {{"down/y.bin", y}}},
      {"PgUp, Ymodem-G starts the same sender",
       {{"y.bin", y}},
       "cd down && " + kPre + "rb",
       "key PgUp\nkey Down\nkey Down\nkey Down\nkey Enter\nwait 300\ntype y.bin\nkey Enter\n",
       {{"down/y.bin", y}}},
  };
  for (const Transfer& t : cases) run_transfer(t);
}

TEST(ProgramTransfers, AsciiBothWays) {
  // Every byte value but NUL, which the shell's printf cannot carry in
  // an argument, then a marker.
  std::string text;
  for (int i = 0; i < 3; ++i)
    for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
  Dir dir;
  dir.write("text.bin", text);
  // A capture of a program's output, ended with Esc.
  {
    Dir run;
    fs::copy_file(dir.file("text.bin"), run.file("text.bin"));
    // The program starts its output two seconds after the key typed just
    // before PgDn; what arrives while the dialogs are open waits for the
    // capture.
    run.write("run.vs", "waitfor ready 20000\ntype g\nkey PgDn\nkey Up\nkey Up\nkey Enter\n"
                        "wait 300\ntype cap.bin\nkey Enter\nwaitfor END-OF-TEXT 20000\n"
                        "key Esc\nwait 300\nexit 0\n");
    Outcome r = run_vyxterm(
        run, {"--headless", "--script=run.vs",
              "--com1=exec:printf 'ready\\r\\n'; head -c 1 >/dev/null; sleep 2; cat text.bin; "
              "printf '\\017\\033c\\r\\nEND-OF-TEXT'; exec cat >/dev/null"},
        60000);
    EXPECT_EQ(r.status, 0) << r.err;
    // Shift-in and a reset put the screen back to plain text for the marker.
    EXPECT_TRUE(run.read("cap.bin") == text + "\x0f\x1b" "c\r\nEND-OF-TEXT")
        << run.read("cap.bin").size() << " bytes captured";
  }
  // A file sent, received whole by a program on the line.
  {
    Dir run;
    fs::copy_file(dir.file("text.bin"), run.file("text.bin"));
    run.write("run.vs", "waitfor ready 20000\nkey PgUp\nkey Up\nkey Up\nkey Enter\nwait 300\n"
                        "type text.bin\nkey Enter\nwaitfor \"done 0\" 30000\nexit 0\n");
    Outcome r = run_vyxterm(
        run, {"--headless", "--script=run.vs",
              "--com1=exec:printf 'ready\\r\\n'; head -c " + std::to_string(text.size()) +
                  " > got.bin; printf '\\r\\ndone %s\\r\\n' $?; exec cat >/dev/null"},
        60000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(run.read("got.bin") == text) << run.read("got.bin").size() << " bytes received";
  }
}

}  // namespace

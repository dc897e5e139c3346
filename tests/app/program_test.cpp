// The vyxterm program as a user starts it: its refusals with their texts and
// exit statuses, its greeting on the configured port, and a scripted run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "comm/defaults.h"
#include "tests/app/program_support.h"
#include "bench/idle_child.h"
#include "tests/comm/tcppeer.h"

namespace fs = std::filesystem;

namespace {

// A PNG's pixels as netpbm decodes them (a P6 image), so that pictures
// compare by what they show, whatever the encoder made of them; empty when
// the file cannot be decoded.
std::string decoded(const std::string& png) {
  std::string out;
  FILE* p = popen(("pngtopnm '" + png + "' 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

const std::string kUsageTail =
    "Usage:\n"
    "To specify a default port other than com1,\n"
    " place the port number (1 - 4) after the name in the command line\n"
    " example: " + std::string(VYXTERM_PATH) + " 3\n";

TEST(Program, RefusalsAndTheirTexts) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string no_ems =
      "Expanded memory not detected.\n320K of expanded memory is required to run this program.\n";
  const std::string few_ems =
      "Insufficient expanded memory to run program.\n320K of expanded memory is required.\n"
      "Please free more memory before trying again.\n";
  const Case cases[] = {
      {{"?"}, 255, kUsageTail},
      {{"5"}, 255, kUsageTail},
      {{"12", "--ems-pages=0"}, 255, kUsageTail},  // before any memory check
      {{"--headless", "--ems-pages=0"}, 2, no_ems},
      {{"--headless", "--ems-pages=19"}, 2, few_ems},
  };
  Dir dir;
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    Outcome r = run_vyxterm(dir, c.args);
    EXPECT_EQ(r.status, c.status) << shown;
    EXPECT_EQ(r.err, c.err) << shown;
  }
  EXPECT_FALSE(fs::exists(dir.file("ANSI.KEY")));  // it stopped before loading anything
}

// The modem greeting goes to lines that may lead to a modem only; a program
// on the line (it used to get "ATZ" as its first input) gets the terminal's
// answer to its first question instead.
TEST(Program, TwentyPagesStartAndAProgramOnTheChosenPortGetsNoGreeting) {
  Dir dir;
  // VYXTRM.DEF names COM2; the argument 4 overrides it for this run.
  // It also names the VT100 emulation and a system directory for the tables.
  DEFAULTS d = builtin_defaults();
  d.Port = 2;
  d.Term = 2;
  std::strcpy(d.SystPath, "keys/");
  fs::create_directory(dir.file("keys"));
  ASSERT_TRUE(write_defaults(dir.file("VYXTRM.DEF"), d));
  dir.write("run.vs", "waitfor \"greeted\" 15000\nexit 4\n");
  Outcome r = run_vyxterm(dir, {"4", "--headless", "--ems-pages=20", "--com2=exec:sleep 30",
                            "--com4=exec:printf 'x\\033[6n'; head -c 6 | od -An -c > greeting; echo greeted; cat",
                            "--script=run.vs"});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_NE(dir.read("greeting").find("033   [   1   ;   2   R"), std::string::npos)
      << dir.read("greeting");
  EXPECT_EQ(fs::file_size(dir.file("keys/VT100.KEY")), 15873u);
  EXPECT_FALSE(fs::exists(dir.file("ANSI.KEY")));
}

// A program on an exec: line has a terminal of the window's size and the
// terminal description of the emulation.
TEST(Program, ProgramOnTheLineHasTheWindowSizeAndTerm) {
  const struct {
    int term;
    const char* name;
  } cases[] = {{1, "ansi"}, {2, "vt100"}};
  for (const auto& c : cases) {
    Dir dir;
    DEFAULTS d = builtin_defaults();
    d.Term = c.term;
    ASSERT_TRUE(write_defaults(dir.file("VYXTRM.DEF"), d));
    dir.write("run.vs", std::string("waitfor \"size 55 80 TERM=") + c.name + "!\" 15000\nexit 0\n");
    Outcome r = run_vyxterm(dir, {"--headless", "--com1=exec:printf 'size %s TERM=%s!' \"$(stty size)\" \"$TERM\"; exec cat",
                                  "--script=run.vs"});
    EXPECT_EQ(r.status, 0) << c.name << " " << r.err;
  }
}

TEST(Program, ScriptedSessionThroughAnEchoingLine) {
  Dir dir;
  dir.write("run.vs",
            "waitfor ready 15000\n"
            "type hello there\n"
            "waitfor \"hello there\" 5000\n"
            "screenshot shot.png\n"
            "exit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=exec:echo ready; exec cat", "--script=run.vs"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.file("shot.png")));
}

TEST(Program, UnopenableLineIsReportedOnceAndTheProgramRuns) {
  Dir dir;
  // The reason also shows in the terminal window, for a user with no console.
  dir.write("run.vs", "waitfor \"COM1 /nonexistent/ttyQ9: \" 15000\nexit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=/nonexistent/ttyQ9", "--script=run.vs"});
  EXPECT_EQ(r.status, 0) << r.err;
  size_t at = r.err.find("COM1 /nonexistent/ttyQ9");
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("COM1 /nonexistent/ttyQ9", at + 1), std::string::npos) << r.err;
}

// Ctrl-Break from the terminal the program was started in (SIGINT) does not
// end it: the main loop reads a Ctrl-C and its macro sends 0x03.
// A real program on the line prints a page of colours and cursor movements;
// the screen of the whole program is compared with the stored picture
// (VYX_UPDATE_REF=1 stores it anew).
TEST(Program, AnsiPageFromAProgramOnTheLine) {
  const char* src = std::getenv("VYX_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  const std::string demo = std::string(src) + "/tests/term/ansi_demo.sh";
  const std::string ref = std::string(src) + "/tests/app/ref/ansi_page.png";
  Dir dir;
  dir.write("run.vs", "waitfor done 20000\nwait 200\nscreenshot page.png\nexit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=exec:sh '" + demo + "'; exec cat >/dev/null",
                                "--script=run.vs"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string got = dir.read("page.png");
  ASSERT_FALSE(got.empty());
  if (std::getenv("VYX_UPDATE_REF")) {
    std::ofstream(ref, std::ios::binary) << got;
    GTEST_SKIP() << "reference stored";
  }
  const std::string want = decoded(ref);
  ASSERT_FALSE(want.empty()) << "cannot decode " << ref;
  const bool same = decoded(dir.file("page.png")) == want;
  if (!same) std::ofstream("ansi_page.actual.png", std::ios::binary) << got;
  EXPECT_TRUE(same) << "the screen differs from " << ref
                    << "; see ansi_page.actual.png in the test's folder";
}

// The main screen through the real program: each menu opened by its Alt key
// and by a click on its heading, moved through with the arrow keys and
// closed with Esc; every screen is compared with its stored picture
// (VYX_UPDATE_REF=1 stores them anew).
TEST(Program, MenusByKeyAndMouse) {
  const char* src = std::getenv("VYX_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  struct Menu {
    const char* name;
    const char* key;
    int x;  // a point on its heading
  };
  const Menu menus[] = {{"main", "Alt+M", 20},         {"transfer", "Alt+T", 90},
                        {"dialing", "Alt+D", 175},     {"scrollback", "Alt+B", 270},
                        {"setup", "Alt+S", 360}};
  std::string script = "waitfor ready 20000\n";
  std::vector<std::string> shots;
  auto shot = [&](const std::string& name) {
    script += "wait 300\nscreenshot " + name + ".png\n";
    shots.push_back(name);
  };
  for (const Menu& m : menus) {
    script += std::string("key ") + m.key + "\n";
    shot(std::string(m.name) + "_key");
    script += "key Down\nkey Down\n";
    shot(std::string(m.name) + "_down");
    script += "key Esc\n";
    script += "click " + std::to_string(m.x) + " 7\n";
    shot(std::string(m.name) + "_click");
    script += "key Esc\n";
  }
  script += "key F10\nkey Right\nkey Right\n";
  shot("f10_right");
  script += "key Left\n";
  shot("f10_left");
  script += "key Esc\n";
  shot("closed");
  script += "exit 0\n";

  Dir dir;
  dir.write("run.vs", script);
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=exec:printf 'ready\\r\\n'; exec cat", "--script=run.vs"}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  const bool update = std::getenv("VYX_UPDATE_REF") != nullptr;
  for (const std::string& name : shots) {
    const std::string got = dir.read(name + ".png");
    ASSERT_FALSE(got.empty()) << name;
    const std::string ref = std::string(src) + "/tests/app/ref/screen_" + name + ".png";
    if (update) {
      std::ofstream(ref, std::ios::binary) << got;
      continue;
    }
    const std::string want = decoded(ref);
    ASSERT_FALSE(want.empty()) << "cannot decode " << ref;
    const bool same = decoded(dir.file(name + ".png")) == want;
    if (!same) std::ofstream("screen_" + name + ".actual.png", std::ios::binary) << got;
    EXPECT_TRUE(same) << "the screen differs from " << ref;
  }
  if (update) GTEST_SKIP() << "references stored";
}

// A remote `sz` typed at a shell on the line downloads by itself into the
// download directory (here the current one), and the terminal goes on: the
// shell's next answers show.
TEST(Program, RemoteSzDownloadsWithoutAKeyAndTheTerminalGoesOn) {
  Dir dir;
  fs::create_directories(dir.file("remote"));
  std::string data;
  for (unsigned i = 0; i < 300 * 1024; ++i) data += static_cast<char>((i * 7919u) >> 3);
  dir.write("remote/hello.bin", data);
  dir.write("run.vs",
            "waitfor ready 15000\n"
            "wait 500\n"
            "type sz remote/hello.bin; echo tran$((1+1))fer-end\\r\n"
            "waitfor tran2fer-end 40000\n"
            "type echo af$((2+2))ter\\r\n"
            "waitfor af4ter 10000\n"
            "exit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=exec:stty sane; echo ready; exec /bin/sh", "--script=run.vs"},
                          60000);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.read("hello.bin") == data);
}

TEST(Program, NewPseudoTerminalIsNamedInTheWindow) {
  Dir dir;
  dir.write("run.vs", "waitfor \"COM1 is /dev/pts/\" 15000\nexit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=pty", "--script=run.vs"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Program, InterruptSendsControlCAndTheProgramGoesOn) {
  std::string bin = VYXTERM_PATH;
  setenv("VYX_BINARY_DIR", bin.substr(0, bin.rfind("/app/")).c_str(), 1);
  bench::Child c = bench::start_vyxterm(
      {"--headless", "--com1=exec:printf '\\033[6n'; head -c 6 >/dev/null; echo r >\"$READY\"; "
                     "head -c 1 | od -An -tx1 > brk; echo d >\"$READY\"; sleep 30"},
      {});
  ASSERT_TRUE(bench::wait_ready(c, 20000));
  kill(c.pid, SIGINT);
  ASSERT_TRUE(bench::wait_ready(c, 5000));
  std::ifstream in(c.dir + "/brk");
  std::string hex;
  std::getline(in, hex);
  EXPECT_EQ(hex, " 03");
  EXPECT_EQ(kill(c.pid, 0), 0);  // still running
  bench::stop(c);
}

TEST(Program, BadScriptIsRefused) {
  Dir dir;
  dir.write("bad.vs", "frobnicate\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=exec:cat", "--script=bad.vs"});
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.err.find("bad.vs:1"), std::string::npos) << r.err;
}

}  // namespace

// A line program that stores what it receives, byte for byte, in "got", and
// sends it back, so that the window shows how far it has come.
const std::string kRecorder = "--com1=exec:exec tee got";

// A script's start: once the window shows READY the main loop runs.
const std::string kReady = "type READY\\r\nwaitfor READY 30000\n";

// What the recorder stored after READY: the modem greeting a line may get
// at the end is not part of the paste.
std::string received_paste(const Dir& dir) {
  std::string got = dir.read("got");
  const std::string ready = "READY\r", greeting = "ATZ\r\n";
  size_t at = got.find(ready);
  if (at != std::string::npos) got.erase(0, at + ready.size());
  if (got.size() >= greeting.size() && got.compare(got.size() - greeting.size(), greeting.size(), greeting) == 0)
    got.resize(got.size() - greeting.size());
  return got;
}

// Lines of 64 characters with the three kinds of line end a clipboard holds;
// `lines` of them.
std::string paste_text(int lines, std::string* as_sent) {
  std::string text;
  as_sent->clear();
  const char* ends[] = {"\n", "\r\n", "\r"};
  for (int i = 0; i < lines; ++i) {
    std::string line = std::to_string(100000 + i).substr(1) + " the quick brown fox jumps over the lazy dog";
    line.resize(64, '.');
    text += line + ends[i % 3];
    *as_sent += line + "\r";
  }
  text += "END-OF-PASTE\n";
  *as_sent += "END-OF-PASTE\r";
  return text;
}

// The text of a script's `paste` line: line ends as escapes.
std::string script_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

TEST(Program, ALongPasteReachesTheLineWholeInOrderWithCarriageReturns) {
  Dir dir;
  std::string sent;
  const std::string text = paste_text(160, &sent);   // about 10 KiB
  ASSERT_GT(text.size(), 10000u);
  dir.write("run.vs", kReady + "paste " + script_escaped(text) +
                          "\nwaitfor END-OF-PASTE 30000\nexit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", kRecorder, "--script=run.vs"}, 60000);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(received_paste(dir), sent);
}

TEST(Program, EscStopsAPasteThatIsStillGoingOut) {
  Dir dir;
  std::string sent;
  const std::string text = paste_text(3000, &sent);   // about 200 KiB, paced by line
  dir.write("run.vs", kReady + "paste " + script_escaped(text) +
                          "\nwait 400\nkey Esc\nwait 200\ntype END-OF-PASTE\\r\n"
                          "waitfor END-OF-PASTE 30000\nexit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", kRecorder, "--script=run.vs"}, 60000);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string got = received_paste(dir);
  // Whole lines of the paste, then the line typed after Esc.
  const std::string typed = "END-OF-PASTE\r";
  ASSERT_GE(got.size(), typed.size());
  ASSERT_EQ(got.substr(got.size() - typed.size()), typed);
  std::string part = got.substr(0, got.size() - typed.size());
  EXPECT_GT(part.size(), 0u);
  EXPECT_LT(part.size(), sent.size() / 2);
  EXPECT_EQ(part.size() % 65, 0u);                 // stopped between lines
  EXPECT_EQ(sent.compare(0, part.size(), part), 0);
}

// A macro typed in the key-macro editor for Alt+F3 and saved is in the table
// file after a restart, and the key sends it; nothing else in the file moved.
TEST(Program, AMacroEditedAndSavedIsSentAfterARestart) {
  Dir dir;
  dir.write("first.vs", kReady + "exit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", kRecorder, "--script=first.vs"}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string before = dir.read("ANSI.KEY");
  ASSERT_EQ(before.size(), 15873u);

  dir.write("edit.vs", kReady +
                           "key Alt+K\nwait 300\nkey Alt+F3\nkey Alt+E\nwait 300\n"
                           "type hello\\\\M\nkey Enter\nwait 200\nkey Alt+S\nwait 300\n"
                           "key Enter\nwait 300\nexit 0\n");
  r = run_vyxterm(dir, {"--headless", kRecorder, "--script=edit.vs"}, 60000);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string after = dir.read("ANSI.KEY");
  ASSERT_EQ(after.size(), before.size());
  const size_t entry = 0x16A * 31;
  EXPECT_EQ(after.compare(entry, 7, std::string("hello\r\0", 7)), 0);
  EXPECT_EQ(after.substr(0, entry), before.substr(0, entry));
  EXPECT_EQ(after.substr(entry + 31), before.substr(entry + 31));

  dir.write("use.vs", kReady + "key Alt+F3\nwaitfor hello 10000\nexit 0\n");
  r = run_vyxterm(dir, {"--headless", kRecorder, "--script=use.vs"}, 60000);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(received_paste(dir).find("hello\r"), std::string::npos);
}

// The README's run command needs no serial hardware: the built-in modem
// answers at once.
TEST(Program, TheReadmeRunCommandAnswersOnAMachineWithoutSerialPorts) {
  Dir dir;
  dir.write("run.vs", "type AT\\r\nwaitfor OK 10000\nexit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=modem:", "--script=run.vs"}, 30000);
  EXPECT_EQ(r.status, 0) << r.err;
}

// Quit asks first: Alt+X then Enter ends the program with status 0; Esc, or
// Tab then Enter, goes back to the terminal, where typing still reaches the
// line (an echoing one here).  The Quit window is compared with its stored
// picture (VYX_UPDATE_REF=1 stores it anew, with docs/quitwindow.png).
TEST(Program, QuitAsksFirst) {
  struct Case {
    const char* what;
    const char* keys;  // after Alt+X
    int status;
  } cases[] = {
      {"Enter confirms", "key Enter\n", 0},
      {"Esc goes back", "key Esc\ntype back\nwaitfor back 5000\nexit 7\n", 7},
      {"Tab, Enter goes back", "key Tab\nkey Enter\ntype back\nwaitfor back 5000\nexit 7\n", 7},
  };
  for (const Case& c : cases) {
    Dir dir;
    dir.write("run.vs", std::string("type ready\nwaitfor ready 15000\nkey Alt+X\nwait 300\nscreenshot quit.png\n") +
                            c.keys + "wait 5000\nexit 9\n");
    Outcome r = run_vyxterm(dir, {"--headless", "--com1=exec:cat", "--script=run.vs"});
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    if (c.status != 0) continue;
    const char* src = std::getenv("VYX_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    const std::string ref = std::string(src) + "/tests/app/ref/screen_quit.png";
    const std::string got = dir.read("quit.png");
    ASSERT_FALSE(got.empty());
    if (std::getenv("VYX_UPDATE_REF")) {
      std::ofstream(ref, std::ios::binary) << got;
      std::ofstream(std::string(src) + "/docs/quitwindow.png", std::ios::binary) << got;
      continue;
    }
    std::ifstream in(ref, std::ios::binary);
    std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (got != want) std::ofstream("screen_quit.actual.png", std::ios::binary) << got;
    EXPECT_TRUE(got == want) << "the Quit window differs from " << ref;
  }
}

// A script's exit ends the program without asking.
TEST(Program, ScriptExitDoesNotAsk) {
  Dir dir;
  dir.write("run.vs", "type ready\nwaitfor ready 15000\nexit 5\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=exec:cat", "--script=run.vs"});
  EXPECT_EQ(r.status, 5) << r.err;
}

// Alt+C with the default name writes the 4756-byte text of the rows shown,
// after the window has scrolled; Alt+C then Quit writes nothing.
TEST(Program, ScreenShotByAltC) {
  struct Case {
    const char* what;
    const char* keys;
    bool written;
  } cases[] = {{"default name", "key Enter\n", true}, {"Quit", "key Tab\nkey Tab\nkey Enter\n", false}};
  for (const Case& c : cases) {
    Dir dir;
    DEFAULTS d = builtin_defaults();
    std::strcpy(d.DLPath, "dl/");
    fs::create_directory(dir.file("dl"));
    ASSERT_TRUE(write_defaults(dir.file("VYXTRM.DEF"), d));
    dir.write("run.vs", std::string("waitfor \"row 90\" 15000\nkey Alt+C\nwait 500\n") + c.keys +
                            "wait 500\ntype done\nwaitfor done 5000\nexit 0\n");
    // The line is raw: each row ends in CR LF.
    Outcome r = run_vyxterm(dir, {"--headless", "--com1=exec:seq -f 'row %g' 90 | sed 's/$/\r/'; exec cat",
                                  "--script=run.vs"});
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
    if (!c.written) {
      EXPECT_FALSE(fs::exists(dir.file("dl/VYXTRM.CAP"))) << c.what;
      EXPECT_FALSE(fs::exists(dir.file("VYXTRM.CAP"))) << c.what;
      continue;
    }
    const std::string img = dir.read("dl/VYXTRM.CAP");
    ASSERT_EQ(img.size(), 4756u);
    // Lines of 80 characters, LF and CR; the rows shown end with row 90 and
    // the oldest rows have scrolled away.
    for (int l = 0; l < 58; ++l) EXPECT_EQ(img.substr(size_t(l * 82 + 80), 2), "\n\r") << l;
    EXPECT_EQ(img.find("row 1 "), std::string::npos);
    const size_t last = img.find("row 90 ");
    ASSERT_NE(last, std::string::npos);
    const size_t line = last / 82;
    ASSERT_GE(line, 10u);
    for (size_t k = 1; k <= 10; ++k)
      EXPECT_EQ(img.substr((line - k) * 82, 7), "row " + std::to_string(90 - int(k)) + " ") << k;
    EXPECT_EQ(img.substr(55 * 82, 80), std::string(80, ' '));
  }
}

// The dialing directory through the program, on the built-in modem: an
// entry is added, given a number (a TCP server of the test's own) and dialed;
// the board's banner appears in the terminal window; Alt+H hangs up.
TEST(Program, DirectoryDialsATcpBoardOnTheBuiltInModemAndAltHHangsUp) {
  testpeer::tcpserver server(1);
  const std::string number = server.addr();
  std::atomic<bool> hung_up{false};
  std::thread board([&] {
    std::unique_ptr<testpeer::fdpeer> c = server.accept(60000);
    if (!c || !c->write_all("Welcome to the Test Board\r\n")) return;
    hung_up = c->sees_hangup(60000);
  });

  Dir dir;
  std::string tabs;
  for (int i = 0; i < 8; ++i) tabs += "key Tab\n";
  dir.write("run.vs",
            "type AT\\r\n"
            "waitfor OK 10000\n"
            "key Alt+A\n"            // the directory
            "key Alt+A\n"            // a new entry, "Empty"
            "key Space\n"            // marked
            "key Alt+E\n"            // its editor: the number field, the number, Done
            "key Tab\n"
            "type " + number + "\n" + tabs +
            "key Enter\n"
            "key Space\n"
            "key Alt+D\n"
            "waitfor \"Welcome to the Test Board\" 30000\n"
            "screenshot connected.png\n"
            "key Alt+H\n"
            "wait 4500\n"
            "type ATI\\r\n"
            "waitfor \"VyxTerm built-in modem\" 10000\n"
            "exit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--com1=modem:", "--script=run.vs"}, 90000);
  board.join();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(hung_up.load());
  EXPECT_TRUE(fs::exists(dir.file("connected.png")));
  // The call was counted in the list the window wrote when it closed.
  std::string list = dir.read("Phone.lst");
  ASSERT_EQ(list.size(), 2175u);
  EXPECT_EQ(list.substr(0, 6), std::string("Empty\0", 6));
  EXPECT_EQ(list.substr(30, number.size()), number);
  EXPECT_EQ(list[81], 1);  // NumCalls
}

// A character typed on a VT100 line goes out as UTF-8 (ä as C3 A4); on an
// ANSI line as its code-page byte (0x84).
TEST(Program, TypedCharactersFollowTheLinesEncoding) {
  struct Case {
    int term;
    std::string want;
  };
  for (const Case& c : {Case{2, "\xC3\xA4"}, Case{1, "\x84"}}) {
    Dir dir;
    DEFAULTS d = builtin_defaults();
    d.Term = c.term;
    ASSERT_TRUE(write_defaults(dir.file("VYXTRM.DEF"), d));
    dir.write("run.vs", kReady + "type \xC3\xA4\\r\nwait 500\nexit 0\n");
    Outcome r = run_vyxterm(dir, {"--headless", kRecorder, "--script=run.vs"}, 60000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received_paste(dir), c.want + "\r") << "emulation " << c.term;
  }
}

// The numeric keypad sends the VT100 application forms while the remote
// program has put the keypad in application mode (ESC =), and its own
// characters again once the program resets it (ESC >).  The main keys never
// change, and an ANSI line keeps the characters whatever it is sent.
TEST(Program, KeypadSendsTheApplicationFormsWhileTheRemoteSetsThem) {
  const std::string keys =
      "key KP0\nkey KP9\nkey KPDot\nkey KPComma\nkey KPEnter\nkey KPPlus\nkey KPMinus\n"
      "key KPStar\nkey KPSlash\nkey 5\nkey Enter\n";
  struct Case {
    int term;
    std::string set;
  };
  const Case cases[] = {
      {2, "\x1bOp\x1bOy\x1bOn\x1bOl\x1bOM\x1bOk\x1bOm\x1bOj\x1bOo" "5\r"},
      {1, "09.,\r+-*/5\r"},
  };
  for (const Case& c : cases) {
    Dir dir;
    DEFAULTS d = builtin_defaults();
    d.Term = c.term;
    ASSERT_TRUE(write_defaults(dir.file("VYXTRM.DEF"), d));
    // The line's program keeps what the keys send while the mode is set in
    // "set", and what they send after it is reset in "reset".
    const std::string line = "--com1=exec:printf '\\033=KEYPAD-ON\\r\\n'; dd bs=1 count=" +
                             std::to_string(c.set.size()) +
                             " of=set 2>/dev/null; printf '\\033>KEYPAD-OFF\\r\\n'; exec cat >reset";
    dir.write("run.vs", "waitfor KEYPAD-ON 30000\n" + keys +
                            "waitfor KEYPAD-OFF 30000\nkey KP5\nkey KPEnter\nkey KPPlus\nwait 500\nexit 0\n");
    Outcome r = run_vyxterm(dir, {"--headless", line, "--script=run.vs"}, 60000);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("set"), c.set) << "emulation " << c.term;
    EXPECT_EQ(dir.read("reset"), "5\r+") << "emulation " << c.term;
  }
}

// The kinds of line a port opens: settings a line really gets, programs on a
// pseudo-terminal, TCP, hang-up on close, exclusive use and open failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <dirent.h>
#include <termios.h>

#include "comm/commport.h"
#include "comm/portlines.h"
#include "tests/comm/peer.h"
#include "tests/comm/tcppeer.h"

using testpeer::fdpeer;
using testpeer::now_ms;
using testpeer::ptypair;
using testpeer::read_text;
using testpeer::tcpserver;
using testpeer::wait_for;

namespace {

// Opens port number `port` on `line` at 8N1. The port looks its line up by number, so the line is
// set before the port is constructed. Opening prints to stderr both on success (a pty's name) and
// on failure (the reason), and that text is captured and handed back through err when it is not
// null. A failed open still returns a port, so callers check Active.
std::unique_ptr<commport> open_quiet(int port, const std::string& line, std::string* err = nullptr,
                                     int baud = 9600) {
  set_port_line(port, line);
  ::testing::internal::CaptureStderr();
  auto p = std::make_unique<commport>(port, baud, 0, 8, 1);
  std::string e = ::testing::internal::GetCapturedStderr();
  if (err) *err = e;
  return p;
}

// Reads the settings back through a second descriptor on the same terminal, so a test sees what
// the kernel holds and not what the port believes it set. A path that will not open records a
// failure and gives a zeroed termios.
termios attrs(const std::string& path) {
  termios t{};
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0) << path;
  if (fd >= 0) {
    tcgetattr(fd, &t);
    ::close(fd);
  }
  return t;
}

// A scratch directory, removed with its contents when the test leaves scope. mkdtemp writes the
// final name over the X's, so the template is a writable array and not a literal.
struct tempdir {
  std::string path;
  tempdir() {
    char tmpl[] = "/tmp/vyxcommXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~tempdir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

}  // namespace

// The rate and word format as the line carries them.  A pseudo-terminal keeps
// rate, stop bits, PARODD and CMSPAR but always reads back CS8 without PARENB;
// a serial device keeps them all.
struct SettingCase {
  int baud;
  speed_t speed;
  int parity, data, stop;
  tcflag_t cflag;  // CSIZE | CSTOPB | PARENB | PARODD | CMSPAR
};

// Parity codes run 0 none, 1 even, 2 odd, 3 mark, 4 space; mark and space are CMSPAR with and
// without PARODD. The two casts are rates that do not fit 16 signed bits: 0x9600 is 38400 but
// arrives as -27136, and 0xE100 is 57600 but arrives as -7936, and both must still set the right
// speed. 4800 and 12345 are expected to come out as B2400.
const SettingCase kSettings[] = {
    {300, B300, 0, 8, 1, CS8},
    {1200, B1200, 1, 7, 1, CS7 | PARENB},
    {2400, B2400, 2, 7, 2, CS7 | CSTOPB | PARENB | PARODD},
    {9600, B9600, 3, 8, 1, CS8 | PARENB | PARODD | CMSPAR},
    {19200, B19200, 4, 5, 1, CS5 | PARENB | CMSPAR},
    {static_cast<int16_t>(0x9600), B38400, 0, 6, 2, CS6 | CSTOPB},
    {static_cast<int16_t>(0xE100), B57600, 2, 8, 1, CS8 | PARENB | PARODD},
    {4800, B2400, 0, 8, 1, CS8},
    {12345, B2400, 0, 8, 1, CS8},
};
// Masks the comparison down to the word format, so other c_cflag bits such as CLOCAL or the rate
// do not disturb it.
constexpr tcflag_t kFormat = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;

TEST(Lines, PtyCarriesRateStopBitsAndParitySense) {
  auto p = open_quiet(1, "pty");
  ASSERT_EQ(p->Active, 1);
  // All cases run on one open port, so each must also clear what the last one set: the 19200 case
  // leaves CMSPAR on and the next, without parity, must turn it off.
  for (const SettingCase& k : kSettings) {
    p->chgbaud(k.baud);
    p->chgsettings(k.parity, k.data, k.stop);
    termios t = attrs(p->linename());
    EXPECT_EQ(cfgetospeed(&t), k.speed) << k.baud;
    // For the 2400 case CS7 | CSTOPB | PARENB | PARODD becomes CS8 | CSTOPB | PARODD.
    tcflag_t want = (k.cflag & ~(CSIZE | PARENB)) | CS8;
    EXPECT_EQ(t.c_cflag & kFormat, want) << k.baud << " " << k.parity;
  }
}

TEST(Lines, DeviceGetsRawModeRateAndWordFormat) {
  ptypair pair;
  ASSERT_FALSE(pair.slave.empty());
  // The first case as opened, the others as changed on the open port.
  auto p = open_quiet(2, pair.slave, nullptr, kSettings[0].baud);
  ASSERT_EQ(p->Active, 1) << p->lasterror();
  for (const SettingCase& k : kSettings) {
    p->chgbaud(k.baud);
    p->chgsettings(k.parity, k.data, k.stop);
    termios t = attrs(pair.slave);
    EXPECT_EQ(cfgetispeed(&t), k.speed) << k.baud;
    EXPECT_EQ(cfgetospeed(&t), k.speed) << k.baud;
    // With any of these left on, the terminal would hold input back until a line end, echo it to
    // the sender, or turn control bytes into signals.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    // What the kernel keeps of the format on this kind of terminal.
    tcflag_t want = (k.cflag & ~(CSIZE | PARENB)) | CS8;
    EXPECT_EQ(t.c_cflag & kFormat, want) << k.baud;
  }
}

TEST(Lines, DeviceCarriesBytesBothWays) {
  ptypair pair;
  auto p = open_quiet(2, pair.slave);
  ASSERT_EQ(p->Active, 1) << p->lasterror();
  // The peer closes the descriptor it is given and pair closes master, so the peer gets a
  // duplicate; sharing one number would close it twice.
  fdpeer far(dup(pair.master));
  *p << "ping";
  EXPECT_EQ(far.read_n(4, 2000), "ping");
  // The length is given because the string holds a NUL, which would otherwise end it after "po".
  ASSERT_TRUE(far.write_all(std::string("po\0ng\xff", 6)));
  EXPECT_EQ(read_text(*p, 6), std::string("po\0ng\xff", 6));
  // A pseudo-terminal slave has no modem lines: it reads as a null modem.
  EXPECT_EQ(p->modstatus(), 0xB0);
  // There are no modem lines here to change, and these calls must not take the port down for that.
  p->setdsr(0);
  p->setrts(0);
  p->setbreak(1);
  p->setbreak(0);
  EXPECT_EQ(p->Active, 1);
}

TEST(Lines, DeviceCloseHangsUpAndAQuickReopenKeepsTheLineDownAMoment) {
  ptypair pair;
  auto p = open_quiet(2, pair.slave);
  ASSERT_EQ(p->Active, 1);
  fdpeer far(dup(pair.master));
  *p << "x";
  EXPECT_EQ(far.read_n(1, 2000), "x");
  p->close();
  EXPECT_TRUE(far.sees_hangup(2000)) << "the far side sees the line drop";
  long t0 = now_ms();
  ::testing::internal::CaptureStderr();
  // init gets just the port number: the line set for COM2 by open_quiet is still in force after
  // close.
  p->init(2, 9600, 0, 8, 1);
  ::testing::internal::GetCapturedStderr();
  long took = now_ms() - t0;
  ASSERT_EQ(p->Active, 1);
  EXPECT_GE(took, 240) << "DTR stays low long enough for a modem to notice";
  *p << "y";
  EXPECT_EQ(far.read_n(1, 2000), "y");
}

TEST(Lines, SecondOpenOfADeviceIsRefusedWithAClearReason) {
  ptypair pair;
  auto first = open_quiet(1, pair.slave);
  ASSERT_EQ(first->Active, 1);
  std::string err;
  // Both ports belong to this one process, so the refusal has to work between two opens of the
  // same program too.
  auto second = open_quiet(2, pair.slave, &err);
  EXPECT_EQ(second->Active, 0);
  EXPECT_EQ(second->lasterror(), "COM2 " + pair.slave + ": in use by another program");
  EXPECT_EQ(err, second->lasterror() + "\n");
  first->close();
  // The refused port object still exists here, so this open also shows that it kept no hold on the
  // device.
  auto third = open_quiet(2, pair.slave);
  EXPECT_EQ(third->Active, 1) << third->lasterror();
}

TEST(Lines, OpenFailuresNameThePortLineAndReason) {
  tempdir dir;
  std::string plain = dir.path + "/plain";
  std::ofstream(plain) << "x";
  const int dead = testpeer::refused_port();
  tcpserver live;   // what a port number taken modulo 65536 would reach
  // With live.port at 40000 this is 105536, whose low 16 bits are 40000 again: a port number cut
  // to 16 bits would connect instead of failing.
  std::string wrapped = std::to_string(live.port + 65536);
  // The twenty-digit port is larger than 64 bits can hold, so the range check must cope with
  // overflow and still quote the digits as typed.
  struct { std::string line, reason; } cases[] = {
      {plain, "not a serial device"},
      {dir.path + "/missing", "no such device"},
      {"tcp:127.0.0.1:" + std::to_string(dead), "connection refused"},
      {"tcp:nohostport", "expected tcp:HOST:PORT"},
      {"tcp:127.0.0.1:" + wrapped, "port " + wrapped + " is out of range (1 to 65535)"},
      {"tcp:127.0.0.1:0", "port 0 is out of range (1 to 65535)"},
      {"tcp:127.0.0.1:99999999999999999999", "port 99999999999999999999 is out of range (1 to 65535)"},
      {"exec:", "no command given after exec:"},
      {"", "no line given"},
  };
  for (auto& k : cases) {
    std::string err;
    auto p = open_quiet(4, k.line, &err);
    EXPECT_EQ(p->Active, 0) << k.line;
    // The line is quoted even when it is empty, which gives "COM4 : no line given".
    EXPECT_EQ(p->lasterror(), "COM4 " + k.line + ": " + k.reason);
    EXPECT_EQ(p->portstatus(), 0xFFFF);
  }
}

TEST(Lines, PtyPrintsItsNameAndAProgramConnectsByIt) {
  std::string err;
  auto p = open_quiet(1, "pty", &err);
  ASSERT_EQ(p->Active, 1);
  // One line, "COM1 is /dev/pts/N".
  const std::string lead = "COM1 is /dev/pts/";
  ASSERT_EQ(err.compare(0, lead.size(), lead), 0) << err;
  // Requires at least one character between the lead and the newline; an empty number would pass
  // the digits check below.
  ASSERT_GT(err.size(), lead.size() + 1) << err;
  ASSERT_EQ(err.back(), '\n') << err;
  // For "COM1 is /dev/pts/7\n" the lead is 17 of 19 characters, so this takes one character, "7".
  const std::string num = err.substr(lead.size(), err.size() - lead.size() - 1);
  ASSERT_EQ(num.find_first_not_of("0123456789"), std::string::npos) << err;
  const std::string path = "/dev/pts/" + num;
  fdpeer far;
  ASSERT_TRUE(far.open_tty(path));
  ASSERT_TRUE(far.write_all("hello"));
  EXPECT_EQ(read_text(*p, 5), "hello");
  *p << "there";
  EXPECT_EQ(far.read_n(5, 2000), "there");
  EXPECT_EQ(p->modstatus(), 0xB0);
}

// A program connecting to a pty line finds a terminal of the window's size.
TEST(Lines, PtyHasTheWindowSize) {
  std::string err;
  auto p = open_quiet(1, "pty", &err);
  ASSERT_EQ(p->Active, 1);
  int fd = ::open(p->linename().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  winsize ws{};
  ASSERT_EQ(ioctl(fd, TIOCGWINSZ, &ws), 0);
  ::close(fd);
  EXPECT_EQ(ws.ws_col, 80);
  EXPECT_EQ(ws.ws_row, 55);
}

TEST(Lines, OnlyLinesThatMayLeadToAModemAreGreeted) {
  const struct {
    const char* line;
    bool greeted;
  } cases[] = {{"/dev/ttyUSB0", true}, {"pty", true},           {"modem:", true},
               {"exec:cat", false},    {"tcp:host:23", false}};
  for (const auto& c : cases) EXPECT_EQ(takes_modem_commands(c.line), c.greeted) << c.line;
}

TEST(Lines, CloseHangsUpThePtyAndReopeningGivesAFreshLine) {
  auto p = open_quiet(1, "pty");
  std::string first = p->linename();
  fdpeer far;
  ASSERT_TRUE(far.open_tty(first));
  *p << "bye";
  // Read before the close, so the result does not depend on what a hang-up does to unread output.
  EXPECT_EQ(far.read_n(3, 2000), "bye");
  p->close();
  EXPECT_EQ(p->Active, 0);
  EXPECT_TRUE(far.sees_hangup(2000));

  ::testing::internal::CaptureStderr();
  p->init(1, 9600, 0, 8, 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(p->Active, 1);
  EXPECT_EQ(err, "COM1 is " + p->linename() + "\n");
  fdpeer again;
  // The name is asked for again because the reopened line is a new pty, which need not have the
  // first one's path.
  ASSERT_TRUE(again.open_tty(p->linename()));
  ASSERT_TRUE(again.write_all("back"));
  EXPECT_EQ(read_text(*p, 4), "back");
}

TEST(Lines, ExecRunsTheProgramOnARawPty) {
  auto p = open_quiet(1, "exec:cat");
  ASSERT_EQ(p->Active, 1) << p->lasterror();
  // Raw: no echo from the terminal, no CR/LF changes, every byte value passes.
  std::string data;
  for (int i = 0; i < 256; ++i) data += static_cast<char>(i);
  // In a cooked terminal these last three would mean end of file, interrupt and suspend, and would
  // end or stop cat instead of coming back.
  data += "\r\n\x04\x03\x1a";
  for (char c : data) *p << c;
  EXPECT_EQ(read_text(*p, data.size()), data);
  // cat returns each byte once; a terminal echo would have added a second copy, still waiting
  // here.
  EXPECT_EQ(p->bufferempty(), 1) << "nothing echoed twice";
}

TEST(Lines, ExecProgramGetsAHangUpOnCloseAndIsReaped) {
  tempdir dir;
  std::string mark = dir.path + "/hup";
  // The trap is set before "ready" is printed, so once that word is read the handler is known to
  // be in place. The shell runs the trap after its foreground cat has ended.
  auto p = open_quiet(1, "exec:trap 'echo hup > " + mark + "; exit 0' HUP; echo ready; cat");
  ASSERT_EQ(p->Active, 1);
  EXPECT_EQ(read_text(*p, 6), "ready\n");
  p->close();
  // The file is read at once, with no wait, so close() must not return before the program has
  // finished its hang-up handler.
  std::ifstream f(mark);
  std::string word;
  f >> word;
  EXPECT_EQ(word, "hup");
}

TEST(Lines, ExecProgramThatEndsLeavesTheLineQuiet) {
  auto p = open_quiet(1, "exec:printf done");
  ASSERT_EQ(p->Active, 1);
  EXPECT_EQ(read_text(*p, 4), "done");
  // The program is gone: nothing more comes, the carrier drops, sends fail fast.
  ASSERT_TRUE(wait_for([&] { return (p->modstatus() & 0x80) == 0; }, 2000));
  // One tenth of a second: a read from the dead line must give up with TimeOut set, not block.
  p->settmot(1);
  char c;
  *p >> c;
  EXPECT_EQ(p->TimeOut, 1);
}

TEST(Lines, TcpConnectsAndCarriesBytesBothWays) {
  tcpserver l;
  auto p = open_quiet(2, "tcp:" + l.addr());
  ASSERT_EQ(p->Active, 1) << p->lasterror();
  // The port could connect before this accept because the kernel completes connections to a
  // listening socket by itself, so one thread can play both ends.
  std::unique_ptr<fdpeer> peer = l.accept(2000);
  ASSERT_TRUE(peer);
  fdpeer& far = *peer;
  *p << "over tcp\r\n";
  EXPECT_EQ(far.read_n(10, 2000), "over tcp\r\n");
  ASSERT_TRUE(far.write_all(std::string("\0\xff back", 7)));
  EXPECT_EQ(read_text(*p, 7), std::string("\0\xff back", 7));
  // Rate and format mean nothing here and are accepted.
  p->chgbaud(300);
  p->chgsettings(1, 7, 2);
  EXPECT_EQ(p->modstatus(), 0xB0);
  // The far end hangs up: the carrier drops, with its change bit once.
  ::close(far.fd);
  // Keeps the peer's destructor from closing a number that may by then belong to another
  // descriptor.
  far.fd = -1;
  ASSERT_TRUE(wait_for([&] { return (p->modstatus() & 0x80) == 0; }, 2000));
  // CTS and DSR stay up without the carrier. The status read inside wait_for that saw the carrier
  // gone has already used up the change bit, so this second read is without it.
  EXPECT_EQ(p->modstatus(), 0x30);
}

// Another user's view of a device: the kernel's exclusive-use flag and the
// file permissions both give a reason the user can act on.
TEST(Lines, OtherUserIsToldWhyTheDeviceWillNotOpen) {
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "needs root and setpriv to act as another user";
  // Runs the probe program on the line as uid 65534 and returns its standard output. Root would
  // pass both the exclusive-use flag and the file mode, so the test cannot check them from its own
  // process.
  auto probe = [](const std::string& line) {
    std::string cmd = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " +
                      std::string(VYX_COMM_PROBE) + " '" + line + "' 2>/dev/null";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, f)) out += buf;
      pclose(f);
    }
    return out;
  };
  ptypair pair;
  ASSERT_EQ(chmod(pair.slave.c_str(), 0666), 0);
  // Shows that the other user can open the device at all, so the two refusals below come from the
  // flag and the mode.
  EXPECT_EQ(probe(pair.slave), "open\n");
  {
    // Held for this block alone, so the device is free again when the mode is checked.
    auto held = open_quiet(2, pair.slave);
    ASSERT_EQ(held->Active, 1);
    EXPECT_EQ(probe(pair.slave), "COM1 " + pair.slave + ": in use by another program\n");
  }
  ASSERT_EQ(chmod(pair.slave.c_str(), 0600), 0);
  EXPECT_EQ(probe(pair.slave), "COM1 " + pair.slave + ": permission denied\n");
}

// Opening and closing again and again leaves no descriptor, thread or child
// behind.
TEST(Lines, RepeatedOpenAndCloseLeavesNothingBehind) {
  // The count includes ".", ".." and the descriptor opendir itself uses. These are the same in
  // both counts, so comparing them is still exact.
  auto count_fds = [] {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
      while (readdir(d)) ++n;
      closedir(d);
    }
    return n;
  };
  set_port_line(1, "exec:cat");
  set_port_line(2, "pty");
  int before = count_fds();
  for (int i = 0; i < 20; ++i) {
    ::testing::internal::CaptureStderr();
    // Both ports are destroyed at the end of each round, so the last pair is closed too before the
    // final count.
    commport a(1, 9600, 0, 8, 1), b(2, 9600, 0, 8, 1);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(a.Active + b.Active, 2);
    char c = static_cast<char>('a' + i);
    a << c;
    char r = 0;
    a >> r;
    EXPECT_EQ(r, c);
  }
  EXPECT_EQ(count_fds(), before);
  int st;
  // With WNOHANG a child still running would give 0 and an unreaped one its pid; -1 with ECHILD
  // means no child is left in either state.
  EXPECT_EQ(waitpid(-1, &st, WNOHANG), -1) << "every child was reaped";
  EXPECT_EQ(errno, ECHILD);
}

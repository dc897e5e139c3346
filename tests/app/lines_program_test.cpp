// The program and its line as a user meets them: the rate given on the
// command line, settings out of range, a line that ends under the program,
// and the signals that end it.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <termios.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "comm/defaults.h"
#include "tests/app/program_support.h"
#include "tests/comm/tcppeer.h"

namespace {

TEST(ProgramLine, RateOnTheCommandLine) {
  struct Case {
    std::string arg;
    int status;
    std::string err;  // a part of what it says on the error stream
  };
  const Case cases[] = {
      {"--rate=115200", 0, ""},
      {"--rate=921600", 0, ""},
      {"--rate=12345", 255, "unsupported rate in --rate=12345; the rates are 300 1200 2400"},
      {"--rate=49664", 255, "unsupported rate"},  // 115200's stored pattern is no rate
      {"--rate=", 255, "unsupported rate"},
  };
  for (const Case& c : cases) {
    Dir dir;
    const std::string rate = c.arg.substr(7);
    // The line itself says the rate it was set to.
    dir.write("run.vs", "waitfor \"speed " + rate + "\" 15000\nexit 0\n");
    Outcome r = run_vyxterm(dir, {"--headless", c.arg, "--script=run.vs",
                                  "--com1=exec:printf 'speed %s\\r\\n' \"$(stty speed)\"; cat"});
    EXPECT_EQ(r.status, c.status) << c.arg << "\n" << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.arg << "\n" << r.err;
    EXPECT_FALSE(fs::exists(dir.file("VYXTRM.DEF"))) << c.arg;  // nothing saved
  }
}

TEST(ProgramLine, SettingsOutOfRangeTakeTheirDefaultsAndTheUserIsTold) {
  Dir dir;
  DEFAULTS d = builtin_defaults();
  d.Baud = 25836;
  d.Term = 7;
  d.Duplex = 2;
  d.ILft = -1;
  ASSERT_TRUE(write_defaults(dir.file("VYXTRM.DEF"), d));
  dir.write("run.vs",
            "waitfor \"VYXTRM.DEF: Baud, Term, Duplex, ILft out of range; the defaults are "
            "used\" 15000\n"
            "waitfor \"speed 2400\" 15000\n"
            "exit 0\n");
  Outcome r = run_vyxterm(
      dir, {"--headless", "--script=run.vs",
            "--com1=exec:printf 'speed %s\\r\\n' \"$(stty speed)\"; cat"}, 40000);
  EXPECT_EQ(r.status, 0) << r.err;
}

// A TCP peer on the loopback that sends a greeting and closes.
struct ClosingPeer {
  testpeer::tcpserver server{1};
  std::thread t;
  ClosingPeer() {
    t = std::thread([this] {
      std::unique_ptr<testpeer::fdpeer> c = server.accept(60000);
      if (!c) return;
      c->write_all("hello from the peer\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    });
  }
  ~ClosingPeer() {
    ::shutdown(server.lfd, SHUT_RDWR);  // a wait for a connection still going ends
    if (t.joinable()) t.join();
  }
};

TEST(ProgramLine, ALineThatEndsIsToldOnceAndTypedKeysAreNotSwallowedSilently) {
  ClosingPeer peer;
  ASSERT_NE(peer.server.port, 0);
  const std::string tcp = "tcp:" + peer.server.addr();
  struct Case {
    std::string line, first, told;
  };
  const Case cases[] = {
      {"exec:echo bye", "bye", "COM1 exec:echo bye: the program on the line has ended"},
      {tcp, "hello from the peer", "COM1 " + tcp + ": the remote side closed the connection"},
  };
  for (const Case& c : cases) {
    Dir dir;
    dir.write("run.vs", "waitfor \"" + c.first + "\" 15000\n"
                        "waitfor \"" + c.told + "\" 10000\n"
                        "type x\n"
                        "waitfor \"COM1 is closed: typed keys are not sent\" 5000\n"
                        "exit 0\n");
    Outcome r = run_vyxterm(dir, {"--headless", "--script=run.vs", "--com1=" + c.line});
    EXPECT_EQ(r.status, 0) << c.line << "\n" << r.err;
  }
}

TEST(ProgramLine, TermAndHangUpEndTheProgramThroughItsShutdown) {
  for (int sig : {SIGTERM, SIGHUP}) {
    // The line is a new pseudo-terminal held by the test, which sees the
    // modem greeting once the main loop runs.  (The "ATZ" of the shutdown
    // goes out just before the pseudo-terminal hangs up, which may drop it.)
    Dir dir;
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.path.c_str()) != 0) _exit(126);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err[1], 2);
      close(err[0]);
      execl(VYXTERM_PATH, VYXTERM_PATH, "--headless", "--com1=pty", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(err[1]);
    // Whatever happens below, the program does not outlive the test.
    struct Reaper {
      pid_t pid;
      ~Reaper() {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
          kill(pid, SIGKILL);
          waitpid(pid, nullptr, 0);
        }
      }
    } reaper{pid};
    // "COM1 is /dev/pts/N" on its error stream names the line.
    std::string said_err;
    char ch;
    while (said_err.find('\n') == std::string::npos && read(err[0], &ch, 1) == 1) said_err += ch;
    const std::string tag = "COM1 is ";
    ASSERT_EQ(said_err.rfind(tag, 0), 0u) << said_err;
    const std::string slave = said_err.substr(tag.size(), said_err.find('\n') - tag.size());
    int fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0) << slave;
    termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    std::string said;
    auto read_some = [&](int ms) {
      pollfd q{fd, POLLIN, 0};
      if (poll(&q, 1, ms) != 1) return false;
      char buf[256];
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return false;
      said.append(buf, static_cast<size_t>(n));
      return true;
    };
    while (said.size() < 5 && read_some(20000)) {
    }
    EXPECT_EQ(said, "ATZ\r\n") << sig;  // the main loop runs
    kill(pid, sig);
    // What it says on its error stream once the shutdown is over.
    while (read(err[0], &ch, 1) == 1) said_err += ch;
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    reaper.pid = -1;
    EXPECT_TRUE(WIFEXITED(st)) << sig;
    EXPECT_EQ(WEXITSTATUS(st), 0) << sig << "\n" << said_err;
    EXPECT_NE(said_err.find(std::string(": ended by ") + (sig == SIGTERM ? "SIGTERM" : "SIGHUP")),
              std::string::npos)
        << said_err;
    close(fd);
    close(err[0]);
  }
}

TEST(ProgramLine, RateChosenAndSavedHoldsItsPatternAndComesBack) {
  Dir dir;
  // Setup, Baud: from 2400 (item 3) down five items to 115200; the line
  // reports its rate after each key; then Setup, Save Config (ten steps down
  // from the heading).
  const std::string line =
      "--com1=exec:printf 'ready\\r\\n'; while head -c 1 >/dev/null; do "
      "printf '[%s]\\r\\n' \"$(stty speed)\"; done";
  dir.write("run.vs",
            "waitfor ready 20000\n"
            "key Alt+U\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Enter\n"
            "type x\nwaitfor [115200] 10000\n"
            "key Alt+S\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\n"
            "key Down\nkey Down\nkey Enter\nwait 500\nexit 0\n");
  Outcome r = run_vyxterm(dir, {"--headless", "--script=run.vs", line}, 60000);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string def = dir.read("VYXTRM.DEF");
  ASSERT_EQ(def.size(), 138u);
  EXPECT_EQ(static_cast<unsigned char>(def[122]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>(def[123]), 0xC2);
  // A new start runs the line at the saved rate.
  dir.write("again.vs", "waitfor ready 20000\ntype x\nwaitfor [115200] 10000\nexit 0\n");
  r = run_vyxterm(dir, {"--headless", "--script=again.vs", line}, 60000);
  EXPECT_EQ(r.status, 0) << r.err;
}

}  // namespace

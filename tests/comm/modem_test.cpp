// The built-in modem ("modem:") through a real port: AT commands and result
// codes, dialing TCP servers of the test's own, on-line data both ways, the
// +++ escape, hang-ups, and telnet negotiation.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "comm/commport.h"
#include "comm/modemline.h"
#include "comm/portlines.h"
#include "host/clock.h"
#include "tests/comm/tcppeer.h"

using namespace testpeer;

namespace {

constexpr int kPort = 2;
const std::string IAC = "\xff";

struct ModemPort : ::testing::Test {
  void SetUp() override {
    set_port_line(kPort, "modem:");
    port = std::make_unique<commport>(kPort, 2400, 0, 8, 1);
    ASSERT_EQ(port->Active, 1) << port->lasterror();
  }
  void TearDown() override {
    port.reset();
    set_modem_aliases("");
  }
  // Sends a command line and returns what the modem answered up to `until`.
  std::string ask(const std::string& line, const std::string& until = "OK\r\n") {
    *port << line;
    std::string seen;
    EXPECT_TRUE(port_says(*port, until, seen)) << "asked " << line << ", got: " << seen;
    return seen;
  }
  std::unique_ptr<commport> port;
};

std::string all_bytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

TEST_F(ModemPort, AnswersCommandsAsAHayesModem) {
  struct Case { const char* line; const char* answer; };
  // Run in order on one modem: each line's whole answer, echo included.
  const Case cases[] = {
      {"AT\r", "AT\r\r\nOK\r\n"},
      {"at e1 v1\r", "at e1 v1\r\r\nOK\r\n"},
      {"ATS12?\r", "ATS12?\r\r\n050\r\n\r\nOK\r\n"},
      {"ATS12=25S2?\r", "ATS12=25S2?\r\r\n043\r\n\r\nOK\r\n"},
      {"ATS12?\r", "ATS12?\r\r\n025\r\n\r\nOK\r\n"},
      {"ATS9=1\r", "ATS9=1\r\r\nERROR\r\n"},
      {"ATS3=200\r", "ATS3=200\r\r\nERROR\r\n"},
      {"ATJ\r", "ATJ\r\r\nERROR\r\n"},
      {"ATE2\r", "ATE2\r\r\nERROR\r\n"},
      {"ATX4L1M0&C1&D2\r", "ATX4L1M0&C1&D2\r\r\nOK\r\n"},
      {"ATA\r", "ATA\r\r\nNO CARRIER\r\n"},
      {"ATO\r", "ATO\r\r\nNO CARRIER\r\n"},
      {"ATH0\r", "ATH0\r\r\nOK\r\n"},
      {"noise AT\r", "noise AT\r\r\nOK\r\n"},
      {"A/", "A/\r\r\nOK\r\n"},
      {"ATV0\r", "ATV0\r0\r"},
      {"ATJ\r", "ATJ\r4\r"},
      {"ATE0\r", "ATE0\r0\r"},
      {"ATV1\r", "\r\nOK\r\n"},
      {"ATQ1\r", ""},
      {"ATQ0\r", "\r\nOK\r\n"},
      {"ATE1 Z\r", "\r\nOK\r\n"},
      {"ATS12?\r", "ATS12?\r\r\n050\r\n\r\nOK\r\n"},
  };
  for (const Case& c : cases) {
    *port << c.line;
    std::string want = c.answer;
    std::string got = read_text(*port, want.size(), 5);
    EXPECT_EQ(got, want) << "line " << c.line;
  }
}

TEST_F(ModemPort, BackspaceEditsTheCommandLine) {
  ask("ATE0\r");
  *port << "ATS7=4\b5\r";
  std::string seen;
  ASSERT_TRUE(port_says(*port, "OK\r\n", seen));
  std::string answer = ask("ATS7?\r");
  EXPECT_NE(answer.find("\r\n005\r\n"), std::string::npos) << answer;
}

TEST_F(ModemPort, DialOutcomesFollowWhatTheFarEndDoes) {
  tcpserver listening;
  int refused = refused_port();
  std::string aliases = ::testing::TempDir() + "/modem_aliases";
  {
    std::ofstream f(aliases);
    f << "# the test's own numbers\n"
      << "555-1234 " << listening.addr() << "\n"
      << "5550000 127.0.0.1:" << refused << "   # nobody home\n";
  }
  set_modem_aliases(aliases);
  ask("ATE0S12=5\r");  // guard times of 100 ms
  struct Case { std::string dial, answer; };
  const Case cases[] = {
      {"ATDT " + listening.addr() + "\r", "CONNECT"},
      {"ATDT(555) 9999\r", "NO CARRIER"},          // a number that is not in the file
      {"ATDT(555) 1234\r", "CONNECT"},             // from the alias file, written otherwise
      {"ATDT555 1234\r", "CONNECT"},               // from the alias file
      {"ATDT127.0.0.1:" + std::to_string(refused) + "\r", "BUSY"},
      {"ATDP5550000\r", "BUSY"},
      {"ATD5551111\r", "NO CARRIER"},
      {"ATDT\r", "NO CARRIER"},
      {"ATDT 127.0.0.1:99999\r", "NO CARRIER"},
      {"ATDT300.1.1.1\r", "NO CARRIER"},
  };
  for (const Case& c : cases) {
    std::string seen;
    *port << c.dial;
    EXPECT_TRUE(port_says(*port, c.answer + "\r\n", seen)) << c.dial << " gave " << seen;
    if (c.answer == "CONNECT") {
      auto conn = listening.accept();
      ASSERT_TRUE(conn);
      EXPECT_EQ(port->modstatus() & 0xB0, 0xB0);  // CTS, DSR and CD
      *port << "ATH\r";  // on line this is data, not a command
      EXPECT_EQ(conn->read_n(4), "ATH\r");
      delay(150);
      *port << "+++";
      seen.clear();
      EXPECT_TRUE(port_says(*port, "OK\r\n", seen));
      ask("ATH\r");
      EXPECT_TRUE(conn->sees_hangup(5000));
      EXPECT_EQ(port->modstatus() & 0xB0, 0x30);  // CD down
    }
  }
}

TEST_F(ModemPort, OnLineDataIsEightBitCleanBothWaysWithAPlainServer) {
  tcpserver srv;
  ask("ATDT" + srv.addr() + "\r", "CONNECT\r\n");
  auto conn = srv.accept();
  ASSERT_TRUE(conn);
  std::string bytes = all_bytes() + all_bytes();
  ASSERT_TRUE(conn->write_all(bytes));
  EXPECT_EQ(read_text(*port, bytes.size()), bytes);
  port->sendrun(bytes.data(), bytes.size());
  EXPECT_EQ(conn->read_n(bytes.size()), bytes);
}

TEST_F(ModemPort, RemoteCloseGivesNoCarrierAndCommandModeAgain) {
  tcpserver srv;
  ask("ATDT" + srv.addr() + "\r", "CONNECT\r\n");
  auto conn = srv.accept();
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->write_all("bye\r\n"));
  conn.reset();
  std::string seen;
  EXPECT_TRUE(port_says(*port, "bye\r\n\r\nNO CARRIER\r\n", seen)) << seen;
  EXPECT_EQ(port->modstatus() & 0x80, 0);
  ask("AT\r");
}

TEST_F(ModemPort, EscapeNeedsItsGuardTimesAndOnLineReturns) {
  tcpserver srv;
  ask("ATS12=10\r");  // 200 ms
  ask("ATDT" + srv.addr() + "\r", "CONNECT\r\n");
  auto conn = srv.accept();
  ASSERT_TRUE(conn);
  // Data right before the pluses: no escape, all of it goes through.
  *port << "x+++";
  EXPECT_EQ(conn->read_n(4), "x+++");
  EXPECT_EQ(read_text(*port, 1, 6), "");
  // With the guard times it is one.
  delay(300);
  *port << "+++";
  std::string seen;
  EXPECT_TRUE(port_says(*port, "\r\nOK\r\n", seen)) << seen;
  EXPECT_EQ(conn->read_n(3), "+++");
  EXPECT_EQ(port->modstatus() & 0x80, 0x80);  // still connected
  // Off line, what the far end sends waits for ATO.
  ASSERT_TRUE(conn->write_all("held"));
  ask("ATO\r", "CONNECT\r\n");
  EXPECT_EQ(read_text(*port, 4), "held");
  *port << "more";
  EXPECT_EQ(conn->read_n(4), "more");
}

TEST_F(ModemPort, DroppingDtrHangsUp) {
  tcpserver srv;
  ask("ATDT" + srv.addr() + "\r", "CONNECT\r\n");
  auto conn = srv.accept();
  ASSERT_TRUE(conn);
  port->setdsr(0);
  std::string seen;
  EXPECT_TRUE(port_says(*port, "NO CARRIER\r\n", seen)) << seen;
  EXPECT_TRUE(conn->sees_hangup(5000));
  port->setdsr(1);
}

TEST_F(ModemPort, AKeyCancelsADialStillInProgress) {
  // A listening socket whose queue is full leaves further connections hanging.
  tcpserver full(0);
  std::vector<std::unique_ptr<fdpeer>> fill;
  for (int i = 0; i < 4; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(full.port));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fill.push_back(std::make_unique<fdpeer>(fd));
  }
  delay(100);
  ask("ATE0S7=2\r");
  *port << ("ATDT" + full.addr() + "\r");
  std::string seen;
  EXPECT_TRUE(port_says(*port, "NO ANSWER\r\n", seen, 15000)) << seen;
  *port << ("ATDT" + full.addr() + "\r");
  delay(200);
  *port << "\r";
  seen.clear();
  EXPECT_TRUE(port_says(*port, "NO CARRIER\r\n", seen)) << seen;
}

// The server side of telnet for the tests: undoubles IAC IAC, answers DO
// BINARY with WILL BINARY, records the options it was sent.
struct telnetpeer {
  fdpeer& c;
  std::string raw, data, options;
  int st = 0;
  unsigned char cmd = 0;
  explicit telnetpeer(fdpeer& conn) : c(conn) {}
  void pump_until(std::size_t data_bytes, int ms = 5000) {
    long end = now_ms() + ms;
    while (data.size() < data_bytes && now_ms() < end) {
      std::string got = c.read_n(1, 50);
      for (char ch : got) take(static_cast<unsigned char>(ch));
    }
  }
  void take(unsigned char b) {
    raw.push_back(static_cast<char>(b));
    if (st == 0) {
      if (b == 255) st = 1; else data.push_back(static_cast<char>(b));
    } else if (st == 1) {
      if (b == 255) { data.push_back('\xff'); st = 0; }
      else if (b >= 251) { cmd = b; st = 2; }
      else st = 0;
    } else {
      options += std::string{'\xff', static_cast<char>(cmd), static_cast<char>(b)};
      if (cmd == 253 && b == 0) c.write_all(IAC + "\xfb" + std::string(1, '\0'));  // WILL BINARY
      st = 0;
    }
  }
  static std::string doubled(const std::string& s) {
    std::string r;
    for (char ch : s) {
      r.push_back(ch);
      if (ch == '\xff') r.push_back(ch);
    }
    return r;
  }
};

TEST_F(ModemPort, TelnetServerIsAnsweredAndBinaryPathIsClean) {
  tcpserver srv;
  ask("ATDT" + srv.addr() + "\r", "CONNECT\r\n");
  auto conn = srv.accept();
  ASSERT_TRUE(conn);
  telnetpeer tp(*conn);
  // WILL ECHO, DO BINARY, WILL STATUS (refused), DO TERMINAL-TYPE (refused),
  // a subnegotiation and a NOP, then a banner.
  std::string hello = IAC + "\xfb\x01" + IAC + "\xfd" + std::string(1, '\0') + IAC + "\xfb\x05" +
                      IAC + "\xfd\x18" + IAC + "\xfa\x18\x01" + IAC + "\xf0" + IAC + "\xf1" +
                      "Welcome\r\n";
  ASSERT_TRUE(conn->write_all(hello));
  EXPECT_EQ(read_text(*port, 9), "Welcome\r\n");
  *port << "x";
  tp.pump_until(1);
  EXPECT_EQ(tp.data, "x");
  const std::string want[] = {
      IAC + "\xfd" + std::string(1, '\0'),  // DO BINARY
      IAC + "\xfb" + std::string(1, '\0'),  // WILL BINARY
      IAC + "\xfd\x01",                     // DO ECHO
      IAC + "\xfe\x05",                     // DONT STATUS
      IAC + "\xfc\x18",                     // WONT TERMINAL-TYPE
  };
  for (const std::string& w : want)
    EXPECT_NE(tp.options.find(w), std::string::npos) << "missing option answer";
  // 0xFF is doubled on the wire and single on both ends; CR passes alone.
  std::string bytes = all_bytes() + "\r" + all_bytes();
  tp.data.clear();
  tp.raw.clear();
  port->sendrun(bytes.data(), bytes.size());
  tp.pump_until(bytes.size());
  EXPECT_EQ(tp.data, bytes);
  EXPECT_EQ(tp.raw, telnetpeer::doubled(bytes));
  ASSERT_TRUE(conn->write_all(telnetpeer::doubled(bytes)));
  EXPECT_EQ(read_text(*port, bytes.size()), bytes);
}

TEST_F(ModemPort, TelnetWithoutBinaryKeepsTheNetworkLineEndings) {
  tcpserver srv;
  ask("ATDT" + srv.addr() + "\r", "CONNECT\r\n");
  auto conn = srv.accept();
  ASSERT_TRUE(conn);
  // The server refuses binary both ways: CR NUL is a bare CR.
  ASSERT_TRUE(conn->write_all(IAC + "\xfb\x03" + IAC + "\xfc" + std::string(1, '\0') + IAC +
                              "\xfe" + std::string(1, '\0') + "a\r" + std::string(1, '\0') +
                              "b\r\nc"));
  EXPECT_EQ(read_text(*port, 6), "a\rb\r\nc");
  *port << "up\rdown\r\n";
  std::string raw = conn->read_n(64, 1000);
  EXPECT_NE(raw.find(std::string("up\r") + '\0' + "down\r\n"), std::string::npos);
}

}  // namespace

// A Ymodem download through the built-in modem from a telnet board of the
// test's own: the board negotiates binary mode and doubles 0xFF, sb sends
// the files behind it, and every byte arrives as it was.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "tests/comm/tcppeer.h"
#include "tests/xfer/xfer_support.h"
#include "xfer/xyrecv.h"

namespace {

const char IAC = '\xff';

// The board: after the connection it offers and asks for binary mode, then
// relays between the connection (telnet) and a peer program (raw bytes).
void board(testpeer::tcpserver& srv, const std::string& cmd, std::atomic<bool>& done) {
  auto conn = srv.accept(20000);
  if (!conn) return;
  conn->write_all(std::string{IAC, '\xfb', '\x01', IAC, '\xfb', '\x03', IAC, '\xfd', '\0', IAC,
                              '\xfb', '\0'} +
                  "Welcome\r\n");
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[1]);
    close(out[0]);
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  int st = 0;  // telnet decoding of what the modem sends: 0 data, 1 IAC, 2 option
  bool open_out = true;
  char buf[8192];
  while (open_out) {
    pollfd p[2] = {{conn->fd, POLLIN, 0}, {out[0], POLLIN, 0}};
    if (::poll(p, 2, 1000) <= 0) continue;
    if (p[0].revents & (POLLIN | POLLHUP)) {
      ssize_t n = ::read(conn->fd, buf, sizeof buf);
      if (n == 0) break;
      std::string data;
      for (ssize_t i = 0; i < n; ++i) {
        char c = buf[i];
        if (st == 0) {
          if (c == IAC) st = 1; else data.push_back(c);
        } else if (st == 1) {
          if (c == IAC) { data.push_back(c); st = 0; }
          else st = (static_cast<unsigned char>(c) >= 251) ? 2 : 0;
        } else {
          st = 0;  // both sides asked for binary already: the answers need no answer
        }
      }
      if (!data.empty() && ::write(in[1], data.data(), data.size()) < 0) break;
    }
    if (p[1].revents & (POLLIN | POLLHUP)) {
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) {
        open_out = false;
        break;
      }
      std::string enc;
      for (ssize_t i = 0; i < n; ++i) {
        enc.push_back(buf[i]);
        if (buf[i] == IAC) enc.push_back(IAC);
      }
      if (!conn->write_all(enc, 20000)) break;
    }
  }
  close(in[1]);
  close(out[0]);
  waitpid(pid, &st, 0);
  done = true;
}

TEST(ModemTransfer, YmodemFromATelnetBoardArrivesWhole) {
  xt::TempDir t;
  xt::fs::create_directories(t / "up");
  xt::fs::create_directories(t / "down");
  // Every byte value many times, with runs of 0xFF and carriage returns.
  std::string a = xt::random_bytes(100 * 1024, 7) + std::string(3000, IAC) + "\r\r\n\r" +
                  std::string(1, '\0'), b;
  for (int i = 0; i < 4096; ++i) b.push_back(static_cast<char>(i & 0xFF));
  xt::write_file(t / "up/a.bin", a);
  xt::write_file(t / "up/b.bin", b);

  testpeer::tcpserver srv;
  std::atomic<bool> done{false};
  std::thread th(board, std::ref(srv), xt::through_sim(t / "up", "", "sb -q a.bin b.bin"),
                 std::ref(done));
  int r = 0;
  {
    auto port = xt::open_port("modem:");
    ASSERT_EQ(port->Active, 1);
    *port << "ATE0\r";
    std::string seen;
    ASSERT_TRUE(testpeer::port_says(*port, "OK\r\n", seen));
    *port << ("ATDT " + srv.addr() + "\r");
    seen.clear();
    ASSERT_TRUE(testpeer::port_says(*port, "Welcome\r\n", seen, 20000)) << seen;
    EXPECT_NE(seen.find("CONNECT"), std::string::npos);
    DEFAULTS d;
    std::snprintf(d.DLPath, sizeof d.DLPath, "%s/", (t / "down").c_str());
    r = RecvY(*port, 1, d);
  }
  th.join();
  EXPECT_EQ(r, 1);
  EXPECT_TRUE(xt::read_file(t / "down/a.bin") == a);
  EXPECT_TRUE(xt::read_file(t / "down/b.bin") == b);
  EXPECT_TRUE(done.load());
}

}  // namespace

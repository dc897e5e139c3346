// The port with socat as the program on the line.
#include <gtest/gtest.h>

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "comm/commport.h"
#include "comm/portlines.h"
#include "tests/comm/peer.h"

using testpeer::fdpeer;


// socat relays between its standard input/output (this port's pty) and a TCP
// listener of the test, so every byte crosses a real program both ways.
TEST(Interop, ExecSocatRelaysBytesBothWays) {
  int ls = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(ls, 1), 0);
  socklen_t len = sizeof a;
  getsockname(ls, reinterpret_cast<sockaddr*>(&a), &len);
  int port = ntohs(a.sin_port);

  set_port_line(1, "exec:socat -b 65536 - TCP:127.0.0.1:" + std::to_string(port));
  ::testing::internal::CaptureStderr();
  commport p(1, 9600, 0, 8, 1);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(p.Active, 1) << p.lasterror();
  pollfd pf{ls, POLLIN, 0};
  ASSERT_GT(::poll(&pf, 1, 5000), 0);
  fdpeer far(::accept4(ls, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  ::close(ls);

  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>((i * 31 + i / 256) & 0xFF);
  for (char c : data) p << c;
  EXPECT_EQ(far.read_n(data.size(), 10000), data);

  ASSERT_TRUE(far.write_all(data));
  EXPECT_EQ(testpeer::read_text(p, data.size(), 30), data);

  // The far end closes: socat ends, and the port's line goes quiet.
  ::close(far.fd);
  far.fd = -1;
  EXPECT_TRUE(testpeer::wait_for([&] { return (p.modstatus() & 0x80) == 0; }, 5000));
}

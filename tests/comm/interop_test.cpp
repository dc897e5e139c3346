// The port with socat as the program on the line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comm/commport.h"
#include "comm/portlines.h"
#include "tests/comm/peer.h"
#include "tests/comm/tcppeer.h"

using testpeer::fdpeer;


// socat relays between its standard input/output (this port's pty) and a TCP
// listener of the test, so every byte crosses a real program both ways.
TEST(Interop, ExecSocatRelaysBytesBothWays) {
  testpeer::tcpserver ls(1);
  set_port_line(1, "exec:socat -b 65536 - TCP:" + ls.addr());
  ::testing::internal::CaptureStderr();
  commport p(1, 9600, 0, 8, 1);
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(p.Active, 1) << p.lasterror();
  std::unique_ptr<fdpeer> peer = ls.accept(5000);
  ASSERT_TRUE(peer);
  fdpeer& far = *peer;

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

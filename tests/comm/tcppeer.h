// TCP servers of the tests' own on 127.0.0.1: a listening socket on a free
// port and the accepted connection, with sleeping reads and writes (the
// sleeping helpers of fdpeer), and a telnet server side that negotiates.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <string>

#include "tests/comm/peer.h"

namespace testpeer {

struct tcpserver {
  int lfd = -1;
  int port = 0;
  explicit tcpserver(int backlog = 8) {
    lfd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(lfd, backlog);
    socklen_t len = sizeof a;
    getsockname(lfd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  ~tcpserver() { if (lfd >= 0) ::close(lfd); }
  // The next connection, or null when none comes within ms.
  std::unique_ptr<fdpeer> accept(int ms = 10000) {
    pollfd p{lfd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return nullptr;
    int fd = ::accept4(lfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<fdpeer>(fd);
  }
  std::string addr() const { return "127.0.0.1:" + std::to_string(port); }
};

// A port on which nobody listens: connections to it are refused.
inline int refused_port() {
  tcpserver s;
  int p = s.port;
  return p;  // closed when s goes
}

// Waits until `text` is among what the port has sent, reading it from the
// port into `seen`; false when it does not come within ms.
inline bool port_says(commport& p, const std::string& text, std::string& seen, int ms = 10000) {
  long end = now_ms() + ms;
  p.settmot(1);
  char c;
  while (seen.find(text) == std::string::npos) {
    if (now_ms() > end) return false;
    p >> c;
    if (!p.TimeOut) seen += c;
  }
  return true;
}

}  // namespace testpeer

/*
 * Makes TCP connections in two ways that share the name lookup. open() splits the text, tries each
 * address in turn and blocks until one connects or all have failed. start() blocks only for the
 * lookup, copies the addresses and begins the first connection; the caller then repeats
 * progress(), which moves on through next_address() until the state is no longer PENDING. Either
 * way the socket stays non-blocking, which is why write() can report that nothing was taken.
 */
#include "host/tcpline.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace host {

namespace {
// The limit is for each address, not for the whole attempt: with three silent addresses open() can
// take 45 seconds.
constexpr int kConnectMs = 15000;

// Looks `host` and `port` up for a stream connection: 0 with *res set (the
// caller frees it), or the resolver's error code.
int look_up(const std::string& host, const std::string& port, addrinfo** res) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  *res = nullptr;
  return getaddrinfo(host.c_str(), port.c_str(), &hints, res);
}

// "cannot find HOST: why" for a resolver error code, the reason in lower case.
std::string lookup_failure(const std::string& host, int g) {
  // For EAI_SYSTEM the cause is in errno, so this has to run before another call can change it.
  std::string why = g == EAI_SYSTEM ? reason(errno) : gai_strerror(g);
  if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') why[0] = static_cast<char>(why[0] - 'A' + 'a');
  return "cannot find " + host + ": " + why;
}

// Connects one address, sleeping on the socket for at most kConnectMs.
int connect_one(const addrinfo* a, int& err) {
  // Non-blocking from the start, so that connect() returns at once and the wait is bounded by
  // poll().
  int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      err = errno;
      ::close(fd);
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    // Becoming writable only means that the attempt has ended; SO_ERROR then tells whether it
    // succeeded (0) or why it failed.
    int r = ::poll(&p, 1, kConnectMs);
    int soerr = 0;
    socklen_t len = sizeof soerr;
    if (r <= 0) {
      soerr = ETIMEDOUT;
    } else if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len) != 0) {
      soerr = errno;
    }
    if (soerr != 0) {
      err = soerr;
      ::close(fd);
      return -1;
    }
  }
  return fd;
}
}  // namespace

bool tcpline::split(const std::string& hostport, std::string& host, std::string& port,
                    std::string& error) {
  host.clear();
  port.clear();
  if (!hostport.empty() && hostport[0] == '[') {
    // For "[::1]:23" the bracket closes at index 4, so the host is the 3 characters from index 1,
    // "::1", and the port starts at index 6, "23". Without a colon right after the bracket both
    // parts stay empty and the check below rejects the text.
    auto close = hostport.find(']');
    if (close != std::string::npos && close + 1 < hostport.size() && hostport[close + 1] == ':') {
      host = hostport.substr(1, close - 1);
      port = hostport.substr(close + 2);
    }
  } else {
    auto colon = hostport.rfind(':');
    if (colon != std::string::npos) {
      host = hostport.substr(0, colon);
      port = hostport.substr(colon + 1);
    }
  }
  if (host.empty() || port.empty()) {
    error = "expected tcp:HOST:PORT";
    return false;
  }
  // The resolver takes a number beyond 65535 modulo 65536 and would connect
  // somewhere else; a name (telnet) it looks up itself.
  if (port.find_first_not_of("0123456789") == std::string::npos) {
    // Leading zeros do not count towards the length, so "00023" passes as 23. The limit of 5
    // digits is tested before std::stol, which would throw on a number too long for it; "70000"
    // passes the length and fails on its value. All zeros is port 0, which is refused.
    size_t digits = port.find_first_not_of('0');
    if (digits == std::string::npos || port.size() - digits > 5 || std::stol(port) > 65535) {
      error = "port " + port + " is out of range (1 to 65535)";
      return false;
    }
  }
  return true;
}

std::unique_ptr<line> tcpline::open(const std::string& hostport, std::string& error) {
  std::string host, port;
  if (!split(hostport, host, port, error)) return nullptr;
  addrinfo* res;
  if (int g = look_up(host, port, &res); g != 0) {
    error = g == EAI_SYSTEM ? reason(errno) : lookup_failure(host, g);
    return nullptr;
  }
  int err = ECONNREFUSED;
  int fd = -1;
  // Stops at the first address that connects. Each failure overwrites `err`, so the last address
  // decides the message, unlike in progress(), where a refusal wins.
  for (addrinfo* a = res; a && fd < 0; a = a->ai_next) fd = connect_one(a, err);
  freeaddrinfo(res);
  if (fd < 0) {
    error = reason(err);
    return nullptr;
  }
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  std::unique_ptr<tcpline> l(new tcpline);
  l->fd_ = fd;
  l->name_ = host + ":" + port;
  return l;
}

long tcpline::write(const void* buf, std::size_t n) {
  if (fd_ < 0) return -1;
  // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
  // that would end the program.
  ssize_t r = ::send(fd_, buf, n, MSG_NOSIGNAL);
  if (r > 0) return r;
  // 0 means that nothing was taken for now and the caller may try again; -1 means that the line is
  // finished.
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

namespace {
tcpline::dialstate state_of(int err) {
  switch (err) {
    case 0: return tcpline::CONNECTED;
    case ECONNREFUSED: return tcpline::REFUSED;
    case ETIMEDOUT: return tcpline::TIMEDOUT;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN: return tcpline::UNREACHABLE;
    default: return tcpline::FAILED;
  }
}
}  // namespace

std::unique_ptr<tcpline> tcpline::start(const std::string& host, const std::string& port,
                                        std::string& error) {
  addrinfo* res;
  if (int g = look_up(host, port, &res); g != 0) {
    error = lookup_failure(host, g);
    return nullptr;
  }
  std::unique_ptr<tcpline> l(new tcpline);
  for (addrinfo* a = res; a; a = a->ai_next) {
    // The addresses are copied as bytes with their length because freeaddrinfo() below releases
    // the list, while progress() may need them much later.
    l->addrs_.emplace_back(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen);
    l->families_.push_back(a->ai_family);
  }
  freeaddrinfo(res);
  l->name_ = host + ":" + port;
  l->failure_ = "no address";
  l->last_ = FAILED;
  l->next_address();  // a failure at once shows in progress()
  return l;
}

// A refusal by any address of the host is what the whole attempt reports.
void tcpline::failed(int err) {
  if (final_ == REFUSED) return;
  final_ = state_of(err);
  failure_ = reason(err);
}

// Begins connecting to the next address; false when none is left.
bool tcpline::next_address() {
  while (tried_ < addrs_.size()) {
    const std::string& a = addrs_[tried_];
    int fam = families_[tried_];
    // Counted before the attempt, so an address that fails at once is not tried again.
    ++tried_;
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::socket(fam, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
      failed(errno);
      continue;
    }
    // A connection made at once is left PENDING too; progress() then finds the socket writable
    // without an error and completes it in one place.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(a.data()),
                  static_cast<socklen_t>(a.size())) == 0 || errno == EINPROGRESS) {
      last_ = PENDING;
      return true;
    }
    failed(errno);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  last_ = final_;
  return false;
}

// Never waits for the connection: the poll has a timeout of 0. After a failed address PENDING can
// stand for a new socket, so a caller watching the descriptor must fetch it again after each call.
// Once the attempt has ended, further calls return the same state.
tcpline::dialstate tcpline::progress() {
  if (fd_ < 0) return last_;
  if (last_ == CONNECTED) return CONNECTED;
  pollfd p{fd_, POLLOUT, 0};
  if (::poll(&p, 1, 0) <= 0) return PENDING;
  int soerr = 0;
  socklen_t len = sizeof soerr;
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soerr, &len) != 0) soerr = errno;
  if (soerr == 0) {
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    last_ = CONNECTED;
    return CONNECTED;
  }
  failed(soerr);
  if (next_address()) return PENDING;
  return last_;
}

}  // namespace host

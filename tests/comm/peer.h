// The far side of a line in the tests: a file descriptor opened on a
// pseudo-terminal slave (raw) or a socket, with sleeping reads and writes.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "comm/commport.h"
#include "host/events.h"

namespace testpeer {

inline long now_ms() {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
}

// Sleeps on the program's activity count (the port's reader notifies it)
// until pred() holds or ms pass.
inline bool wait_for(const std::function<bool()>& pred, int ms) {
  long end = now_ms() + ms;
  for (;;) {
    uint64_t seen = host::activity();
    if (pred()) return true;
    long left = end - now_ms();
    if (left <= 0) return pred();
    host::wait_activity(seen, static_cast<int>(left < 20 ? left : 20));
  }
}

struct fdpeer {
  int fd = -1;
  fdpeer() = default;
  explicit fdpeer(int f) : fd(f) {}
  fdpeer(const fdpeer&) = delete;
  fdpeer& operator=(const fdpeer&) = delete;
  ~fdpeer() { if (fd >= 0) ::close(fd); }

  // Opens a terminal path in raw mode.
  bool open_tty(const std::string& path) {
    fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    termios t;
    if (tcgetattr(fd, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd, TCSANOW, &t);
    }
    return true;
  }

  bool write_all(const std::string& s, int ms = 5000) {
    std::size_t done = 0;
    long end = now_ms() + ms;
    while (done < s.size()) {
      ssize_t n = ::write(fd, s.data() + done, s.size() - done);
      if (n > 0) { done += static_cast<std::size_t>(n); continue; }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      long left = end - now_ms();
      if (left <= 0) return false;
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
    return true;
  }

  // Reads until n bytes came, the line ended, or ms passed.
  std::string read_n(std::size_t n, int ms = 5000) {
    std::string r;
    long end = now_ms() + ms;
    char buf[65536];
    while (r.size() < n) {
      std::size_t want = n - r.size();
      if (want > sizeof buf) want = sizeof buf;
      ssize_t k = ::read(fd, buf, want);
      if (k > 0) { r.append(buf, static_cast<std::size_t>(k)); continue; }
      if (k == 0 || (k < 0 && errno != EAGAIN && errno != EINTR)) break;
      long left = end - now_ms();
      if (left <= 0) break;
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left));
    }
    return r;
  }

  // True when the other side hung up within ms: end of file, EIO or POLLHUP.
  bool sees_hangup(int ms) {
    long end = now_ms() + ms;
    char buf[4096];
    for (;;) {
      ssize_t k = ::read(fd, buf, sizeof buf);
      if (k == 0 || (k < 0 && errno == EIO)) return true;
      long left = end - now_ms();
      if (left <= 0) return false;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) > 0 && (p.revents & (POLLHUP | POLLERR))) return true;
    }
  }
};

// A pseudo-terminal pair made by the test: the master stays here, the slave
// path is handed to the port as a device line.
struct ptypair {
  int master = -1;
  std::string slave;
  ptypair() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      char b[128];
      if (ptsname_r(master, b, sizeof b) == 0) slave = b;
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    termios t;
    int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (s >= 0) {
      tcgetattr(s, &t);
      cfmakeraw(&t);
      tcsetattr(s, TCSANOW, &t);
      ::close(s);
    }
  }
  ~ptypair() { if (master >= 0) ::close(master); }
};

// Reads n bytes from the port, fewer when one does not come within `tenths`.
inline std::string read_text(commport& p, std::size_t n, int tenths = 20) {
  p.settmot(tenths);
  std::string r;
  char c;
  while (r.size() < n) {
    p >> c;
    if (p.TimeOut) break;
    r += c;
  }
  return r;
}

}  // namespace testpeer

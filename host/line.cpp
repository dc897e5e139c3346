/*
 * Opens a line of the kind its name asks for and gives all kinds one way to transfer bytes and to
 * sleep until a transfer is possible. A caller waits with poll(), then reads or writes without
 * blocking, and learns from a result of -1 that the line has ended. Another thread cuts the sleep
 * short through an eventfd, which stays readable until it is cleared. The terminal helpers at the
 * end set raw mode, word format and rate on a descriptor.
 */
#include "host/line.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include "host/execline.h"
#include "host/ptyline.h"
#include "host/serialline.h"
#include "host/tcpline.h"

namespace host {

// The base class owns fd_; a derived class that closes it earlier must set it to -1, or the number
// is closed twice.
line::~line() {
  if (fd_ >= 0) ::close(fd_);
}

// rfind(prefix, 0) == 0 tests for a prefix, and substr() cuts it off: "exec:ls" runs "ls". A name
// that matches no other kind is taken as a serial device. TCP lines get no settings.
std::unique_ptr<line> line::open(const std::string& linename, const line_settings& s,
                                 std::string& error) {
  error.clear();
  if (linename.empty()) {
    error = "no line given";
    return nullptr;
  }
  if (linename == "pty") return ptyline::open(s, error);
  if (linename.rfind("exec:", 0) == 0) return execline::open(linename.substr(5), s, error);
  if (linename.rfind("tcp:", 0) == 0) return tcpline::open(linename.substr(4), error);
  return serialline::open(linename, s, error);
}

// A count of 0 from read() means end of file and so becomes -1, while "try again" errors become 0.
// Since a request for 0 bytes would also look like an end, callers must ask for at least one.
static long result(ssize_t n) {
  if (n > 0) return static_cast<long>(n);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}

long line::read(void* buf, std::size_t n) {
  if (fd_ < 0) return -1;
  return result(::read(fd_, buf, n));
}

// Fills `a` completely before `b` in a single call, which suits a ring buffer whose free space
// wraps around. The result counts both parts together.
long line::read2(void* a, std::size_t na, void* b, std::size_t nb) {
  if (fd_ < 0) return -1;
  if (nb == 0) return read(a, na);
  iovec v[2] = {{a, na}, {b, nb}};
  return result(::readv(fd_, v, 2));
}

long line::write(const void* buf, std::size_t n) {
  if (fd_ < 0) return -1;
  return result(::write(fd_, buf, n));
}

int line::wait(bool want_in, bool want_out, int wakefd, int timeout_ms) {
  pollfd p[2];
  int np = 0;
  int li = -1, wi = -1;
  short ev = 0;
  if (want_in) ev |= POLLIN;
  if (want_out) ev |= POLLOUT;
  // A line with no wanted direction is left out, because poll() reports a hang-up even when no
  // event is requested and would return at once every time.
  if (ev && fd_ >= 0) {
    li = np;
    p[np++] = {fd_, ev, 0};
  }
  if (wakefd >= 0) {
    wi = np;
    p[np++] = {wakefd, POLLIN, 0};
  }
  int r = ::poll(p, static_cast<nfds_t>(np), timeout_ms);
  // A timeout and an interrupted poll() look alike here, so callers must check their own deadline.
  if (r <= 0) return 0;
  int out = 0;
  if (li >= 0) {
    short re = p[li].revents;
    // Hang-up and error count as ready in either direction, so that the caller goes on to read()
    // or write() and meets the end there.
    if (want_in && (re & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) out |= W_IN;
    if (want_out && (re & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) out |= W_OUT;
  }
  if (wi >= 0 && (p[wi].revents & POLLIN)) out |= W_WAKE;
  return out;
}

// Handles up to 8 lines in one call.
int line::wait_lines(line* const* lines, const int* want, int* got, int n, int wakefd,
                     int timeout_ms) {
  constexpr int kMax = 8;
  pollfd p[kMax + 1];
  int which[kMax + 1];
  int np = 0;
  for (int i = 0; i < n && i < kMax; ++i) {
    got[i] = 0;
    short ev = 0;
    if (want[i] & W_IN) ev |= POLLIN;
    if (want[i] & W_OUT) ev |= POLLOUT;
    if (!lines[i] || lines[i]->fd_ < 0 || !ev) continue;
    // Skipped lines take no poll slot, so slot and index can differ: with lines[0] null, lines[1]
    // sits in slot 0 and which[0] is 1.
    which[np] = i;
    p[np++] = {lines[i]->fd_, ev, 0};
  }
  int wi = -1;
  if (wakefd >= 0) {
    wi = np;
    p[np++] = {wakefd, POLLIN, 0};
  }
  int r = ::poll(p, static_cast<nfds_t>(np), timeout_ms);
  if (r <= 0) return 0;
  for (int k = 0; k < np; ++k) {
    if (k == wi) continue;
    int i = which[k];
    short re = p[k].revents;
    if ((want[i] & W_IN) && (re & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) got[i] |= W_IN;
    if ((want[i] & W_OUT) && (re & (POLLOUT | POLLERR | POLLHUP | POLLNVAL))) got[i] |= W_OUT;
  }
  return (wi >= 0 && (p[wi].revents & POLLIN)) ? W_WAKE : 0;
}

// To the caller an ended line looks like a lost carrier: 0xB0 while up, 0x30 once down() is true.
int line::modem_lines() {
  return down() ? (MS_CTS | MS_DSR) : (MS_CTS | MS_DSR | MS_CD);
}

// Non-blocking, so that clear() returns at once when no signal is pending. If creation fails, fd_
// is -1 and both signal() and clear() do nothing.
wakeup::wakeup() { fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
wakeup::~wakeup() {
  if (fd_ >= 0) ::close(fd_);
}
// Adds to the eventfd counter, so several signals before a clear() merge into one wake.
void wakeup::signal() {
  uint64_t one = 1;
  if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
}
// One read resets the counter to zero. Clear before looking at the state the signal announces;
// done afterwards, it could swallow a signal that arrived in between.
void wakeup::clear() {
  uint64_t v;
  if (fd_ >= 0) (void)!::read(fd_, &v, sizeof v);
}

static speed_t speed_of(long rate) {
  switch (rate) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    // An unlisted rate falls back to the default rate of line_settings.
    default: return B2400;
  }
}

static void word_format(termios& t, const line_settings& s) {
  // The old bits must go first, because everything below only adds bits.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
  switch (s.databits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (s.stopbits == 2) t.c_cflag |= CSTOPB;
  switch (s.parity) {
    case 1: t.c_cflag |= PARENB; break;                    // even
    case 2: t.c_cflag |= PARENB | PARODD; break;           // odd
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;  // mark: always 1
    case 4: t.c_cflag |= PARENB | CMSPAR; break;           // space: always 0
    default: break;
  }
  speed_t sp = speed_of(s.rate);
  cfsetispeed(&t, sp);
  cfsetospeed(&t, sp);
}

bool set_raw_terminal(int fd, const line_settings& s) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL | CRTSCTS);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  // Has to follow cfmakeraw(), which itself sets 8 data bits and turns parity off.
  word_format(t, s);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

// Changes only format and rate and keeps the other modes, so raw mode set earlier by
// set_raw_terminal() survives.
bool apply_terminal(int fd, const line_settings& s) {
  termios t;
  if (tcgetattr(fd, &t) != 0) return false;
  word_format(t, s);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string reason(int err) {
  switch (err) {
    case EACCES:
    case EPERM: return "permission denied";
    case EBUSY: return "in use by another program";
    case ENOENT: return "no such device";
    default: break;
  }
  char buf[128];
  // This form of strerror_r() returns the text, which need not be in buf.
  const char* m = strerror_r(err, buf, sizeof buf);
  std::string r = m ? m : "error";
  // A second capital marks an abbreviation, which keeps its case; "Connection refused" becomes
  // "connection refused".
  if (!r.empty() && r[0] >= 'A' && r[0] <= 'Z' && !(r.size() > 1 && r[1] >= 'A' && r[1] <= 'Z'))
    r[0] = static_cast<char>(r[0] - 'A' + 'a');
  return r;
}

}  // namespace host

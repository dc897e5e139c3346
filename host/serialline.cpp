#include "host/serialline.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace host {

namespace {
// When DTR last dropped on each device, so that a quick reopen still gives a
// modem that follows DTR a hang-up it can see.
constexpr auto kDtrLow = std::chrono::milliseconds(250);
std::mutex g_drop_mx;
std::map<std::string, std::chrono::steady_clock::time_point> g_dropped;

void wait_after_drop(const std::string& path) {
  std::chrono::steady_clock::time_point until;
  {
    std::lock_guard<std::mutex> g(g_drop_mx);
    auto it = g_dropped.find(path);
    if (it == g_dropped.end()) return;
    until = it->second + kDtrLow;
    g_dropped.erase(it);
  }
  std::this_thread::sleep_until(until);
}
}  // namespace

std::unique_ptr<line> serialline::open(const std::string& path, const line_settings& s,
                                       std::string& error) {
  wait_after_drop(path);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = reason(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) {
    ::close(fd);
    error = "not a serial device";
    return nullptr;
  }
  // Another program of our kind holds it, or one that asked for exclusive use.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    error = (e == EWOULDBLOCK) ? "in use by another program" : reason(e);
    return nullptr;
  }
  ioctl(fd, TIOCEXCL);
  if (!set_raw_terminal(fd, s)) {
    int e = errno;
    ::close(fd);
    error = reason(e);
    return nullptr;
  }
  std::unique_ptr<serialline> l(new serialline);
  l->fd_ = fd;
  l->path_ = path;
  l->settings_ = s;
  l->set_dtr(true);
  l->set_rts(true);
  return l;
}

serialline::~serialline() {
  if (fd_ < 0) return;
  set_dtr(false);
  set_rts(false);
  ioctl(fd_, TIOCNXCL);
  std::lock_guard<std::mutex> g(g_drop_mx);
  g_dropped[path_] = std::chrono::steady_clock::now();
}

void serialline::configure(const line_settings& s) {
  settings_ = s;
  apply_terminal(fd_, s);
}

void serialline::modem_bit(int bit, bool on) {
  ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
}

void serialline::set_dtr(bool on) { modem_bit(TIOCM_DTR, on); }
void serialline::set_rts(bool on) { modem_bit(TIOCM_RTS, on); }
void serialline::set_break(bool on) { ioctl(fd_, on ? TIOCSBRK : TIOCCBRK); }

int serialline::modem_lines() {
  int m = 0;
  if (ioctl(fd_, TIOCMGET, &m) != 0) return line::modem_lines();  // no modem lines
  int r = 0;
  if (m & TIOCM_CTS) r |= MS_CTS;
  if (m & TIOCM_DSR) r |= MS_DSR;
  if (m & TIOCM_RI) r |= MS_RI;
  if (m & TIOCM_CD) r |= MS_CD;
  return r;
}

bool serialline::counters(line_counters& c) {
  serial_icounter_struct ic{};
  if (ioctl(fd_, TIOCGICOUNT, &ic) != 0) return false;
  c.cts = ic.cts;
  c.dsr = ic.dsr;
  c.rng = ic.rng;
  c.dcd = ic.dcd;
  c.frame = ic.frame;
  c.overrun = ic.overrun + ic.buf_overrun;
  c.parity = ic.parity;
  c.brk = ic.brk;
  return true;
}

// Sleeps for the time the queued bytes take at the rate until the queue is
// empty, so that a far end that stops reading (a pseudo-terminal given as
// the device) cannot hold the program; then tcdrain waits out the last
// characters in the transmitter.
bool serialline::drain_output(int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const long bits = 1 + settings_.databits + (settings_.parity ? 1 : 0) + settings_.stopbits;
  const long rate = settings_.rate > 0 ? settings_.rate : 2400;
  for (;;) {
    long q = output_queued();
    if (q <= 0) break;
    auto now = std::chrono::steady_clock::now();
    if (now >= end) return false;
    auto need = std::chrono::microseconds(q * bits * 1000000L / rate + 1000);
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now);
    std::this_thread::sleep_for(need < left ? need : left);
  }
  while (tcdrain(fd_) != 0 && errno == EINTR) {
  }
  return true;
}

long serialline::output_queued() {
  int n = 0;
  if (ioctl(fd_, TIOCOUTQ, &n) != 0) return 0;
  return n;
}

}  // namespace host

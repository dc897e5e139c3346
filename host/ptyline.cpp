/*
 * Makes pseudo-terminals and gives them the program's window size. `ptyline::open` goes through
 * `open_pty_pair`, which creates the master, opens the slave by name, sets it raw and sizes it;
 * the line then takes over both descriptors. The terminal type and size are globals under one
 * lock, read when a terminal is made.
 */
#include "host/ptyline.h"

#include <cerrno>
#include <cstdlib>

#include <mutex>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace host {

namespace {
std::mutex g_term_lock;
std::string g_term;
int g_cols = 80, g_rows = 55;

// The master of a new pseudo-terminal (non-blocking) and the slave's name;
// -1 with errno set.
int open_pty_master(std::string& slave_name) {
  int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0) return -1;
  char buf[128];
  if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, buf, sizeof buf) != 0) {
    // `close` may change errno, which the caller turns into its error text.
    int e = errno;
    ::close(m);
    errno = e;
    return -1;
  }
  fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
  slave_name = buf;
  return m;
}

}  // namespace

void set_program_terminal(const std::string& term, int cols, int rows) {
  std::lock_guard<std::mutex> lk(g_term_lock);
  g_term = term;
  // Both sizes must be positive, or the earlier pair stays; the terminal type is replaced either
  // way.
  if (cols > 0 && rows > 0) {
    g_cols = cols;
    g_rows = rows;
  }
}

std::string program_term() {
  std::lock_guard<std::mutex> lk(g_term_lock);
  return g_term;
}

void set_window_size(int fd) {
  winsize ws{};
  {
    std::lock_guard<std::mutex> lk(g_term_lock);
    ws.ws_col = static_cast<unsigned short>(g_cols);
    ws.ws_row = static_cast<unsigned short>(g_rows);
  }
  ioctl(fd, TIOCSWINSZ, &ws);
}

bool open_pty_pair(const line_settings& s, bool slave_nonblocking, pty_pair& pty,
                   std::string& error) {
  pty.master = open_pty_master(pty.slave_name);
  if (pty.master < 0) {
    error = "cannot make a pseudo-terminal: " + reason(errno);
    return false;
  }
  int flags = O_RDWR | O_NOCTTY | O_CLOEXEC | (slave_nonblocking ? O_NONBLOCK : 0);
  pty.slave = ::open(pty.slave_name.c_str(), flags);
  if (pty.slave < 0 || !set_raw_terminal(pty.slave, s)) {
    error = "cannot open " + pty.slave_name + ": " + reason(errno);
    if (pty.slave >= 0) ::close(pty.slave);
    ::close(pty.master);
    // Both descriptors are closed by now, so the caller must not find their old numbers here.
    pty.master = pty.slave = -1;
    return false;
  }
  set_window_size(pty.slave);
  return true;
}

std::unique_ptr<line> ptyline::open(const line_settings& s, std::string& error) {
  pty_pair pty;
  if (!open_pty_pair(s, true, pty, error)) return nullptr;
  std::unique_ptr<ptyline> l(new ptyline);
  l->fd_ = pty.master;
  l->slave_ = pty.slave;
  l->slave_name_ = pty.slave_name;
  return l;
}

ptyline::~ptyline() {
  if (slave_ >= 0) ::close(slave_);
}

// The settings go to the slave, which this line holds open, so they can be changed while no other
// program is connected.
void ptyline::configure(const line_settings& s) { apply_terminal(slave_, s); }

}  // namespace host

#include "host/ptyline.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace host {

int open_pty_master(std::string& slave_name) {
  int m = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m < 0) return -1;
  char buf[128];
  if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, buf, sizeof buf) != 0) {
    int e = errno;
    ::close(m);
    errno = e;
    return -1;
  }
  fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
  slave_name = buf;
  return m;
}

std::unique_ptr<line> ptyline::open(const line_settings& s, std::string& error) {
  std::string name;
  int m = open_pty_master(name);
  if (m < 0) {
    error = "cannot make a pseudo-terminal: " + reason(errno);
    return nullptr;
  }
  int sl = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (sl < 0 || !set_raw_terminal(sl, s)) {
    error = "cannot open " + name + ": " + reason(errno);
    if (sl >= 0) ::close(sl);
    ::close(m);
    return nullptr;
  }
  std::unique_ptr<ptyline> l(new ptyline);
  l->fd_ = m;
  l->slave_ = sl;
  l->slave_name_ = name;
  return l;
}

ptyline::~ptyline() {
  if (slave_ >= 0) ::close(slave_);
}

void ptyline::configure(const line_settings& s) { apply_terminal(slave_, s); }

}  // namespace host

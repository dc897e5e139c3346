/*
 * Joins two non-blocking sockets into a line and its far end: data passes through the sockets,
 * while the modem signals pass through one `cable` that both ends share.
 */
#include "host/pairline.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace host {

namespace {
// Turns a send result into a write result: the bytes taken, 0 when the socket is full or a signal
// interrupted the call, and -1 otherwise.
long sent(ssize_t r) {
  if (r > 0) return static_cast<long>(r);
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return 0;
  return -1;
}
}  // namespace

long pairend::write(const void* buf, std::size_t n) {
  if (fd_ < 0) return -1;
  return sent(::send(fd_, buf, n, MSG_NOSIGNAL));
}

pairline::pairline(std::string& error) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sv) != 0) {
    error = reason(errno);
    mark_down();
    return;
  }
  cable_ = std::make_shared<cable>();
  fd_ = sv[0];
  far_.reset(new pairend);
  far_->fd_ = sv[1];
  far_->cable_ = cable_;
}

pairline::~pairline() = default;

long pairline::write(const void* buf, std::size_t n) {
  if (fd_ < 0) return -1;
  return sent(::send(fd_, buf, n, MSG_NOSIGNAL));
}

void pairline::set_dtr(bool on) {
  if (!cable_) return;
  // `exchange` returns the old value, so setting DTR to what it already was wakes nobody.
  if (cable_->dtr.exchange(on) != on) cable_->changed.signal();
}

void pairline::set_rts(bool on) {
  if (!cable_) return;
  if (cable_->rts.exchange(on) != on) cable_->changed.signal();
}

int pairline::modem_lines() { return cable_ ? cable_->status.load() : 0; }

}  // namespace host

// A new pseudo-terminal.  This side holds the master; another program connects
// to the slave by its name.  The slave is also held open here, so that a
// program may connect and leave many times; closing the line hangs it up.
#pragma once

#include "host/line.h"

namespace host {

class ptyline : public line {
public:
  static std::unique_ptr<line> open(const line_settings& s, std::string& error);
  ~ptyline() override;
  void configure(const line_settings& s) override;
  std::string name() const override { return slave_name_; }

private:
  ptyline() = default;
  int slave_ = -1;
  std::string slave_name_;
};

// A new pseudo-terminal: the master (non-blocking), the slave in raw mode at
// `s` with the window size below, and the slave's name.  The slave is
// non-blocking too when `slave_nonblocking`.  False with `error` set (and
// nothing left open) when either side cannot be opened.
struct pty_pair {
  int master = -1;
  int slave = -1;
  std::string slave_name;
};
bool open_pty_pair(const line_settings& s, bool slave_nonblocking, pty_pair& pty,
                   std::string& error);

// The terminal that programs on a pseudo-terminal line are told they have:
// the window size every new pty and exec: line gets (80 by 55 until set),
// and the TERM an exec: program is started with (none until set: the
// program inherits ours).  Set before the line opens; a line already open
// keeps what it got.
void set_program_terminal(const std::string& term, int cols, int rows);
// The TERM set above, "" for none.
std::string program_term();
// The window size on the terminal `fd`.
void set_window_size(int fd);

}  // namespace host

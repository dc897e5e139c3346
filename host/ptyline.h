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

// Opens a new pseudo-terminal pair: master (non-blocking) and the slave's
// name.  Returns the master, or -1 with errno set.
int open_pty_master(std::string& slave_name);

}  // namespace host

// A program run through /bin/sh -c with a new pseudo-terminal (raw mode) as its
// standard input, output and error; this side is the master.  Closing the line
// hangs up the program (SIGHUP) and reaps it.
#pragma once

#include <sys/types.h>

#include "host/line.h"

namespace host {

class execline : public line {
public:
  static std::unique_ptr<line> open(const std::string& command, const line_settings& s,
                                    std::string& error);
  ~execline() override;
  void configure(const line_settings& s) override;
  std::string name() const override { return slave_name_; }
  std::string ended() const override { return "the program on the line has ended"; }
  pid_t pid() const { return pid_; }

private:
  execline() = default;
  pid_t pid_ = -1;
  std::string slave_name_;
};

}  // namespace host

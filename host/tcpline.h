// A TCP connection to HOST:PORT (IPv6 addresses in brackets: [::1]:23).
#pragma once

#include "host/line.h"

namespace host {

class tcpline : public line {
public:
  // `hostport` is what follows "tcp:".
  static std::unique_ptr<line> open(const std::string& hostport, std::string& error);
  long write(const void* buf, std::size_t n) override;
  std::string name() const override { return name_; }

private:
  tcpline() = default;
  std::string name_;
};

}  // namespace host

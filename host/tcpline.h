// A TCP connection to HOST:PORT (IPv6 addresses in brackets: [::1]:23).
#pragma once

#include <vector>

#include "host/line.h"

namespace host {

class tcpline : public line {
public:
  // `hostport` is what follows "tcp:".
  static std::unique_ptr<line> open(const std::string& hostport, std::string& error);
  long write(const void* buf, std::size_t n) override;
  std::string name() const override { return name_; }
  std::string ended() const override { return "the remote side closed the connection"; }

  // Splits HOST:PORT ([v6-address]:PORT); false with `error` set when either
  // part is missing or the port is a number out of range.
  static bool split(const std::string& hostport, std::string& host, std::string& port,
                    std::string& error);

  // A connection made without blocking: start() looks the host up and begins
  // connecting to its first address (null, with `error`, when the host is not
  // found); whenever the line is writable, progress() says how it stands,
  // going on to the next address after a failed one.  A refusal by any of the
  // host's addresses is what a failed attempt reports.
  enum dialstate { PENDING, CONNECTED, REFUSED, UNREACHABLE, TIMEDOUT, FAILED };
  static std::unique_ptr<tcpline> start(const std::string& host, const std::string& port,
                                        std::string& error);
  dialstate progress();
  // The reason of the last failed address, in words ("connection refused").
  const std::string& failure() const { return failure_; }

private:
  tcpline() = default;
  bool next_address();
  void failed(int err);
  std::string name_;
  std::vector<std::string> addrs_;  // socket addresses still to try, as raw bytes
  std::vector<int> families_;
  std::size_t tried_ = 0;
  dialstate last_ = PENDING;
  dialstate final_ = FAILED;  // what the attempt reports once no address is left
  std::string failure_;
};

}  // namespace host

// A line whose far end is in this program, as at the end of a cable: a
// connected pair of sockets.  The far end sets the modem status lines (CTS,
// DSR, RI, CD) that the near end reports, and sees the DTR and RTS that the
// near end drives; a change of DTR or RTS wakes it.
#pragma once

#include <atomic>
#include <memory>

#include "host/line.h"

namespace host {

struct cable {
  std::atomic<int> status{MS_CTS | MS_DSR};  // MS_* bits seen by the near end
  std::atomic<bool> dtr{true};
  std::atomic<bool> rts{true};
  wakeup changed;                            // signalled when DTR or RTS change
};

// The far end: a plain line (read, write, wait) and the cable's signals.
class pairend : public line {
public:
  long write(const void* buf, std::size_t n) override;
  cable& signals() { return *cable_; }

private:
  friend class pairline;
  pairend() = default;
  std::shared_ptr<cable> cable_;
};

class pairline : public line {
public:
  ~pairline() override;
  long write(const void* buf, std::size_t n) override;
  void set_dtr(bool on) override;
  void set_rts(bool on) override;
  int modem_lines() override;

protected:
  // Opens the pair; on failure `error` is set and the line is down.
  explicit pairline(std::string& error);
  // The far end, once, for whoever serves it.
  std::unique_ptr<pairend> take_far() { return std::move(far_); }
  cable& signals() { return *cable_; }

private:
  std::shared_ptr<cable> cable_;
  std::unique_ptr<pairend> far_;
};

}  // namespace host

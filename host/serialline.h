// A serial device in raw mode, held for exclusive use.
#pragma once

#include "host/line.h"

namespace host {

class serialline : public line {
public:
  // With the constructor private, this is the only way to get an object, so one exists only once
  // its device is locked and in raw mode.
  static std::unique_ptr<line> open(const std::string& path, const line_settings& s,
                                    std::string& error);
  ~serialline() override;
  void configure(const line_settings& s) override;
  void set_dtr(bool on) override;
  void set_rts(bool on) override;
  void set_break(bool on) override;
  int modem_lines() override;
  bool counters(line_counters& c) override;
  long output_queued() override;
  bool drain_output(int timeout_ms) override;
  std::string name() const override { return path_; }
  std::string ended() const override { return "the device is gone"; }

private:
  serialline() = default;
  void modem_bit(int bit, bool on);
  std::string path_;
  // The settings last given to open() or configure(); drain_output() works out its sleeping time
  // from them.
  line_settings settings_;
};

}  // namespace host

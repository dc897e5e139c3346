// A line that bytes are exchanged over: a serial device, a new
// pseudo-terminal ("pty"), a program on a pseudo-terminal ("exec:COMMAND") or
// a TCP connection ("tcp:HOST:PORT").  Every kind is a non-blocking file
// descriptor; kinds override what they can carry (rate, word format, modem
// lines) and accept the rest without effect.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace host {

struct line_settings {
  long rate = 2400;
  int databits = 8;   // 5..8
  int stopbits = 1;   // 1 or 2
  int parity = 0;     // 0 none, 1 even, 2 odd, 3 mark, 4 space
};

// Modem status lines, in the bit positions of the 8250 modem status register.
enum : int { MS_CTS = 0x10, MS_DSR = 0x20, MS_RI = 0x40, MS_CD = 0x80 };

// Event counters kept by serial drivers since the device was opened.
struct line_counters {
  long cts = 0, dsr = 0, rng = 0, dcd = 0;
  long frame = 0, overrun = 0, parity = 0, brk = 0;
};

class line {
public:
  virtual ~line();
  line(const line&) = delete;
  line& operator=(const line&) = delete;

  // Opens the line named by `linename`.  On failure returns null and sets `error`
  // to the reason in words a user can act on ("permission denied").
  static std::unique_ptr<line> open(const std::string& linename,
                                    const line_settings& s, std::string& error);

  // Non-blocking transfer.  Result > 0: bytes moved; 0: nothing possible now;
  // -1: the line has ended (end of file, hang-up, error).
  long read(void* buf, std::size_t n);
  long read2(void* a, std::size_t na, void* b, std::size_t nb);
  virtual long write(const void* buf, std::size_t n);

  // Sleeps until the line is readable (want_in), writable (want_out), `wakefd`
  // is readable, or timeout_ms passes (< 0: no limit).  Result: bit 1 readable
  // or ended, bit 2 writable, bit 4 woken.
  enum { W_IN = 1, W_OUT = 2, W_WAKE = 4 };
  int wait(bool want_in, bool want_out, int wakefd, int timeout_ms);

  // The same over several lines at once: want[i] and got[i] hold W_IN and
  // W_OUT for lines[i] (a null line is skipped).  Result: W_WAKE when woken,
  // else 0; got[] says which lines are ready.
  static int wait_lines(line* const* lines, const int* want, int* got, int n, int wakefd,
                        int timeout_ms);

  virtual void configure(const line_settings&) {}
  virtual void set_dtr(bool) {}
  virtual void set_rts(bool) {}
  virtual void set_break(bool) {}
  // Current CTS, DSR, RI and CD as MS_* bits.  Kinds without modem lines
  // report CTS, DSR and CD while the line is up.
  virtual int modem_lines();
  virtual bool counters(line_counters&) { return false; }
  // Bytes written but not yet gone out of the device.
  virtual long output_queued() { return 0; }
  // Waits, up to timeout_ms, until what was written has gone out of the
  // device; false when it had not by then.  Kinds without a device queue
  // have nothing to wait for.
  virtual bool drain_output(int /*timeout_ms*/) { return true; }

  // The far end's name, where it has one (the pseudo-terminal's path).
  virtual std::string name() const { return {}; }
  bool down() const { return down_.load(); }
  // What ended the line, in words for the user, once down() is true.
  virtual std::string ended() const { return "the line has closed"; }
  void mark_down() { down_.store(true); }

protected:
  line() = default;
  int fd_ = -1;
  std::atomic<bool> down_{false};
};

// An event counter that wakes a line wait from another thread.
class wakeup {
public:
  wakeup();
  ~wakeup();
  wakeup(const wakeup&) = delete;
  wakeup& operator=(const wakeup&) = delete;
  int fd() const { return fd_; }
  void signal();
  void clear();
private:
  int fd_ = -1;
};

// Termios settings shared by the kinds built on terminals: raw mode and the
// word format and rate of `s`.  Returns false when fd is not a terminal.
bool set_raw_terminal(int fd, const line_settings& s);
bool apply_terminal(int fd, const line_settings& s);
// Reason text for an errno value, lower case ("permission denied").
std::string reason(int err);

}  // namespace host

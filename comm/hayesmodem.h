// The command side of the built-in modem: a Hayes-compatible interpreter of
// AT command lines with its S-registers, result codes and the "+++" escape
// with guard times.  It knows nothing about sockets: what it decides goes to
// an `io` (bytes for the terminal, bytes for the far end, dial, hang up), and
// the far end's outcome comes back through dialed() and dropped().
//
// Commands: Z, E0/1, V0/1, Q0/1, H0/1, O, A (refused: no calls come in), D
// (dial: T and P modifiers, the rest of the line is the number), I, Sn=v,
// Sn?, and the settings that do not apply here and are accepted (L, M, X, &C,
// &D, &F, &K).  S-registers 0, 2 (escape character), 3 (end of line), 4 (line
// feed), 5 (backspace), 7 (seconds to wait for the far end) and 12 (guard
// time, fiftieths of a second).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class hayesmodem {
public:
  enum result { OK = 0, CONNECT = 1, RING = 2, NO_CARRIER = 3, ERROR = 4, NO_DIALTONE = 6,
                BUSY = 7, NO_ANSWER = 8 };
  static const char* word(result r);

  struct io {
    virtual ~io() = default;
    virtual void to_dte(const char* p, std::size_t n) = 0;
    virtual void to_net(const char* p, std::size_t n) = 0;
    // Starts reaching `number`; the outcome comes back through dialed().
    virtual void dial(const std::string& number) = 0;
    // Ends the connection or the attempt to make one.
    virtual void hangup() = 0;
  };

  explicit hayesmodem(io& out);

  // Bytes from the terminal at time `now` (milliseconds, any origin).
  void from_dte(const char* p, std::size_t n, uint32_t now);
  // The outcome of a dial: CONNECT, BUSY, NO_ANSWER or NO_CARRIER.
  void dialed(result r, uint32_t now);
  // The far end closed the connection.
  void dropped();
  // DTR went down: as a modem set to hang up on it.
  void dtr_dropped();
  // Runs what is due at `now` (guard times, the wait for the far end);
  // returns the milliseconds until the next thing is due, -1 for nothing.
  int tick(uint32_t now);

  enum mode { COMMAND, DIALING, ONLINE, ONLINE_COMMAND };
  mode state() const { return Mode; }
  bool carrier() const { return Mode == ONLINE || Mode == ONLINE_COMMAND; }
  int sreg(int n) const { return (n >= 0 && n < 256) ? S[n] : 0; }

private:
  void reset();
  void command_byte(char c, uint32_t now);
  void execute(const std::string& line, uint32_t now);
  void respond(result r);
  void say(const std::string& text);  // an information line (I, Sn?)
  void online_bytes(const char* p, std::size_t n, uint32_t now);

  io& Out;
  mode Mode = COMMAND;
  int S[256] = {};
  bool Echo = true, Verbal = true, Quiet = false;
  std::string Line;       // the command line being typed
  std::string LastLine;   // for A/
  char Prev = 0;          // the byte before, for A/
  uint32_t DialStart = 0;
  // The escape: the time of the last byte from the terminal while on line,
  // how many escape characters came in a row after a quiet guard time, and
  // when the third one came.
  bool HaveLast = false;
  uint32_t LastByte = 0;
  int Pluses = 0;
};

// The serial port: one object drives one line.  Bytes from the line are moved
// by a reader thread bound to the object into a 5119-slot ring; reads and
// writes are one byte at a time through stream operators, each bounded by the
// port's time-out (tenths of a second), which shows as bit 0x80 of
// portstatus().
//
// The reader thread is the only one that reads the line.  The foreground
// takes bytes from the ring and, when it is empty, sleeps until the reader
// stores more or the time-out passes.
//
// Bytes sent with operator<< are collected and written to the line in runs.
// The first send after a look for input (a read, a peek, bufferempty(),
// drain()) is written at once by the caller, as a turn's answer usually
// is; the sends that follow it before the next look are left to the reader
// thread, which is woken for them, and are written by the foreground before
// any wait for input and when the collection fills.
//
// A read on a line that has ended (the program on it has gone, the far
// side hung up) gives up at once, after the bytes that came before, with
// TimeOut set as for a time-out; linedown() tells the two apart.
//
// The code is in three files: commreader.cpp (the reader thread and how the
// two threads hand bytes and wake-ups to each other), commsettings.cpp
// (opening, closing, line settings, modem and line status) and
// commstream.cpp (the stream operators and token readers).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace host {
class line;
struct line_settings;
}

// The count of bytes received and not yet read, shared by the reader thread,
// which calls added() for what it stores, and the foreground, which calls
// taken() for what it reads and clear() when it empties the ring.  It is
// kept as two running totals, each written by one side only, so that the
// count is always consistent and no side needs a locked instruction per byte.
class ringcount {
public:
  // The foreground's view: bytes it may read.
  unsigned load() const {
    unsigned out = out_.load(std::memory_order_relaxed);
    return in_.load(std::memory_order_acquire) - out;
  }
  operator unsigned() const { return load(); }
  void added(unsigned n) {  // the reader thread only
    in_.store(in_.load(std::memory_order_relaxed) + n, std::memory_order_release);
  }
  void taken(unsigned n = 1) {  // the foreground only
    out_.store(out_.load(std::memory_order_relaxed) + n, std::memory_order_release);
  }
  void clear() {  // the foreground, holding the lock the reader stores under
    out_.store(in_.load(std::memory_order_acquire), std::memory_order_release);
  }
  // The reader thread's view: bytes it may not overwrite.
  unsigned readerview() const {
    return in_.load(std::memory_order_relaxed) - out_.load(std::memory_order_acquire);
  }
  // The same, ordered after the reader's own sequentially consistent store
  // that says it waits for room (see commreader.cpp).
  unsigned readerview_ordered() const {
    return in_.load(std::memory_order_relaxed) - out_.load(std::memory_order_seq_cst);
  }
  // The foreground's reads so far, stored again sequentially consistent,
  // before it asks whether the reader waits for room.
  void publish() { out_.store(out_.load(std::memory_order_relaxed), std::memory_order_seq_cst); }

private:
  std::atomic<unsigned> in_{0};
  std::atomic<unsigned> out_{0};
};

class commport {
public:
  // --- fields, in their traditional order --------------------------------
  int TimeOut;                  // 1 when the last peek, >> or << gave up waiting
  int TimeOutInt;               // time-out in tenths of a second (10 at opening)
  int Active;                   // 1 while the line is open
  int Save_PIC;                 // kept for the record; always 0 here
  char COMM_Port;               // port number given to init
  char COMM_PortIRQ;            // interrupt vector of the port (0x0C or 0x0B)
  char COMM_PortINT;            // IRQ line of the port (4 or 3)
  char COMM_PortSettings;       // line-control byte last programmed
  char COMM_Buffer[5120];       // receive ring; indices 0..5118 are used
  unsigned COMM_PortBase;       // base address; names the line (0x3F8 = COM1 ...)
  unsigned COMM_Buffer_Tail;    // index of the byte most recently stored
  unsigned COMM_Buffer_MaxSize; // ring slots: 5119
  ringcount COMM_Buffer_Size;   // bytes received and not yet read
  unsigned COMM_Buffer_Head;    // index of the byte most recently read
  unsigned VectSeg;             // kept for the record; always 0 here
  unsigned VectOff;             // kept for the record; always 0 here
  struct handler;               // the reader bound to this object
  handler* CommInterruptHandler;

  // --- tables -------------------------------------------------------------
  struct portentry { unsigned Base; unsigned INTR; unsigned IRQ; };
  static const portentry PortTable[4];        // COM1..COM4; others use [0]
  struct rateentry { int Baud; unsigned char DivHigh; unsigned char DivLow; };
  static const rateentry RateTable[7];        // any other rate: divisor 48
  static const unsigned char ParityBits[5];   // by parity code 0..4
  static const unsigned char INT_MASK_ON[8];
  static const unsigned char INT_MASK_OFF[8];

  // Divisor of a rate (115200 / rate), 48 for a rate not in the table.
  static unsigned divisor(int Baud);
  // The rate the line runs at for a rate setting: one of comm/rates.h (the
  // rate or its 16-bit pattern), 2400 for anything else.
  static long rateof(int Baud);
  // Line-control byte of a word length, stop bits and parity code.
  static unsigned char linecontrol(int Parity, int DATA, int STOP);

  // --- operations ---------------------------------------------------------
  commport(int Port, int Baud, int Parity, int DATA, int STOP);
  ~commport();
  commport(const commport&) = delete;
  commport& operator=(const commport&) = delete;

  void init(int Port, int Baud, int Parity, int DATA, int STOP);
  void initcustom(int Port, int Baud, int Parity, int DATA, int STOP,
                  unsigned Base, unsigned IRQ, unsigned INTR);
  void close();
  void chgsettings(int Parity, int Data, int Stop);
  void chgbaud(int Baud);
  int modstatus();     // bits 4-7 CTS DSR RI CD, bits 0-3 their changes
  int portstatus();    // 0xFFFF when closed, else line status + 0x80 on time-out
  int bad();           // portstatus() & 0x9E
  void setdsr(int S);  // DTR output
  void setrts(int S);
  void setbreak(int S);
  void settmot(int S);
  int bufferempty();   // 1 when nothing is waiting; never waits
  char peek();         // next byte, left in the ring; 0 and TimeOut on time-out
  void flush();        // discard what the ring holds

  commport& operator<<(char& c) { return *this << static_cast<const char&>(c); }
  commport& operator<<(char* s);
  commport& operator<<(int& v);
  commport& operator<<(long& v);
  commport& operator<<(double& v);
  // The same for constants and literals: port << "ATZ" << '\r'.
  commport& operator<<(const char& c) {
    send(c);
    return *this;
  }
  commport& operator<<(const char* s);
  commport& operator<<(const int& v);
  commport& operator<<(const long& v);
  commport& operator<<(const double& v);
  commport& operator<<(const std::string& s);

  commport& operator>>(char& c);
  // A token of at most TokenMax - 1 bytes; the rest of a longer token stays
  // in the ring.  The token also ends when no byte comes within the time-out.
  commport& operator>>(char* s);
  commport& operator>>(int& v);
  commport& operator>>(long& v);
  commport& operator>>(double& v);
  static constexpr std::size_t TokenMax = 128;
  // The token reader with an explicit capacity (including the NUL).
  commport& readtoken(char* s, std::size_t cap);

  // Reads n bytes as n reads with >> would, each within the time-out of the
  // one before, but taking what the ring holds at once.  Returns how many
  // came; fewer than n with TimeOut set when the line went quiet.
  std::size_t readrun(char* p, std::size_t n);

  // The bytes waiting in the ring, left there and never waited for: `*p`
  // points at the first, and the count is how many follow it in one piece
  // (more may wait after the ring's wrap; look again after taking these).
  // 0 when nothing waits.  The bytes stay valid until they are taken.
  std::size_t lookrun(const char** p);
  // Takes the first n waiting bytes as read (n at most what lookrun gave).
  void takerun(std::size_t n);

  // Sends n bytes as one run: collected, then written at once, so a block
  // reaches the line whole.
  void sendrun(const char* p, std::size_t n);

  // Hands everything << collected to the line and waits until a serial
  // device has sent what it queued, both within the time-out (TimeOut is
  // set when they did not), and returns the host clock
  // (millis()) at which the last byte handed to the line can have crossed
  // it at the port's rate and word format.  Each write moves a "line busy
  // until" clock on by its bytes' time, so bytes still queued in the device
  // or a pseudo-terminal are counted.  A wait for the far side's answer is
  // timed from this moment.  Without a line: millis().
  uint32_t drain();

  // Why the last open failed ("COM1 /dev/ttyS0: permission denied"), or "".
  const std::string& lasterror() const { return LastError; }
  // The name of the line's far end when it has one ("/dev/pts/7").
  std::string linename() const;
  // 1 when the port is open but its line has ended under it: the program
  // on an exec: line ended, a TCP peer closed, a device went away.
  int linedown() const;
  // What ended it, for the user ("COM1 exec:cat: the program on the line
  // has ended"); the port and its line when it is not down.
  std::string downtext() const;

private:
  bool put(char c);             // collects one byte; false on a time-out
  void sent();                  // hands what put() collected on, at the end of a send
  // Whether the collection has room at its end `t`, writing and waiting up
  // to the time-out for it when full.
  bool outroom(unsigned t);
  void published();             // wakes the reader for new output if it sleeps
  void send(char c);            // one byte from <<
  void consumed(unsigned n);    // n bytes were read from the ring
  void roomcheck();             // wakes a reader that waits for room, if any
  void sendtext(const char* s);
  bool waitbyte();              // waits up to the time-out for a byte
  void flushout();              // start writing what << collected
  // Writes until there is room (or, with `all`, until everything is out),
  // up to the deadline.
  bool writeall(long deadline_ms, bool all = false);
  host::line_settings linesettings() const;  // of Rate and COMM_PortSettings
  void applysettings();
  void report(const std::string& text);

  std::string LastError;
  std::string Where;            // "COM1 exec:cat": the port and its line
  unsigned Divisor = 48;
  long Rate = 2400;             // the rate the line is set to
  bool BreakOn = false;
  int LastModem = 0;            // modem lines at the last modstatus()
  bool PendingOut = false;      // << collected bytes since the last flushout
  bool Burst = false;           // << was used since the last look for input
};

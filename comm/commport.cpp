#include "comm/commport.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>

#include "comm/portlines.h"
#include "host/clock.h"
#include "host/events.h"
#include "host/line.h"

namespace {

using clk = std::chrono::steady_clock;

long now_ms() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clk::now().time_since_epoch()).count());
}

// A wait gives up once the clock is more than TimeOutInt tenths past its start.
long deadline_of(int tenths) {
  long t = tenths < 0 ? -1 : static_cast<long>(tenths) * 100;
  return now_ms() + t + 1;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A character's bits on the line (a start bit, the data bits, the parity
// bit and the stop bits) and the rate, packed as bits << 32 | rate.
uint64_t char_format(const host::line_settings& s) {
  uint64_t bits = static_cast<uint64_t>(1 + s.databits + (s.parity != 0 ? 1 : 0) + s.stopbits);
  uint64_t rate = static_cast<uint64_t>(s.rate > 0 ? s.rate : 2400);
  return bits << 32 | (rate & 0xFFFFFFFFu);
}

}  // namespace

// The reader bound to one port: takes bytes from the line into the ring and
// writes what the foreground collected, sleeping on the line and a wake-up.
struct commport::handler {
  static constexpr unsigned OutSize = 16384;  // power of two
  static constexpr unsigned OutMask = OutSize - 1;
  static constexpr int AsideMs = 10;  // how long the thread stands aside at a time

  commport* port = nullptr;
  std::unique_ptr<host::line> ln;
  host::wakeup wake;
  std::thread thread;

  std::atomic<bool> stop{false};
  std::atomic<bool> room_wanted{false};  // the ring was found full
  std::atomic<bool> sleeping{false};     // the thread is not watching output
  std::atomic<bool> fg_writing{false};   // the foreground is writing itself
  std::atomic<bool> fg_waiting{false};   // the foreground sleeps until a byte comes
  std::atomic<bool> fg_reading{false};   // ... reading the line itself (a turn)
  std::atomic<unsigned> fg_waits{0};     // how many such turns have begun
  std::atomic<bool> aside{false};        // the thread leaves input to the foreground
  std::atomic<bool> parked{false};       // ... until the foreground's wait ends
  std::atomic<bool> broken{false};       // output can no longer go out

  std::mutex ringmx;      // stores into the ring against each other and flush()
  host::wakeup fgwake;    // wakes a foreground waiting for input

  char out[OutSize];
  // Each side's index on a cache line of its own.
  alignas(64) std::atomic<unsigned> otail{0};  // free-running; written by the foreground
  unsigned fg_ohead = 0;                       // the foreground's last view of ohead
  alignas(64) std::atomic<unsigned> ohead{0};  // free-running; written under wmx
  std::mutex wmx;

  // When the last byte handed to the line can have crossed it at the port's
  // rate (nanoseconds of the host clock); advanced by every write, under wmx.
  uint64_t busy_ns = 0;
  std::atomic<uint64_t> format{0};  // char_format() of the settings

  host::line_counters counts{};
  bool have_counts = false;

  // With wmx held: n more bytes were handed to the line now.
  void handed(long n) {
    uint64_t now = host::micros() * 1000;
    if (busy_ns < now) busy_ns = now;
    uint64_t f = format.load(std::memory_order_relaxed);
    uint64_t bits = f >> 32, rate = f & 0xFFFFFFFFu;
    busy_ns += (static_cast<uint64_t>(n) * bits * 1000000000ull + rate - 1) / rate;
  }

  bool pending() const { return otail.load(std::memory_order_acquire) != ohead.load(std::memory_order_acquire); }

  // With wmx held: writes what the line takes now.
  void writeout() {
    for (;;) {
      unsigned h = ohead.load(std::memory_order_relaxed);
      unsigned t = otail.load(std::memory_order_acquire);
      if (h == t) return;
      if (broken.load(std::memory_order_relaxed)) {
        ohead.store(t, std::memory_order_release);
        return;
      }
      unsigned at = h & OutMask;
      unsigned n = t - h;
      if (n > OutSize - at) n = OutSize - at;
      long w = ln->write(out + at, n);
      if (w > 0) {
        handed(w);
        ohead.store(h + static_cast<unsigned>(w), std::memory_order_release);
      } else if (w == 0) {
        return;
      } else {
        broken.store(true);
        ohead.store(t, std::memory_order_release);
        return;
      }
    }
  }

  void wake_readers() {
    if (fg_waiting.load()) fgwake.signal();
    host::notify();
  }

  // Takes what fits into the ring.
  // Returns what the last read gave: > 0 bytes, 0 nothing now, < 0 ended.
  long take() {
    long n;
    {
      std::lock_guard<std::mutex> g(ringmx);
      n = store();
    }
    if (n < 0) ln->mark_down();
    if (n != 0) {
      std::atomic_thread_fence(std::memory_order_seq_cst);  // pairs with waitbyte
      wake_readers();
    }
    return n;
  }

  // The foreground's own read: what the line holds now, unless the
  // thread is storing at this very moment (0 then).
  long trystore() {
    if (!ringmx.try_lock()) return 0;
    long n = store();
    ringmx.unlock();
    if (n < 0) ln->mark_down();
    return n;
  }

  // With ringmx held: reads what fits into the ring (1 when it is full).
  long store() {
    commport& p = *port;
    long n;
    {
      unsigned max = p.COMM_Buffer_MaxSize;
      unsigned size = p.COMM_Buffer_Size.readerview();
      if (size + 1 >= max) return 1;
      unsigned room = max - 1 - size;
      unsigned first = p.COMM_Buffer_Tail + 1;
      if (first >= max) first = 0;
      unsigned seg1 = max - first;
      if (seg1 > room) seg1 = room;
      n = ln->read2(p.COMM_Buffer + first, seg1, p.COMM_Buffer, room - seg1);
      if (n > 0) {
        p.COMM_Buffer_Tail = static_cast<unsigned>((p.COMM_Buffer_Tail + n) % max);
        p.COMM_Buffer_Size.added(static_cast<unsigned>(n));
      }
    }
    return n;
  }

  void run() {
    bool grace = false;
    unsigned seen_waits = fg_waits.load();
    long aside_until = 0;
    int empty_reads = 0;  // readable, yet nothing came: an error state, not data
    while (!stop.load()) {
      commport& p = *port;
      bool up = !ln->down();
      bool room = up && p.COMM_Buffer_Size.readerview() + 1 < p.COMM_Buffer_MaxSize;
      bool fullgrace = false;
      if (up && !room) {
        // Full: leave the bytes with the line until the foreground makes room.
        if (!room_wanted.load()) {
          room_wanted.store(true);
          fullgrace = true;
        }
        if (p.COMM_Buffer_Size.readerview() + 1 < p.COMM_Buffer_MaxSize) {
          room_wanted.store(false);
          continue;
        }
      }
      // While the foreground keeps waiting for input (a transfer's turns)
      // it reads the line itself, and the thread only looks after output;
      // two threads on one line would wake together and take turns at the
      // ring.  It looks again every few milliseconds, and once the
      // foreground has stopped waiting it takes the line back.  Within one
      // long wait it sleeps until the wait ends.
      bool standaside = false, deep = false;
      long now = 0;
      if (room) {
        unsigned waits = fg_waits.load();
        bool reading = fg_reading.load();
        now = now_ms();
        if (reading && waits == seen_waits && aside.load() && now >= aside_until) {
          // One wait has outlasted a whole look: sleep until it ends.
          parked.store(true);
          std::atomic_thread_fence(std::memory_order_seq_cst);  // pairs with waitbyte
          if (fg_reading.load() && fg_waits.load() == waits)
            deep = true;
          else
            parked.store(false);
        }
        if (!deep && (reading || waits != seen_waits)) {
          seen_waits = waits;
          aside_until = now + AsideMs;
        }
        standaside = deep || now < aside_until;
        if (standaside) room = false;
        aside.store(standaside);
      }
      bool outp = pending() && !fg_writing.load() && !broken.load();
      int timeout = -1;
      if (outp) {
        sleeping.store(false);
        grace = false;
      } else if (!sleeping.load()) {
        sleeping.store(true);
        if (pending() && !fg_writing.load() && !broken.load()) {
          sleeping.store(false);
          continue;
        }
        grace = true;
      }
      // A byte stored just as the thread went to sleep is seen on this
      // short second look.
      if ((grace && !outp) || fullgrace) timeout = 1;
      if (standaside && !deep) {
        int left = static_cast<int>(aside_until - now);
        if (timeout < 0 || timeout > left) timeout = left;
      }
      int w = ln->wait(room, outp, wake.fd(), timeout);
      if (deep) parked.store(false);
      if (w == 0 && timeout > 0) grace = false;
      if (w & host::line::W_WAKE) wake.clear();
      if (stop.load()) break;
      if (room && (w & host::line::W_IN)) {
        if (take() != 0) {
          empty_reads = 0;
        } else if (++empty_reads > 1000) {
          ln->mark_down();  // a line that keeps waking us with nothing to read
          wake_readers();
        }
      }
      if (outp && (w & host::line::W_OUT)) {
        if (wmx.try_lock()) {
          writeout();
          wmx.unlock();
        }
      }
    }
  }
};

const commport::portentry commport::PortTable[4] = {
    {0x3F8, 4, 0x0C}, {0x2F8, 3, 0x0B}, {0x3E8, 4, 0x0C}, {0x2E8, 3, 0x0B}};
const commport::rateentry commport::RateTable[7] = {
    {300, 0x01, 0x80},  {1200, 0x00, 0x60},
    {2400, 0x00, 0x30}, {9600, 0x00, 0x0C},
    {19200, 0x00, 0x06}, {static_cast<int16_t>(0x9600), 0x00, 0x03},
    {static_cast<int16_t>(0xE100), 0x00, 0x02}};
const unsigned char commport::ParityBits[5] = {0x00, 0x18, 0x08, 0x28, 0x38};
const unsigned char commport::INT_MASK_ON[8] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};
const unsigned char commport::INT_MASK_OFF[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

unsigned commport::divisor(int Baud) {
  // The rate arrives as a 16-bit value: 38400 and 57600 by their bit pattern.
  int16_t b = static_cast<int16_t>(Baud);
  for (const rateentry& r : RateTable)
    if (static_cast<int16_t>(r.Baud) == b) return (unsigned(r.DivHigh) << 8) | r.DivLow;
  return 48;
}

unsigned char commport::linecontrol(int Parity, int DATA, int STOP) {
  unsigned v = static_cast<unsigned>(DATA - 5) & 0x03;
  if (STOP == 2) v |= 0x04;
  if (Parity >= 0 && Parity <= 4) v |= ParityBits[Parity];
  return static_cast<unsigned char>(v);
}

commport::commport(int Port, int Baud, int Parity, int DATA, int STOP)
    : TimeOut(0), TimeOutInt(0), Active(0), Save_PIC(0), COMM_Port(0), COMM_PortIRQ(0),
      COMM_PortINT(0), COMM_PortSettings(0), COMM_Buffer{}, COMM_PortBase(0),
      COMM_Buffer_Tail(0), COMM_Buffer_MaxSize(5119), COMM_Buffer_Size(), COMM_Buffer_Head(0),
      VectSeg(0), VectOff(0), CommInterruptHandler(nullptr) {
  init(Port, Baud, Parity, DATA, STOP);
}

commport::~commport() { close(); }

void commport::init(int Port, int Baud, int Parity, int DATA, int STOP) {
  COMM_Port = static_cast<char>(Port);
  const portentry& e = (Port >= 1 && Port <= 4) ? PortTable[Port - 1] : PortTable[0];
  initcustom(Port, Baud, Parity, DATA, STOP, e.Base, e.IRQ, e.INTR);
}

void commport::report(const std::string& text) {
  LastError = text;
  std::fprintf(stderr, "%s\n", text.c_str());
}

void commport::initcustom(int Port, int Baud, int Parity, int DATA, int STOP, unsigned Base,
                          unsigned IRQ, unsigned INTR) {
  if (Active) close();
  COMM_PortBase = Base;
  COMM_PortIRQ = static_cast<char>(IRQ);
  COMM_PortINT = static_cast<char>(INTR);
  COMM_Port = static_cast<char>(Port);
  TimeOut = 0;
  TimeOutInt = 10;
  COMM_PortSettings = static_cast<char>(linecontrol(Parity, DATA, STOP));
  Divisor = divisor(Baud);
  BreakOn = false;
  LastError.clear();

  // The base address names the port whose line is opened.
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (PortTable[i].Base == Base) n = i + 1;
  if (n == 0) n = (Port >= 1 && Port <= 4) ? Port : 1;
  std::string where = port_line(n);
  std::string com = "COM" + std::to_string(n);

  host::line_settings s;
  s.rate = 115200L / static_cast<long>(Divisor);
  unsigned lcr = static_cast<unsigned char>(COMM_PortSettings);
  s.databits = static_cast<int>(lcr & 3) + 5;
  s.stopbits = (lcr & 4) ? 2 : 1;
  s.parity = !(lcr & 0x08) ? 0 : (lcr & 0x20) ? ((lcr & 0x10) ? 4 : 3) : ((lcr & 0x10) ? 1 : 2);

  std::string why;
  std::unique_ptr<host::line> ln = open_port_line(where, s, why);
  if (!ln) {
    report(com + " " + where + ": " + why);
    return;
  }
  if (where == "pty") std::fprintf(stderr, "%s is %s\n", com.c_str(), ln->name().c_str());

  auto* h = new handler;
  h->port = this;
  h->ln = std::move(ln);
  h->have_counts = h->ln->counters(h->counts);
  h->format.store(char_format(s));
  LastModem = h->ln->modem_lines();
  try {
    h->thread = std::thread([h] { h->run(); });
  } catch (const std::exception& e) {
    h->ln.reset();
    delete h;
    report(com + " " + where + ": cannot start its reader: " + e.what());
    return;
  }
  CommInterruptHandler = h;
  Active = 1;
}

void commport::close() {
  if (!Active) return;
  handler* h = CommInterruptHandler;
  if (h) {
    // What was sent goes out before the line drops.
    long deadline = deadline_of(TimeOutInt);
    if (h->pending() && !h->broken.load()) writeall(deadline, true);
    long q = h->ln->output_queued();
    if (q > 0 && Divisor > 0) {
      long ms = q * 10L * static_cast<long>(Divisor) / 115 + 10;
      long left = deadline - now_ms();
      if (ms > left) ms = left;
      if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    h->stop.store(true);
    h->wake.signal();
    h->thread.join();
    h->ln->set_dtr(false);
    h->ln->set_rts(false);
    h->ln.reset();
    delete h;
  }
  CommInterruptHandler = nullptr;
  PendingOut = false;
  Active = 0;
}

void commport::applysettings() {
  handler* h = CommInterruptHandler;
  if (!h) return;
  host::line_settings s;
  s.rate = 115200L / static_cast<long>(Divisor ? Divisor : 48);
  unsigned lcr = static_cast<unsigned char>(COMM_PortSettings);
  s.databits = static_cast<int>(lcr & 3) + 5;
  s.stopbits = (lcr & 4) ? 2 : 1;
  s.parity = !(lcr & 0x08) ? 0 : (lcr & 0x20) ? ((lcr & 0x10) ? 4 : 3) : ((lcr & 0x10) ? 1 : 2);
  h->ln->configure(s);
  h->format.store(char_format(s));
}

void commport::chgsettings(int Parity, int Data, int Stop) {
  COMM_PortSettings = static_cast<char>(linecontrol(Parity, Data, Stop));
  // Writing the line-control byte also ends a break.
  if (BreakOn && CommInterruptHandler) CommInterruptHandler->ln->set_break(false);
  BreakOn = false;
  applysettings();
}

void commport::chgbaud(int Baud) {
  Divisor = divisor(Baud);
  applysettings();
}

int commport::modstatus() {
  handler* h = CommInterruptHandler;
  if (!h) return 0;
  int cur = h->ln->modem_lines();
  int delta = 0;
  host::line_counters c;
  if (h->have_counts && h->ln->counters(c)) {
    if (c.cts != h->counts.cts) delta |= 0x01;
    if (c.dsr != h->counts.dsr) delta |= 0x02;
    if (c.rng != h->counts.rng) delta |= 0x04;
    if (c.dcd != h->counts.dcd) delta |= 0x08;
    h->counts.cts = c.cts;
    h->counts.dsr = c.dsr;
    h->counts.rng = c.rng;
    h->counts.dcd = c.dcd;
  } else {
    int ch = cur ^ LastModem;
    if (ch & host::MS_CTS) delta |= 0x01;
    if (ch & host::MS_DSR) delta |= 0x02;
    if ((LastModem & host::MS_RI) && !(cur & host::MS_RI)) delta |= 0x04;  // trailing edge
    if (ch & host::MS_CD) delta |= 0x08;
  }
  LastModem = cur;
  return cur | delta;
}

int commport::portstatus() {
  if (!Active) return 0xFFFF;
  handler* h = CommInterruptHandler;
  int lsr = 0;
  if (h) {
    if (h->room_wanted.load()) lsr |= 0x01;  // bytes wait on the line
    unsigned used = h->otail.load() - h->ohead.load();
    if (used < handler::OutSize) lsr |= 0x20;
    if (used == 0 && h->ln->output_queued() == 0) lsr |= 0x40;
    host::line_counters c;
    if (h->have_counts && h->ln->counters(c)) {
      if (c.overrun != h->counts.overrun) lsr |= 0x02;
      if (c.parity != h->counts.parity) lsr |= 0x04;
      if (c.frame != h->counts.frame) lsr |= 0x08;
      if (c.brk != h->counts.brk) lsr |= 0x10;
      h->counts.overrun = c.overrun;
      h->counts.parity = c.parity;
      h->counts.frame = c.frame;
      h->counts.brk = c.brk;
    }
  }
  if (TimeOut) lsr |= 0x80;
  return lsr;
}

int commport::bad() { return portstatus() & 0x9E; }

void commport::setdsr(int S) {
  if (CommInterruptHandler) CommInterruptHandler->ln->set_dtr(S != 0);
}

void commport::setrts(int S) {
  if (CommInterruptHandler) CommInterruptHandler->ln->set_rts(S != 0);
}

void commport::setbreak(int S) {
  BreakOn = S != 0;
  if (CommInterruptHandler) {
    flushout();
    CommInterruptHandler->ln->set_break(BreakOn);
  }
}

void commport::settmot(int S) { TimeOutInt = S; }

std::string commport::linename() const {
  return CommInterruptHandler ? CommInterruptHandler->ln->name() : std::string();
}

// ---- receiving -------------------------------------------------------------

// A wait that follows something sent is a turn: the far side is expected
// to answer, and the foreground waits on the line itself rather than for
// the reader's word, so the answer is read as soon as it arrives; the
// reader stands aside meanwhile.  Other waits, such as a stream of
// received bytes outrunning the line, leave the reading to the reader, so
// that taking bytes from the line and using them go on side by side.
// Whatever the reader stored just before is seen through fgwake.
bool commport::waitbyte() {
  long deadline = deadline_of(TimeOutInt);
  handler* h = CommInterruptHandler;
  if (!h) {
    long left = deadline - now_ms();
    if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
    return COMM_Buffer_Size.load() != 0;
  }
  const bool turn = SentSinceWait;
  SentSinceWait = false;
  bool armed = false;
  bool got = false;
  bool look = true;  // whether the line may hold bytes nobody took yet
  for (;;) {
    if (COMM_Buffer_Size.load() != 0) {
      got = true;
      break;
    }
    bool up = !h->ln->down();
    if (up && look && h->trystore() > 0) {
      got = true;
      break;
    }
    long left = deadline - now_ms();
    if (left <= 0) break;
    if (!armed) {
      // Say so before sleeping, then look once more.
      armed = true;
      if (turn) {
        h->fg_waits.store(h->fg_waits.load(std::memory_order_relaxed) + 1);
        h->fg_reading.store(true);
      }
      h->fg_waiting.store(true);
      std::atomic_thread_fence(std::memory_order_seq_cst);  // pairs with take and run
      look = false;  // the line was just read; the ring is looked at again
      continue;
    }
    bool own = up && (turn || h->aside.load());
    int w = h->ln->wait(own, false, h->fgwake.fd(), static_cast<int>(left));
    if (w & host::line::W_WAKE) h->fgwake.clear();
    look = true;
  }
  if (armed) {
    h->fg_waiting.store(false);
    h->fg_reading.store(false);
    std::atomic_thread_fence(std::memory_order_seq_cst);  // pairs with run
    if (h->parked.load() && h->parked.exchange(false)) h->wake.signal();
  }
  return got;
}

int commport::bufferempty() {
  if (COMM_Buffer_Size.load() != 0) return 0;
  if (PendingOut) flushout();
  handler* h = CommInterruptHandler;
  // While the reader leaves the line to us, look at the line itself.
  if (h && h->aside.load() && !h->ln->down() && h->trystore() > 0) return 0;
  return 1;
}

char commport::peek() {
  if (PendingOut) flushout();
  if (COMM_Buffer_Size.load() == 0 && !waitbyte()) {
    TimeOut = 1;
    return 0;
  }
  TimeOut = 0;
  unsigned i = COMM_Buffer_Head + 1;
  if (i == COMM_Buffer_MaxSize) i = 0;
  return COMM_Buffer[i];
}

std::size_t commport::readrun(char* p, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    if (PendingOut) flushout();
    unsigned avail = COMM_Buffer_Size.load();
    if (avail == 0) {
      if (!waitbyte()) {
        TimeOut = 1;
        return got;
      }
      continue;
    }
    TimeOut = 0;
    std::size_t k = n - got < avail ? n - got : avail;
    std::size_t done = 0;
    while (done < k) {
      unsigned i = COMM_Buffer_Head + 1;
      if (i == COMM_Buffer_MaxSize) i = 0;
      std::size_t seg = COMM_Buffer_MaxSize - i;
      if (seg > k - done) seg = k - done;
      std::memcpy(p + got + done, COMM_Buffer + i, seg);
      COMM_Buffer_Head = static_cast<unsigned>(i + seg - 1);
      done += seg;
    }
    consumed(static_cast<unsigned>(k));
    got += k;
  }
  TimeOut = 0;
  return got;
}

commport& commport::operator>>(char& c) {
  if (PendingOut) flushout();
  if (COMM_Buffer_Size.load() == 0 && !waitbyte()) {
    TimeOut = 1;
    return *this;
  }
  TimeOut = 0;
  unsigned i = COMM_Buffer_Head + 1;
  if (i == COMM_Buffer_MaxSize) i = 0;
  COMM_Buffer_Head = i;
  c = COMM_Buffer[i];
  consumed(1);
  return *this;
}

void commport::consumed(unsigned n) {
  COMM_Buffer_Size.taken(n);
  // A reader that found the ring full goes on once there is room.
  handler* h = CommInterruptHandler;
  if (h && h->room_wanted.load(std::memory_order_relaxed) && h->room_wanted.exchange(false))
    h->wake.signal();
}

void commport::flush() {
  handler* h = CommInterruptHandler;
  std::unique_lock<std::mutex> g;
  if (h) g = std::unique_lock<std::mutex>(h->ringmx);
  COMM_Buffer_Tail = 0;
  COMM_Buffer_Size.clear();
  COMM_Buffer_Head = 0;
  if (h && h->room_wanted.exchange(false)) h->wake.signal();
}

commport& commport::readtoken(char* s, std::size_t cap) {
  if (!s || cap == 0) return *this;
  std::size_t n = 0;
  char c = 0;
  for (;;) {
    char p = peek();
    if (TimeOut || !is_space(p)) break;
    *this >> c;
  }
  while (!TimeOut && n + 1 < cap) {
    char p = peek();
    if (TimeOut || is_space(p)) break;
    *this >> c;
    s[n++] = c;
  }
  s[n] = 0;
  return *this;
}

commport& commport::operator>>(char* s) { return readtoken(s, TokenMax); }

namespace {
// Reads an optional sign and then bytes accepted by `more`, at most `limit`
// characters in all, after skipping whitespace.
template <class More>
std::string numtext(commport& p, std::size_t limit, More more) {
  std::string t;
  char c = 0;
  for (;;) {
    char n = p.peek();
    if (p.TimeOut || !is_space(n)) break;
    p >> c;
  }
  char n = p.peek();
  if (!p.TimeOut && (n == '+' || n == '-') && t.size() < limit) {
    p >> c;
    t += c;
  }
  while (t.size() < limit) {
    n = p.peek();
    if (p.TimeOut || !more(n)) break;
    p >> c;
    t += c;
  }
  return t;
}
}  // namespace

commport& commport::operator>>(int& v) {
  std::string t = numtext(*this, 8, is_digit);
  long x = std::strtol(t.c_str(), nullptr, 10);
  v = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(x) & 0xFFFFu));
  return *this;
}

commport& commport::operator>>(long& v) {
  std::string t = numtext(*this, 15, is_digit);
  long long x = std::strtoll(t.c_str(), nullptr, 10);
  v = static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(x) & 0xFFFFFFFFu));
  return *this;
}

commport& commport::operator>>(double& v) {
  std::string t = numtext(*this, 29, [](char c) {
    return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
  });
  v = std::strtod(t.c_str(), nullptr);
  return *this;
}

// ---- sending ---------------------------------------------------------------

bool commport::writeall(long deadline, bool all) {
  handler* h = CommInterruptHandler;
  h->fg_writing.store(true);
  bool room = false;
  {
    std::lock_guard<std::mutex> g(h->wmx);
    for (;;) {
      h->writeout();
      unsigned used = h->otail.load(std::memory_order_relaxed) - h->ohead.load(std::memory_order_acquire);
      if (h->broken.load()) break;
      if (all ? used == 0 : used < handler::OutSize) {
        room = true;
        break;
      }
      long left = deadline - now_ms();
      if (left <= 0) break;
      h->ln->wait(false, true, -1, static_cast<int>(left));
    }
    h->fg_ohead = h->ohead.load(std::memory_order_relaxed);
  }
  h->fg_writing.store(false);
  if (h->pending() && h->sleeping.load() && h->sleeping.exchange(false)) h->wake.signal();
  return room;
}

uint32_t commport::drain() {
  PendingOut = false;
  handler* h = CommInterruptHandler;
  if (!h) return millis();
  TimeOut = 0;
  long deadline = deadline_of(TimeOutInt);
  if (h->pending() && !h->broken.load() && !writeall(deadline, true)) TimeOut = 1;
  long left = deadline - now_ms();
  if (!h->ln->drain_output(left > 0 ? static_cast<int>(left) : 0)) TimeOut = 1;
  uint64_t busy;
  {
    std::lock_guard<std::mutex> g(h->wmx);
    busy = h->busy_ns;
  }
  uint64_t now = host::micros() * 1000;
  if (busy < now) busy = now;
  return static_cast<uint32_t>((busy + 999999) / 1000000);
}

void commport::flushout() {
  PendingOut = false;
  handler* h = CommInterruptHandler;
  if (!h) return;
  h->fg_writing.store(true);
  if (h->wmx.try_lock()) {
    h->writeout();
    h->fg_ohead = h->ohead.load(std::memory_order_relaxed);
    h->wmx.unlock();
  }
  h->fg_writing.store(false);
  // What the line did not take now, the reader writes when it can.
  if (h->pending() && h->sleeping.load() && h->sleeping.exchange(false)) h->wake.signal();
}

bool commport::outroom(unsigned t) {
  handler* h = CommInterruptHandler;
  if (t - h->fg_ohead < handler::OutSize) return true;
  h->fg_ohead = h->ohead.load(std::memory_order_acquire);
  return t - h->fg_ohead < handler::OutSize || writeall(deadline_of(TimeOutInt));
}

bool commport::put(char c) {
  handler* h = CommInterruptHandler;
  if (!h || h->broken.load(std::memory_order_relaxed)) {
    TimeOut = 1;  // no line to send on
    return false;
  }
  unsigned t = h->otail.load(std::memory_order_relaxed);
  if (!outroom(t)) {
    TimeOut = 1;
    return false;
  }
  h->out[t & handler::OutMask] = c;
  h->otail.store(t + 1, std::memory_order_release);
  PendingOut = true;
  SentSinceWait = true;
  TimeOut = 0;
  return true;
}

void commport::wakewriter() {
  handler* h = CommInterruptHandler;
  if (h && h->sleeping.load(std::memory_order_relaxed) && h->sleeping.exchange(false))
    h->wake.signal();
}

void commport::send(char c) {
  if (put(c)) wakewriter();
}

void commport::sendrun(const char* p, std::size_t n) {
  handler* h = CommInterruptHandler;
  if (!h || h->broken.load(std::memory_order_relaxed)) {
    TimeOut = 1;
    return;
  }
  bool any = false;
  while (n > 0) {
    unsigned t = h->otail.load(std::memory_order_relaxed);
    if (!outroom(t)) {
      TimeOut = 1;
      break;
    }
    // As much as fits, in at most two pieces around the end of the buffer.
    std::size_t k = handler::OutSize - (t - h->fg_ohead);
    if (k > n) k = n;
    unsigned at = t & handler::OutMask;
    std::size_t first = handler::OutSize - at;
    if (first > k) first = k;
    std::memcpy(h->out + at, p, first);
    std::memcpy(h->out, p + first, k - first);
    h->otail.store(t + static_cast<unsigned>(k), std::memory_order_release);
    PendingOut = true;
    SentSinceWait = true;
    TimeOut = 0;
    any = true;
    p += k;
    n -= k;
  }
  // The run goes out now, written by the caller; the reader writes what the
  // line does not take at once.
  if (any) flushout();
}

void commport::sendtext(const char* s) {
  if (!s) return;
  for (; *s; ++s) send(*s);
}

commport& commport::operator<<(char& c) {
  send(c);
  return *this;
}
commport& commport::operator<<(const char& c) {
  send(c);
  return *this;
}
commport& commport::operator<<(char* s) {
  sendtext(s);
  return *this;
}
commport& commport::operator<<(const char* s) {
  sendtext(s);
  return *this;
}
commport& commport::operator<<(const std::string& s) {
  for (char c : s) send(c);
  return *this;
}
commport& commport::operator<<(int& v) { return *this << static_cast<const int&>(v); }
commport& commport::operator<<(long& v) { return *this << static_cast<const long&>(v); }
commport& commport::operator<<(double& v) { return *this << static_cast<const double&>(v); }
commport& commport::operator<<(const int& v) {
  char b[32];
  std::snprintf(b, sizeof b, "%d", v);
  sendtext(b);
  return *this;
}
commport& commport::operator<<(const long& v) {
  char b[32];
  std::snprintf(b, sizeof b, "%ld", v);
  sendtext(b);
  return *this;
}
commport& commport::operator<<(const double& v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.7g", v);
  sendtext(b);
  return *this;
}

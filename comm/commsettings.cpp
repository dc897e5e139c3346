// Opening and closing a port, its line settings, and the modem and line
// status.
#include <cstdio>
#include <exception>

#include "comm/commreader.h"
#include "comm/portlines.h"
#include "comm/rates.h"

using commdetail::char_format;
using commdetail::deadline_of;
using commdetail::now_ms;

namespace {

// One of a driver's event counters and the status bit that says it moved.
struct counterbit {
  long host::line_counters::*field;
  int bit;
};
using host::line_counters;
// The bits are the change flags in the low half of a PC modem status byte; modstatus() ORs them
// under the current line levels.
constexpr counterbit ModemCounters[] = {{&line_counters::cts, 0x01},
                                        {&line_counters::dsr, 0x02},
                                        {&line_counters::rng, 0x04},
                                        {&line_counters::dcd, 0x08}};
// These are the error and break flags as a PC line status byte places them.
constexpr counterbit LineCounters[] = {{&line_counters::overrun, 0x02},
                                       {&line_counters::parity, 0x04},
                                       {&line_counters::frame, 0x08},
                                       {&line_counters::brk, 0x10}};

// The bits of the counters in `which` that moved since `seen`, which is
// brought up to date.
template <std::size_t N>
int moved(const line_counters& now, line_counters& seen, const counterbit (&which)[N]) {
  int bits = 0;
  for (const counterbit& k : which) {
    // Testing for inequality rather than growth keeps a wrapped counter working; several events
    // since the last look still give one bit.
    if (now.*k.field != seen.*k.field) bits |= k.bit;
    // Only the counters in `which` are brought up to date, so modstatus() and portstatus() can
    // share one snapshot without swallowing each other's events.
    seen.*k.field = now.*k.field;
  }
  return bits;
}

}  // namespace

const commport::portentry commport::PortTable[4] = {
    {0x3F8, 4, 0x0C}, {0x2F8, 3, 0x0B}, {0x3E8, 4, 0x0C}, {0x2E8, 3, 0x0B}};
// Each divisor is 115200 over the rate: 300 gives 384, stored as 0x01 and 0x80. The last two rates
// do not fit a signed 16-bit field and are kept as negative numbers.
const commport::rateentry commport::RateTable[7] = {
    {300, 0x01, 0x80},  {1200, 0x00, 0x60},
    {2400, 0x00, 0x30}, {9600, 0x00, 0x0C},
    {19200, 0x00, 0x06}, {static_cast<int16_t>(0x9600), 0x00, 0x03},
    {static_cast<int16_t>(0xE100), 0x00, 0x02}};
// Indexed by the Parity argument; linesettings() decodes the same bits back to the same index, so
// the two must change together.
const unsigned char commport::ParityBits[5] = {0x00, 0x18, 0x08, 0x28, 0x38};
const unsigned char commport::INT_MASK_ON[8] = {0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F};
const unsigned char commport::INT_MASK_OFF[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

unsigned commport::divisor(int Baud) {
  // The rate arrives as a 16-bit value: 38400 and 57600 by their bit pattern.
  int16_t b = static_cast<int16_t>(Baud);
  for (const rateentry& r : RateTable)
    if (static_cast<int16_t>(r.Baud) == b) return (unsigned(r.DivHigh) << 8) | r.DivLow;
  // An unlisted rate gets the divisor of 2400, the rate rateof() also falls back to.
  return 48;
}

// Never returns zero, which matters because close() divides by Rate.
long commport::rateof(int Baud) {
  long r = rate_of(Baud);
  return r ? r : 2400;
}

unsigned char commport::linecontrol(int Parity, int DATA, int STOP) {
  // Data bits 5 to 8 become 0 to 3. Seven bits, parity 1 and one stop bit give 0x02 | 0x18 = 0x1A.
  // Values outside that range wrap through the mask: 9 comes out as 5 data bits.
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
  // The old reader must be joined and its line dropped before the fields below change; close()
  // still needs the old Rate and TimeOutInt.
  if (Active) close();
  COMM_PortBase = Base;
  COMM_PortIRQ = static_cast<char>(IRQ);
  COMM_PortINT = static_cast<char>(INTR);
  COMM_Port = static_cast<char>(Port);
  TimeOut = 0;
  // In tenths of a second, so waits give up after about one second; reopening discards a value set
  // with settmot().
  TimeOutInt = 10;
  COMM_PortSettings = static_cast<char>(linecontrol(Parity, DATA, STOP));
  Divisor = divisor(Baud);
  Rate = rateof(Baud);
  BreakOn = false;
  LastError.clear();

  // The base address names the port whose line is opened.
  int n = 0;
  // A known base wins over Port: Port 1 with base 0x2F8 opens COM2. Port only decides when the
  // base is not in the table.
  for (int i = 0; i < 4; ++i)
    if (PortTable[i].Base == Base) n = i + 1;
  if (n == 0) n = (Port >= 1 && Port <= 4) ? Port : 1;
  std::string where = port_line(n);
  std::string com = "COM" + std::to_string(n);
  Where = com + " " + where;

  host::line_settings s = linesettings();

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
    // Started last, because run() uses the port pointer and the line at once.
    h->thread = std::thread([h] { h->run(); });
  } catch (const std::exception& e) {
    h->ln.reset();
    delete h;
    report(com + " " + where + ": cannot start its reader: " + e.what());
    return;
  }
  // Set only once the reader runs. After a failed open it stays null and Active stays 0, which the
  // other methods take as having no line.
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
    // The line may still hold bytes after writeall(). At ten bits a character, 120 bytes at 2400
    // take 500 ms, plus 10 ms of margin, cut to what is left of the same deadline.
    long q = h->ln->output_queued();
    if (q > 0) {
      long ms = q * 10000L / Rate + 10;
      long left = deadline - now_ms();
      if (ms > left) ms = left;
      if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    h->stop.store(true);
    // The reader sleeps without a time limit, so stop must be set first and the signal must
    // follow, or join() could wait forever.
    h->wake.signal();
    // The line and the handler may be freed only after this, as the reader uses both until it
    // returns.
    h->thread.join();
    h->ln->set_dtr(false);
    h->ln->set_rts(false);
    h->ln.reset();
    delete h;
  }
  CommInterruptHandler = nullptr;
  PendingOut = false;
  Burst = false;
  Active = 0;
}

host::line_settings commport::linesettings() const {
  host::line_settings s;
  s.rate = Rate;
  unsigned lcr = static_cast<unsigned char>(COMM_PortSettings);
  s.databits = static_cast<int>(lcr & 3) + 5;
  s.stopbits = (lcr & 4) ? 2 : 1;
  // Undoes linecontrol(): 0x1A has 0x08 and 0x10 set but not 0x20, which gives parity 1.
  s.parity = !(lcr & 0x08) ? 0 : (lcr & 0x20) ? ((lcr & 0x10) ? 4 : 3) : ((lcr & 0x10) ? 1 : 2);
  return s;
}

void commport::applysettings() {
  handler* h = CommInterruptHandler;
  if (!h) return;
  host::line_settings s = linesettings();
  h->ln->configure(s);
  // The reader may be timing output with this value in handed(), hence the atomic store of bits
  // and rate as one word.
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
  Rate = rateof(Baud);
  applysettings();
}

int commport::modstatus() {
  handler* h = CommInterruptHandler;
  if (!h) return 0;
  int cur = h->ln->modem_lines();
  int delta = 0;
  host::line_counters c;
  // Driver counters also catch a pulse that began and ended between two calls; the comparison
  // below sees only the net change.
  if (h->have_counts && h->ln->counters(c)) {
    delta = moved(c, h->counts, ModemCounters);
  } else {
    int ch = cur ^ LastModem;
    if (ch & host::MS_CTS) delta |= 0x01;
    if (ch & host::MS_DSR) delta |= 0x02;
    if ((LastModem & host::MS_RI) && !(cur & host::MS_RI)) delta |= 0x04;  // trailing edge
    if (ch & host::MS_CD) delta |= 0x08;
  }
  // Reading uses up the changes: the next call reports only what moved after this one.
  LastModem = cur;
  return cur | delta;
}

int commport::portstatus() {
  // A closed port reads as all ones, so bad() is nonzero for it.
  if (!Active) return 0xFFFF;
  handler* h = CommInterruptHandler;
  int lsr = 0;
  if (h) {
    if (h->room_wanted.load()) lsr |= 0x01;  // bytes wait on the line
    // Both indexes run freely and the unsigned difference survives wrapping: otail 5 and ohead
    // 0xFFFFFFF0 give 21 bytes.
    unsigned used = h->otail.load() - h->ohead.load();
    if (used < handler::OutSize) lsr |= 0x20;
    // Set only when the collected output and the line's own queue are both empty.
    if (used == 0 && h->ln->output_queued() == 0) lsr |= 0x40;
    host::line_counters c;
    if (h->have_counts && h->ln->counters(c)) lsr |= moved(c, h->counts, LineCounters);
  }
  if (TimeOut) lsr |= 0x80;
  return lsr;
}

// Keeps the timeout, break, framing, parity and overrun bits. Asking clears the counted errors, so
// a later portstatus() does not show them again.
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
    // Output collected earlier is offered to the line ahead of the break; flushout() does not wait
    // for what the line cannot take now.
    flushout();
    CommInterruptHandler->ln->set_break(BreakOn);
  }
}

// Tenths of a second; with a negative value deadline_of() yields a deadline that is already due.
void commport::settmot(int S) { TimeOutInt = S; }

std::string commport::linename() const {
  return CommInterruptHandler ? CommInterruptHandler->ln->name() : std::string();
}

int commport::linedown() const {
  const handler* h = CommInterruptHandler;
  // A port without a handler counts as not down, so downtext() can use the handler whenever this
  // returns 1.
  return h && (h->ln->down() || h->broken.load()) ? 1 : 0;
}

std::string commport::downtext() const {
  return linedown() ? Where + ": " + CommInterruptHandler->ln->ended() : Where;
}


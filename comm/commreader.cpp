// The reader thread of a port and the hand-overs between it and the
// foreground (received bytes, collected output, room in the ring).
#include <cstring>

#include "comm/commreader.h"
#include "host/clock.h"
#include "host/events.h"

using commdetail::deadline_of;
using commdetail::now_ms;

namespace commdetail {

uint64_t char_format(const host::line_settings& s) {
  uint64_t bits = static_cast<uint64_t>(1 + s.databits + (s.parity != 0 ? 1 : 0) + s.stopbits);
  uint64_t rate = static_cast<uint64_t>(s.rate > 0 ? s.rate : 2400);
  return bits << 32 | (rate & 0xFFFFFFFFu);
}

}  // namespace commdetail

// ---- the reader thread -----------------------------------------------------

void commport::handler::handed(long n) {
  uint64_t now = host::micros() * 1000;
  if (busy_ns < now) busy_ns = now;
  uint64_t f = format.load(std::memory_order_relaxed);
  uint64_t bits = f >> 32, rate = f & 0xFFFFFFFFu;
  busy_ns += (static_cast<uint64_t>(n) * bits * 1000000000ull + rate - 1) / rate;
}

void commport::handler::writeout() {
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

long commport::handler::store() {
  commport& p = *port;
  unsigned max = p.COMM_Buffer_MaxSize;
  unsigned size = p.COMM_Buffer_Size.readerview();
  if (size + 1 >= max) return 1;
  unsigned room = max - 1 - size;
  unsigned first = p.COMM_Buffer_Tail + 1;
  if (first >= max) first = 0;
  unsigned seg1 = max - first;
  if (seg1 > room) seg1 = room;
  long n = ln->read2(p.COMM_Buffer + first, seg1, p.COMM_Buffer, room - seg1);
  if (n > 0) {
    p.COMM_Buffer_Tail = static_cast<unsigned>((p.COMM_Buffer_Tail + n) % max);
    p.COMM_Buffer_Size.added(static_cast<unsigned>(n));
  }
  return n;
}

// The signal goes out after the lock is released, so that the foreground,
// once woken, does not wait for it.
void commport::handler::received() {
  bool waiting;
  {
    std::lock_guard<std::mutex> g(fgmx);
    waiting = fg_waiting;
    fg_waiting = false;
  }
  if (waiting) fgwake.signal();
  host::notify();
}

void commport::handler::run() {
  int empty_reads = 0;  // readable, yet nothing came: an error state, not data
  while (!stop.load()) {
    commport& p = *port;
    const unsigned max = p.COMM_Buffer_MaxSize;
    const bool up = !ln->down();
    bool room = up && p.COMM_Buffer_Size.readerview() + 1 < max;
    if (up && !room) {
      // Full: the bytes stay with the line until the foreground makes room.
      room_wanted.store(true, std::memory_order_seq_cst);
      if (p.COMM_Buffer_Size.readerview_ordered() + 1 < max) {
        room_wanted.store(false, std::memory_order_relaxed);
        room = true;
      }
    }
    bool outp = pending() && !fg_writing.load() && !broken.load();
    if (!outp) {
      idle.store(true, std::memory_order_seq_cst);
      if (otail.load(std::memory_order_seq_cst) != ohead.load(std::memory_order_acquire) &&
          !fg_writing.load(std::memory_order_seq_cst) && !broken.load()) {
        idle.store(false, std::memory_order_relaxed);
        outp = true;
      }
    }
    int w = ln->wait(room, outp, wake.fd(), -1);
    if (!outp) idle.store(false, std::memory_order_relaxed);
    if (w & host::line::W_WAKE) wake.clear();
    if (stop.load()) break;
    if (room && (w & host::line::W_IN)) {
      long n;
      {
        std::lock_guard<std::mutex> g(ringmx);
        n = store();
      }
      if (n < 0) ln->mark_down();
      if (n != 0) {
        empty_reads = 0;
        received();
      } else if (++empty_reads > 1000) {
        ln->mark_down();  // a line that keeps waking us with nothing to read
        received();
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

// ---- receiving -------------------------------------------------------------

void commport::roomcheck() {
  handler* h = CommInterruptHandler;
  if (!h) return;
  COMM_Buffer_Size.publish();
  if (h->room_wanted.load(std::memory_order_seq_cst) && h->room_wanted.exchange(false))
    h->wake.signal();
}

void commport::consumed(unsigned n) {
  COMM_Buffer_Size.taken(n);
  // A reader that found the ring full goes on at once; should this look
  // miss it, roomcheck() before the next wait or empty look finds it.
  handler* h = CommInterruptHandler;
  if (h && h->room_wanted.load(std::memory_order_relaxed) && h->room_wanted.exchange(false))
    h->wake.signal();
}

// Returns at once, without a byte, once the line has ended: nothing more
// can come.
bool commport::waitbyte() {
  long deadline = deadline_of(TimeOutInt);
  handler* h = CommInterruptHandler;
  if (!h) {
    long left = deadline - now_ms();
    if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(left));
    return COMM_Buffer_Size.load() != 0;
  }
  roomcheck();
  for (;;) {
    if (COMM_Buffer_Size.load() != 0) return true;
    if (h->ln->down()) return false;
    long left = deadline - now_ms();
    if (left <= 0) return false;
    if (h->fg_dirty) {
      h->fgwake.clear();
      h->fg_dirty = false;
    }
    {
      std::lock_guard<std::mutex> g(h->fgmx);
      h->fg_waiting = COMM_Buffer_Size.load() == 0 && !h->ln->down();
      if (!h->fg_waiting) continue;
    }
    int w = h->ln->wait(false, false, h->fgwake.fd(), static_cast<int>(left));
    std::lock_guard<std::mutex> g(h->fgmx);
    // Taken back by the reader: its signal has come or is on its way.
    if (!h->fg_waiting || (w & host::line::W_WAKE)) h->fg_dirty = true;
    h->fg_waiting = false;
  }
}

int commport::bufferempty() {
  Burst = false;
  if (COMM_Buffer_Size.load() != 0) return 0;
  if (PendingOut) flushout();
  roomcheck();
  return COMM_Buffer_Size.load() != 0 ? 0 : 1;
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

// ---- sending ---------------------------------------------------------------

void commport::published() {
  handler* h = CommInterruptHandler;
  if (h->idle.load(std::memory_order_seq_cst) && h->idle.exchange(false)) h->wake.signal();
}

bool commport::writeall(long deadline, bool all) {
  handler* h = CommInterruptHandler;
  h->fg_writing.store(true, std::memory_order_seq_cst);
  bool room = false;
  {
    std::lock_guard<std::mutex> g(h->wmx);
    for (;;) {
      h->writeout();
      unsigned used = h->otail.load(std::memory_order_relaxed) -
                      h->ohead.load(std::memory_order_acquire);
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
  h->fg_writing.store(false, std::memory_order_seq_cst);
  published();  // what is left, the reader writes
  return room;
}

void commport::flushout() {
  PendingOut = false;
  handler* h = CommInterruptHandler;
  if (!h) return;
  h->fg_writing.store(true, std::memory_order_seq_cst);
  if (h->wmx.try_lock()) {
    h->writeout();
    h->fg_ohead = h->ohead.load(std::memory_order_relaxed);
    h->wmx.unlock();
  }
  h->fg_writing.store(false, std::memory_order_seq_cst);
  // What the line did not take now, the reader writes when it can.
  if (h->pending()) published();
}

bool commport::outroom(unsigned t) {
  handler* h = CommInterruptHandler;
  if (t - h->fg_ohead < handler::OutSize) return true;
  h->fg_ohead = h->ohead.load(std::memory_order_acquire);
  if (t - h->fg_ohead < handler::OutSize) return true;
  // Full: what this call collected so far goes to the line first.
  h->fg_pub = t;
  h->otail.store(t, std::memory_order_seq_cst);
  return writeall(deadline_of(TimeOutInt));
}

bool commport::put(char c) {
  handler* h = CommInterruptHandler;
  if (!h || h->broken.load(std::memory_order_relaxed)) {
    TimeOut = 1;  // no line to send on
    return false;
  }
  unsigned t = h->fg_otail;
  if (!outroom(t)) {
    TimeOut = 1;
    return false;
  }
  h->out[t & handler::OutMask] = c;
  h->fg_otail = t + 1;
  TimeOut = 0;
  return true;
}

// The first send after a look for input is written at once by the caller,
// as the answer it usually is; the sends that follow it before the next
// look are left to the reader, which takes them in runs.
void commport::sent() {
  handler* h = CommInterruptHandler;
  if (!h || h->fg_otail == h->fg_pub) return;
  h->fg_pub = h->fg_otail;
  h->otail.store(h->fg_otail, std::memory_order_seq_cst);
  PendingOut = true;
  if (!Burst) {
    Burst = true;
    flushout();
  } else {
    published();
  }
}

void commport::send(char c) {
  if (put(c)) sent();
}

void commport::sendrun(const char* p, std::size_t n) {
  handler* h = CommInterruptHandler;
  if (!h || h->broken.load(std::memory_order_relaxed)) {
    TimeOut = 1;
    return;
  }
  while (n > 0) {
    unsigned t = h->fg_otail;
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
    h->fg_otail = t + static_cast<unsigned>(k);
    TimeOut = 0;
    p += k;
    n -= k;
  }
  // The run goes out now, written by the caller; the reader writes what the
  // line does not take at once.
  if (h->fg_otail != h->fg_pub) {
    h->fg_pub = h->fg_otail;
    h->otail.store(h->fg_otail, std::memory_order_seq_cst);
    flushout();
  }
}

uint32_t commport::drain() {
  PendingOut = false;
  Burst = false;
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

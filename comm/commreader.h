// Inside the port: the reader thread bound to one commport and what it
// shares with the foreground.  Only the files of commport include this.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/commport.h"
#include "host/line.h"

namespace commdetail {

inline long now_ms() {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
}

// A wait gives up once the clock is more than `tenths` tenths of a second
// past its start.
inline long deadline_of(int tenths) {
  long t = tenths < 0 ? -1 : static_cast<long>(tenths) * 100;
  return now_ms() + t + 1;
}

// A character's bits on the line (a start bit, the data bits, the parity
// bit and the stop bits) and the rate, packed as bits << 32 | rate.
uint64_t char_format(const host::line_settings& s);

}  // namespace commdetail

// The reader thread of one port.  It alone reads the line: it stores what
// arrives into the port's ring while there is room, and writes what the
// foreground collected when the foreground does not write it itself.  It
// sleeps in one wait on the line and on `wake`.
//
// Hand-overs, each shown to be unable to lose a wake-up:
//
// * Received bytes to the foreground.  The reader stores, then takes fgmx,
//   and if the foreground said (under fgmx) that it waits, takes that back
//   and signals `fgwake`.  The foreground says it waits and tests the ring
//   under fgmx, and only then sleeps on `fgwake`, so a store either happened
//   before its test or is followed by a signal.  An event counter keeps a
//   signal given before the sleep begins; one left over from an earlier
//   wait is cleared before the next sleep (fg_dirty), so at most one wake
//   finds nothing, and the loop looks again.
//
// * Collected bytes to the reader.  Before the reader sleeps without
//   watching output, it stores idle = true and then looks at the collection
//   again; the foreground stores the collection's end and then looks at
//   idle.  All four are sequentially consistent, so at least one side sees
//   the other's store: the reader finds the bytes, or the foreground finds
//   the reader idle and signals `wake`.  The same holds for fg_writing,
//   which keeps the reader off the output while the foreground writes.
//   The foreground publishes once per call of a sending operator, not once
//   per byte of it.
//
// * Room in the ring.  A reader that finds the ring full stores
//   room_wanted = true and looks at the ring again; the foreground, after
//   reading, stores its count again and then looks at room_wanted
//   (roomcheck).  Again all sequentially consistent.  The foreground does
//   this before every wait for input and whenever bufferempty() finds the
//   ring empty; in between it looks at room_wanted cheaply after each read,
//   which only makes the reader go on sooner.
struct commport::handler {
  static constexpr unsigned OutSize = 16384;  // power of two
  static constexpr unsigned OutMask = OutSize - 1;

  commport* port = nullptr;
  std::unique_ptr<host::line> ln;
  host::wakeup wake;  // wakes the reader thread
  std::thread thread;

  std::atomic<bool> stop{false};
  std::atomic<bool> room_wanted{false};  // the reader found the ring full
  std::atomic<bool> fg_writing{false};   // the foreground is writing itself
  std::atomic<bool> broken{false};       // output can no longer go out

  std::mutex ringmx;  // the reader's stores against flush()

  std::mutex fgmx;       // fg_waiting
  bool fg_waiting = false;
  host::wakeup fgwake;   // wakes the foreground waiting for input
  bool fg_dirty = false;  // the foreground's: fgwake may hold a signal

  char out[OutSize];
  // What each side writes often on a cache line of its own.
  alignas(64) std::atomic<unsigned> otail{0};  // free-running; written by the foreground
  alignas(64) unsigned fg_otail = 0;           // the foreground's: the end of what it collected,
  unsigned fg_pub = 0;                         // ... what it published of that (otail),
  unsigned fg_ohead = 0;                       // ... and its last view of ohead
  alignas(64) std::atomic<bool> idle{false};   // the reader sleeps without watching output
  alignas(64) std::atomic<unsigned> ohead{0};  // free-running; written under wmx
  std::mutex wmx;                              // writing to the line

  // When the last byte handed to the line can have crossed it at the port's
  // rate (nanoseconds of the host clock); advanced by every write, under wmx.
  uint64_t busy_ns = 0;
  std::atomic<uint64_t> format{0};  // char_format() of the settings

  host::line_counters counts{};
  bool have_counts = false;

  bool pending() const {
    return otail.load(std::memory_order_acquire) != ohead.load(std::memory_order_acquire);
  }
  void handed(long n);  // with wmx held: n more bytes went to the line now
  void writeout();      // with wmx held: writes what the line takes now
  long store();         // with ringmx held: reads what fits into the ring
  void received();      // tells the foreground and the main loop
  void run();
};

// What the Kermit sender and receiver share beyond the packets: the line's
// data bits from the settings, the ends of a file in the status window, and
// the error packet that tells the other side why this side stops.
#pragma once

#include <cstring>
#include <string>

#include "comm/defaults.h"
#include "host/clock.h"
#include "xfer/fltrstat.h"
#include "xfer/kpacket.h"
#include "xfer/tones.h"

namespace kermit {

// 8 data bits unless the settings say 7.
inline int data_bits(const DEFAULTS& CurStat) { return CurStat.DataB == 7 ? 7 : 8; }

// A failure that ends the file: the text, the falling tone, a pause, the
// window hidden.
inline int fail(FlTrStat& Status, const char* text, int result) {
  return endxfer(Status, text, -1, 2000, result);
}

// Esc: the text, a pause, the falling tone, the window hidden.
inline int aborted(FlTrStat& Status, const char* text, int result) {
  Status.setstat(text);
  delay(2000);
  TnDn();
  Status.hide();
  return result;
}

inline void send_error(commport& COMM, int seqnum, Parms& prms, int DataB, const char* why) {
  std::string f;
  Encode(reinterpret_cast<const unsigned char*>(why), std::strlen(why), 0, f,
         static_cast<std::size_t>(DataRoom(prms)), prms);
  SendKPack(COMM, 'E', seqnum, static_cast<int>(f.size()), f.data(), prms, DataB);
}

}  // namespace kermit

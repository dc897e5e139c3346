#include "xfer/xyrecv.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "comm/commport.h"
#include "gui/keyboard.h"
#include "host/clock.h"
#include "host/graphics.h"
#include "xfer/crc.h"
#include "xfer/filenames.h"
#include "xfer/fltrstat.h"
#include "xfer/recvfile.h"
#include "xfer/tones.h"
#include "xfer/xysend.h"

using namespace xy;

// ---- the entry points -------------------------------------------------------

int RecvX(commport& COMM, int Type, DEFAULTS& CurStat, const std::string& name) {
  if (name.empty()) return 0;
  std::string path = xfer::just_name(name) ? xfer::join_path(path_field(CurStat.DLPath), name) : name;
  COMM.chgsettings(0, 8, 1);
  int r = RecvFileXY(COMM, path, "", Type == 1 ? 1 : 0, 0);
  COMM.chgsettings(CurStat.Parity, CurStat.DataB, CurStat.StopB);
  return r;
}

void RecvX(commport& COMM, int Type, DEFAULTS& CurStat) {
  std::string name;
  if (ask_filename("Save to what file?", name)) RecvX(COMM, Type, CurStat, name);
}

int RecvY(commport& COMM, int Type, DEFAULTS& CurStat) {
  std::string name;
  const std::string dl = path_field(CurStat.DLPath);
  COMM.chgsettings(0, 8, 1);
  int r;
  do {
    r = RecvFileXY(COMM, name, dl, Type, 1);
  } while (r == 1 && !keyhit() && !name.empty());
  COMM.chgsettings(CurStat.Parity, CurStat.DataB, CurStat.StopB);
  return r == 1 && name.empty() ? 1 : 0;
}

// ---- one file -----------------------------------------------------------------

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int RecvFileXY(commport& COMM, std::string& filename, const std::string& DefPath, int Type,
               int Batch) {
  FlTrStat Status(getmaxx() / 2, getmaxy() / 2, Batch ? "Ymodem Download" : "Xmodem Download",
                  "");
  char NCGchar = Type == 0 ? NAK : Type == 1 ? 'C' : 'G';
  int EOTflag = 0;
  drop_keys();
  COMM.flush();
  if (!Batch) Status.setname(filename.c_str());
  Status.setstat("Waiting...");
  Status.show();

  int started = RecvXYStart(COMM, NCGchar);
  if (started <= 0) {
    if (started < 0) SendXYCAN(COMM);  // Esc: a sender that is there stops too
    return endxfer(Status, "Tmot Waiting", -1, 2000, 0);
  }

  // The file being received: written under a temporary name and given its
  // own only when it arrived whole; dropped on every failure.
  std::unique_ptr<recvfile> out;
  long PckNum = 1;
  if (!Batch) {
    std::string path = xfer::just_name(filename) ? xfer::join_path(DefPath, filename) : filename;
    out = std::make_unique<recvfile>(xfer::dir_part(path), xfer::name_part(path));
    if (!out->ok()) {
      SendXYCAN(COMM);
      return endxfer(Status, "File Error.", -1, 2000, 0);
    }
  } else {
    PckNum = 0;
  }

  int PckSize = 0;
  long long filesize = 0, ifilesize = 0;
  bool havelen = false;
  char Buffer[1024];
  for (;;) {
    Status.setpknum(static_cast<int>(PckNum > 0x7FFF ? 0x7FFF : PckNum));
    if (esc_pressed()) {
      out.reset();
      SendXYCAN(COMM);
      return endxfer(Status, "Aborted", -1, 2000, 0);
    }
    long long pending = Batch && PckNum > 0 && havelen ? filesize : -1;
    if (!RecvXYBlock(COMM, PckNum, PckSize, Buffer, NCGchar, EOTflag, Status, pending)) {
      out.reset();
      return endxfer(Status, nullptr, -1, 0, 0);
    }
    if (EOTflag) {
      if (!out || !out->commit()) {
        if (Batch) SendXYCAN(COMM);  // no further file of the batch
        return endxfer(Status, "File Error", -1, 2000, 0);
      }
      // The name the file was stored under, which differs from the one that
      // came when that one was taken.
      filename = Batch ? out->final_name() : out->final_path();
      Status.setname(filename.c_str());
      return endxfer(Status, "File Done", Batch ? 0 : 1, 1000, 1);
    }
    if (Batch && PckNum == 0) {
      // The header: the name, a zero, the length in decimal (and more
      // fields that are not used).
      std::size_t nlen = strnlen(Buffer, static_cast<std::size_t>(PckSize));
      std::string raw(Buffer, nlen);
      filename = raw;
      Status.setname(raw.c_str());
      if (raw.empty()) return endxfer(Status, "Batch Done!", 1, 2000, 1);
      out = std::make_unique<recvfile>(DefPath, raw);
      if (!out->ok()) {
        // A name refused or a file that cannot be made: the sender is told.
        filename.clear();
        SendXYCAN(COMM);
        return endxfer(Status, "File Error", -1, 2000, 0);
      }
      filename = out->name();
      filesize = 0;
      havelen = false;
      for (std::size_t i = nlen + 1; i < static_cast<std::size_t>(PckSize) && is_digit(Buffer[i]);
           ++i) {
        havelen = true;
        if (filesize < 100000000000000000LL) filesize = filesize * 10 + (Buffer[i] - '0');
      }
      ifilesize = filesize;
      if (RecvXYStart(COMM, NCGchar) <= 0) {
        out.reset();
        SendXYCAN(COMM);
        return endxfer(Status, "Tmot Waiting", -1, 2000, 0);
      }
    } else {
      std::size_t n = static_cast<std::size_t>(PckSize);
      if (Batch && havelen) {
        if (ifilesize != 0) Status.setpcnt(static_cast<int>((ifilesize - filesize) * 100 / ifilesize));
        if (static_cast<long long>(n) > filesize) n = static_cast<std::size_t>(filesize);
        filesize -= static_cast<long long>(n);
      }
      if (n > 0 && !out->write(Buffer, n)) {
        // The disk is full or failing: stop the sender rather than go on
        // and report a file that is not there.
        SendXYCAN(COMM);
        out.reset();
        return endxfer(Status, "File Error", -1, 2000, 0);
      }
    }
    ++PckNum;
  }
}

// ---- the pieces ---------------------------------------------------------------

int RecvXYStart(commport& COMM, char& NCGchar) {
  for (int tries = 0; tries < 19; ++tries) {
    if (esc_pressed()) return -1;
    if (tries >= 5 && NCGchar != NAK) NCGchar = NAK;
    COMM << NCGchar;
    COMM.peek();
    if (!COMM.TimeOut) return 1;
  }
  return 0;
}

namespace {

// Esc inside a block's attempts: the sender is told, the transfer ends.
int aborted(commport& COMM, FlTrStat& Status) {
  SendXYCAN(COMM);
  Status.setstat("Aborted");
  delay(2000);
  return 0;
}

}  // namespace

bool RecvErr(commport& COMM) {
  if (!COMM.TimeOut && until_quiet(COMM) < 0) return false;
  COMM << NAK;
  return true;
}

int RecvXYBlock(commport& COMM, long BlkNum, int& BlkSize, char* Buffer, char& NCGchar,
                int& EOTflag, FlTrStat& Status, long long Pending) {
  const unsigned char expect = static_cast<unsigned char>(BlkNum & 0xFF);
  const unsigned char previous = static_cast<unsigned char>(expect + 255);
  // Streaming: the sender neither waits nor repeats, so whatever goes wrong
  // with a block loses it; the transfer is cancelled rather than go on.
  const bool stream = NCGchar == 'G';
  bool eotseen = false;
  char msg[32];

  for (int attempt = 0; attempt < 10; ++attempt) {
    Status.settry(attempt);
    if (esc_pressed()) return aborted(COMM, Status);
    const char* err = nullptr;
    char c = 0;
    COMM >> c;
    bool was_eot = false;
    if (COMM.TimeOut) {
      err = "Bad type";
    } else if (c == SOH) {
      BlkSize = 128;
    } else if (c == STX) {
      BlkSize = 1024;
    } else if (c == EOT) {
      was_eot = true;
      if (stream || eotseen) {
        if (Pending > 0) {
          // The file ends short of the length its header announced: a
          // failure, whatever the mode, and the sender is told so.
          Status.setstat("Length Err");
          SendXYCAN(COMM);
          delay(2000);
          return 0;
        }
        EOTflag = 1;
        COMM << ACK;
        return 1;
      } else {
        // A lone EOT may be a damaged block start: it is taken when the
        // sender repeats it.
        eotseen = true;
        COMM << NAK;
        continue;
      }
    } else if (c == CAN) {
      char n = COMM.peek();
      if (!COMM.TimeOut && n == CAN) {
        COMM >> n;
        return 0;
      }
      if (BlkSize == 0) BlkSize = 128;
    } else {
      err = "Bad type";
    }
    if (!was_eot) eotseen = false;

    unsigned char num = 0, cmp = 0;
    if (!err) {
      char b = 0;
      COMM >> b;
      if (COMM.TimeOut) err = "Tmot, Blk #";
      num = static_cast<unsigned char>(b);
    }
    if (!err) {
      char b = 0;
      COMM >> b;
      if (COMM.TimeOut) err = "Tmot,Blk Cmp";
      cmp = static_cast<unsigned char>(b);
    }
    if (!err && num + cmp != 255) err = "Bad Blk Num.";
    if (!err && num != expect) {
      if (num == previous && !stream) {
        Status.setstat("Rpt Blk Num");
        delay(500);
        if (until_quiet(COMM) < 0) return aborted(COMM, Status);
        COMM << ACK;
        // The header sent again: the sender also waits for the call for
        // the data.  (Block 256, 512 ... carry the number 0 as well.)
        if (num == 0 && BlkNum == 1) COMM << NCGchar;
        continue;
      }
      err = "Blk Num OOS";
    }
    if (!err) {
      // The data as BlkSize reads, each within the time-out.
      int i = static_cast<int>(COMM.readrun(Buffer, static_cast<std::size_t>(BlkSize)));
      if (i < BlkSize) {
        std::snprintf(msg, sizeof msg, "Tmot: %d", i);
        Status.setstat(msg);
        if (stream) {
          SendXYCAN(COMM);
          return 0;
        }
        delay(500);
        if (!RecvErr(COMM)) return aborted(COMM, Status);
        continue;
      }
      bool good = false;
      if (NCGchar == NAK) {
        unsigned char sum = 0;
        for (int j = 0; j < BlkSize; ++j)
          sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(Buffer[j]));
        char k = 0;
        COMM >> k;
        if (COMM.TimeOut) err = "Tmot, CRC";
        good = static_cast<unsigned char>(k) == sum;
      } else {
        unsigned crc = UpdateCRC(0, Buffer, static_cast<std::size_t>(BlkSize));
        crc = UpdateCRC(UpdateCRC(crc, 0), 0);
        char hi = 0, lo = 0;
        COMM >> hi;
        if (COMM.TimeOut) {
          err = "Tmot,Crc Hi";
        } else {
          COMM >> lo;
          if (COMM.TimeOut) err = "Tmot,Crc Lo";
        }
        unsigned got = (static_cast<unsigned>(static_cast<unsigned char>(hi)) << 8) |
                       static_cast<unsigned char>(lo);
        good = got == crc;
      }
      if (!err) {
        if (!good) {
          Status.setstat("Bad CRC");
          if (stream) {
            SendXYCAN(COMM);
            return 0;
          }
          COMM << NAK;
          continue;
        }
        Status.setstat("Ok");
        // The sender waits for this: it goes out now, not with the next read.
        if (!stream) COMM.sendrun(&ACK, 1);
        return 1;
      }
    }
    Status.setstat(err);
    if (stream) {
      SendXYCAN(COMM);
      return 0;
    }
    delay(500);
    if (!RecvErr(COMM)) return aborted(COMM, Status);
  }
  SendXYCAN(COMM);  // giving up: the sender stops too
  Status.show();
  Status.setstat("Bad Xfr.");
  delay(2000);
  Status.hide();
  return 0;
}

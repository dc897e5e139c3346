#include "xfer/xysend.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "comm/commport.h"
#include "gui/filedlg.h"
#include "gui/keyboard.h"
#include "host/clock.h"
#include "host/events.h"
#include "host/graphics.h"
#include "xfer/crc.h"
#include "xfer/filenames.h"
#include "xfer/fltrstat.h"
#include "xfer/tones.h"

namespace xy {

namespace {
bool g_esc_kept = false;
}  // namespace

void keep_esc() { g_esc_kept = true; }

bool esc_pressed() {
  if (g_esc_kept) {
    g_esc_kept = false;
    return true;
  }
  if (host::exit_requested(nullptr)) return true;  // the program is asked to end
  if (!keyhit()) return false;
  return getkey() == 27;
}

void drop_keys() {
  g_esc_kept = false;
  while (keyhit()) getkey();
}

int until_quiet(commport& COMM, unsigned limit_ms) {
  const uint32_t start = millis();
  char junk[256];
  for (;;) {
    if (esc_pressed()) return -1;
    COMM.readrun(junk, sizeof junk);
    if (COMM.TimeOut) return 1;
    if (millis() - start >= limit_ms) return 0;
  }
}

}  // namespace xy

using namespace xy;

namespace {

FilenameDialog g_dialog = nullptr;


// The whole of a ULPath-relative or explicit name.
std::string upload_path(const DEFAULTS& CurStat, const std::string& name) {
  return xfer::just_name(name) ? xfer::join_path(path_field(CurStat.ULPath), name) : name;
}

}  // namespace

void set_filename_dialog(FilenameDialog dlg) { g_dialog = dlg; }
FilenameDialog filename_dialog() { return g_dialog; }

bool ask_filename(const char* prompt, std::string& name) {
  name.clear();
  if (!g_dialog) return Get_Filename(name, prompt) == 1 && !name.empty();
  char buf[256] = {};
  if (!g_dialog(buf, prompt)) return false;
  buf[sizeof buf - 1] = 0;
  name = buf;
  return !name.empty();
}

// ---- the entry points -------------------------------------------------------

int SendX(commport& COMM, int type, DEFAULTS& CurStat, const std::string& name) {
  if (name.empty()) return 0;
  std::string path = upload_path(CurStat, name);
  std::string dir = xfer::dir_part(path);
  std::string bare = xfer::name_part(path);
  COMM.chgsettings(0, 8, 1);
  int r = SendFileXY(COMM, bare.c_str(), dir.c_str(), type == 1 ? 1 : 0, 0);
  COMM.chgsettings(CurStat.Parity, CurStat.DataB, CurStat.StopB);
  return r;
}

void SendX(commport& COMM, int type, DEFAULTS& CurStat) {
  std::string name;
  if (ask_filename("Send what file?", name)) SendX(COMM, type, CurStat, name);
}

int SendY(commport& COMM, DEFAULTS& CurStat, const std::string& name) {
  if (name.empty()) return 0;
  std::string path = upload_path(CurStat, name);
  COMM.chgsettings(0, 8, 1);
  std::vector<std::string> files = xfer::match_files(path);
  int all = files.empty() ? 0 : 1;
  if (!files.empty()) {
    // A file that fails ends the batch: the receiver has been told to
    // stop (or stopped by itself), so nothing further can arrive.
    for (const std::string& f : files) {
      std::string bare = xfer::name_part(f);
      std::string dir = xfer::dir_part(f);
      if (!SendFileXY(COMM, bare.c_str(), dir.c_str(), 1, 1)) {
        all = 0;
        break;
      }
    }
    if (all && !SendFileXY(COMM, "", "", 1, 1)) all = 0;
  }
  COMM.chgsettings(CurStat.Parity, CurStat.DataB, CurStat.StopB);
  return all;
}

void SendY(commport& COMM, DEFAULTS& CurStat) {
  std::string name;
  if (ask_filename("Send what file?", name)) SendY(COMM, CurStat, name);
}

// ---- waiting for answers --------------------------------------------------------

namespace {

// Two CAN in a row from the receiver while streaming, counted across blocks.
int g_cans = 0;

// Whether `a` is later than `b` on the wrapping millisecond clock.
bool after(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) > 0; }

}  // namespace

namespace xy {

uint32_t port_timeout_ms(const commport& COMM) {
  return static_cast<uint32_t>(COMM.TimeOutInt > 0 ? COMM.TimeOutInt : 1) * 100u;
}

uint32_t crossed(commport& COMM) {
  // The port hands what it collected to the line within its time-out; on a
  // slow line that may take longer (a stream of blocks fills the
  // collection), and the crossing can only be timed once all of it went.
  uint32_t t = COMM.drain();
  for (int i = 0; COMM.TimeOut && i < 600; ++i) {
    if (esc_pressed()) {
      keep_esc();
      break;
    }
    t = COMM.drain();
  }
  uint32_t now = millis();
  return after(t, now) ? t : now;
}

int ready_by(commport& COMM, uint32_t deadline) {
  const int saved = COMM.TimeOutInt;
  for (;;) {
    int32_t left = static_cast<int32_t>(deadline - millis());
    if (!COMM.bufferempty()) {
      COMM.TimeOut = 0;
      return 1;
    }
    if (left <= 0) {
      COMM.TimeOut = 1;
      return -1;
    }
    // In slices of at most a second, so that Esc is seen during a long wait.
    int32_t slice = left > 1000 ? 1000 : left;
    COMM.TimeOutInt = static_cast<int>((slice + 99) / 100);
    COMM.peek();
    COMM.TimeOutInt = saved;
    if (!COMM.TimeOut) return 1;
    if (esc_pressed()) return -2;
    if (COMM.linedown()) return -1;  // nothing more can come: no answer
  }
}

int answer_by(commport& COMM, uint32_t deadline) {
  const int r = ready_by(COMM, deadline);
  if (r != 1) return r;
  char c = 0;
  COMM >> c;
  return static_cast<unsigned char>(c);
}

bool cancel_seen(commport& COMM) {
  while (!COMM.bufferempty()) {
    char c = 0;
    COMM >> c;
    if (COMM.TimeOut) break;
    g_cans = c == CAN ? g_cans + 1 : 0;
    if (g_cans >= 2) return true;
  }
  return false;
}

}  // namespace xy

// ---- one file -----------------------------------------------------------------

int SendFileXY(commport& COMM, const char* filename, const char* DefPath, int BlkType,
               int Batch) {
  const std::string fname = filename ? filename : "";
  FlTrStat Status(getmaxx() / 2, getmaxy() / 2, Batch ? "Ymodem Upload" : "Xmodem Upload", "");
  Status.setname(fname.c_str());
  Status.setstat("Waiting...");
  Status.show();
  drop_keys();
  g_cans = 0;
  // Empty the receive buffer; but a start character already waiting there
  // is the receiver's call for this file (a batch receiver sends it while
  // the previous file's window pauses) and is taken, not thrown away.
  char waiting = 0;
  while (!COMM.bufferempty()) {
    char c = 0;
    COMM >> c;
    if (COMM.TimeOut) break;
    waiting = c;
  }

  std::string filespec =
      xfer::just_name(fname) ? xfer::join_path(DefPath ? DefPath : "", fname) : fname;

  char NCGchar = 0;
  if (waiting == NAK) {
    NCGchar = NAK;
  } else if (waiting == 'C' || waiting == 'c') {
    NCGchar = 'c';
  } else if (waiting == 'G' || waiting == 'g') {
    NCGchar = 'g';
  } else if (!SendXYStart(COMM, NCGchar)) {
    return endxfer(Status, "Tmot Start", -1, 1000, 0);
  }

  if (BlkType == 1 && NCGchar == NAK) {
    Status.setstat("Drpg to X");
    delay(500);
    BlkType = 0;
    Batch = 0;
  }

  FILE* fp = nullptr;
  long long length = 0;
  long Blk1k = 0, Blk128 = 0;
  int LastFile = 0;
  if (!fname.empty()) {
    fp = std::fopen(filespec.c_str(), "rb");
    if (!fp) {
      // The receiver has started already: it is told to stop.
      SendXYCAN(COMM);
      return endxfer(Status, "Bad File", -1, 2000, 0);
    }
    if (fseeko(fp, 0, SEEK_END) == 0) length = ftello(fp);
    if (length < 0) length = 0;
    fseeko(fp, 0, SEEK_SET);
    Blk1k = BlkType == 1 ? static_cast<long>(length / 1024) : 0;
    Blk128 = static_cast<long>((length - 1024LL * Blk1k + 127) / 128);
  } else {
    LastFile = 1;
  }
  auto closefile = [&fp] {
    if (fp) std::fclose(fp);
    fp = nullptr;
  };

  const long total = Blk1k + Blk128;
  char Buffer[1024];
  for (long PckNum = Batch ? 0 : 1; PckNum <= total; ++PckNum) {
    Status.setpknum(static_cast<int>(PckNum > 0x7FFF ? 0x7FFF : PckNum));
    if (total != 0) Status.setpcnt(static_cast<int>(PckNum * 100 / total));
    Status.setstat("OK");
    if (esc_pressed()) {
      closefile();
      endxfer(Status, "Aborted", -1, 2000, 0);
      SendXYCAN(COMM);
      return 0;
    }
    int PckSize = 128;
    if (PckNum == 0) {
      // The header: the bare name, a zero, the length in decimal, zeros.  A
      // name too long for 128 bytes goes out in a 1024-byte header block.
      std::memset(Buffer, 0, sizeof Buffer);
      if (!LastFile) {
        std::string bare = xfer::name_part(fname);
        char len[32];
        std::snprintf(len, sizeof len, "%lld", length);
        std::size_t need = bare.size() + 1 + std::strlen(len) + 1;
        if (need > 128) PckSize = 1024;
        if (bare.size() > 1024 - 2 - std::strlen(len)) bare.resize(1024 - 2 - std::strlen(len));
        std::memcpy(Buffer, bare.data(), bare.size());
        std::memcpy(Buffer + bare.size() + 1, len, std::strlen(len));
      }
    } else {
      PckSize = PckNum <= Blk1k ? 1024 : 128;
      std::size_t got = std::fread(Buffer, 1, static_cast<std::size_t>(PckSize), fp);
      if (std::ferror(fp)) {
        closefile();
        SendXYCAN(COMM);
        return endxfer(Status, "Creation Err", -1, 1000, 0);
      }
      if (got < static_cast<std::size_t>(PckSize))
        std::memset(Buffer + got, SUB, static_cast<std::size_t>(PckSize) - got);
    }
    if (!SendXYBlock(COMM, PckNum, PckSize, Buffer, NCGchar, Status)) {
      closefile();
      return endxfer(Status, nullptr, -1, 0, 0);
    }
    if (PckNum == 0 && !LastFile) {
      char second = 0;
      SendXYStart(COMM, second);
    }
  }

  if (LastFile) return endxfer(Status, "Completed!", 1, 1000, 1);
  closefile();
  if (!SendEOT(COMM)) {
    SendXYCAN(COMM);
    return endxfer(Status, "Timeout", -1, 1000, 0);
  }
  return endxfer(Status, "File Complt.", Batch ? 0 : 1, 1000, 1);
}

// ---- the pieces ---------------------------------------------------------------

int SendXYStart(commport& COMM, char& NCGchar) {
  for (int tries = 0; tries < 20; ++tries) {
    if (esc_pressed()) return 0;
    char c = 0;
    COMM >> c;
    if (COMM.TimeOut) continue;
    if (c == NAK) {
      NCGchar = NAK;
      return 1;
    }
    if (c == 'C' || c == 'c') {
      NCGchar = 'c';
      return 1;
    }
    if (c == 'G' || c == 'g') {
      NCGchar = 'g';
      return 1;
    }
  }
  return 0;
}

int SendXYBlock(commport& COMM, long PckNum, int PckSize, const char* Buffer, char NCGchar,
                FlTrStat& Status) {
  if (PckSize < 0 || PckSize > 1024) return 0;
  const char first = PckSize == 1024 ? STX : SOH;
  const unsigned char num = static_cast<unsigned char>(PckNum & 0xFF);
  // The whole block goes to the port as one run, so it reaches the line in
  // one piece rather than its first byte ahead of the rest.  The check does
  // not change between attempts.
  char block[3 + 1024 + 2];
  std::size_t n = 0;
  block[n++] = first;
  block[n++] = static_cast<char>(num);
  block[n++] = static_cast<char>(255 - num);
  std::memcpy(block + n, Buffer, static_cast<std::size_t>(PckSize));
  n += static_cast<std::size_t>(PckSize);
  if (NCGchar == NAK) {
    unsigned char sum = 0;
    for (int i = 0; i < PckSize; ++i)
      sum = static_cast<unsigned char>(sum + static_cast<unsigned char>(Buffer[i]));
    block[n++] = static_cast<char>(sum);
  } else {
    unsigned crc = UpdateCRC(0, Buffer, static_cast<std::size_t>(PckSize));
    crc = UpdateCRC(UpdateCRC(crc, 0), 0);
    block[n++] = static_cast<char>((crc >> 8) & 0xFF);
    block[n++] = static_cast<char>(crc & 0xFF);
  }

  auto cancelled = [&] {
    COMM.flush();
    Status.setstat("Cancelled");
    delay(2000);
    return 0;
  };

  if (NCGchar == 'g') {
    // Streaming: no answers are awaited, but the receiver may cancel at any
    // time.  What it sent is looked at before and after each block, never
    // waited for, and never thrown away unread.
    Status.settry(0);
    if (esc_pressed()) {
      SendXYCAN(COMM);
      Status.setstat("Aborted");
      delay(2000);
      return 0;
    }
    // The header is followed by the receiver's second start character,
    // which is left for the caller.
    if (PckNum == 0) {
      COMM.sendrun(block, n);
      delay(500);  // gives the receiver a moment to open its file
      return 1;
    }
    if (cancel_seen(COMM)) return cancelled();
    COMM.sendrun(block, n);
    if (cancel_seen(COMM)) return cancelled();
    return 1;
  }

  const uint32_t T = port_timeout_ms(COMM);
  bool silent = false;       // the last attempt got no answer at all
  bool resent_blind = false; // this attempt follows a silence
  for (int attempt = 0; attempt < 9; ++attempt) {
    if (esc_pressed()) {
      SendXYCAN(COMM);
      Status.setstat("Aborted");
      delay(2000);
      return 0;
    }
    COMM.flush();
    Status.settry(attempt);
    COMM.sendrun(block, n);
    // The answer can only come once the block has crossed the line; the
    // time-out counts from then.
    const uint32_t sent = crossed(COMM);
    int c = answer_by(COMM, sent + T);
    if (c == -1) {
      // No answer yet.  A receiver that lost a byte of the block still waits
      // for it, and one that took the block for noise reads on until the
      // line is quiet before it answers: the block goes out again only once
      // any receiver has given up on the broken one, or its first byte would
      // complete that one and leave the receiver out of step.
      c = answer_by(COMM, sent + 3 * T);
    }
    if (c == -2) {
      SendXYCAN(COMM);
      Status.setstat("Aborted");
      delay(2000);
      return 0;
    }
    if (c == -1) {
      // Still nothing.  The receiver may have thrown the block away unread:
      // lrzsz's receivers empty their input just after sending each ACK, and
      // a block that arrives in that moment is lost.  It goes out again, as
      // after a NAK; a receiver that stays silent ends the transfer after
      // the last attempt.
      Status.setstat("Tmot ACK");
      silent = true;
      resent_blind = true;
      continue;
    }
    silent = false;
    if (c == CAN) {
      char nx = COMM.peek();
      if (!COMM.TimeOut && nx == CAN) return cancelled();
    } else if (c == ACK) {
      return 1;
    } else if (resent_blind) {
      // A rejection of a block sent after a silence may be the answer to
      // the broken one, or to a block the receiver read out of step: it
      // goes out again once the line is quiet, so that it starts clean.
      if (until_quiet(COMM) < 0) {
        SendXYCAN(COMM);
        Status.setstat("Aborted");
        delay(2000);
        return 0;
      }
    }
    resent_blind = false;
    Status.setstat("Recvr NAK");
  }
  // Giving up: the receiver is told, so it does not wait on.
  SendXYCAN(COMM);
  if (silent) return 0;  // "Tmot ACK" stays the reason
  Status.setstat("Too Many Err");
  delay(500);
  return 0;
}

int SendEOT(commport& COMM) {
  const uint32_t T = port_timeout_ms(COMM);
  for (int tries = 0; tries < 10; ++tries) {
    if (esc_pressed()) return 0;
    COMM.sendrun(&EOT, 1);
    // Receivers wait about a second before they acknowledge an end of file,
    // counted from its arrival: one more time-out on top of the usual one.
    const uint32_t sent = crossed(COMM);
    for (;;) {
      int c = answer_by(COMM, sent + 2 * T);
      if (c == ACK) return 1;
      if (c == -2) return 0;  // Esc
      if (c == CAN) {
        char nx = COMM.peek();
        if (!COMM.TimeOut && nx == CAN) return 0;
      }
      // A NAK (a receiver that takes a lone EOT for noise asks once more)
      // or the wait over: EOT again.  Anything else is a stray byte.
      if (c < 0 || c == NAK || c == CAN) break;
    }
  }
  return 0;
}

int SendXYCAN(commport& COMM) {
  for (int i = 0; i < 6; ++i) COMM << CAN;
  for (int i = 0; i < 6; ++i) COMM << BS;
  return 1;
}

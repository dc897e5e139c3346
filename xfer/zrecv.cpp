#include "xfer/zrecv.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "comm/commport.h"
#include "host/clock.h"
#include "host/graphics.h"
#include "xfer/crc.h"
#include "xfer/fltrstat.h"
#include "xfer/recvfile.h"
#include "xfer/tones.h"
#include "xfer/xysend.h"
#include "xfer/zframe.h"
#include "xfer/zsend.h"

using namespace zm;

namespace {

// The last header read: the ZFILE that starts a file is read before the file
// begins (by RecvZInit or the end of the file before).
ZHeader g_inhdr;
// ZF1 of that ZFILE as it came (0 is the sender's "no preference").
int g_rawmgmt = 0;

const ZHeader kZnak(ZNAK, ZHEX);
ZHeader zrinit() { return ZHeader::flags(ZRINIT, ZHEX, CANFDX | CANOVIO); }

// Events that count for nothing in the start-up exchange (time-outs, noise
// before the sender has spoken): this many end it, some fifteen seconds.
constexpr int kInitIdleMax = 15;
// Headers of no use while the data of a file are awaited: this many in a
// row end the file as too many errors.
constexpr int kIdleMax = 50;
// Received data are written in pieces of this size.
constexpr std::size_t kWriteRun = 64 * 1024;
// A download seen to start this soon after our own sender ended is its echo.
constexpr unsigned long kEchoMs = 3000;

void takeoptions(const ZHeader& h) {
  g_rawmgmt = h.zf1() & 0x1F;
  Options.conversion = static_cast<int16_t>(h.zf0() ? h.zf0() : 1);
  Options.management = static_cast<int16_t>(g_rawmgmt ? g_rawmgmt : 6);
}

// The attention string, before asking for data again.
void sendattn(commport& COMM) {
  for (const char* p = Options.Attn; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0xDD) continue;
    if (c == 0xDE) {
      delay(1000);
      continue;
    }
    COMM << *p;
  }
}

// The length in the file information: decimal digits after optional
// blanks; anything else (a sign, no digits) gives 0, taken as unknown.
uint32_t parselength(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  unsigned long long v = 0;
  while (p < end && *p >= '0' && *p <= '9') {
    v = v * 10 + static_cast<unsigned>(*p - '0');
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    ++p;
  }
  return static_cast<uint32_t>(v);
}

uint32_t filecrc(const std::string& dir, const std::string& name) {
  unsigned long crc = 0xFFFFFFFFUL;
  bool ok = recvfile::read_existing(dir, name, [&crc](const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) crc = UpdateCrc32(static_cast<unsigned char>(p[i]), crc);
  });
  return ok ? static_cast<uint32_t>(~crc & 0xFFFFFFFFUL) : 0xFFFFFFFFu;
}

// Whether a file already there is skipped, by the sender's management option.
bool skipped(int management, uint32_t announced, long long local, bool crc_equal) {
  const unsigned long long a = announced, l = static_cast<unsigned long long>(local);
  switch (management) {
    case 1: return a <= l;               // newer or longer only
    case 2: return crc_equal && a <= l;  // the same file already
    case 3: return false;                // appended
    case 4: return false;                // replaced
    case 5: return true;                 // only files not there yet
    case 6: return a == l;               // different ones only
    case 7: return true;                 // protected
    default: return false;
  }
}

// What `reply` gives for an Esc or the sender's end of the batch.
constexpr int kAborted = -100;

// One header in answer to a request of ours (`lastsent`): a ZNAK gets the
// request again, a garbled header a ZNAK (then the request to repeat); an
// Esc, ZABORT, ZFERR or ZCAN is kAborted.  Returns what was read.
int reply(commport& COMM, ZHeader& lastsent) {
  if (xy::esc_pressed()) return kAborted;
  const int r = getzanswer(COMM, g_inhdr);
  switch (r) {
    case ZNAK:
      szhdr(COMM, lastsent);
      break;
    case GARBLED:
      szhdr(COMM, lastsent = kZnak);
      break;
    case ZABORT:
    case ZFERR:
    case ZCAN:
      return kAborted;
    default:
      break;
  }
  return r;
}

}  // namespace

// ---- the entry points -------------------------------------------------------

int recvzmodem(commport& COMM, DEFAULTS& CurrStat) {
  FlTrStat Status(getmaxx() / 2, getmaxy() / 2, "Zmodem Download", "");
  xy::drop_keys();
  Status.setstat("Waiting...");
  Status.show();
  if (!RecvZInit(COMM)) return endxfer(Status, "Error handshaking", -1, 2000, 0);
  const std::string dir = path_field(CurrStat.DLPath);
  int r;
  do {
    r = RecvFileZ(COMM, dir, Status);
  } while (r != -1);
  RecvZFin(COMM);
  if (Status.is_shown()) endxfer(Status, "Batch Done!", 1, 2000, 1);
  return 1;
}

int autorecvzmodem(commport& COMM, DEFAULTS& CurrStat) {
  unsigned long ended = zmodem_sender_ended();
  if (ended && millis() - ended < kEchoMs) return 0;
  return recvzmodem(COMM, CurrStat);
}

void RecvZFin(commport& COMM) { szhdr(COMM, ZHeader(ZFIN, ZHEX)); }

int RecvZInit(commport& COMM) {
  Options.clear();
  zreset_encoder();
  ZHeader lastsent = zrinit();
  szhdr(COMM, lastsent);
  bool rqinit = false, rinit = false;
  int errors = 0, idle = 0;
  while (errors < 5 && idle < kInitIdleMax) {
    if (xy::esc_pressed()) return 0;
    int r = getzanswer(COMM, g_inhdr);
    switch (r) {
      case ZRQINIT:
        rqinit = true;
        szhdr(COMM, lastsent = zrinit());
        ++idle;
        break;
      case ZRINIT:
        // Our own ZRINIT coming back: the line echoes, or a receiver is at
        // the other end too.
        if (rinit) return 0;
        rinit = true;
        szhdr(COMM, lastsent = zrinit());
        break;
      case ZNAK:
        szhdr(COMM, lastsent);
        ++errors;
        break;
      case GARBLED:
        if (rqinit) {
          szhdr(COMM, lastsent = kZnak);
          ++errors;
        } else {
          szhdr(COMM, lastsent = zrinit());
          ++idle;
        }
        break;
      case ZCAN:
      case ZFERR:
      case ZABORT:
        return 0;
      case ZSINIT: {
        if (g_inhdr.zf0() & ESCCTL) Options.EscAll = 1;
        char buf[1024];
        int len = 0;
        if (getzdata(COMM, len, buf, g_inhdr.HB32 == ZBIN32)) {
          int n = len < 31 ? len : 31;
          std::memcpy(Options.Attn, buf, static_cast<std::size_t>(n));
          Options.Attn[n] = 0;
          // The file's header comes next; wait for it here.
          szhdr(COMM, lastsent = ZHeader(ZACK, ZHEX));
          ++idle;
          break;
        }
        szhdr(COMM, lastsent = kZnak);
        ++errors;
        break;
      }
      case ZFILE:
        takeoptions(g_inhdr);
        return 1;
      default:
        szhdr(COMM, lastsent = zrinit());
        ++idle;
        break;
    }
  }
  return 0;
}

// ---- one file -----------------------------------------------------------------

int RecvFileZ(commport& COMM, const std::string& DfltPath, FlTrStat& Status) {
  std::unique_ptr<recvfile> out;
  // Good data are collected and written in large pieces.
  std::string pending;
  auto flushdata = [&]() {
    bool ok = pending.empty() || out->write(pending.data(), pending.size());
    pending.clear();
    return ok;
  };
  auto abort = [&](const char* text) {
    if (out) {
      flushdata();  // what arrived whole stays for a resume
      out->abort();
    }
    return endxfer(Status, text, -1, 2000, -1);
  };
  ZHeader lastsent;
  char InData[1024];
  int DtaLen = 0;

  // 1: the file information.
  bool got = false;
  for (int tries = 0; tries < 5 && !got; ++tries) {
    Status.settry(tries);
    if (xy::esc_pressed()) return abort("Batch Aborted.");
    if (getzdata(COMM, DtaLen, InData, g_inhdr.HB32 == ZBIN32)) {
      got = true;
      break;
    }
    szhdr(COMM, lastsent = kZnak);
    bool zfile = false;
    for (int n = 0; n < 5 && !zfile; ++n) {
      const int r = reply(COMM, lastsent);
      if (r == kAborted) return abort("Batch Aborted.");
      if (r == ZFILE) {
        takeoptions(g_inhdr);
        zfile = true;
      }
    }
    if (!zfile) break;
  }
  if (!got) return abort("Too many errors.");

  // 2: name and length.
  const std::size_t nlen = strnlen(InData, static_cast<std::size_t>(DtaLen));
  const std::string Filename(InData, nlen);
  const uint32_t FileSize =
      nlen < static_cast<std::size_t>(DtaLen) ? parselength(InData + nlen + 1, InData + DtaLen) : 0;
  Status.setname(Filename.c_str());
  Status.setpknum(0);
  Status.setpcnt(0);
  Status.settry(0);
  long long LclFileLen = 0;
  const bool FileExists = recvfile::existing(DfltPath, Filename, LclFileLen);

  // 3, 4: skipping a file that is there already.
  const int management = Options.management;
  const int conversion = Options.conversion;
  bool crc_equal = false;
  if (FileExists && management == 2) {
    szhdr(COMM, lastsent = ZHeader(ZCRC, ZHEX));
    bool answered = false;
    for (int n = 0; n < 5 && !answered; ++n) {
      const int r = reply(COMM, lastsent);
      if (r == kAborted) return abort("Batch Aborted.");
      if (r == ZCRC) {
        crc_equal = g_inhdr.pos() == filecrc(DfltPath, Filename);
        answered = true;
      }
    }
    if (!answered) return abort("Too many errors.");
  }
  if (FileExists && skipped(management, FileSize, LclFileLen, crc_equal)) {
    szhdr(COMM, lastsent = ZHeader(ZSKIP, ZHEX));
    for (int n = 0; n < 5; ++n) {
      const int r = reply(COMM, lastsent);
      if (r == kAborted) return abort("Batch Aborted.");
      if (r == ZFIN) return -1;
      if (r == ZFILE) {
        takeoptions(g_inhdr);
        return 1;
      }
    }
    return abort("Too many errors.");
  }

  // 5: opening.  A file not there yet is written under its own name, so
  // that what arrived before a break stays for a later resume; one that is
  // there is resumed or appended to in place, replaced when the sender
  // asked for that, and otherwise kept, the new one getting a free name.
  recvfile::mode mode = recvfile::keep;
  if (!FileExists || conversion == 3 || management == 3)
    mode = recvfile::resume;
  else if (g_rawmgmt == 1 || g_rawmgmt == 2 || g_rawmgmt == 4 || g_rawmgmt == 6)
    mode = recvfile::replace;
  out = std::make_unique<recvfile>(DfltPath, Filename, mode);
  if (!out->ok()) {
    szhdr(COMM, ZHeader(ZFERR, ZHEX));
    COMM.flush();
    return abort("Error writing file.");
  }
  // The sender's position of the next byte: a resumed file goes on where
  // it ends; appended data start at the sender's 0.
  uint32_t Pos = 0;
  if (conversion == 3 && out->resumed()) Pos = static_cast<uint32_t>(out->offset());
  szhdr(COMM, lastsent = ZHeader::at(ZRPOS, ZHEX, Pos));
  Status.setstat("Ok");

  // 6: the data.
  int errors = 0, idle = 0;
  uint32_t shown = 0;
  auto counts = [&]() {
    if (FileSize) Status.setpcnt(static_cast<int>(static_cast<unsigned long long>(Pos) * 100 / FileSize));
    Status.setpknum(static_cast<int>(Pos / 1024 > 0x7FFF ? 0x7FFF : Pos / 1024));
  };
  bool done = false;
  while (!done) {
    if (errors >= 5 || idle >= kIdleMax) return abort("Too many errors.");
    Status.settry(errors);
    if (xy::esc_pressed()) return abort("Batch Aborted.");
    switch (getzanswer(COMM, g_inhdr)) {
      case ZNAK:
      case TIMEDOUT:
        Status.setstat("NAK received");
        szhdr(COMM, lastsent);
        ++errors;
        break;
      case GARBLED:
        Status.setstat("Garbled header");
        szhdr(COMM, kZnak);
        ++errors;
        break;
      case ZFERR:
      case ZABORT:
      case ZCAN:
        return abort("Batch Aborted.");
      case ZEOF:
        if (g_inhdr.pos() == Pos) {
          counts();
          Status.setstat("File Done");
          done = true;
        } else {
          Status.setstat("Bad ZEOF");
          ++errors;
        }
        break;
      case ZDATA: {
        idle = 0;
        if (g_inhdr.pos() != Pos) {
          // What follows on the line belongs to the wrong place: it goes
          // before the request, so nothing of the answer is thrown away.
          COMM.flush();
          szhdr(COMM, lastsent = ZHeader::at(ZRPOS, ZHEX, Pos));
          Status.setstat("Bad ZDATA position");
          ++errors;
          break;
        }
        const int use32 = g_inhdr.HB32 == ZBIN32;
        for (;;) {
          if (xy::esc_pressed()) return abort("Aborted.");
          int fe = getzdata(COMM, DtaLen, InData, use32);
          if (!fe) {
            sendattn(COMM);
            szhdr(COMM, lastsent = ZHeader::at(ZRPOS, ZHEX, Pos));
            Status.setstat("Bad data subpacket");
            ++errors;
            break;
          }
          pending.append(InData, static_cast<std::size_t>(DtaLen));
          if (pending.size() >= kWriteRun && !flushdata()) {
            szhdr(COMM, ZHeader(ZFERR, ZHEX));
            COMM.flush();
            return abort("Error writing file.");
          }
          Pos += static_cast<uint32_t>(DtaLen);
          errors = 0;
          Status.setstat("Ok");
          if (zshow_due(shown)) counts();
          if (fe == ZCRCQ || fe == ZCRCW) szhdr(COMM, lastsent = ZHeader::at(ZACK, ZHEX, Pos));
          if (fe == ZCRCE || fe == ZCRCW) break;
        }
        break;
      }
      default:
        ++idle;
        break;
    }
  }

  // 7: the end of the file.
  if (!flushdata() || !out->commit()) {
    szhdr(COMM, ZHeader(ZFERR, ZHEX));
    COMM.flush();
    return abort("Error writing file.");
  }
  Status.setname(out->final_name().c_str());
  szhdr(COMM, lastsent = zrinit());
  for (int n = 0; n < 5; ++n) {
    if (xy::esc_pressed()) return abort("Batch Aborted.");
    switch (getzanswer(COMM, g_inhdr)) {
      case ZFIN:
        return -1;
      case ZFILE:
        takeoptions(g_inhdr);
        return 1;
      case GARBLED:
        Status.setstat("Garbled header");
        szhdr(COMM, kZnak);
        break;
      case ZNAK:
        Status.setstat("NAK received");
        szhdr(COMM, lastsent);
        break;
      case ZABORT:
      case ZCAN:
      case ZFERR:
        return abort("Batch Aborted.");
      case TIMEDOUT:
      case ZEOF:
        // The ZRINIT was lost: the sender repeats its ZEOF or waits.
        szhdr(COMM, lastsent);
        break;
      default:
        break;
    }
  }
  return 0;
}

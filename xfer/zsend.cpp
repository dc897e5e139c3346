/*
 * Drives a Zmodem upload from the first handshake to the closing ZFIN, for one batch of files. The
 * batch function has SendZInit wake the receiver, runs SendFileZ once per matched file, then
 * closes with SendZFin, and that order matters because the handshake clears and fills the shared
 * Options that choose between streaming and answered blocks. Each exchange keeps its latest header
 * in lastsent, so that a ZNAK can be met by repeating it. Within a file the read position of the
 * open FILE is the true transfer position: a request from the receiver moves it, and the next
 * block and the next ZDATA header follow from it.
 */
#include "xfer/zsend.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "comm/commport.h"
#include "host/clock.h"
#include "host/graphics.h"
#include "xfer/filenames.h"
#include "xfer/fltrstat.h"
#include "xfer/tones.h"
#include "xfer/xysend.h"
#include "xfer/zframe.h"

using namespace zm;

namespace {

// Stays 0 until a batch has been tried. A failed handshake sets it too, since the start sequence
// has gone out by then.
unsigned long g_sender_ended = 0;

// The capabilities a receiver announces in its ZRINIT.
void takecaps(const ZHeader& h) {
  Options.Use32fcs = 0;
  Options.EscAll = (h.zf0() & ESCCTL) ? 1 : 0;
  // Streaming (0) needs both capability bits; one alone gives 1, a block at a time with an answer.
  Options.StrmLvl = ((h.zf0() & (CANFDX | CANOVIO)) == (CANFDX | CANOVIO)) ? 0 : 1;
  // Low byte first: bytes 0 and 4 give 0 + 256 * 4 = 1024. The unsigned casts keep bytes above 127
  // from counting as negative.
  Options.RcvBufLen = static_cast<int16_t>(static_cast<unsigned char>(h.data[0]) +
                                           256 * static_cast<unsigned char>(h.data[1]));
  // A receiver that states a buffer length wants pauses, so this overrides the streaming choice
  // above.
  if (Options.RcvBufLen > 0) Options.StrmLvl = 1;
}

const ZHeader kZnak(ZNAK, ZHEX);

// How many times in a row the receiver may ask for the same position.
constexpr int kSamePosMax = 10;

// Reads and drops what the line holds until it falls quiet for a fifth of a
// second (or a great deal has come without a pause).  A full time-out here
// would meet the receiver's own time-out, after which it asks again, and
// each request would start another wait.
void drainline(commport& COMM) {
  const int tmot = COMM.TimeOutInt;
  COMM.settmot(2);
  char c = 0;
  for (long n = 0; n < kHeaderSearchMax; ++n) {
    COMM >> c;
    if (COMM.TimeOut) break;
  }
  COMM.settmot(tmot);
}

// A file's end of the transfer: the status, the falling tone, a pause.
int fail(FlTrStat& Status, std::FILE*& fp, const char* text) {
  if (fp) std::fclose(fp);
  fp = nullptr;
  return endxfer(Status, text, -1, 2000, -1);
}

}  // namespace

unsigned long zmodem_sender_ended() { return g_sender_ended; }

// ---- the entry points -------------------------------------------------------

int sndzmodem(commport& COMM, DEFAULTS& CurrStat, const std::string& name, int* all) {
  // Cleared first, so that the early returns below report an incomplete batch.
  if (all) *all = 0;
  if (name.empty()) return 0;
  FlTrStat Status(getmaxx() / 2, getmaxy() / 2, "Zmodem Upload", "");
  xy::drop_keys();
  Status.setstat("Handshaking...");
  Status.show();
  int ok = SendZInit(COMM);
  if (!ok) {
    endxfer(Status, "Error handshaking.", -1, 2000, 0);
    g_sender_ended = millis();
    return 0;
  }
  std::string path = xfer::just_name(name) ? xfer::join_path(path_field(CurrStat.ULPath), name) : name;
  std::vector<std::string> files = xfer::match_files(path);
  int every = 1;
  for (const std::string& f : files) {
    std::string bare = xfer::name_part(f);
    std::string dir = xfer::dir_part(f);
    Status.setname(bare.c_str());
    Status.setstat(" ");
    int sent = 0;
    int r = SendFileZ(COMM, bare.c_str(), dir.c_str(), Status, &sent);
    // A skipped or unreadable file still returns 1 and the batch goes on, but sent stays 0 and the
    // batch no longer counts as whole.
    if (!sent) every = 0;
    if (r == -1) break;
  }
  if (Status.is_shown()) {
    if (!SendZFin(COMM)) every = 0;
    endxfer(Status, "Batch Done!", 1, 2000, 1);
  } else {
    every = 0;
  }
  if (all) *all = every;
  g_sender_ended = millis();
  return 1;
}

int sndzmodem(commport& COMM, DEFAULTS& CurrStat) {
  FilenameDialog dlg = filename_dialog();
  if (!dlg) return 0;
  char name[256] = "*.*";
  if (!dlg(name, "Send what file?")) return 0;
  // Guarantees a terminator even if the dialog filled all 256 bytes.
  name[sizeof name - 1] = 0;
  return sndzmodem(COMM, CurrStat, name);
}

int SendZInit(commport& COMM) {
  Options.clear();
  zreset_encoder();
  COMM << "rz\r\n";
  ZHeader lastsent(ZRQINIT, ZHEX);
  szhdr(COMM, lastsent);
  ZHeader inhdr;
  // Counts answers of whatever kind, so five garbled or unexpected headers give up just as five
  // time-outs do.
  for (int n = 0; n < 5; ++n) {
    if (xy::esc_pressed()) return 0;
    switch (getzanswer(COMM, inhdr)) {
      case ZRINIT:
        takecaps(inhdr);
        return 1;
      case GARBLED:
        lastsent = kZnak;
        szhdr(COMM, lastsent);
        break;
      case ZNAK:
        szhdr(COMM, lastsent);
        break;
      case ZCHALLENGE:
        // The challenge is met by sending its four data bytes back unchanged.
        lastsent = ZHeader(ZACK, inhdr.HB32, inhdr.data);
        szhdr(COMM, lastsent);
        break;
      case ZABORT:
      case ZFERR:
      case ZCAN:
        return 0;
      default:
        break;  // a time-out or anything else: the ZRQINIT is not repeated
    }
  }
  return 0;
}

int SendZFin(commport& COMM) {
  ZHeader fin(ZFIN, ZHEX), inhdr;
  // ZFIN is repeated after anything but ZFIN or ZCAN, up to five times.
  for (int n = 0; n < 5; ++n) {
    szhdr(COMM, fin);
    int r = getzanswer(COMM, inhdr);
    if (r == ZFIN) {
      COMM << "OO";
      return 1;
    }
    if (r == ZCAN) return 0;
  }
  return 0;
}

// ---- one file -----------------------------------------------------------------

int SendFileZ(commport& COMM, const char* name, const char* pathname, FlTrStat& Status, int* sent) {
  if (sent) *sent = 0;
  const std::string bare = name ? name : "";
  Status.setname(bare.c_str());
  Status.settry(0);
  Status.setpknum(0);
  Status.setpcnt(0);
  const std::string Filename = xfer::join_path(pathname ? pathname : "", bare);
  std::FILE* fp = std::fopen(Filename.c_str(), "rb");
  long long fsize = -1;
  if (fp && fseeko(fp, 0, SEEK_END) == 0) fsize = ftello(fp);
  // Positions on the line are 32 bits wide: a larger file cannot be sent.
  if (!fp || fsize < 0 || fsize > 0xFFFFFFFFLL || fseeko(fp, 0, SEEK_SET) != 0) {
    if (fp) std::fclose(fp);
    Status.setstat("File Open Error.");
    TnDn();
    delay(2000);
    return 1;
  }
  const uint32_t size = static_cast<uint32_t>(fsize);

  // The file information: the name as it is, a zero, the length and six
  // zeros, a zero.  A name too long for one subpacket is cut to fit.
  char info[1024] = {};
  char tail[64];
  int tl = std::snprintf(tail, sizeof tail, "%lu 0 0 0 0 0 0", static_cast<unsigned long>(size));
  // The 2 keeps space for both zeros. A size of 5000 makes a 16-character tail, leaving 1024 - 16
  // - 2 = 1006 for the name; "a.txt" then gives an infolen of 5 + 1 + 16 + 1 = 23.
  std::size_t room = sizeof info - static_cast<std::size_t>(tl) - 2;
  std::size_t nl = bare.size() < room ? bare.size() : room;
  std::memcpy(info, bare.data(), nl);
  // The zeros around the tail are already there, because info starts out zeroed.
  std::memcpy(info + nl + 1, tail, static_cast<std::size_t>(tl));
  const int infolen = static_cast<int>(nl + 1 + static_cast<std::size_t>(tl) + 1);

  Options.conversion = 1;
  Options.management = 6;
  ZHeader lastsent = ZHeader::flags(ZFILE, ZBIN, 1, 6);
  szhdr(COMM, lastsent);
  szdata(COMM, infolen, info, ZCRCW, 0);

  ZHeader inhdr;
  bool go = false;
  for (int n = 0; n < 5 && !go; ++n) {
    Status.settry(n);
    if (xy::esc_pressed()) {
      Status.setstat("Cancelled");
      return fail(Status, fp, nullptr);
    }
    switch (getzanswer(COMM, inhdr)) {
      case ZNAK:
        Status.setstat("ZNAK received");
        szhdr(COMM, lastsent);
        // A ZFILE header is incomplete without its information subpacket; a ZCRC or ZNAK header is
        // repeated alone.
        if (lastsent.type == ZFILE) szdata(COMM, infolen, info, ZCRCW, 0);
        break;
      case ZRPOS:
        go = true;
        break;
      case ZCAN:
        Status.setstat("Cancelled");
        return fail(Status, fp, nullptr);
      case ZCRC:
        lastsent = ZHeader::at(ZCRC, ZHEX, calccrc(Filename.c_str()));
        szhdr(COMM, lastsent);
        break;
      case ZSKIP:
        std::fclose(fp);
        return 1;
      case GARBLED:
        Status.setstat("Garbled header");
        lastsent = kZnak;
        szhdr(COMM, lastsent);
        break;
      case ZFERR:
      case ZABORT:
        Status.setstat("Aborted!");
        return fail(Status, fp, nullptr);
      default:
        break;  // counted only
    }
  }
  if (!go) return fail(Status, fp, "Too Many Errors");

  // The data, from where the receiver asked.
  uint32_t TxPos = inhdr.pos();
  fseeko(fp, TxPos, SEEK_SET);
  auto filepos = [&fp]() { return static_cast<uint32_t>(ftello(fp)); };
  // Seeking also clears the end-of-file mark, so reading can go on after the last block was
  // reached.
  auto seek = [&fp](uint32_t p) { fseeko(fp, p, SEEK_SET); };
  lastsent = ZHeader::at(ZDATA, ZBIN, TxPos);
  szhdr(COMM, lastsent);
  // FrameEnd and ReplExp change together: ZCRCG keeps the frame open with no answer due, ZCRCW
  // ends it and asks for one.
  int FrameEnd = Options.StrmLvl == 0 ? ZCRCG : ZCRCW;
  int ReplExp = Options.StrmLvl == 0 ? 0 : 1;
  int tries = 0, CanCnt = 0, jnkcnt = 0, stuck = 0;
  // Requests for the same position, one after the other: a receiver that
  // keeps asking for it gets nothing through and the file ends.
  uint32_t lastrpos = 0xFFFFFFFFu;
  int samepos = 0;
  auto asked = [&](uint32_t p) {
    // The first request for a position counts 0, so the eleventh in a row reaches the limit of 10.
    // This is needed beside tries, which streaming resets whenever nothing has come back.
    samepos = p == lastrpos ? samepos + 1 : 0;
    lastrpos = p;
    seek(p);
  };
  char OData[1024];
  uint32_t shown = 0;
  auto counts = [&]() {
    // The block number stops at 32767, reached at position 33,553,408.
    Status.setpknum(static_cast<int>(TxPos / 1024 > 0x7FFF ? 0x7FFF : TxPos / 1024));
    // Multiplied in 64 bits, since 50,000,000 * 100 would overflow 32. An empty file skips the
    // division by zero.
    if (size) Status.setpcnt(static_cast<int>(static_cast<unsigned long long>(TxPos) * 100 / size));
  };

  for (;;) {
    if (xy::esc_pressed()) {
      Status.setstat("Cancelled");
      return fail(Status, fp, nullptr);
    }
    std::size_t count = std::fread(OData, 1, sizeof OData, fp);
    // A file of 2048 bytes gives two full blocks and then an empty read, which becomes the last
    // block with a count of 0.
    const bool last = count < sizeof OData || std::feof(fp);
    const int fe = last ? ZCRCE : FrameEnd;
    const int answer = last ? 0 : ReplExp;
    szdata(COMM, static_cast<int>(count), OData, fe, 0);
    // A line that takes nothing for five time-outs in a row has gone.
    stuck = COMM.TimeOut ? stuck + 1 : 0;
    if (stuck >= 5) return fail(Status, fp, "Error handshaking.");
    TxPos = filepos();
    if (zshow_due(shown)) counts();
    Status.settry(tries);

    bool resync = false;
    if (!answer) {
      // Streaming: a look at what came back, without waiting.
      if (COMM.bufferempty()) tries = 0;
      // The bound keeps a noisy line from holding up the data for good.
      for (int seen = 0; seen < 4096 && !resync && !COMM.bufferempty(); ++seen) {
        // Peeked, not read, because getzhdr must find the ZPAD still in place.
        char c = COMM.peek();
        if (COMM.TimeOut) break;
        if (c == CAN) {
          COMM >> c;
          if (++CanCnt >= 5) {
            szdata(COMM, 0, OData, ZCRCE, 0);
            return fail(Status, fp, "Transfer aborted.");
          }
        } else if (c == ZPAD) {
          CanCnt = 0;
          switch (getzhdr(COMM, inhdr)) {
            case ZRPOS:
              asked(inhdr.pos());
              ++tries;
              resync = true;
              break;
            case ZNAK:
              Status.setstat("ZNAK received");
              seek(TxPos);
              ++tries;
              resync = true;
              break;
            case ZABORT:
            case ZFERR:
            case ZCAN:
              szdata(COMM, 0, OData, ZCRCE, 0);
              return fail(Status, fp, "Transfer aborted.");
            default:
              break;
          }
        } else {
          COMM >> c;
          CanCnt = 0;
          tries = 0;
          // The eleventh junk character makes the next block an answered one, to check that the
          // receiver still follows. Streaming resumes after it if StrmLvl allows.
          if (++jnkcnt > 10) {
            jnkcnt = 0;
            FrameEnd = ZCRCW;
            ReplExp = 1;
          }
        }
      }
      // Stale input goes first, then an empty subpacket closes the open frame, and a new ZDATA
      // names the position just sought. Data sent without that header would be taken as following
      // on from the old place.
      if (resync) {
        drainline(COMM);
        szdata(COMM, 0, OData, ZCRCE, 0);
        lastsent = ZHeader::at(ZDATA, ZBIN, filepos());
        szhdr(COMM, lastsent);
      }
    } else {
      if (Options.StrmLvl == 0) {
        FrameEnd = ZCRCG;
        ReplExp = 0;
      }
      switch (getzanswer(COMM, inhdr)) {
        case ZACK:
          tries = 0;
          break;
        case ZNAK:
          Status.setstat("ZNAK received");
          seek(TxPos);
          ++tries;
          break;
        case ZRPOS:
          asked(inhdr.pos());
          ++tries;
          break;
        case ZABORT:
        case ZFERR:
        case ZCAN:
          return fail(Status, fp, "Transfer aborted.");
        case TIMEDOUT:
          ++tries;  // a receiver that stays silent ends the file
          break;
        default:
          break;
      }
      // The answered block ended its frame, so more data needs a new header, at the position the
      // answer may have moved.
      lastsent = ZHeader::at(ZDATA, ZBIN, filepos());
      szhdr(COMM, lastsent);
    }

    // After a resync the receiver wants earlier data again, so the loop reads on from there before
    // offering ZEOF.
    if (last && !resync) {
      TxPos = filepos();
      counts();
      lastsent = ZHeader::at(ZEOF, ZHEX, TxPos);
      szhdr(COMM, lastsent);
      bool again = false;
      for (int n = 0; n < 5 && !again; ++n) {
        if (xy::esc_pressed()) {
          Status.setstat("Cancelled");
          return fail(Status, fp, nullptr);
        }
        switch (getzanswer(COMM, inhdr)) {
          case ZRINIT:
            // Taken afresh, as the next file is sent by these options.
            takecaps(inhdr);
            std::fclose(fp);
            if (sent) *sent = 1;
            return 1;
          case TIMEDOUT:
          case ZNAK:
            szhdr(COMM, lastsent);
            break;
          case GARBLED:
            // Sent without going into lastsent, so a later time-out or ZNAK still repeats the
            // ZEOF.
            szhdr(COMM, kZnak);
            break;
          case ZRPOS:
            // A request after ZEOF weighs double towards the limit of 5 below.
            tries += 2;
            asked(inhdr.pos());
            lastsent = ZHeader::at(ZDATA, ZBIN, inhdr.pos());
            szhdr(COMM, lastsent);
            again = true;
            break;
          case ZABORT:
          case ZFERR:
          case ZCAN:
            return fail(Status, fp, "Transfer aborted.");
          default:
            break;
        }
      }
      if (!again) return fail(Status, fp, "Error handshaking.");
    }
    if (tries >= 5 || samepos >= kSamePosMax) return fail(Status, fp, "Error handshaking.");
  }
}

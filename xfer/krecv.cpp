#include "xfer/kermit.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "comm/commport.h"
#include "host/clock.h"
#include "host/graphics.h"
#include "xfer/filenames.h"
#include "xfer/fltrstat.h"
#include "xfer/kstatus.h"
#include "xfer/recvfile.h"
#include "xfer/tones.h"
#include "xfer/xysend.h"

using namespace kermit;

namespace {

// The last acknowledgement the receiver sent, sent again when the sender
// repeats the packet it answered (the answer was lost on the way).
struct LastAck {
  char type = 0;
  int seq = -1;
  std::string data;
  int chk = 1;
} g_lastack;

void ack(commport& COMM, int seqnum, const std::string& data, Parms& prms, int DataB) {
  SendKPack(COMM, 'Y', seqnum, static_cast<int>(data.size()), data.data(), prms, DataB);
  g_lastack = {'Y', seqnum % 64, data, prms.ChkType};
}

// Reads the packet numbered `seqnum`: its type, 'T' or 'Q' from the reader,
// 'E' when the sender gave up, 'R' when the sender repeated the packet
// answered last (the answer has gone out again).
char expect(commport& COMM, Packet& pk, int seqnum, Parms& prms, int DataB) {
  char r = ReadPacket(COMM, pk, prms, DataB);
  if (r == 'T' || r == 'Q' || r == 'E') return r;
  if (pk.seq == seqnum % 64) return r;
  if (g_lastack.type && pk.seq == g_lastack.seq && pk.seq == (seqnum + 63) % 64) {
    Parms p = prms;
    p.ChkType = g_lastack.chk;
    SendKPack(COMM, g_lastack.type, g_lastack.seq, static_cast<int>(g_lastack.data.size()),
              g_lastack.data.data(), p, DataB);
    return 'R';
  }
  return 'Q';
}

// Waits for packet `seqnum` of one of `types`, at most ten tries, each
// failure answered with "N".  Returns the type, 'E', 'A' (Esc) or 'F'.
char receive(commport& COMM, Packet& pk, int seqnum, const char* types, Parms& prms, int DataB,
             FlTrStat& Status) {
  for (int tries = 0; tries < 10; ++tries) {
    Status.settry(tries);
    char r = expect(COMM, pk, seqnum, prms, DataB);
    if (r == 'E') return r;
    if (r != 'R' && r != 'T' && r != 'Q' && std::strchr(types, r)) return r;
    if (r != 'R') SendKPack(COMM, 'N', seqnum, 0, nullptr, prms, DataB);
    if (xy::esc_pressed()) return 'A';
    if (r == 'T') Status.setstat("Timeout");
    if (r == 'Q' || r == 'R' || (r != 'T' && !std::strchr(types, r))) Status.setstat("Error Rcvng");
  }
  return 'F';
}

// Esc: the sender is told, so that it stops at once rather than after its
// tries; the file so far is not kept.
int user_left(commport& COMM, int seqnum, Parms& prms, int DataB, FlTrStat& Status) {
  send_error(COMM, seqnum, prms, DataB, "Cancelled by the user");
  return aborted(Status, "Aborted!", -1);
}

}  // namespace

// ---- receiving -----------------------------------------------------------------

int RecvKermit(commport& COMM, DEFAULTS& CurStat) {
  FlTrStat Status(getmaxx() / 2, getmaxy() / 2, "Kermit Download", "");
  int seqnum = 0;
  const int DataB = data_bits(CurStat);
  Parms prms = KermitParms;
  g_lastack = LastAck{};
  Status.setstat("Waiting...");
  Status.show();
  if (!RecvKInit(COMM, seqnum, prms, DataB)) return fail(Status, "Err Waiting", 0);
  // The answer to the Send-Init goes out again should the sender repeat it.
  g_lastack = {'Y', seqnum % 64, LastInitAnswer(), 1};
  ++seqnum;
  const std::string dl = path_field(CurStat.DLPath);
  int r;
  do {
    r = RecvFileKerm(COMM, dl.c_str(), seqnum, prms, DataB, Status);
  } while (r == 1);
  // Only a batch that reached its end is a success; a failed or abandoned
  // file is not reported as one.
  return r == kBatchDone ? 1 : 0;
}

int RecvFileKerm(commport& COMM, const char* Path, int& seqnum, Parms& prms, int DataB,
                 FlTrStat& Status) {
  Status.setname("");
  Status.setpknum(0);
  Status.settry(0);
  Status.setstat("Ok");
  if (!Status.is_shown()) Status.show();

  Packet pk;
  char r = receive(COMM, pk, seqnum, "FB", prms, DataB, Status);
  if (r == 'A') return user_left(COMM, seqnum, prms, DataB, Status);
  if (r == 'E') return fail(Status, "Cancelled", 0);
  if (r != 'F' && r != 'B') return fail(Status, "Bad Xfr", 0);
  if (r == 'B') {
    ack(COMM, seqnum, "", prms, DataB);
    return endxfer(Status, "Batch Done!", 1, 2000, kBatchDone);
  }

  // The name is outside input: only its last component is used, in the
  // download directory, and the file takes it only once it is whole.
  const std::string raw = Decode(pk.data, pk.len, prms);
  Status.setname(raw.c_str());
  recvfile out(Path ? Path : "", raw);
  if (!out.ok()) {
    send_error(COMM, seqnum, prms, DataB, "Cannot create file");
    return fail(Status, "File Error", 0);
  }
  ack(COMM, seqnum, "", prms, DataB);

  int PackCnt = 0;
  for (;;) {
    ++seqnum;
    ++PackCnt;
    Status.setpknum(PackCnt);
    Status.setstat("Ok");
    r = receive(COMM, pk, seqnum, "ZD", prms, DataB, Status);
    if (r == 'A') return user_left(COMM, seqnum, prms, DataB, Status);
    if (r == 'E') return fail(Status, "Cancelled", 0);
    if (r != 'Z' && r != 'D') return fail(Status, "Bad Xfr", 0);
    if (r == 'Z') {
      // "D" in the end of file: the sender gave the file up; the batch
      // goes on.
      if (pk.len > 0 && pk.data[0] == 'D') {
        out.abort();
        ack(COMM, seqnum, "", prms, DataB);
        ++seqnum;
        Status.setstat("Cancelled");
        delay(2000);
        return 1;
      }
      if (!out.commit()) {
        send_error(COMM, seqnum, prms, DataB, "Cannot store file");
        return fail(Status, "File Error", 0);
      }
      Status.setname(out.final_name().c_str());
      ack(COMM, seqnum, "", prms, DataB);
      ++seqnum;
      Status.setstat("File Done.");
      delay(2000);
      return 1;
    }
    const std::string bytes = Decode(pk.data, pk.len, prms);
    if (!bytes.empty() && !out.write(bytes.data(), bytes.size())) {
      send_error(COMM, seqnum, prms, DataB, "File write error");
      return fail(Status, "File Error", 0);
    }
    ack(COMM, seqnum, "", prms, DataB);
  }
}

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
#include "xfer/tones.h"
#include "xfer/xysend.h"

using namespace kermit;

namespace {

// The answer to packet `seq`: 'Y' when it was taken (a "N" for the next
// packet says as much), 'N' when it was refused, 'E' when the other side
// gave up, 'T' or 'Q' from the reader.
char answer(commport& COMM, int seq, Parms& prms, int DataB) {
  Packet pk;
  char r = ReadPacket(COMM, pk, prms, DataB);
  if (r == 'T' || r == 'Q' || r == 'E') return r;
  if (r == 'Y' && pk.seq == seq % 64) return 'Y';
  if (r == 'N' && pk.seq == (seq + 1) % 64) return 'Y';
  if (r == 'N' && pk.seq == seq % 64) return 'N';
  return 'Q';
}

// Sends one packet until it is acknowledged, at most ten times, showing the
// try count and why a try failed.  Returns 'Y', 'E' (the other side gave
// up), 'A' (Esc) or 'F' (ten failed tries).  With `esc_after` the key is
// looked for after sending rather than before.
char exchange(commport& COMM, char type, int seqnum, const std::string& data, Parms& prms,
              int DataB, FlTrStat& Status, const char* naktext, const char* errtext,
              bool esc_after = false) {
  for (int tries = 0; tries < 10; ++tries) {
    Status.settry(tries);
    if (!esc_after && xy::esc_pressed()) return 'A';
    SendKPack(COMM, type, seqnum, static_cast<int>(data.size()), data.data(), prms, DataB);
    if (esc_after && xy::esc_pressed()) return 'A';
    char r = answer(COMM, seqnum, prms, DataB);
    if (r == 'Y' || r == 'E') return r;
    Status.setstat(r == 'N' ? naktext : r == 'T' ? "Timeout" : errtext);
  }
  return 'F';
}

bool has_high_byte(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) & 0x80) return true;
  return false;
}

// The bytes of a file being sent, read in pieces, with enough ahead of the
// current one to count a run of equal bytes.
struct Source {
  std::FILE* fp = nullptr;
  std::vector<unsigned char> buf;
  std::size_t pos = 0;
  bool end = false;    // nothing more in the file beyond buf
  bool error = false;  // a read failed
  long long taken = 0;

  void fill() {
    if (end || buf.size() - pos >= 128) return;
    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(pos));
    pos = 0;
    std::size_t have = buf.size();
    buf.resize(have + 65536);
    std::size_t got = std::fread(buf.data() + have, 1, 65536, fp);
    buf.resize(have + got);
    if (got < 65536) {
      end = true;
      if (std::ferror(fp)) error = true;
    }
  }
  // One data field; true when the file ended within it.
  bool field(std::string& out, const Parms& prms) {
    fill();
    std::size_t room = static_cast<std::size_t>(DataRoom(prms));
    std::size_t n = Encode(buf.data(), buf.size(), pos, out, room, prms);
    pos += n;
    taken += static_cast<long long>(n);
    fill();
    // The field ran out of bytes rather than of room.
    return end && pos == buf.size() && out.size() + 5 <= room;
  }
};

}  // namespace

// ---- sending -------------------------------------------------------------------

int SendKermit(commport& COMM, DEFAULTS& CurStat) {
  FilenameDialog dlg = filename_dialog();
  if (!dlg) return 0;
  char name[256] = {};
  if (!dlg(name, "Send what file?")) return 0;
  name[sizeof name - 1] = 0;
  if (!name[0]) return 0;
  return SendKermit(COMM, CurStat, name);
}

int SendKermit(commport& COMM, DEFAULTS& CurStat, const std::string& name) {
  if (name.empty()) return 0;
  FlTrStat Status(getmaxx() / 2, getmaxy() / 2, "Kermit Upload", "");
  const std::string path =
      xfer::just_name(name) ? xfer::join_path(path_field(CurStat.ULPath), name) : name;
  const int DataB = data_bits(CurStat);
  Parms prms = KermitParms;
  int seqnum = 0;
  Status.setname(xfer::name_part(path).c_str());
  const std::vector<std::string> files = xfer::match_files(path);
  if (files.empty()) {
    Status.show();
    return fail(Status, "File Error", 0);
  }
  Status.setstat("Waiting...");
  Status.show();
  COMM.flush();
  if (!SendKInit(COMM, seqnum, prms, DataB)) return fail(Status, "Err Waiting", 0);
  for (const std::string& f : files) {
    const std::string bare = xfer::name_part(f);
    const std::string dir = xfer::dir_part(f);
    Status.setname(bare.c_str());
    if (!SendFileKerm(COMM, bare.c_str(), dir.c_str(), seqnum, prms, DataB, Status)) break;
  }
  SendKEOT(COMM, seqnum, prms, DataB);
  if (Status.is_shown()) endxfer(Status, "Batch Done!", 1, 2000, 1);
  return 1;
}

int SendFileKerm(commport& COMM, const char* name, const char* path, int& seqnum, Parms& prms,
                 int DataB, FlTrStat& Status) {
  const std::string full = xfer::join_path(path ? path : "", name ? name : "");
  Status.setstat("Ok");
  Source src;
  src.fp = std::fopen(full.c_str(), "rb");
  if (!src.fp) return fail(Status, "File Error", 0);
  long long length = 0;
  if (fseeko(src.fp, 0, SEEK_END) == 0) length = ftello(src.fp);
  if (length < 0) length = 0;
  fseeko(src.fp, 0, SEEK_SET);
  auto closefile = [&src] {
    if (src.fp) std::fclose(src.fp);
    src.fp = nullptr;
  };

  // The header carries the name as the directory lists it, encoded as
  // data is (a name may hold a prefix character or bytes above 127).
  std::string field;
  const std::string bare = name ? name : "";
  Encode(reinterpret_cast<const unsigned char*>(bare.data()), bare.size(), 0, field,
         static_cast<std::size_t>(DataRoom(prms)), prms);
  char r = exchange(COMM, 'F', seqnum, field, prms, DataB, Status, "Recvr NAK", "Error rcvng");
  ++seqnum;
  if (r == 'A') {
    closefile();
    return aborted(Status, "Aborted", 0);
  }
  if (r != 'Y') {
    closefile();
    return fail(Status, r == 'E' ? "Cancelled" : "Bad Xfr.", 0);
  }

  int PackCnt = 0;
  bool end = false;
  while (!end) {
    ++PackCnt;
    Status.setpknum(PackCnt);
    if (length != 0) Status.setpcnt(static_cast<int>(src.taken * 100 / length));
    end = src.field(field, prms);
    if (src.error) {
      closefile();
      send_error(COMM, seqnum, prms, DataB, "File read error");
      return fail(Status, "File Error", 0);
    }
    // A 7-bit line without an eighth-bit prefix cannot carry bytes above
    // 127: the file would arrive damaged and pass for whole.
    if (DataB == 7 && prms.Out8bit == 'N' && has_high_byte(field)) {
      closefile();
      send_error(COMM, seqnum, prms, DataB, "8-bit data on a 7-bit line");
      return fail(Status, "File Error", 0);
    }
    Status.setstat("Ok");
    r = exchange(COMM, 'D', seqnum, field, prms, DataB, Status, "Rcvr NAK", "Error Rcvng");
    ++seqnum;
    if (r == 'A') {
      closefile();
      return aborted(Status, "Aborted", 0);
    }
    if (r != 'Y') {
      closefile();
      return fail(Status, r == 'E' ? "Cancelled" : "Bad Xfr", 0);
    }
  }
  if (length != 0) Status.setpcnt(100);
  closefile();
  Status.setstat("Ok");
  r = exchange(COMM, 'Z', seqnum, "", prms, DataB, Status, "Rcvr NAK", "Error Rcvng", true);
  ++seqnum;
  if (r == 'A') return aborted(Status, "Aborted", 0);
  if (r != 'Y') return fail(Status, r == 'E' ? "Cancelled" : "Bad Xfr", 0);
  Status.setstat("File Done!");
  delay(2000);
  return 1;
}

int SendKEOT(commport& COMM, int& seqnum, Parms& prms, int DataB) {
  bool ok = false;
  for (int tries = 0; tries < 10 && !ok; ++tries) {
    SendKPack(COMM, 'B', seqnum, 0, nullptr, prms, DataB);
    char r = answer(COMM, seqnum, prms, DataB);
    ok = r == 'Y';
    if (r == 'E') break;
  }
  ++seqnum;
  return ok ? 1 : 0;
}


#include "xfer/kpacket.h"

#include <cstring>

#include "comm/commport.h"
#include "xfer/xysend.h"

using namespace kermit;

const Parms KermitParms = {0, 5, 0, 1, 0, ' ', '\r', '#', '&', '~'};

namespace {

std::FILE* g_trace = stderr;

// A prefix character must be printable and not a letter or digit that
// could be data ('Y' and 'N' are answers, not prefixes).
bool prefix_char(char c) {
  int u = static_cast<unsigned char>(c);
  return (u >= 33 && u <= 62) || (u >= 96 && u <= 126);
}

// The trace shows what the line carried; control characters and bytes
// above 126 appear as ^X and \xHH (a backslash as two), so that nothing from the line reaches
// the terminal the program was started from as a command.
void trace_byte(std::string& t, char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u < 32) {
    t += '^';
    t += static_cast<char>(u + 64);
  } else if (u >= 127) {
    char b[8];
    std::snprintf(b, sizeof b, "\\x%02X", u);
    t += b;
  } else {
    if (c == '\\') t += c;
    t += c;
  }
}

void trace_out(const std::string& t) {
  if (g_trace) {
    std::fwrite(t.data(), 1, t.size(), g_trace);
    std::fflush(g_trace);
  }
}

// The value of a check as it is compared: 6 bits for type 1, 12 for type
// 2, the 16-bit CRC for type 3.
unsigned fold(unsigned s, int ChkType) {
  if (ChkType == 3) return s & 0xFFFF;
  if (ChkType == 2) return s & 0xFFF;
  return (s + ((s & 0xC0) >> 6)) & 0x3F;
}

}  // namespace

namespace kermit {

void set_trace(std::FILE* f) { g_trace = f; }

int DataRoom(const Parms& prms) {
  int n = prms.OutBufSize - 2 - prms.ChkType;
  return n < 0 ? 0 : n;
}

std::size_t Encode(const unsigned char* in, std::size_t n, std::size_t pos, std::string& out,
                   std::size_t room, const Parms& prms) {
  out.clear();
  const std::size_t start = pos;
  const bool rle = prms.RLEUsed != 'N';
  const bool q8 = prms.Out8bit != 'N';
  char item[5];
  while (pos < n) {
    unsigned char c = in[pos];
    std::size_t take = 1, k = 0;
    if (rle) {
      std::size_t run = 1;
      while (run < 94 && pos + run < n && in[pos + run] == c) ++run;
      if (run >= 4) {
        item[k++] = prms.RLEUsed;
        item[k++] = tochar(static_cast<int>(run));
        take = run;
      }
    }
    if (q8 && (c & 0x80)) {
      item[k++] = prms.Out8bit;
      c &= 0x7F;
    }
    const unsigned char low = c & 0x7F;
    if (low < 32 || low == 127) {
      item[k++] = prms.OutCtl;
      c ^= 0x40;
    } else if (low == static_cast<unsigned char>(prms.OutCtl) ||
               (q8 && low == static_cast<unsigned char>(prms.Out8bit)) ||
               (rle && low == static_cast<unsigned char>(prms.RLEUsed))) {
      item[k++] = prms.OutCtl;
    }
    item[k++] = static_cast<char>(c);
    if (out.size() + k > room) break;
    out.append(item, k);
    pos += take;
  }
  return pos - start;
}

std::string Decode(const char* data, int len, const Parms& prms) {
  std::string out;
  const bool rle = prms.RLEUsed != 'N';
  const bool q8 = prms.Out8bit != 'N';
  int i = 0;
  while (i < len) {
    char c = data[i];
    int count = 1;
    if (rle && c == prms.RLEUsed) {
      if (i + 2 >= len) break;
      count = unchar(data[i + 1]);
      if (count < 0) count = 0;
      i += 2;
      c = data[i];
    }
    unsigned char high = 0;
    if (q8 && c == prms.Out8bit) {
      if (++i >= len) break;
      high = 0x80;
      c = data[i];
    }
    if (c == prms.OutCtl) {
      if (++i >= len) break;
      c = data[i];
      // After the prefix, '?' and '@'.. '_' (with or without bit 7) stand
      // for control characters; anything else is itself.
      unsigned char low = static_cast<unsigned char>(c) & 0x7F;
      if (low >= 63 && low <= 95) c = ctl(c);
    }
    c = static_cast<char>(static_cast<unsigned char>(c) | high);
    out.append(static_cast<std::size_t>(count), c);
    ++i;
  }
  return out;
}

std::string InitField(int ChkType, char RLEUsed, char Out8bit, int DataB) {
  std::string f;
  f += tochar(MaxLen);  // MAXL
  f += tochar(5);       // TIME
  f += tochar(0);       // NPAD
  f += '`';             // PADC: ctl of a space
  f += tochar('\r');    // EOL
  f += '#';             // QCTL
  f += Out8bit ? Out8bit : (DataB == 7 ? '&' : 'Y');
  f += static_cast<char>('0' + ChkType);
  f += RLEUsed;
  return f;
}

char ReadPacket(commport& COMM, Packet& pk, Parms& prms, int DataB) {
  std::memset(pk.data, 0, sizeof pk.data);
  pk.len = 0;
  pk.seq = -1;
  pk.type = 'T';
  COMM.settmot(50);
  const unsigned char mask = DataB == 7 ? 0x7F : 0xFF;
  std::string t = "\nRecv: ";
  char c = 0;
  auto get = [&]() {
    COMM >> c;
    if (COMM.TimeOut) return false;
    c = static_cast<char>(static_cast<unsigned char>(c) & mask);
    trace_byte(t, c);
    return true;
  };
  auto fail = [&](const char* what, char result) {
    char b[64];
    std::snprintf(b, sizeof b, "\n%s%d)", what, COMM.bad());
    t += b;
    trace_out(t);
    pk.type = result;
    return result;
  };

  do {
    if (!get()) return fail("(SOH error: ", 'T');
  } while (c != SOH);

  // A mark inside a packet starts the packet again: the one before lost
  // bytes.  A carriage return, which every sender prefixes, ends it early.
  for (;;) {
    if (!get()) return fail("(Len error: ", 'T');
    if (c == SOH) continue;
    const char lenc = c;
    const int len = unchar(c);
    if (c == '\r' || len < 3 || len > MaxLen) return fail("(Len error: ", 'Q');
    char lenbuf[32];
    std::snprintf(lenbuf, sizeof lenbuf, " (Len =%d) ", len);
    if (!get()) return fail("(Seq error: ", 'T');
    if (c == SOH) continue;
    const char seqc = c;
    const int seq = unchar(c);
    if (seq < 0 || seq > 63) return fail("(Seq error: ", 'Q');
    if (!get()) return fail("(Type error: ", 'T');
    if (c == SOH) continue;
    const char type = c;
    if (!std::strchr("YNSFBDZE", type) || type == 0) return fail("(Type error: ", 'Q');
    // The data and the check, as many characters as LEN says.
    char rest[MaxLen];
    bool again = false;
    for (int i = 0; i < len - 2 && !again; ++i) {
      if (!get()) return fail("(Data error: ", 'T');
      if (c == SOH) again = true;
      if (c == '\r') return fail("(Data error: ", 'Q');
      rest[i] = c;
    }
    if (again) continue;
    // A Send-Init always carries the one-character check: one that comes
    // again after the exchange is still read.
    const int chk = type == 'S' ? 1 : prms.ChkType;
    const int n = len - 2 - chk;
    if (n < 0) return fail("(Len error: ", 'Q');
    unsigned sum = CalcCrc(0, lenc, chk, DataB);
    sum = CalcCrc(sum, seqc, chk, DataB);
    sum = CalcCrc(sum, type, chk, DataB);
    for (int i = 0; i < n; ++i) {
      pk.data[i] = rest[i];
      sum = CalcCrc(sum, rest[i], chk, DataB);
    }
    unsigned got = 0;
    for (int k = 0; k < chk; ++k) got = got * 64 + (static_cast<unsigned>(unchar(rest[n + k])) & 0x3F);
    t += lenbuf;
    char b[96];
    std::snprintf(b, sizeof b, " (Chk Type %d) ", chk);
    t += b;
    if (COMM.bad()) return fail("(Data error: ", 'T');
    const unsigned want = fold(sum, chk);
    if (got != want) {
      std::snprintf(b, sizeof b, "\nBad Checksum\nCalc = %u    Rcvd = %u", sum, got);
      t += b;
      trace_out(t);
      pk.type = 'Q';
      return 'Q';
    }
    trace_out(t);
    pk.len = n;
    pk.seq = seq;
    pk.type = type;
    return type;
  }
}

}  // namespace kermit

unsigned int CalcCrc(unsigned int Checksum, char Data, int ChkType, int DataB) {
  unsigned b = static_cast<unsigned char>(Data);
  if (DataB == 7) b &= 0x7F;
  if (ChkType != 3) return (Checksum + b) & 0xFFF;
  // The CCITT polynomial taken least significant bit first, four bits a
  // step.
  unsigned c = Checksum & 0xFFFF;
  c = (c >> 4) ^ (((c ^ b) & 0x0F) * 0x1081);
  c = (c >> 4) ^ (((c ^ (b >> 4)) & 0x0F) * 0x1081);
  return c;
}

std::string CheckChars(unsigned int sum, int ChkType) {
  std::string s;
  if (ChkType == 3) {
    s += tochar(static_cast<int>((sum >> 12) & 0x0F));
    s += tochar(static_cast<int>((sum >> 6) & 0x3F));
    s += tochar(static_cast<int>(sum & 0x3F));
  } else if (ChkType == 2) {
    s += tochar(static_cast<int>((sum >> 6) & 0x3F));
    s += tochar(static_cast<int>(sum & 0x3F));
  } else {
    s += tochar(static_cast<int>(fold(sum, 1)));
  }
  return s;
}

int SendKPack(commport& COMM, char Type, int Seqnum, int Size, const char* Data, Parms& prms,
              int DataB) {
  if (Size < 0) Size = 0;
  if (Size > MaxLen - 2 - prms.ChkType) Size = MaxLen - 2 - prms.ChkType;
  std::string p;
  p += SOH;
  p += tochar(Size + 2 + prms.ChkType);
  p += tochar(((Seqnum % 64) + 64) % 64);
  p += Type;
  if (Size > 0) p.append(Data, static_cast<std::size_t>(Size));
  unsigned sum = 0;
  for (std::size_t i = 1; i < p.size(); ++i) sum = CalcCrc(sum, p[i], prms.ChkType, DataB);
  p += CheckChars(sum, prms.ChkType);
  p += prms.Outeol;
  COMM.sendrun(p.data(), p.size());
  if (g_trace) {
    std::string t = "\nSend: ";
    for (char c : p) trace_byte(t, c);
    char b[96];
    std::snprintf(b, sizeof b, "CrcType = %d", prms.ChkType);
    t += b;
    if (prms.ChkType == 1) {
      std::snprintf(b, sizeof b, "Out sum = %u\nOut CRC = %d", sum,
                    static_cast<unsigned char>(p[p.size() - 2]));
      t += b;
    }
    trace_out(t);
  }
  return 1;
}

char GetKPack(commport& COMM, char* Data, int pknumex, Parms& prms, int DataB) {
  Packet pk;
  char r = ReadPacket(COMM, pk, prms, DataB);
  if (Data) std::memcpy(Data, pk.data, sizeof pk.data);
  if (r == 'Q' || r == 'T') return r;
  if (pk.seq != pknumex % 64) {
    trace_out("\nBad packet number.");
    return 'Q';
  }
  return r;
}

void TakeInit(const char* d, int len, Parms& prms, bool sender, char our8bit) {
  auto field = [&](int i) { return i < len ? d[i] : '\0'; };
  auto number = [&](int i, int dflt) {
    int v = i < len ? unchar(d[i]) : 0;
    return v <= 0 ? dflt : v;
  };
  prms.OutBufSize = number(0, 80);
  if (prms.OutBufSize > MaxLen) prms.OutBufSize = MaxLen;
  if (prms.OutBufSize < 10) prms.OutBufSize = 10;
  prms.OutTmot = number(1, 5);
  prms.OutPadlen = len > 2 && unchar(d[2]) > 0 ? unchar(d[2]) : 0;
  prms.OutPadChr = len > 3 ? ctl(d[3]) : 0;
  int eol = len > 4 ? unchar(d[4]) : 0;
  prms.Outeol = eol > 0 && eol < 32 ? static_cast<char>(eol) : '\r';
  // The control prefix is the one each side uses for what it sends: the
  // receiver decodes with the sender's, the sender keeps its own.
  char q = field(5);
  if (!sender) prms.OutCtl = prefix_char(q) ? q : '#';
  char b = field(6);
  if (b == 'Y')
    prms.Out8bit = our8bit == 'Y' ? 'N' : (our8bit ? our8bit : '&');
  else
    prms.Out8bit = prefix_char(b) ? b : 'N';
  // The sender's request holds when the receiver asks for the same; this
  // side takes types 1 to 3.  Anything else settles on type 1.
  const char k = field(7);
  prms.ChkType = k == '2' ? 2 : k == '3' ? 3 : 1;
  if (sender && k != '3') prms.ChkType = 1;
  char r = field(8);
  if (sender)
    prms.RLEUsed = r == '~' || r == 'Y' ? '~' : 'N';
  else
    prms.RLEUsed = r == 'Y' ? '~' : prefix_char(r) ? r : 'N';
}

namespace {
std::string g_initanswer;

// The eighth-bit prefix this side offers: none needed on an 8-bit line.
char our_8bit(int DataB) { return DataB == 7 ? '&' : 'Y'; }
}  // namespace

int SendKInit(commport& COMM, int& seqnum, Parms& prms, int DataB) {
  const char our8 = our_8bit(DataB);
  const std::string f = InitField(3, '~', our8, DataB);
  for (int tries = 0; tries < 10; ++tries) {
    if (xy::esc_pressed()) return 0;
    // The exchange itself always uses the one-character check.
    prms.ChkType = 1;
    SendKPack(COMM, 'S', seqnum, static_cast<int>(f.size()), f.data(), prms, DataB);
    Packet pk;
    char r = ReadPacket(COMM, pk, prms, DataB);
    if (r == 'Y' && pk.seq == seqnum % 64) {
      TakeInit(pk.data, pk.len, prms, true, our8);
      ++seqnum;
      return 1;
    }
    if (r == 'E') return 0;
  }
  return 0;
}

int RecvKInit(commport& COMM, int& seqnum, Parms& prms, int DataB) {
  const Parms tmpl = prms;
  const char our8 = our_8bit(DataB);
  for (;;) {
    Parms p = tmpl;
    Packet pk;
    char r = ReadPacket(COMM, pk, p, DataB);
    if (r == 'S') {
      prms = tmpl;
      TakeInit(pk.data, pk.len, prms, false, our8);
      seqnum = pk.seq;
      // The answer: our values with the negotiated check and repeat prefix,
      // 'Y' for a prefix the sender chose, and the check of the exchange.
      char ans8 = prms.Out8bit == 'N' ? 'Y' : (pk.len > 6 && pk.data[6] == prms.Out8bit) ? 'Y'
                                                                                       : prms.Out8bit;
      if (prms.Out8bit == 'N' && pk.len > 6 && pk.data[6] == 'N') ans8 = 'N';
      std::string f = InitField(prms.ChkType, prms.RLEUsed == 'N' ? ' ' : prms.RLEUsed, ans8, DataB);
      g_initanswer = f;
      Parms answer = prms;
      answer.ChkType = 1;
      SendKPack(COMM, 'Y', seqnum, static_cast<int>(f.size()), f.data(), answer, DataB);
      return 1;
    }
    if (r == 'E') return 0;
    SendKPack(COMM, 'N', seqnum, 0, nullptr, p, DataB);
    if (xy::esc_pressed()) return 0;
  }
}

const std::string& kermit::LastInitAnswer() { return g_initanswer; }

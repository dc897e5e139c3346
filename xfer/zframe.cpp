#include "xfer/zframe.h"

#include <cstdio>
#include <cstring>

#include "comm/commport.h"
#include "host/clock.h"
#include "xfer/crc.h"
#include "xfer/xysend.h"

using namespace zm;

OPTNS Options = {};

void OPTNS::clear() {
  RcvBufLen = StrmLvl = Use32fcs = EscAll = conversion = management = 0;
  Attn[0] = 0;
}

ZHeader ZHeader::at(char tp, char fc, uint32_t pos) {
  ZHeader h(tp, fc);
  for (int i = 0; i < 4; ++i) h.data[i] = static_cast<char>((pos >> (8 * i)) & 0xFF);
  return h;
}

ZHeader ZHeader::flags(char tp, char fc, int zf0, int zf1, int zf2, int zf3) {
  ZHeader h(tp, fc);
  h.data[0] = static_cast<char>(zf3);
  h.data[1] = static_cast<char>(zf2);
  h.data[2] = static_cast<char>(zf1);
  h.data[3] = static_cast<char>(zf0);
  return h;
}

uint32_t ZHeader::pos() const { return getpos(data); }

uint32_t getpos(const char* data) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[i]);
  return v;
}

// ---- escaping ------------------------------------------------------------------

namespace {

unsigned char lastchar = 0;

// How a byte goes out: 0 as it is, 1 escaped, 2 escaped only after '@'.
struct EscTable {
  unsigned char kind[256];
  explicit EscTable(bool all) {
    for (int c = 0; c < 256; ++c) {
      unsigned char k = 0;
      switch (c) {
        case 0x10: case 0x11: case 0x13: case 0x18: case 0x90: case 0x91: case 0x93:
          k = 1;
          break;
        case 0x0D: case 0x8D:
          k = 2;
          break;
        default:
          break;
      }
      if (all && (c & 0x60) == 0) k = 1;
      kind[c] = k;
    }
  }
};
const EscTable kPlain(false);
const EscTable kAll(true);

// Appends the line form of one byte at `out`; returns how many bytes.
inline std::size_t encode(unsigned char c, const unsigned char* kind, char* out) {
  unsigned char k = kind[c];
  if (k == 0 || (k == 2 && (lastchar & 0x7F) != 0x40)) {
    out[0] = static_cast<char>(c);
    lastchar = c;
    return 1;
  }
  out[0] = ZDLE;
  out[1] = static_cast<char>(c ^ 0x40);
  lastchar = static_cast<unsigned char>(c ^ 0x40);
  return 2;
}

const unsigned char* esctable() { return Options.EscAll ? kAll.kind : kPlain.kind; }

// Builds one piece of output and hands it to the port as one run.
struct Out {
  char buf[2 * 1024 + 64];
  std::size_t n = 0;
  const unsigned char* kind = esctable();
  void raw(char c) { buf[n++] = c; }
  void enc(char c) { n += encode(static_cast<unsigned char>(c), kind, buf + n); }
  void send(commport& COMM) {
    if (n) COMM.sendrun(buf, n);
    n = 0;
  }
  // The start of a header: "*", ZDLE, the format letter.  A hexadecimal
  // header starts with a second "*" (and its letter goes raw): a sender
  // that looks at its input between subpackets takes the first "*" to
  // know a header has come and reads the header from the next one.
  void lead(char fmt) {
    raw(ZPAD);
    if (fmt == ZHEX) raw(ZPAD);
    raw(ZDLE);
    if (fmt == ZHEX)
      raw(fmt);
    else
      enc(fmt);
  }
};

inline unsigned crc16of(const char* p, std::size_t n, unsigned crc = 0) {
  crc &= 0xFFFFu;
  for (std::size_t i = 0; i < n; ++i)
    crc = (crctable[crc >> 8] ^ (crc << 8) ^ static_cast<unsigned char>(p[i])) & 0xFFFFu;
  return crc;
}

unsigned long crc32of(const char* p, std::size_t n, unsigned long crc = 0xFFFFFFFFUL) {
  uint32_t c = static_cast<uint32_t>(crc);
  for (std::size_t i = 0; i < n; ++i) c = crc32tab[(c ^ static_cast<unsigned char>(p[i])) & 0xFF] ^ (c >> 8);
  return c;
}

// A header's type and data bytes, over which its check runs.
struct HdrBody {
  char b[5];
  explicit HdrBody(const ZHeader& h) : b{h.type, h.data[0], h.data[1], h.data[2], h.data[3]} {}
  unsigned crc16() const { return UpdateCRC(UpdateCRC(crc16of(b, 5), 0), 0); }
};

}  // namespace

void zreset_encoder() { lastchar = 0; }

bool zshow_due(uint32_t& last) {
  uint32_t now = millis();
  if (now - last < 40) return false;
  last = now;
  return true;
}

void Sencode(commport& COMM, char src) {
  char b[2];
  std::size_t n = encode(static_cast<unsigned char>(src), esctable(), b);
  for (std::size_t i = 0; i < n; ++i) COMM << b[i];
}

int Rdecode(commport& COMM) {
  const bool all = Options.EscAll != 0;
  char b = 0;
  for (;;) {
    COMM >> b;
    if (COMM.TimeOut) return 0;
    unsigned char c = static_cast<unsigned char>(b);
    if (c & 0x60) return c;
    if ((c & 0x7F) == XON || (c & 0x7F) == XOFF) continue;
    if (c == static_cast<unsigned char>(ZDLE)) break;
    if (all) continue;
    return c;
  }
  for (;;) {
    COMM >> b;
    if (COMM.TimeOut) return 0;
    unsigned char c = static_cast<unsigned char>(b);
    if ((c & 0x60) == 0 && ((c & 0x7F) == XON || (c & 0x7F) == XOFF || all)) continue;
    switch (c) {
      case ZCRCE: case ZCRCG: case ZCRCQ: case ZCRCW:
        return 0x100 | c;
      case ZRUB0:
        return 0x7F;
      case ZRUB1:
        return 0xFF;
      default:
        return c ^ 0x40;
    }
  }
}

// ---- hexadecimal -------------------------------------------------------------------

char* tohex(int x) {
  static char HexByte[5];
  std::snprintf(HexByte, sizeof HexByte, "%x%x", (x >> 4) & 0xF, x & 0xF);
  return HexByte;
}

namespace {
int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

bool ishexpair(const char* S) { return hexval(S[0]) >= 0 && hexval(S[1]) >= 0; }

char frhex(const char* S) {
  int hi = hexval(S[0]), lo = hexval(S[1]);
  if (hi < 0) hi = 0;
  if (lo < 0) lo = 0;
  return static_cast<char>((hi << 4) | lo);
}

// ---- headers -----------------------------------------------------------------------

void szhdr(commport& COMM, const ZHeader& hdr) {
  switch (hdr.HB32) {
    case ZBIN: szbhdr(COMM, hdr); break;
    case ZHEX: szhhdr(COMM, hdr); break;
    case ZBIN32: szb32hdr(COMM, hdr); break;
    default: break;
  }
}

void szhhdr(commport& COMM, const ZHeader& hdr) {
  const HdrBody h(hdr);
  const unsigned crc = h.crc16();
  Out o;
  o.lead(ZHEX);
  auto hex = [&o](int v) {
    const char* x = tohex(v);
    o.raw(x[0]);
    o.raw(x[1]);
  };
  for (char c : h.b) hex(static_cast<unsigned char>(c));
  hex(static_cast<int>((crc >> 8) & 0xFF));
  hex(static_cast<int>(crc & 0xFF));
  o.raw(0x0D);
  o.raw(static_cast<char>(0x8A));
  o.raw(XON);
  o.send(COMM);
}

void szbhdr(commport& COMM, const ZHeader& hdr) {
  const HdrBody h(hdr);
  const unsigned crc = h.crc16();
  Out o;
  o.lead(ZBIN);
  for (char c : h.b) o.enc(c);
  o.enc(static_cast<char>((crc >> 8) & 0xFF));
  o.enc(static_cast<char>(crc & 0xFF));
  o.send(COMM);
}

void szb32hdr(commport& COMM, const ZHeader& hdr) {
  const HdrBody h(hdr);
  const unsigned long crc = ~crc32of(h.b, 5) & 0xFFFFFFFFUL;
  Out o;
  o.lead(ZBIN32);
  for (char c : h.b) o.enc(c);
  for (int i = 0; i < 4; ++i) o.enc(static_cast<char>((crc >> (8 * i)) & 0xFF));
  o.send(COMM);
}

namespace {

// One byte of a header through Rdecode; false on a time-out or a frame end.
bool hdrbyte(commport& COMM, char& out) {
  int v = Rdecode(COMM);
  if (COMM.TimeOut || v > 0xFF) return false;
  out = static_cast<char>(v);
  return true;
}

// A header that passed its checks: its format, type and data.
int took(ZHeader& hdr, char fmt, const char* body) {
  hdr.HB32 = fmt;
  hdr.type = body[0];
  std::memcpy(hdr.data, body + 1, 4);
  return static_cast<unsigned char>(hdr.type);
}

int getzhhdr(commport& COMM, ZHeader& hdr) {
  char t[15] = {};
  int n = 0;
  while (n < 14) {
    char c = 0;
    COMM >> c;
    if (COMM.TimeOut) break;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == static_cast<char>(0x8A) ||
        c == static_cast<char>(0x8D))
      break;
    t[n++] = c;
  }
  if (n < 14) return GARBLED;
  for (int i = 0; i < 14; i += 2)
    if (!ishexpair(t + i)) return GARBLED;
  char body[7];
  for (int i = 0; i < 7; ++i) body[i] = frhex(t + 2 * i);
  if (static_cast<unsigned char>(body[0]) > ZMAXTYPE) return GARBLED;
  if (crc16of(body, 7) != 0) return GARBLED;
  // The line end; and the XON after it when it is already there (ZACK and
  // ZFIN often come without one, and nothing waits for it).
  char c = 0;
  COMM >> c;
  if (!COMM.TimeOut && (c == 0x0D || c == static_cast<char>(0x8D))) {
    COMM >> c;
  }
  if (!COMM.bufferempty() && (COMM.peek() & 0x7F) == XON) COMM >> c;
  return took(hdr, ZHEX, body);
}

// A binary header: the type and four data bytes through Rdecode, then the
// check, two bytes of CRC-16 or four of CRC-32 (least significant first).
int getzbinhdr(commport& COMM, ZHeader& hdr, bool crc32) {
  char body[9];
  const int n = crc32 ? 9 : 7;
  for (int i = 0; i < n; ++i)
    if (!hdrbyte(COMM, body[i])) return GARBLED;
  if (static_cast<unsigned char>(body[0]) > ZMAXTYPE) return GARBLED;
  const bool good = crc32 ? getpos(body + 5) == (~crc32of(body, 5) & 0xFFFFFFFFUL) : crc16of(body, 7) == 0;
  if (!good) return GARBLED;
  return took(hdr, crc32 ? ZBIN32 : ZBIN, body);
}

}  // namespace

int getzhdr(commport& COMM, ZHeader& hdr) {
  hdr.type = static_cast<char>(0xFF);
  std::memset(hdr.data, 0, sizeof hdr.data);
  char c = 0, fmt = 0;
  long skipped = 0;
  for (;;) {
    COMM >> c;
    if (COMM.TimeOut) {
      hdr.type = static_cast<char>(0xFE);
      return TIMEDOUT;
    }
    if (++skipped >= kHeaderSearchMax) return GARBLED;
    if (c != ZPAD) continue;
    char n = COMM.peek();
    if (COMM.TimeOut) {
      hdr.type = static_cast<char>(0xFE);
      return TIMEDOUT;
    }
    if (n != ZDLE) continue;
    COMM >> c;  // the ZDLE
    COMM >> fmt;
    if (COMM.TimeOut) return GARBLED;
    // '*' and ZDLE also occur inside a stream of data (an escaped byte after
    // a '*'): without a format letter after them, the search goes on.
    if (fmt == ZBIN || fmt == ZHEX || fmt == ZBIN32) break;
  }
  const int r = fmt == ZHEX ? getzhhdr(COMM, hdr) : getzbinhdr(COMM, hdr, fmt == ZBIN32);
  if (r < 0) {
    hdr.type = static_cast<char>(0xFF);
    std::memset(hdr.data, 0, sizeof hdr.data);
  }
  return r;
}

int getzanswer(commport& COMM, ZHeader& hdr) {
  const uint32_t deadline = xy::crossed(COMM) + xy::port_timeout_ms(COMM);
  // Bytes before the header are dropped, as the header search drops them,
  // without ending the wait: the XON of a header read before that came
  // late, or noise.
  for (long skipped = 0; skipped < kHeaderSearchMax; ++skipped) {
    const int r = xy::ready_by(COMM, deadline);
    if (r != 1) {
      if (r == -2) xy::keep_esc();
      hdr.type = static_cast<char>(0xFE);
      std::memset(hdr.data, 0, sizeof hdr.data);
      return TIMEDOUT;
    }
    if (COMM.peek() == ZPAD) return getzhdr(COMM, hdr);
    char c = 0;
    COMM >> c;
  }
  hdr.type = static_cast<char>(0xFF);
  std::memset(hdr.data, 0, sizeof hdr.data);
  return GARBLED;
}

// ---- data subpackets ---------------------------------------------------------------

void szdata(commport& COMM, int len, const char* data, int frameend, int use32bit) {
  if (len < 0) len = 0;
  if (len > 1024) len = 1024;
  Out o;
  for (int i = 0; i < len; ++i) o.enc(data[i]);
  o.raw(ZDLE);
  o.raw(static_cast<char>(frameend));
  char fe = static_cast<char>(frameend);
  if (use32bit) {
    unsigned long crc = crc32of(data, static_cast<std::size_t>(len));
    crc = ~UpdateCrc32(static_cast<unsigned char>(fe), crc) & 0xFFFFFFFFUL;
    for (int i = 0; i < 4; ++i) o.enc(static_cast<char>((crc >> (8 * i)) & 0xFF));
  } else {
    unsigned crc = crc16of(data, static_cast<std::size_t>(len));
    crc = UpdateCRC(crc, static_cast<unsigned char>(fe));
    crc = UpdateCRC(UpdateCRC(crc, 0), 0);
    o.enc(static_cast<char>((crc >> 8) & 0xFF));
    o.enc(static_cast<char>(crc & 0xFF));
  }
  if (frameend == ZCRCW) o.raw(XON);
  o.send(COMM);
}

namespace {

// Decodes what the port's ring holds now, without waiting: the bytes of a
// stream arrive in bulk, and looking at them where they lie saves a call
// for each.  Stops before anything unusual (an escape whose second byte has
// not come, a flow-control byte after ZDLE), which the byte-at-a-time path
// then takes.  Adds data to Data[n]; returns the frame end letter when it
// was reached, -1 when the subpacket is too long, else 0.
int fastdecode(commport& COMM, char* Data, int& n) {
  const unsigned avail = COMM.COMM_Buffer_Size.load();
  if (avail < 2) return 0;
  const unsigned max = COMM.COMM_Buffer_MaxSize;
  const unsigned char* ring = reinterpret_cast<const unsigned char*>(COMM.COMM_Buffer);
  unsigned at = COMM.COMM_Buffer_Head + 1;
  if (at >= max) at = 0;
  const bool all = Options.EscAll != 0;
  unsigned used = 0;
  int result = 0;
  // The unread bytes lie in at most two pieces, the second from the start.
  while (used < avail && !result) {
    unsigned i = at + used < max ? at + used : at + used - max;
    unsigned piece = max - i;
    if (piece > avail - used) piece = avail - used;
    const unsigned char* p = ring + i;
    unsigned k = 0;
    while (k < piece) {
      unsigned char c = p[k];
      int v;
      if (c & 0x60) {
        v = c;
        ++k;
      } else if ((c & 0x7F) == XON || (c & 0x7F) == XOFF) {
        ++k;
        continue;
      } else if (c == static_cast<unsigned char>(ZDLE)) {
        if (used + k + 1 >= avail) {
          result = -2;  // the rest of the escape has not come
          break;
        }
        unsigned j = i + k + 1 < max ? i + k + 1 : 0;
        unsigned char d = ring[j];
        if ((d & 0x60) == 0) {
          result = -2;  // the careful path skips what must be skipped
          break;
        }
        k += 2;
        if (d >= ZCRCE && d <= ZCRCW) {
          result = d;
          break;
        }
        v = d == ZRUB0 ? 0x7F : d == ZRUB1 ? 0xFF : (d ^ 0x40);
      } else {
        ++k;
        if (all) continue;
        v = c;
      }
      if (n == 1024) {
        result = -1;
        break;
      }
      Data[n++] = static_cast<char>(v);
    }
    // An escape across the end of the ring is taken whole: k may pass piece.
    used += k;
  }
  if (result == -2) result = 0;
  if (used) {
    char sink[512];
    for (unsigned left = used; left > 0;) {
      unsigned k = left < sizeof sink ? left : static_cast<unsigned>(sizeof sink);
      COMM.readrun(sink, k);
      left -= k;
    }
  }
  return result;
}

}  // namespace

int getzdata(commport& COMM, int& len, char* Data, int use32bit) {
  len = 0;
  int n = 0;
  int end = 0;
  while (!end) {
    int f = fastdecode(COMM, Data, n);
    if (f < 0) return 0;
    if (f > 0) {
      end = f;
      break;
    }
    int v = Rdecode(COMM);
    if (COMM.TimeOut) return 0;
    if (v > 0xFF) {
      end = v & 0xFF;
      break;
    }
    if (n == 1024) return 0;
    Data[n++] = static_cast<char>(v);
  }
  char chk[4];
  int need = use32bit ? 4 : 2;
  for (int i = 0; i < need; ++i) {
    int v = Rdecode(COMM);
    if (COMM.TimeOut || v > 0xFF) return 0;
    chk[i] = static_cast<char>(v);
  }
  if (use32bit) {
    unsigned long crc = crc32of(Data, static_cast<std::size_t>(n));
    crc = ~UpdateCrc32(static_cast<unsigned char>(end), crc) & 0xFFFFFFFFUL;
    if (getpos(chk) != crc) return 0;
  } else {
    unsigned crc = crc16of(Data, static_cast<std::size_t>(n));
    crc = UpdateCRC(crc, static_cast<unsigned char>(end));
    crc = crc16of(chk, 2, crc);
    if (crc != 0) return 0;
  }
  len = n;
  return end;
}

// ---- file CRC ----------------------------------------------------------------------

uint32_t calccrc(const char* Filename, uint32_t len) {
  std::FILE* f = std::fopen(Filename, "rb");
  if (!f) return 0xFFFFFFFFu;
  unsigned long crc = 0xFFFFFFFFUL;
  char buf[65536];
  uint32_t left = len;
  while (left > 0) {
    std::size_t want = left < sizeof buf ? left : sizeof buf;
    std::size_t got = std::fread(buf, 1, want, f);
    if (got == 0) break;
    crc = crc32of(buf, got, crc);
    left -= static_cast<uint32_t>(got);
  }
  std::fclose(f);
  return static_cast<uint32_t>(~crc & 0xFFFFFFFFUL);
}

uint32_t calccrc(const char* Filename) { return calccrc(Filename, 0xFFFFFFFFu); }

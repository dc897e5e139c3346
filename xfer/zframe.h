// Zmodem on the wire: frame headers in their three encodings (hexadecimal,
// binary with a 16-bit CRC, binary with a 32-bit CRC), the ZDLE escaping of
// bytes, data subpackets with their frame ends, the CRC of a whole file, and
// the options of the running transfer, shared by the sender and the receiver.
//
// The layer reports and never retries: a header read gives its type, -1
// (garbled) or -2 (time-out); a subpacket read gives its frame end or 0.
#pragma once

#include <cstddef>
#include <cstdint>

class commport;

namespace zm {
constexpr char ZPAD = '*';
constexpr char ZDLE = 0x18;
constexpr char XON = 0x11;
constexpr char XOFF = 0x13;
constexpr char CAN = 0x18;

// Header formats.
constexpr char ZBIN = 'A';    // binary, 16-bit CRC
constexpr char ZHEX = 'B';    // hexadecimal, 16-bit CRC
constexpr char ZBIN32 = 'C';  // binary, 32-bit CRC

// Frame ends of a data subpacket.
constexpr int ZCRCE = 'h';  // end of frame, no answer
constexpr int ZCRCG = 'i';  // frame goes on, no answer
constexpr int ZCRCQ = 'j';  // frame goes on, ZACK expected
constexpr int ZCRCW = 'k';  // end of frame, ZACK expected
constexpr int ZRUB0 = 'l';  // escaped 0x7F
constexpr int ZRUB1 = 'm';  // escaped 0xFF

// Frame types.
enum : int {
  ZRQINIT = 0, ZRINIT = 1, ZSINIT = 2, ZACK = 3, ZFILE = 4, ZSKIP = 5, ZNAK = 6, ZABORT = 7,
  ZFIN = 8, ZRPOS = 9, ZDATA = 10, ZEOF = 11, ZFERR = 12, ZCRC = 13, ZCHALLENGE = 14,
  ZCAN = 16, ZMAXTYPE = 19,
};
constexpr int GARBLED = -1;
constexpr int TIMEDOUT = -2;

// ZRINIT capability bits (ZF0).
constexpr int CANFDX = 0x01;
constexpr int CANOVIO = 0x02;
constexpr int CANFC32 = 0x20;
constexpr int ESCCTL = 0x40;

// Bytes a header read throws away looking for the start of a header before
// it reports a garbled header: a line that sends nothing but noise still
// ends each read.  Far more than what the line and both sides can hold in
// flight when a stream is cut short.
constexpr long kHeaderSearchMax = 256 * 1024;
}  // namespace zm

class ZHeader {
 public:
  ZHeader() : type(0), HB32(0), data{0, 0, 0, 0} {}
  ZHeader(char tp, char fc) : type(tp), HB32(fc), data{0, 0, 0, 0} {}
  ZHeader(char tp, char fc, const char* Dt) : type(tp), HB32(fc), data{Dt[0], Dt[1], Dt[2], Dt[3]} {}
  ZHeader(const ZHeader&) = default;
  ZHeader& operator=(const ZHeader&) = default;

  // A header carrying a position or length, little-endian.
  static ZHeader at(char tp, char fc, uint32_t pos);
  // A header carrying flags: ZF0 is the last data byte, ZF3 the first.
  static ZHeader flags(char tp, char fc, int zf0, int zf1 = 0, int zf2 = 0, int zf3 = 0);

  int zf0() const { return static_cast<unsigned char>(data[3]); }
  int zf1() const { return static_cast<unsigned char>(data[2]); }
  uint32_t pos() const;

  char type;
  char HB32;
  char data[4];
};

struct OPTNS {
  int16_t RcvBufLen;   // receiver's buffer length from its ZRINIT; 0 full stream
  int16_t StrmLvl;     // 0 streaming (ZCRCG), 1 one answered subpacket per frame
  int16_t Use32fcs;    // 1: 32-bit CRC on what we send
  int16_t EscAll;      // 1: every control byte escaped, unescaped ones dropped
  int16_t conversion;  // ZF0 of ZFILE: 1 binary, 2 text, 3 resume
  int16_t management;  // ZF1 of ZFILE: 1 to 7
  char Attn[32];       // receiver's attention string
  // What every transfer does at its start.
  void clear();
};
extern OPTNS Options;

// One byte, escaped when needed.
void Sencode(commport& COMM, char src);
// One unescaped byte, or a frame end as 0x100 + its letter; 0 on time-out.
int Rdecode(commport& COMM);
// Two lowercase hexadecimal digits of the low byte of x (a static buffer).
char* tohex(int x);
// The byte of the two hexadecimal digits at S (0-9, a-f).
char frhex(const char* S);
// True when both characters are digits frhex takes.
bool ishexpair(const char* S);

void szhdr(commport& COMM, const ZHeader& hdr);
void szhhdr(commport& COMM, const ZHeader& hdr);
void szbhdr(commport& COMM, const ZHeader& hdr);
void szb32hdr(commport& COMM, const ZHeader& hdr);
int getzhdr(commport& COMM, ZHeader& hdr);
// The header that answers what this side just sent.  Its first byte is
// awaited for one port time-out counted from when what was sent can have
// crossed the line, not from when it was handed to the port: on a slow line
// a stream of data may still be on its way.  Then as getzhdr.  An Esc
// pressed meanwhile gives a time-out and is kept for the caller's check.
int getzanswer(commport& COMM, ZHeader& hdr);

void szdata(commport& COMM, int len, const char* data, int frameend, int use32bit);
int getzdata(commport& COMM, int& len, char* Data, int use32bit);

uint32_t getpos(const char* data);
// The IEEE CRC-32 of a file; 0xFFFFFFFF when it cannot be read.
uint32_t calccrc(const char* Filename);
// The same over the first `len` bytes (all of them when the file is shorter).
uint32_t calccrc(const char* Filename, uint32_t len);

// Whether the counts of a transfer window are due for a repaint: at most
// every 40 ms while data stream (more would only cost time), `last` being
// the time of the previous one.
bool zshow_due(uint32_t& last);

// The encoder's memory of the last byte it put on the line (for the
// carriage return after '@').
void zreset_encoder();

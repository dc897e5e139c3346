// A small Zmodem side of the tests' own, written from the wire format and
// independent of xfer/zframe: it builds headers and subpackets to send and
// reads those that arrive on the far side of a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/xfer/xfer_support.h"
#include "xfer/crc.h"

namespace zp {

constexpr char ZDLE = 0x18;
enum { RQINIT = 0, RINIT = 1, SINIT = 2, ACK = 3, FILE_ = 4, SKIP = 5, NAK = 6, ABORT = 7, FIN = 8,
       RPOS = 9, DATA = 10, EOF_ = 11, FERR = 12, CRC = 13, CAN_ = 16 };

inline unsigned crc16(const std::string& s, unsigned c = 0) {
  for (unsigned char b : s) c = UpdateCRC(c, b);
  return c;
}
inline unsigned crc16_final(const std::string& s) { return crc16(std::string(2, '\0'), crc16(s)); }

inline std::string esc(const std::string& s) {
  std::string r;
  for (unsigned char c : s) {
    unsigned char l = c & 0x7F;
    if (c == 0x18 || l == 0x10 || l == 0x11 || l == 0x13 || l == 0x0D) {
      r += ZDLE;
      r += static_cast<char>(c ^ 0x40);
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

inline std::string body(int type, uint32_t p) {
  std::string b(1, static_cast<char>(type));
  for (int i = 0; i < 4; ++i) b += static_cast<char>((p >> (8 * i)) & 0xFF);
  return b;
}
// Flags: ZF0 is the fourth data byte.
inline uint32_t flags(int zf0, int zf1 = 0) {
  return static_cast<uint32_t>(zf0) << 24 | static_cast<uint32_t>(zf1) << 16;
}

inline std::string hexhdr(int type, uint32_t p) {
  std::string b = body(type, p);
  unsigned c = crc16_final(b);
  b += static_cast<char>(c >> 8);
  b += static_cast<char>(c & 0xFF);
  std::string r = "**\x18" "B";
  char h[3];
  for (unsigned char x : b) {
    std::snprintf(h, sizeof h, "%02x", x);
    r += h;
  }
  return r + "\r\x8a\x11";
}

inline std::string binhdr(int type, uint32_t p) {
  std::string b = body(type, p);
  unsigned c = crc16_final(b);
  b += static_cast<char>(c >> 8);
  b += static_cast<char>(c & 0xFF);
  return std::string("*\x18" "A") + esc(b);
}

inline std::string subpacket(const std::string& data, char fe) {
  unsigned c = crc16_final(data + fe);
  std::string crc{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  std::string r = esc(data) + ZDLE + fe + esc(crc);
  if (fe == 'k') r += '\x11';
  return r;
}

struct Hdr {
  int type = -1;  // -1 nothing readable came
  uint32_t pos = 0;
  char fmt = 0;
  int zf0() const { return static_cast<int>(pos >> 24); }
};

// Reads what our side sends, byte by byte, from the far side of the line.
struct Reader {
  xt::Far& f;
  int ms;
  explicit Reader(xt::Far& far, int wait_ms = 3000) : f(far), ms(wait_ms) {}
  int get() { return f.get(ms); }
  // One unescaped byte; 0x100 + letter for a frame end; -1 on silence.
  int dec() {
    for (;;) {
      int c = get();
      if (c < 0) return -1;
      if (c == 0x11 || c == 0x13 || c == 0x91 || c == 0x93) continue;
      if (c != ZDLE) return c;
      c = get();
      if (c < 0) return -1;
      if (c >= 'h' && c <= 'k') return 0x100 | c;
      if (c == 'l') return 0x7F;
      if (c == 'm') return 0xFF;
      return c ^ 0x40;
    }
  }
  Hdr header() {
    Hdr h;
    for (;;) {
      int c = get();
      if (c < 0) return h;
      if (c != '*') continue;
      c = get();
      while (c == '*') c = get();
      if (c != ZDLE) continue;
      int fmt = get();
      std::string b;
      if (fmt == 'B') {
        std::string t = f.read_n(14, ms);
        if (t.size() < 14) return h;
        for (int i = 0; i < 14; i += 2) b += static_cast<char>(std::stoi(t.substr(i, 2), nullptr, 16));
        f.read_n(2, ms);  // line end; an XON, if any, is skipped by the next read
      } else if (fmt == 'A') {
        for (int i = 0; i < 7; ++i) {
          int v = dec();
          if (v < 0 || v > 0xFF) return h;
          b += static_cast<char>(v);
        }
      } else {
        continue;
      }
      if (crc16(b) != 0) continue;
      h.type = static_cast<unsigned char>(b[0]);
      h.fmt = static_cast<char>(fmt);
      for (int i = 3; i >= 0; --i) h.pos = h.pos << 8 | static_cast<unsigned char>(b[1 + i]);
      return h;
    }
  }
  // One subpacket: its frame end letter, 0 when it was damaged, -1 on silence.
  int data(std::string& out) {
    out.clear();
    for (;;) {
      int v = dec();
      if (v < 0) return -1;
      if (v > 0xFF) {
        char fe = static_cast<char>(v & 0xFF);
        std::string crc;
        for (int i = 0; i < 2; ++i) {
          int x = dec();
          if (x < 0 || x > 0xFF) return -1;
          crc += static_cast<char>(x);
        }
        return crc16(crc, crc16(out + fe)) == 0 ? fe : 0;
      }
      if (out.size() > 1024) return 0;
      out += static_cast<char>(v);
    }
  }
};

// What a receiver saw of one file: the frames as text, and the data put
// together from the subpackets at the positions the headers gave.
struct Seen {
  std::string info;      // the ZFILE subpacket
  std::string frames;    // "D0 i1024 ... E3000"
  std::string data;
  bool oo = false;       // "OO" after our ZFIN
};

// `zrinit_pos` is the ZRINIT's data: its buffer length in the low 16 bits
// and its flags in ZF0.  `during` may act on the line after each subpacket
// (with the bytes received so far) and returns true once it has.
struct Receiver {
  uint32_t zrinit = flags(3);
  std::function<bool(xt::Far&, const std::string&)> during;
  bool answer_crc = false;  // ask for the file's CRC before taking it
  uint32_t crc_seen = 0;

  Seen run(xt::Far& f) {
    Seen s;
    Reader r(f);
    f.send(hexhdr(RINIT, zrinit));
    bool acted = false;
    for (;;) {
      Hdr h = r.header();
      if (h.type < 0) return s;
      if (h.type == RQINIT) {
        f.send(hexhdr(RINIT, zrinit));
      } else if (h.type == FILE_) {
        if (r.data(s.info) <= 0) return s;
        if (answer_crc) {
          f.send(hexhdr(CRC, 0));
          Hdr c = r.header();
          if (c.type != CRC) return s;
          crc_seen = c.pos;
        }
        f.send(hexhdr(RPOS, 0));
      } else if (h.type == DATA) {
        s.frames += "D" + std::to_string(h.pos) + " ";
        uint32_t at = h.pos;
        for (;;) {
          std::string d;
          int fe = r.data(d);
          if (fe <= 0) {
            s.frames += "bad ";
            break;
          }
          s.frames += std::string(1, static_cast<char>(fe)) + std::to_string(d.size()) + " ";
          if (s.data.size() < at) break;
          s.data.resize(at);
          s.data += d;
          at += static_cast<uint32_t>(d.size());
          if (fe == 'j' || fe == 'k') f.send(hexhdr(ACK, at));
          if (!acted && during && during(f, s.data)) {
            acted = true;
            s.frames += "| ";
          }
          if (fe == 'h' || fe == 'k') break;
        }
      } else if (h.type == EOF_) {
        s.frames += "E" + std::to_string(h.pos);
        f.send(hexhdr(RINIT, zrinit));
      } else if (h.type == FIN) {
        f.send(hexhdr(FIN, 0));
        s.oo = f.drain(1000).find("OO") != std::string::npos;
        return s;
      }
    }
  }
};

// What a receiver sees of one file sent once and whole: the frames, the
// data, the file information (the name as it is, a zero, the length and six
// zeros, a zero) and "OO" after ZFIN.
inline void expect_one_file(const Seen& s, const std::string& name, const std::string& data,
                            const std::string& frames) {
  EXPECT_EQ(s.frames, frames);
  EXPECT_TRUE(s.data == data);
  EXPECT_EQ(s.info, name + '\0' + std::to_string(data.size()) + " 0 0 0 0 0 0" + '\0');
  EXPECT_TRUE(s.oo);
}

}  // namespace zp

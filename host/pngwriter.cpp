// gfx::write_png: the surface as a 640 by 480 RGB PNG of our own making.
// The image data is a zlib stream of one deflate block with the fixed Huffman
// codes and greedy LZ77 matching, which suits a picture of a few flat colours
// well (a screen of widgets takes a few tens of kilobytes); no compression
// library is needed, and CRC-32 and Adler-32 are computed here.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/graphics.h"

namespace {

uint32_t crc_table_entry(uint32_t n) {
  uint32_t c = n;
  for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  return c;
}

uint32_t crc32(uint32_t crc, const uint8_t* p, size_t n) {
  static const auto table = [] {
    struct T { uint32_t v[256]; } t{};
    for (uint32_t i = 0; i < 256; ++i) t.v[i] = crc_table_entry(i);
    return t;
  }();
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table.v[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t adler32(const uint8_t* p, size_t n) {
  uint32_t a = 1, b = 0;
  while (n > 0) {
    size_t run = n < 5552 ? n : 5552;  // no overflow before the modulo
    n -= run;
    while (run--) {
      a += *p++;
      b += a;
    }
    a %= 65521;
    b %= 65521;
  }
  return b << 16 | a;
}

// Writes deflate's bit stream: fields least significant bit first.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  void bits(uint32_t value, int count) {
    acc_ |= static_cast<uint64_t>(value) << fill_;
    fill_ += count;
    while (fill_ >= 8) {
      out_.push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      fill_ -= 8;
    }
  }
  // A Huffman code goes out most significant bit first.
  void code(uint32_t code, int len) {
    uint32_t rev = 0;
    for (int i = 0; i < len; ++i) rev |= ((code >> i) & 1) << (len - 1 - i);
    bits(rev, len);
  }
  void flush() {
    if (fill_ > 0) bits(0, 8 - fill_);
  }

 private:
  std::vector<uint8_t>& out_;
  uint64_t acc_ = 0;
  int fill_ = 0;
};

// The fixed literal/length code of deflate.
void put_litlen(BitWriter& bw, int sym) {
  if (sym < 144) bw.code(0x30 + sym, 8);
  else if (sym < 256) bw.code(0x190 + (sym - 144), 9);
  else if (sym < 280) bw.code(sym - 256, 7);
  else bw.code(0xC0 + (sym - 280), 8);
}

constexpr int kLenBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLenExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                               33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr int kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void put_match(BitWriter& bw, int len, int dist) {
  int i = 28;
  while (kLenBase[i] > len) --i;
  put_litlen(bw, 257 + i);
  bw.bits(static_cast<uint32_t>(len - kLenBase[i]), kLenExtra[i]);
  int d = 29;
  while (kDistBase[d] > dist) --d;
  bw.code(static_cast<uint32_t>(d), 5);
  bw.bits(static_cast<uint32_t>(dist - kDistBase[d]), kDistExtra[d]);
}

// Compresses data as one final deflate block with the fixed codes.
void deflate_fixed(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
  constexpr int kWindow = 32768, kMaxLen = 258, kHashBits = 15, kChain = 16;
  const size_t n = data.size();
  std::vector<int32_t> head(1 << kHashBits, -1), prev(n, -1);
  auto hash = [&](size_t i) {
    uint32_t v = data[i] | data[i + 1] << 8 | data[i + 2] << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](size_t i) {
    if (i + 2 >= n) return;
    uint32_t h = hash(i);
    prev[i] = head[h];
    head[h] = static_cast<int32_t>(i);
  };
  BitWriter bw(out);
  bw.bits(1, 1);  // final block
  bw.bits(1, 2);  // fixed Huffman codes
  size_t i = 0;
  while (i < n) {
    int best_len = 0, best_dist = 0;
    if (i + 2 < n) {
      const size_t limit = std::min<size_t>(kMaxLen, n - i);
      int32_t cand = head[hash(i)];
      for (int tries = 0; cand >= 0 && tries < kChain; ++tries, cand = prev[cand]) {
        const size_t dist = i - static_cast<size_t>(cand);
        if (dist > kWindow) break;
        size_t len = 0;
        while (len < limit && data[cand + len] == data[i + len]) ++len;
        if (static_cast<int>(len) > best_len) {
          best_len = static_cast<int>(len);
          best_dist = static_cast<int>(dist);
          if (len == limit) break;
        }
      }
    }
    if (best_len >= 3) {
      put_match(bw, best_len, best_dist);
      for (int k = 0; k < best_len; ++k) insert(i + k);
      i += static_cast<size_t>(best_len);
    } else {
      put_litlen(bw, data[i]);
      insert(i);
      ++i;
    }
  }
  put_litlen(bw, 256);  // end of block
  bw.flush();
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x >> 24));
  v.push_back(static_cast<uint8_t>(x >> 16));
  v.push_back(static_cast<uint8_t>(x >> 8));
  v.push_back(static_cast<uint8_t>(x));
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, crc32(0, out.data() + start, out.size() - start));
}

}  // namespace

namespace gfx {

bool write_png(const char* path) {
  if (!path) return false;
  constexpr size_t kRow = 1 + 3 * kWidth;  // filter byte, then RGB
  std::vector<uint8_t> raw(kRow * kHeight);
  {
    std::lock_guard<std::mutex> lk(surface_mutex());
    const uint8_t* px = pixels();
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* r = raw.data() + y * kRow;
      *r++ = 0;  // filter: none
      for (int x = 0; x < kWidth; ++x) {
        uint32_t rgb = kPalette[px[y * kWidth + x] & 15];
        *r++ = static_cast<uint8_t>(rgb >> 16);
        *r++ = static_cast<uint8_t>(rgb >> 8);
        *r++ = static_cast<uint8_t>(rgb);
      }
    }
  }
  std::vector<uint8_t> z;
  z.reserve(raw.size() / 8);
  z.push_back(0x78);  // deflate, 32 KB window
  z.push_back(0x01);  // no preset dictionary; 0x7801 is a multiple of 31
  deflate_fixed(raw, z);
  put32(z, adler32(raw.data(), raw.size()));

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  put32(ihdr, kWidth);
  put32(ihdr, kHeight);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});

  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::remove(path);
  return ok;
}

}  // namespace gfx

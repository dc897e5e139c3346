// gfx::write_png: the surface as a 640 by 480 RGB PNG of our own making.
// The image data is a zlib stream of stored (uncompressed) deflate blocks, so
// no compression library is needed; CRC-32 and Adler-32 are computed here.
#include <cstdio>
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
  z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
  z.push_back(0x78);  // deflate, 32 KB window
  z.push_back(0x01);  // no preset dictionary, fastest; 0x7801 % 31 == 0
  for (size_t pos = 0; pos < raw.size();) {
    size_t n = raw.size() - pos;
    if (n > 65535) n = 65535;
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
    pos += n;
  }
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

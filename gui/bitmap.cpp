#include "gui/bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "gui/gmouse.h"
#include "gui/screen.h"
#include "host/graphics.h"

namespace {
constexpr size_t kPcxHeader = 128;

uint32_t rd16(const uint8_t* p) { return p[0] | (uint32_t(p[1]) << 8); }

// Bytes of one plane line of a block `w` pixels wide.
uint32_t planebytes(uint32_t w) { return (w + 7) / 8; }

// Size of the block of a w by h picture, or 0 when it exceeds kMaxBlock.
uint32_t blocksize_for(uint32_t w, uint32_t h) {
  const uint64_t n = 4 + 4ull * planebytes(w) * h;
  return n > bitmap::kMaxBlock ? 0 : uint32_t(n);
}

// Reads at most `limit` bytes of a regular file; false when it cannot be
// opened or is not a regular file (a device or a pipe could never end).
bool readfile(const char* fname, size_t limit, std::vector<uint8_t>& out, uint64_t* total) {
  std::error_code ec;
  if (!fname || !*fname || !std::filesystem::is_regular_file(fname, ec)) return false;
  FILE* f = std::fopen(fname, "rb");
  if (!f) return false;
  const uint64_t size = std::filesystem::file_size(fname, ec);
  *total = ec ? 0 : size;
  out.resize(size_t(std::min<uint64_t>(*total, limit)));
  const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
  std::fclose(f);
  out.resize(got);
  return true;
}

// Decodes the run-length data of one plane line of `n` bytes from src[*pos..end)
// into `line`.  A run is cut at the line's end.  False when the data ends first.
bool decode_line(const uint8_t* src, size_t end, size_t* pos, uint8_t* line, uint32_t n) {
  uint32_t filled = 0;
  size_t p = *pos;
  while (filled < n) {
    if (p >= end) return false;
    uint8_t b = src[p++];
    uint32_t count = 1;
    if (b >= 0xC0) {
      if (p >= end) return false;
      count = b & 0x3F;
      b = src[p++];
    }
    if (count > n - filled) count = n - filled;
    std::memset(line + filled, b, count);
    filled += count;
  }
  *pos = p;
  return true;
}
}  // namespace

bitmap::bitmap(int x, int y, int mode, const char* fname, int k) : gbase(x, y, 0, 0, k) {
  load(fname, mode);
}

bitmap::~bitmap() {
  hide();
  release();
}

void bitmap::release() {
  delete[] Buffer;
  Buffer = nullptr;
  ImageSize = 0;
  Width = Height = 0;
}

uint8_t* bitmap::alloc(uint32_t size) {
  uint8_t* p = new (std::nothrow) uint8_t[size];
  if (!p) {
    SCREEN.close();
    std::fputs("Memory allocation error while loading graphic image.\n", stderr);
    std::exit(1);
  }
  return p;
}

void bitmap::take(uint8_t* blk, uint32_t size) {
  release();
  Buffer = blk;
  ImageSize = size;
  Width = int(rd16(blk) + 1);
  Height = int(rd16(blk + 2) + 1);
}

void bitmap::load(const char* fname, int mode) {
  if (mode != 0 && mode != 1) return;
  std::vector<uint8_t> data;
  uint64_t total = 0;
  if (!readfile(fname, mode == 0 ? 4 : kPcxHeader, data, &total)) {
    release();
    return;
  }
  // Read what the header says the picture can need, and no more: a block
  // file holds the block, PCX data takes at most two bytes for one.
  size_t want = 0;
  if (mode == 0 && data.size() >= 4) {
    want = blocksize_for(rd16(data.data()) + 1, rd16(data.data() + 2) + 1);
  } else if (mode == 1 && data.size() >= kPcxHeader) {
    const int h = int(rd16(data.data() + 10)) - int(rd16(data.data() + 6)) + 1;
    const uint64_t need = 4ull * rd16(data.data() + 66) * uint64_t(h > 0 ? h : 0);
    want = size_t(kPcxHeader + std::min<uint64_t>(2 * need, 2ull * kMaxBlock));
  }
  if (want > data.size() && total > data.size()) readfile(fname, want, data, &total);
  loadmem(data.data(), data.size(), mode);
}

int bitmap::loadmem(const uint8_t* data, size_t n, int mode) {
  if (mode == 0) {
    uint32_t size = 0;
    if (n >= 4) size = blocksize_for(rd16(data) + 1, rd16(data + 2) + 1);
    if (size == 0 || n < size) {
      release();
      return 0;
    }
    uint8_t* blk = alloc(size);
    std::memcpy(blk, data, size);
    take(blk, size);
    return 1;
  }
  if (mode != 1) return Buffer != nullptr;

  // A 16-colour PCX: run-length coded, one bit a pixel, four planes.
  if (n < kPcxHeader || data[0] != 10 || data[2] != 1 || data[3] != 1 || data[65] != 4) {
    release();
    return 0;
  }
  const int xmin = int(rd16(data + 4)), ymin = int(rd16(data + 6));
  const int xmax = int(rd16(data + 8)), ymax = int(rd16(data + 10));
  const uint32_t bpl = rd16(data + 66);
  const int w = xmax - xmin + 1, h = ymax - ymin + 1;
  const uint32_t size = (w > 0 && h > 0) ? blocksize_for(uint32_t(w), uint32_t(h)) : 0;
  const uint32_t c = w > 0 ? planebytes(uint32_t(w)) : 0;
  // Every plane line must hold the whole width; every data byte gives at
  // most 63 bytes, so data too short for the picture is known before the
  // block is allocated.
  if (size == 0 || bpl < c || uint64_t(bpl) * 4 * uint64_t(h) > 63ull * (n - kPcxHeader)) {
    release();
    return 0;
  }
  uint8_t* blk = alloc(size);
  std::vector<uint8_t> line(bpl);
  blk[0] = uint8_t(w - 1);
  blk[1] = uint8_t((w - 1) >> 8);
  blk[2] = uint8_t(h - 1);
  blk[3] = uint8_t((h - 1) >> 8);
  size_t pos = kPcxHeader;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = blk + 4 + size_t(y) * 4 * c;
    // PCX planes 0 (value 1) to 3 (value 8) become the block's plane lines
    // of weight 1, 2, 4 and 8, which are stored last to first.  Bytes of a
    // line beyond the picture's width are dropped.
    for (int plane = 0; plane < 4; ++plane) {
      if (!decode_line(data, n, &pos, line.data(), bpl)) {
        delete[] blk;
        release();
        return 0;
      }
      std::memcpy(row + size_t(3 - plane) * c, line.data(), c);
    }
  }
  take(blk, size);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put_imgpxl(x, y, char(Palette_Map[int(get_imgpxl(x, y))]));
  return 1;
}

char bitmap::get_imgpxl(int x, int y) {
  if (!Buffer || x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  const uint32_t c = planebytes(uint32_t(Width));
  const uint8_t* p = Buffer + 4 + size_t(y) * 4 * c + x / 8;
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  int col = 0;
  for (int k = 0; k < 4; ++k) col |= (p[k * c] & bit) ? (8 >> k) : 0;
  return char(col);
}

void bitmap::put_imgpxl(int x, int y, char color) {
  if (!Buffer || x < 0 || y < 0 || x >= Width || y >= Height) return;
  const uint32_t c = planebytes(uint32_t(Width));
  uint8_t* p = Buffer + 4 + size_t(y) * 4 * c + x / 8;
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  for (int k = 0; k < 4; ++k) {
    if (color & (8 >> k))
      p[k * c] |= bit;
    else
      p[k * c] &= uint8_t(~bit);
  }
}

void bitmap::show() {
  if (!Buffer) return;
  mouse.hide();
  getbkg();
  putimage(X, Y, Buffer, COPY_PUT);
  isShown = 1;
  mouse.show();
}

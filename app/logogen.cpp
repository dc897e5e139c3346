// Draws the VyxTerm start-up picture and writes it as a 16-colour, 4-plane
// PCX file: logogen OUTPUT.pcx
//
// The picture is built from shapes only: a dithered night-blue ground, the
// name in stroked letters with a shadow, a nine-pin serial plug whose cable
// turns into the waveform of one character on the line, and a strip of the
// sixteen colours.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "gui/bitmap.h"

namespace {

constexpr int kW = 250;
constexpr int kH = 174;

// The standard EGA/VGA colours, for the palette of the file's header.
constexpr uint32_t kEga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                               0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                               0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

struct Canvas {
  std::vector<uint8_t> px = std::vector<uint8_t>(kW * kH, 0);
  void set(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < kW && y < kH) px[y * kW + x] = uint8_t(c);
  }
  int get(int x, int y) const { return px[y * kW + x]; }
  void box(int l, int t, int r, int b, int c) {
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) set(x, y, c);
  }
  // A thick segment with round ends.
  void stroke(double x0, double y0, double x1, double y1, double th, int c) {
    const double r = th / 2;
    const int l = int(std::floor(std::min(x0, x1) - r)), rt = int(std::ceil(std::max(x0, x1) + r));
    const int t = int(std::floor(std::min(y0, y1) - r)), b = int(std::ceil(std::max(y0, y1) + r));
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= rt; ++x) {
        const double px_ = x + 0.5, py_ = y + 0.5;
        double u = len2 > 0 ? ((px_ - x0) * dx + (py_ - y0) * dy) / len2 : 0;
        u = std::clamp(u, 0.0, 1.0);
        const double ex = x0 + u * dx - px_, ey = y0 + u * dy - py_;
        if (ex * ex + ey * ey <= r * r) set(x, y, c);
      }
  }
  void disc(double cx, double cy, double r, int c) { stroke(cx, cy, cx, cy, 2 * r, c); }
  // A convex polygon, filled.
  void poly(const std::vector<double>& p, int c) {
    const int n = int(p.size() / 2);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double qx = x + 0.5, qy = y + 0.5;
        bool in = true;
        for (int i = 0; i < n && in; ++i) {
          const double ax = p[2 * i], ay = p[2 * i + 1];
          const double bx = p[2 * ((i + 1) % n)], by = p[2 * ((i + 1) % n) + 1];
          in = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax) >= 0;
        }
        if (in) set(x, y, c);
      }
  }
};

// Letters as polylines in a box 20 units wide (m: 24) and 32 high; lower-case
// letters stand from 10 to 32, the descender of y reaches 42.
struct Glyph {
  double width;
  std::vector<std::vector<double>> lines;
};

const Glyph kName[] = {
    {22, {{0, 0, 11, 32, 22, 0}}},
    {20, {{0, 10, 10, 32}, {20, 10, 7, 42, 2, 42}}},
    {20, {{0, 10, 20, 32}, {20, 10, 0, 32}}},
    {22, {{0, 0, 22, 0}, {11, 0, 11, 32}}},
    {20, {{1, 21, 20, 21, 20, 15, 15, 10, 6, 10, 1, 15, 1, 27, 6, 32, 18, 32}}},
    {16, {{1, 10, 1, 32}, {1, 17, 8, 10, 16, 10}}},
    {26, {{1, 10, 1, 32}, {1, 15, 5, 10, 9, 10, 13, 15, 13, 32},
          {13, 15, 17, 10, 21, 10, 25, 15, 25, 32}}},
};

void name(Canvas& cv, double ox, double oy, double scale, double th, double dx, double dy, int c) {
  double x = ox;
  for (const Glyph& g : kName) {
    for (const auto& pl : g.lines)
      for (size_t i = 0; i + 3 < pl.size(); i += 2)
        cv.stroke(x + pl[i] * scale + dx, oy + pl[i + 1] * scale + dy, x + pl[i + 2] * scale + dx,
                  oy + pl[i + 3] * scale + dy, th, c);
    x += (g.width + 8) * scale;
  }
}

// A 4 by 4 ordered dither between colours a and b; level 0..16 of b.
int dither(int x, int y, int level, int a, int b) {
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return bayer[y & 3][x & 3] < level ? b : a;
}

void draw(Canvas& cv) {
  // Ground: blue at the top fading to black, then a dark band at the foot.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) cv.set(x, y, dither(x, y, std::clamp(16 - y * 16 / 120, 0, 16), 0, 1));

  // The name, with a black rim and a dark grey shadow.
  const double s = 1.12, ox = 17, oy = 16;
  name(cv, ox, oy, s, 9, 3, 3, 8);
  name(cv, ox, oy, s, 8, 0, 0, 0);
  name(cv, ox, oy, s, 5.5, 0, 0, 14);
  name(cv, ox, oy, s, 1.5, -1, -1, 15);

  // The plug: a grey shell narrowing downwards with nine pins.
  const double px = 14, py = 100;
  cv.poly({px - 2, py - 2, px + 52, py - 2, px + 46, py + 30, px + 4, py + 30}, 15);
  cv.poly({px, py, px + 50, py, px + 44, py + 28, px + 6, py + 28}, 7);
  cv.poly({px + 5, py + 4, px + 45, py + 4, px + 40, py + 24, px + 10, py + 24}, 8);
  for (int i = 0; i < 5; ++i) {
    cv.disc(px + 9 + i * 8, py + 10, 2.6, 0);
    cv.disc(px + 9 + i * 8, py + 10, 1.6, 14);
  }
  for (int i = 0; i < 4; ++i) {
    cv.disc(px + 13 + i * 8, py + 19, 2.6, 0);
    cv.disc(px + 13 + i * 8, py + 19, 1.6, 14);
  }
  // Screws either side.
  cv.disc(px - 6, py + 14, 4, 7);
  cv.disc(px - 6, py + 14, 1.5, 8);
  cv.disc(px + 56, py + 14, 4, 7);
  cv.disc(px + 56, py + 14, 1.5, 8);

  // The line: idle, start bit, the eight bits of "V" from the lowest, stop.
  const int low = 136, high = 112, cell = 14;
  int x = 76;
  int level = 1;
  std::vector<int> bits = {1, 0};
  for (int b = 0; b < 8; ++b) bits.push_back(('V' >> b) & 1);
  bits.push_back(1);
  bits.push_back(1);
  for (int i = 0; i <= int(bits.size()); ++i)
    for (int y = high - 4; y <= low + 4; y += 3) cv.set(x + i * cell, y, 8);  // bit cells
  cv.stroke(px + 25, py + 28, px + 25, py + 40, 3, 7);                          // the cable
  cv.stroke(px + 25, py + 40, 70, py + 40, 3, 7);
  cv.stroke(70, py + 40, x, high, 3, 7);
  for (int b : bits) {
    const int y0 = level ? high : low, y1 = b ? high : low;
    if (y0 != y1) cv.stroke(x, y0, x, y1, 2.5, 10);
    cv.stroke(x, y1, x + cell, y1, 2.5, 10);
    x += cell;
    level = b;
  }

  // The sixteen colours along the foot.
  for (int c = 0; c < 16; ++c) cv.box(5 + c * 15, 156, 5 + c * 15 + 13, 166, c);
  cv.box(4, 155, 245, 155, 8);
  cv.box(4, 167, 245, 167, 15);
}

void put16(std::vector<uint8_t>& f, size_t at, int v) {
  f[at] = uint8_t(v);
  f[at + 1] = uint8_t(v >> 8);
}

// Run-length codes one plane line; runs never cross the line's end.
void encode_line(const std::vector<uint8_t>& line, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
    if (n > 1 || line[i] >= 0xC0) out.push_back(uint8_t(0xC0 | n));
    out.push_back(line[i]);
    i += n;
  }
}

std::vector<uint8_t> pcx(const Canvas& cv) {
  const int bpl = (kW + 15) / 16 * 2;  // even, as the format likes
  std::vector<uint8_t> f(128, 0);
  f[0] = 10;  // manufacturer
  f[1] = 5;   // version
  f[2] = 1;   // run-length coded
  f[3] = 1;   // bits per pixel and plane
  put16(f, 8, kW - 1);
  put16(f, 10, kH - 1);
  put16(f, 12, 75);
  put16(f, 14, 75);
  // Index i of this file is shown in colour Palette_Map[i]; the header says so
  // too, for other readers.
  for (int i = 0; i < 16; ++i) {
    const uint32_t rgb = kEga[Palette_Map[i]];
    f[16 + 3 * i] = uint8_t(rgb >> 16);
    f[17 + 3 * i] = uint8_t(rgb >> 8);
    f[18 + 3 * i] = uint8_t(rgb);
  }
  f[65] = 4;  // planes
  put16(f, 66, bpl);
  put16(f, 68, 1);
  std::vector<uint8_t> line(size_t(bpl), 0);
  for (int y = 0; y < kH; ++y)
    for (int plane = 0; plane < 4; ++plane) {
      std::fill(line.begin(), line.end(), 0);
      for (int x = 0; x < kW; ++x)
        if (Palette_Map[cv.get(x, y)] & (1 << plane)) line[x / 8] |= uint8_t(0x80 >> (x & 7));
      encode_line(line, f);
    }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: logogen OUTPUT.pcx\n");
    return 2;
  }
  Canvas cv;
  draw(cv);
  const std::vector<uint8_t> file = pcx(cv);
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "logogen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

// Helpers of the widget tests: the surface, frames, small PCX and PPM files
// and a temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/graphics.h"

namespace wt {

inline int px(int x, int y) { return gfx::pixels()[y * gfx::kWidth + x]; }

inline std::vector<uint8_t> surface() {
  return std::vector<uint8_t>(gfx::pixels(), gfx::pixels() + gfx::kWidth * gfx::kHeight);
}

// Fills the screen with colour c and puts the default settings back.
inline void clear(int c) {
  setfillstyle(SOLID_FILL, c);
  bar(0, 0, gfx::kWidth - 1, gfx::kHeight - 1);
  setfillstyle(SOLID_FILL, WHITE);
  setcolor(WHITE);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  settextjustify(LEFT_TEXT, TOP_TEXT);
}

// A screen with something on it: stripes of every colour.
inline void pattern() {
  for (int y = 0; y < gfx::kHeight; ++y)
    for (int x = 0; x < gfx::kWidth; ++x) putpixel(x, y, (x / 3 + y / 5) & 15);
  setfillstyle(SOLID_FILL, WHITE);
  setcolor(WHITE);
}

// Number of pixels of colour c in the rectangle (inclusive).
inline int count(int l, int t, int r, int b, int c) {
  int n = 0;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) n += px(x, y) == c;
  return n;
}

// The sloped frame of a panel box (x, y, w, h) of depth d: ring i has its top
// and left side in `lit` and its bottom and right side in `shade`.
inline void expect_frame(int x, int y, int w, int h, int d, int lit, int shade, int from = 0) {
  for (int i = from; i < d; ++i) {
    for (int c = x + i; c <= x + w - 1 - i; ++c) EXPECT_EQ(px(c, y + i), lit) << "top ring " << i << " x " << c;
    for (int r = y + i; r <= y + h - 1 - i; ++r) EXPECT_EQ(px(x + i, r), lit) << "left ring " << i << " y " << r;
    for (int c = x + i + 1; c <= x + w - 1 - i; ++c)
      EXPECT_EQ(px(c, y + h - 1 - i), shade) << "bottom ring " << i << " x " << c;
    for (int r = y + i + 1; r <= y + h - 1 - i; ++r)
      EXPECT_EQ(px(x + w - 1 - i, r), shade) << "right ring " << i << " y " << r;
  }
}

// Every pixel of a rectangle in one colour.
inline void expect_box(int l, int t, int r, int b, int c) {
  EXPECT_EQ(count(l, t, r, b, c), (r - l + 1) * (b - t + 1)) << "box " << l << "," << t << "-" << r << "," << b;
}

// The settings that a widget must leave as it found them.
struct Settings {
  int color;
  fillsettingstype fill;
  linesettingstype line;
  textsettingstype text;
  static Settings now() {
    Settings s;
    s.color = getcolor();
    getfillsettings(&s.fill);
    getlinesettings(&s.line);
    gettextsettings(&s.text);
    return s;
  }
  bool operator==(const Settings& o) const {
    return color == o.color && fill.pattern == o.fill.pattern && fill.color == o.fill.color &&
           line.linestyle == o.line.linestyle && line.upattern == o.line.upattern &&
           line.thickness == o.line.thickness && text.horiz == o.text.horiz && text.vert == o.text.vert;
  }
};

inline void odd_settings() {
  setcolor(MAGENTA);
  setfillstyle(SOLID_FILL, CYAN);
  setlinestyle(SOLID_LINE, 1, THICK_WIDTH);
  settextjustify(CENTER_TEXT, CENTER_TEXT);
}

// A temporary directory, removed with everything in it at the end of a test.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/vyx-widgets-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return (path / name).string(); }
};

inline void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream f(name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A 16-colour, 4-plane PCX file of a w by h picture; index(x, y) gives the
// colour index stored in the file.  bpl 0: the least the width needs.
inline std::vector<uint8_t> make_pcx(int w, int h, const std::function<int(int, int)>& index, int bpl = 0) {
  if (bpl == 0) bpl = (w + 7) / 8;
  std::vector<uint8_t> f(128, 0);
  auto put16 = [&](size_t at, int v) {
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
  };
  f[0] = 10;
  f[1] = 5;
  f[2] = 1;
  f[3] = 1;
  put16(8, w - 1);
  put16(10, h - 1);
  f[65] = 4;
  put16(66, bpl);
  std::vector<uint8_t> line(static_cast<size_t>(bpl), 0);
  for (int y = 0; y < h; ++y)
    for (int plane = 0; plane < 4; ++plane) {
      std::fill(line.begin(), line.end(), 0);
      for (int x = 0; x < w; ++x)
        if (index(x, y) & (1 << plane)) line[size_t(x / 8)] |= uint8_t(0x80 >> (x & 7));
      for (size_t i = 0; i < line.size();) {
        size_t n = 1;
        while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
        if (n > 1 || line[i] >= 0xC0) f.push_back(uint8_t(0xC0 | n));
        f.push_back(line[i]);
        i += n;
      }
    }
  return f;
}

// A binary PPM of colour indices, painted with the EGA palette.
inline void write_ppm(const std::string& name, int w, int h, const std::function<int(int, int)>& index) {
  std::ofstream f(name, std::ios::binary);
  f << "P6\n" << w << " " << h << "\n255\n";
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t rgb = gfx::kPalette[index(x, y) & 15];
      f.put(char(rgb >> 16)).put(char(rgb >> 8)).put(char(rgb));
    }
}

inline std::string source_dir() {
  const char* s = getenv("VYX_SOURCE_DIR");
  return s ? s : ".";
}

}  // namespace wt

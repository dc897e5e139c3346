// gfx::write_png: the surface as a 640 by 480 PNG of 4-bit palette indices
// (the 16 colours of the EGA/VGA palette), written through libpng to a
// temporary file beside the target, then renamed over it.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "host/graphics.h"

namespace {

// Packs the surface two pixels a byte, the left one in the high nibble.
std::vector<png_byte> packed_rows() {
  constexpr int kRow = gfx::kWidth / 2;
  std::vector<png_byte> rows(static_cast<size_t>(kRow) * gfx::kHeight);
  std::lock_guard<std::mutex> lk(gfx::surface_mutex());
  const uint8_t* px = gfx::pixels();
  for (int y = 0; y < gfx::kHeight; ++y) {
    const uint8_t* s = px + y * gfx::kWidth;
    png_byte* d = rows.data() + static_cast<size_t>(y) * kRow;
    for (int x = 0; x < kRow; ++x)
      d[x] = static_cast<png_byte>((s[2 * x] & 15) << 4 | (s[2 * x + 1] & 15));
  }
  return rows;
}

// Writes the image to `f`; false when libpng reports an error.
bool encode(FILE* f, std::vector<png_byte>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<png_bytep> row_ptrs(gfx::kHeight);
  for (int y = 0; y < gfx::kHeight; ++y)
    row_ptrs[y] = rows.data() + static_cast<size_t>(y) * (gfx::kWidth / 2);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    palette[i].red = static_cast<png_byte>(gfx::kPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(gfx::kPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(gfx::kPalette[i]);
  }
  // libpng reports errors by a long jump back here; nothing above needs
  // destroying on the way but the two structures.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, gfx::kWidth, gfx::kHeight, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, 16);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, row_ptrs.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

namespace gfx {

bool write_png(const char* path) {
  if (!path || !*path) return false;
  std::vector<png_byte> rows = packed_rows();
  const std::string tmp = std::string(path) + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = encode(f, rows);
  ok = (std::fclose(f) == 0) && ok;
  ok = ok && std::rename(tmp.c_str(), path) == 0;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

}  // namespace gfx

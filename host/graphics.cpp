// The rasteriser behind host/graphics.h: one surface of colour indices and the
// drawing operations on it.  Every operation clips to the surface, so no
// argument can make it write outside the surface or outside a caller's block
// of the size imagesize_full() gives.
#include "host/graphics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace gfx {
extern const uint8_t kFont8x8[256 * 8];

const uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
}  // namespace gfx

namespace {

constexpr int W = gfx::kWidth;
constexpr int H = gfx::kHeight;

alignas(64) uint8_t g_surface[W * H];
std::atomic<uint64_t> g_generation{0};
std::mutex g_mutex;

struct Settings {
  int color = WHITE;
  int bkcolor = BLACK;
  int fillpattern = SOLID_FILL;
  int fillcolor = WHITE;
  int linestyle = SOLID_LINE;
  unsigned upattern = 0xFFFF;
  int thickness = NORM_WIDTH;
  int font = 0;
  int direction = HORIZ_DIR;
  int charsize = 1;
  int horiz = LEFT_TEXT;
  int vert = TOP_TEXT;
};
Settings g_set;
int g_result = grOk;
bool g_open = false;

using Lock = std::lock_guard<std::mutex>;

inline void touched() { g_generation.fetch_add(1, std::memory_order_release); }
inline uint8_t clr(int c) { return static_cast<uint8_t>(c & 15); }

inline void plot(long long x, long long y, uint8_t c) {
  if (x >= 0 && x < W && y >= 0 && y < H) g_surface[y * W + x] = c;
}

// A horizontal run from x1 to x2 inclusive, clipped.
void hspan(long long x1, long long x2, long long y, uint8_t c) {
  if (y < 0 || y >= H) return;
  if (x1 > x2) std::swap(x1, x2);
  if (x2 < 0 || x1 >= W) return;
  x1 = std::max<long long>(x1, 0);
  x2 = std::min<long long>(x2, W - 1);
  std::memset(g_surface + y * W + x1, c, static_cast<size_t>(x2 - x1 + 1));
}

// The 16-bit pattern of the current line style; bit 15 is the first pixel.
unsigned line_pattern() {
  switch (g_set.linestyle) {
    case DOTTED_LINE: return 0xCCCC;
    case CENTER_LINE: return 0xFC78;
    case DASHED_LINE: return 0xF8F8;
    case USERBIT_LINE: return g_set.upattern & 0xFFFF;
    default: return 0xFFFF;
  }
}

inline bool thick() { return g_set.thickness == THICK_WIDTH; }

// Bresenham's line from (x1, y1) to (x2, y2), both ends included, in the
// current colour, line style and thickness.  The line is walked only over the
// part of its major axis that lies on the surface, starting from the exact
// Bresenham state there, so huge coordinates cost no more than short lines.
void draw_line(long long x1, long long y1, long long x2, long long y2) {
  const uint8_t c = clr(g_set.color);
  const unsigned pat = line_pattern();
  const bool wide = thick();
  bool steep = std::llabs(y2 - y1) > std::llabs(x2 - x1);
  if (steep) {  // walk along y; u is the major coordinate, v the minor one
    std::swap(x1, y1);
    std::swap(x2, y2);
  }
  if (x1 > x2) {  // always from the lower major coordinate: a line is the same both ways
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const long long du = x2 - x1;                 // >= 0
  const long long dv = std::llabs(y2 - y1);
  const long long sv = y2 >= y1 ? 1 : -1;
  const long long umax = steep ? H - 1 : W - 1;
  long long first = std::max<long long>(0, -x1);          // first step on the surface
  long long last = std::min<long long>(du, umax - x1);    // last step on the surface
  if (first > last) return;
  // v offset at step i is floor((2*i*dv + du) / (2*du)); keep the remainder.
  long long off = 0, err = 0;
  if (du > 0) {
    __int128 num = static_cast<__int128>(2) * first * dv + du;
    off = static_cast<long long>(num / (2 * static_cast<__int128>(du)));
    err = static_cast<long long>(num % (2 * static_cast<__int128>(du)));
  }
  const long long vmax = steep ? W - 1 : H - 1;
  for (long long i = first; i <= last; ++i) {
    long long u = x1 + i, v = y1 + sv * off;
    if (pat == 0xFFFF || (pat >> (15 - (i & 15))) & 1) {
      if (v >= -1 && v <= vmax + 1) {
        if (steep) {
          plot(v, u, c);
          if (wide) { plot(v - 1, u, c); plot(v + 1, u, c); }
        } else {
          plot(u, v, c);
          if (wide) { plot(u, v - 1, c); plot(u, v + 1, c); }
        }
      }
    }
    err += 2 * dv;
    if (err >= 2 * du) {
      err -= 2 * du;
      ++off;
    }
  }
}

void draw_poly_outline(int n, const int* pts, bool close) {
  for (int i = 0; i + 1 < n; ++i)
    draw_line(pts[2 * i], pts[2 * i + 1], pts[2 * i + 2], pts[2 * i + 3]);
  if (close && n > 1) draw_line(pts[2 * n - 2], pts[2 * n - 1], pts[0], pts[1]);
}

inline uint8_t fill_index() {
  return g_set.fillpattern == EMPTY_FILL ? clr(g_set.bkcolor) : clr(g_set.fillcolor);
}

void fill_box(long long l, long long t, long long r, long long b, uint8_t c) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  t = std::max<long long>(t, 0);
  b = std::min<long long>(b, H - 1);
  for (long long y = t; y <= b; ++y) hspan(l, r, y, c);
}

// ---- circles and arcs -------------------------------------------------------
// A circle of radius r is the set of pixels (dx, dy) with dx = round(sqrt(r*r -
// dy*dy)) where |dy| <= |dx| and the same with the axes swapped: gap-free, and
// computed per surface row and column, so a huge radius is as cheap as a small one.
// An arc keeps the pixels whose angle, rounded to a whole degree, is in its
// range; arcs of adjacent whole-degree ranges thus meet without a gap.

struct AngleRange {
  bool full;
  double s, e;  // in [0, 360); wraps when e < s
};

AngleRange make_range(int st, int en) {
  AngleRange a{};
  long long d = static_cast<long long>(en) - st;
  if (d >= 360 || d <= -360) {
    a.full = true;
    return a;
  }
  a.full = false;
  a.s = ((st % 360) + 360) % 360;
  a.e = ((en % 360) + 360) % 360;
  if (d != 0 && a.s == a.e) a.full = true;
  return a;
}

// The angle of offset (dx, dy) in degrees anticlockwise from three o'clock,
// with y growing downwards on the surface.
inline double angle_of(long long dx, long long dy) {
  double a = std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * (180.0 / std::numbers::pi);
  if (a < 0) a += 360.0;
  return a;
}

// A pixel belongs to the whole degree its angle rounds to.
inline bool in_range(const AngleRange& r, long long dx, long long dy) {
  if (r.full) return true;
  double d = std::floor(angle_of(dx, dy) + 0.5);
  if (d >= 360.0) d -= 360.0;
  if (r.s <= r.e) return d >= r.s && d <= r.e;
  return d >= r.s || d <= r.e;
}

void arc_pixels(long long cx, long long cy, long long r, const AngleRange& rng, uint8_t c) {
  if (r < 0) return;
  if (r == 0) {
    plot(cx, cy, c);
    return;
  }
  if (cx + r < 0 || cx - r >= W || cy + r < 0 || cy - r >= H) return;
  const double rr = static_cast<double>(r) * static_cast<double>(r);
  // rows: pixels near the left and right ends, where |dy| <= |dx|
  for (long long y = 0; y < H; ++y) {
    long long dy = y - cy;
    if (std::llabs(dy) > r) continue;
    long long dx = std::llround(std::sqrt(rr - static_cast<double>(dy) * static_cast<double>(dy)));
    if (std::llabs(dy) > dx) continue;
    if (in_range(rng, dx, dy)) plot(cx + dx, y, c);
    if (in_range(rng, -dx, dy)) plot(cx - dx, y, c);
  }
  // columns: pixels near the top and bottom, where |dx| <= |dy|
  for (long long x = 0; x < W; ++x) {
    long long dx = x - cx;
    if (std::llabs(dx) > r) continue;
    long long dy = std::llround(std::sqrt(rr - static_cast<double>(dx) * static_cast<double>(dx)));
    if (std::llabs(dx) > dy) continue;
    if (in_range(rng, dx, dy)) plot(x, cy + dy, c);
    if (in_range(rng, dx, -dy)) plot(x, cy - dy, c);
  }
}

void draw_arc(long long cx, long long cy, const AngleRange& rng, long long r) {
  const uint8_t c = clr(g_set.color);
  arc_pixels(cx, cy, r, rng, c);
  if (thick()) {
    arc_pixels(cx, cy, r - 1, rng, c);
    arc_pixels(cx, cy, r + 1, rng, c);
  }
}

// The end point of a radius at a whole-degree angle.
void arc_point(long long cx, long long cy, int deg, long long r, long long* x, long long* y) {
  double a = (((deg % 360) + 360) % 360) * (std::numbers::pi / 180.0);
  *x = cx + std::llround(std::cos(a) * static_cast<double>(r));
  *y = cy - std::llround(std::sin(a) * static_cast<double>(r));
}

void put_glyph(long long x, long long y, unsigned char ch, int fg, int bg) {
  const uint8_t* g = gfx::kFont8x8 + ch * 8;
  const uint8_t f = clr(fg);
  if (x >= 0 && y >= 0 && x + 8 <= W && y + 8 <= H) {
    // Whole glyph on the surface: one 8-byte row at a time.
    static const auto masks = [] {
      struct T { uint64_t m[256]; } t{};
      for (int b = 0; b < 256; ++b) {
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = (b & (0x80 >> i)) ? 0xFF : 0x00;
        std::memcpy(&t.m[b], bytes, 8);
      }
      return t;
    }();
    const uint64_t fgw = 0x0101010101010101ull * f;
    uint8_t* row = g_surface + y * W + x;
    if (bg >= 0) {
      const uint64_t bgw = 0x0101010101010101ull * clr(bg);
      for (int r = 0; r < 8; ++r, row += W) {
        uint64_t m = masks.m[g[r]];
        uint64_t v = (fgw & m) | (bgw & ~m);
        std::memcpy(row, &v, 8);
      }
    } else {
      for (int r = 0; r < 8; ++r, row += W) {
        uint64_t m = masks.m[g[r]];
        if (!m) continue;
        uint64_t v;
        std::memcpy(&v, row, 8);
        v = (v & ~m) | (fgw & m);
        std::memcpy(row, &v, 8);
      }
    }
    return;
  }
  if (x + 8 <= 0 || y + 8 <= 0 || x >= W || y >= H) return;
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b) {
      if (g[r] & (0x80 >> b))
        plot(x + b, y + r, f);
      else if (bg >= 0)
        plot(x + b, y + r, clr(bg));
    }
}

// A block's header holds width-1 and height-1 in 16 bits each, so a box is
// taken at most 65536 pixels wide and high, from its top left corner; the
// size computed here is exactly what getimage() writes.
constexpr long long kMaxSide = 65536;

long long side(long long a, long long b) { return std::min(std::llabs(b - a) + 1, kMaxSide); }

uint64_t block_size(long long l, long long t, long long r, long long b) {
  const uint64_t w = static_cast<uint64_t>(side(l, r)), h = static_cast<uint64_t>(side(t, b));
  return 4 + h * 4 * ((w + 7) / 8);
}

}  // namespace

// ---- start and stop -----------------------------------------------------------

int registerfarbgidriver(void*) { return VGA; }

void initgraph(int* graphdriver, int* graphmode, const char*) {
  if (!graphdriver || !graphmode) {
    g_result = grError;
    return;
  }
  if (*graphdriver != DETECT && *graphdriver != VGA) {
    g_result = grInvalidDriver;
    *graphdriver = grInvalidDriver;
    return;
  }
  if (*graphdriver == VGA && *graphmode != VGAHI) {
    g_result = grInvalidMode;
    *graphdriver = grInvalidMode;
    return;
  }
  *graphdriver = VGA;
  *graphmode = VGAHI;
  g_set = Settings{};
  {
    Lock lk(g_mutex);
    std::memset(g_surface, 0, sizeof g_surface);
    touched();
  }
  g_open = true;
  g_result = grOk;
}

int graphresult() {
  int r = g_result;
  g_result = grOk;
  return r;
}

const char* grapherrormsg(int errorcode) {
  switch (errorcode) {
    case grOk: return "No error";
    case grNoInitGraph: return "(BGI) graphics not installed";
    case grNotDetected: return "Graphics hardware not detected";
    case grFileNotFound: return "Device driver file not found";
    case grInvalidDriver: return "Invalid device driver file";
    case grNoLoadMem: return "Not enough memory to load driver";
    case -6: return "Out of memory in scan fill";
    case -7: return "Out of memory in flood fill";
    case -8: return "Font file not found";
    case -9: return "Not enough memory to load font";
    case grInvalidMode: return "Invalid graphics mode for selected driver";
    case grError: return "Graphics error";
    case -12: return "Graphics I/O error";
    case -13: return "Invalid font file";
    case -14: return "Invalid font number";
    case -16: return "Invalid Printer Initialize";
    case -17: return "Printer Module Not Linked";
    case -18: return "Invalid File Version Number";
    default: return "Graphics error";
  }
}

void closegraph() { g_open = false; }
bool graphics_open() { return g_open; }

// ---- settings -------------------------------------------------------------------

int getmaxx() { return W - 1; }
int getmaxy() { return H - 1; }
void setcolor(int color) { g_set.color = color & 15; }
int getcolor() { return g_set.color; }
void setbkcolor(int color) { g_set.bkcolor = color & 15; }
int getbkcolor() { return g_set.bkcolor; }

void setfillstyle(int pattern, int color) {
  // Any pattern but the empty one fills solidly: the program uses only these two.
  if (pattern < 0 || pattern > 12) {
    g_result = grError;
    return;
  }
  g_set.fillpattern = pattern;
  g_set.fillcolor = color & 15;
}

void getfillsettings(fillsettingstype* fillinfo) {
  if (!fillinfo) return;
  fillinfo->pattern = g_set.fillpattern;
  fillinfo->color = g_set.fillcolor;
}

void setlinestyle(int linestyle, unsigned upattern, int thickness) {
  if (linestyle < SOLID_LINE || linestyle > USERBIT_LINE) {
    g_result = grError;
    return;
  }
  g_set.linestyle = linestyle;
  g_set.upattern = upattern;
  g_set.thickness = thickness;  // 3 draws three pixels wide, anything else one
}

void getlinesettings(linesettingstype* lineinfo) {
  if (!lineinfo) return;
  lineinfo->linestyle = g_set.linestyle;
  lineinfo->upattern = g_set.upattern;
  lineinfo->thickness = g_set.thickness;
}

void settextjustify(int horiz, int vert) {
  if (horiz < LEFT_TEXT || horiz > RIGHT_TEXT || vert < BOTTOM_TEXT || vert > TOP_TEXT) {
    g_result = grError;
    return;
  }
  g_set.horiz = horiz;
  g_set.vert = vert;
}

// Kept for gettextsettings; text is always the 8 by 8 font, left to right.
void settextstyle(int font, int direction, int charsize) {
  g_set.font = font;
  g_set.direction = direction;
  g_set.charsize = charsize;
}

void gettextsettings(textsettingstype* t) {
  if (!t) return;
  t->font = g_set.font;
  t->direction = g_set.direction;
  t->charsize = g_set.charsize;
  t->horiz = g_set.horiz;
  t->vert = g_set.vert;
}

int textwidth(const char* s) { return s ? static_cast<int>(8 * std::strlen(s)) : 0; }
int textheight(const char*) { return 8; }

// ---- drawing ----------------------------------------------------------------------

void cleardevice() {
  Lock lk(g_mutex);
  std::memset(g_surface, clr(g_set.bkcolor), sizeof g_surface);
  touched();
}

void putpixel(int x, int y, int color) {
  if (x < 0 || x >= W || y < 0 || y >= H) return;
  Lock lk(g_mutex);
  g_surface[y * W + x] = clr(color);
  touched();
}

int getpixel(int x, int y) {
  if (x < 0 || x >= W || y < 0 || y >= H) return 0;
  Lock lk(g_mutex);
  return g_surface[y * W + x];
}

void line(int x1, int y1, int x2, int y2) {
  Lock lk(g_mutex);
  draw_line(x1, y1, x2, y2);
  touched();
}

void rectangle(int left, int top, int right, int bottom) {
  Lock lk(g_mutex);
  draw_line(left, top, right, top);
  draw_line(right, top, right, bottom);
  draw_line(right, bottom, left, bottom);
  draw_line(left, bottom, left, top);
  touched();
}

void bar(int left, int top, int right, int bottom) {
  Lock lk(g_mutex);
  fill_box(left, top, right, bottom, fill_index());
  touched();
}

void drawpoly(int numpoints, const int* polypoints) {
  if (numpoints <= 0 || !polypoints) return;
  Lock lk(g_mutex);
  if (numpoints == 1)
    draw_line(polypoints[0], polypoints[1], polypoints[0], polypoints[1]);
  else
    draw_poly_outline(numpoints, polypoints, false);
  touched();
}

// Scan-line fill: each row takes the crossings of the edges with the row
// (an edge owns its upper end but not its lower one) and fills between pairs;
// the outline, closed, is drawn over it in the current colour.
void fillpoly(int numpoints, const int* polypoints) {
  if (numpoints <= 0 || !polypoints) return;
  Lock lk(g_mutex);
  const int n = numpoints;
  long long ymin = polypoints[1], ymax = polypoints[1];
  for (int i = 1; i < n; ++i) {
    ymin = std::min<long long>(ymin, polypoints[2 * i + 1]);
    ymax = std::max<long long>(ymax, polypoints[2 * i + 1]);
  }
  ymin = std::max<long long>(ymin, 0);
  ymax = std::min<long long>(ymax, H - 1);
  const uint8_t fc = fill_index();
  std::vector<double> xs;
  xs.reserve(static_cast<size_t>(n));
  for (long long y = ymin; y <= ymax; ++y) {
    xs.clear();
    for (int i = 0; i < n; ++i) {
      long long x0 = polypoints[2 * i], y0 = polypoints[2 * i + 1];
      int j = (i + 1) % n;
      long long x1 = polypoints[2 * j], y1 = polypoints[2 * j + 1];
      if (y0 == y1) continue;
      if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
      }
      if (y < y0 || y >= y1) continue;
      xs.push_back(static_cast<double>(x0) +
                   static_cast<double>(y - y0) * static_cast<double>(x1 - x0) /
                       static_cast<double>(y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      double a = std::clamp(std::ceil(xs[k] - 1e-9), -1.0, static_cast<double>(W));
      double b = std::clamp(std::floor(xs[k + 1] + 1e-9), -1.0, static_cast<double>(W));
      if (a <= b) hspan(static_cast<long long>(a), static_cast<long long>(b), y, fc);
    }
  }
  if (n == 1) draw_line(polypoints[0], polypoints[1], polypoints[0], polypoints[1]);
  draw_poly_outline(n, polypoints, true);
  touched();
}

void arc(int x, int y, int stangle, int endangle, int radius) {
  Lock lk(g_mutex);
  draw_arc(x, y, make_range(stangle, endangle), radius);
  touched();
}

void circle(int x, int y, int radius) {
  Lock lk(g_mutex);
  draw_arc(x, y, AngleRange{true, 0, 0}, radius);
  touched();
}

void pieslice(int x, int y, int stangle, int endangle, int radius) {
  if (radius < 0) return;
  Lock lk(g_mutex);
  const AngleRange rng = make_range(stangle, endangle);
  const long long cx = x, cy = y, r = radius;
  const uint8_t fc = fill_index();
  const double rr = static_cast<double>(r) * static_cast<double>(r);
  if (!(cx + r < 0 || cx - r >= W || cy + r < 0 || cy - r >= H)) {
    for (long long py = std::max<long long>(0, cy - r); py <= std::min<long long>(H - 1, cy + r); ++py) {
      long long dy = py - cy;
      long long w = std::llround(std::sqrt(rr - static_cast<double>(dy) * static_cast<double>(dy)));
      if (rng.full) {
        hspan(cx - w, cx + w, py, fc);
        continue;
      }
      long long xa = std::max<long long>(0, cx - w), xb = std::min<long long>(W - 1, cx + w);
      for (long long px = xa; px <= xb; ++px) {
        long long dx = px - cx;
        if ((dx == 0 && dy == 0) || in_range(rng, dx, dy)) g_surface[py * W + px] = fc;
      }
    }
  }
  draw_arc(cx, cy, rng, r);
  if (!rng.full) {
    long long ex, ey;
    arc_point(cx, cy, stangle, r, &ex, &ey);
    draw_line(cx, cy, ex, ey);
    arc_point(cx, cy, endangle, r, &ex, &ey);
    draw_line(cx, cy, ex, ey);
  }
  touched();
}

// The point (x, y) is, by the justification: horizontally the left edge, the
// middle (x - width/2) or the right edge (x - width) of the text; vertically
// its top, its middle (y - 4) or its bottom (y - 8).
void outtextxy(int x, int y, const char* textstring) {
  if (!textstring || !*textstring) return;
  const long long w = textwidth(textstring);
  long long x0 = x, y0 = y;
  if (g_set.horiz == CENTER_TEXT) x0 -= w / 2;
  else if (g_set.horiz == RIGHT_TEXT) x0 -= w;
  if (g_set.vert == CENTER_TEXT) y0 -= 4;
  else if (g_set.vert == BOTTOM_TEXT) y0 -= 8;
  Lock lk(g_mutex);
  for (const char* p = textstring; *p && x0 < W; ++p, x0 += 8)
    put_glyph(x0, y0, static_cast<unsigned char>(*p), g_set.color, -1);
  touched();
}

void drawchar(int x, int y, unsigned char ch, int fg, int bg) {
  Lock lk(g_mutex);
  put_glyph(x, y, ch, fg, bg);
  touched();
}

// ---- image blocks ---------------------------------------------------------------------

unsigned imagesize(int left, int top, int right, int bottom) {
  uint64_t n = block_size(left, top, right, bottom);
  return n > 65535 ? 65535u : static_cast<unsigned>(n);
}

uint32_t imagesize_full(int left, int top, int right, int bottom) {
  return static_cast<uint32_t>(block_size(left, top, right, bottom));  // at most 2^31 + 4
}

namespace {
// Byte i of spread(b) is bit 7-i of b: one plane byte as 8 pixels of 0 or 1.
const uint64_t* spread_table() {
  static const auto t = [] {
    struct T { uint64_t v[256]; } r{};
    for (int b = 0; b < 256; ++b)
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) r.v[b] |= uint64_t{1} << (8 * i);
    return r;
  }();
  return t.v;
}

// The inverse: bit 7-i of the result is bit 0 of byte i of m.
inline uint8_t gather(uint64_t m) {
  return static_cast<uint8_t>(((m & 0x0101010101010101ull) * 0x8040201008040201ull) >> 56);
}
}  // namespace

void getimage(int left, int top, int right, int bottom, void* bitmap) {
  if (!bitmap) return;
  const long long l = std::min(left, right), t = std::min(top, bottom);
  const long long w = side(left, right), h = side(top, bottom);
  const long long r = l + w - 1, b = t + h - 1;
  const size_t bpl = static_cast<size_t>((w + 7) / 8);
  uint8_t* out = static_cast<uint8_t*>(bitmap);
  const uint16_t wm1 = static_cast<uint16_t>(w - 1), hm1 = static_cast<uint16_t>(h - 1);
  out[0] = wm1 & 0xFF;
  out[1] = wm1 >> 8;
  out[2] = hm1 & 0xFF;
  out[3] = hm1 >> 8;
  uint8_t* p = out + 4;
  Lock lk(g_mutex);
  for (long long y = t; y <= b; ++y, p += 4 * bpl) {
    std::memset(p, 0, 4 * bpl);
    if (y < 0 || y >= H) continue;
    const long long xa = std::max<long long>(l, 0), xb = std::min<long long>(r, W - 1);
    const uint8_t* src = g_surface + y * W;
    long long x = xa;
    while (x <= xb) {
      const size_t byte = static_cast<size_t>((x - l) >> 3);
      if (((x - l) & 7) == 0 && x + 7 <= xb) {  // eight pixels at once
        uint64_t v;
        std::memcpy(&v, src + x, 8);
        p[byte] = gather(v >> 3);
        p[bpl + byte] = gather(v >> 2);
        p[2 * bpl + byte] = gather(v >> 1);
        p[3 * bpl + byte] = gather(v);
        x += 8;
        continue;
      }
      const uint8_t c = src[x];
      const uint8_t bit = static_cast<uint8_t>(0x80 >> ((x - l) & 7));
      if (c & 8) p[byte] |= bit;
      if (c & 4) p[bpl + byte] |= bit;
      if (c & 2) p[2 * bpl + byte] |= bit;
      if (c & 1) p[3 * bpl + byte] |= bit;
      ++x;
    }
  }
}

void putimage(int left, int top, const void* bitmap, int op) {
  if (!bitmap) return;
  const uint8_t* in = static_cast<const uint8_t*>(bitmap);
  const long long w = (in[0] | in[1] << 8) + 1;
  const long long h = (in[2] | in[3] << 8) + 1;
  const size_t bpl = static_cast<size_t>((w + 7) / 8);
  const long long l = left, t = top;
  if (l >= W || t >= H || l + w <= 0 || t + h <= 0) return;
  if (op < COPY_PUT || op > NOT_PUT) op = COPY_PUT;
  const uint64_t* spread = spread_table();
  Lock lk(g_mutex);
  const long long ya = std::max<long long>(t, 0), yb = std::min<long long>(t + h - 1, H - 1);
  const long long xa = std::max<long long>(l, 0), xb = std::min<long long>(l + w - 1, W - 1);
  for (long long y = ya; y <= yb; ++y) {
    const uint8_t* p = in + 4 + static_cast<size_t>(y - t) * 4 * bpl;
    uint8_t* dst = g_surface + y * W;
    long long x = xa;
    while (x <= xb) {
      const size_t byte = static_cast<size_t>((x - l) >> 3);
      if (((x - l) & 7) == 0 && x + 7 <= xb) {  // eight pixels at once
        const uint64_t c = spread[p[byte]] << 3 | spread[p[bpl + byte]] << 2 |
                           spread[p[2 * bpl + byte]] << 1 | spread[p[3 * bpl + byte]];
        uint64_t v;
        std::memcpy(&v, dst + x, 8);
        switch (op) {
          case XOR_PUT: v ^= c; break;
          case OR_PUT: v |= c; break;
          case AND_PUT: v &= c; break;
          case NOT_PUT: v = c ^ 0x0F0F0F0F0F0F0F0Full; break;
          default: v = c; break;
        }
        std::memcpy(dst + x, &v, 8);
        x += 8;
        continue;
      }
      const int sh = 7 - static_cast<int>((x - l) & 7);
      const uint8_t c = static_cast<uint8_t>(((p[byte] >> sh) & 1) << 3 | ((p[bpl + byte] >> sh) & 1) << 2 |
                                             ((p[2 * bpl + byte] >> sh) & 1) << 1 |
                                             ((p[3 * bpl + byte] >> sh) & 1));
      switch (op) {
        case XOR_PUT: dst[x] ^= c; break;
        case OR_PUT: dst[x] |= c; break;
        case AND_PUT: dst[x] &= c; break;
        case NOT_PUT: dst[x] = c ^ 15; break;
        default: dst[x] = c; break;
      }
      ++x;
    }
  }
  touched();
}

// ---- the surface ----------------------------------------------------------------------

namespace gfx {
const uint8_t* pixels() { return g_surface; }
uint64_t generation() { return g_generation.load(std::memory_order_acquire); }
std::mutex& surface_mutex() { return g_mutex; }
uint8_t* pixels_for_writing() {
  touched();
  return g_surface;
}
const uint8_t* font8x8() { return kFont8x8; }
}  // namespace gfx

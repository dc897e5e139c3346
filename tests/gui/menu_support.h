// Helpers for the menu, status bar and text field tests: a clean headless
// screen and input queue, reading text back off the surface, and comparing
// the surface with reference pictures.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/mainmenus.h"
#include "gui/gmouse.h"
#include "gui/menubar.h"
#include "gui/statbar.h"
#include "gui/keyboard.h"
#include "host/graphics.h"
#include "host/input.h"

namespace menutest {

inline int px(int x, int y) {
  std::lock_guard<std::mutex> lk(gfx::surface_mutex());
  return gfx::pixels()[y * gfx::kWidth + x];
}

inline std::vector<uint8_t> surface() {
  std::lock_guard<std::mutex> lk(gfx::surface_mutex());
  return std::vector<uint8_t>(gfx::pixels(), gfx::pixels() + gfx::kWidth * gfx::kHeight);
}

inline void drainkeys() {
  while (keyhit()) getkey();
  host::clear_keys();
}

// Rows between the y given to outtextxy (left, vertically centred) and the
// top row of the glyph, measured on the rasteriser itself.
inline int centreoffset() {
  static int off = [] {
    cleardevice();
    settextjustify(LEFT_TEXT, CENTER_TEXT);
    setcolor(WHITE);
    const char block[2] = {char(219), 0};
    outtextxy(300, 200, block);
    int top = -1;
    for (int y = 180; y < 220 && top < 0; y++)
      if (px(300, y) == WHITE) top = y;
    cleardevice();
    return top - 200;
  }();
  return off;
}

// A fresh screen: graphics open and black, no keys waiting, no shift, the
// pointer parked in the lower right corner with no button down.
inline void freshscreen() {
  if (!graphics_open()) {
    int d = VGA, m = VGAHI;
    initgraph(&d, &m, "");
  }
  centreoffset();
  cleardevice();
  setcolor(WHITE);
  setfillstyle(SOLID_FILL, WHITE);
  settextjustify(LEFT_TEXT, TOP_TEXT);
  host::set_shift_flags(0);
  host::set_mouse(630, 470, 0);
  drainkeys();
}

// The glyph drawn in the 8 by 8 cell whose top-left corner is (x, top):
// ink is every pixel not of colour bg.  '?' when no glyph matches, ' ' for
// an empty cell.  The colour of the ink goes to *ink (bg when none).
inline char readcell(int x, int top, int bg, int* ink = nullptr) {
  const uint8_t* font = gfx::font8x8();
  uint8_t rows[8];
  int colour = bg;
  for (int r = 0; r < 8; r++) {
    rows[r] = 0;
    for (int c = 0; c < 8; c++) {
      int p = px(x + c, top + r);
      if (p != bg) {
        rows[r] |= uint8_t(0x80 >> c);
        colour = p;
      }
    }
  }
  if (ink) *ink = colour;
  for (int g = 32; g < 256; g++)
    if (std::memcmp(font + g * 8, rows, 8) == 0) return char(g);
  for (int g = 0; g < 32; g++)
    if (std::memcmp(font + g * 8, rows, 8) == 0) return char(g);
  return '?';
}

// n characters of text drawn from x on the line y (left, vertically centred).
inline std::string readtext(int x, int y, int n, int bg, std::vector<int>* inks = nullptr) {
  std::string s;
  const int top = y + centreoffset();
  for (int i = 0; i < n; i++) {
    int ink;
    s += readcell(x + 8 * i, top, bg, &ink);
    if (inks) inks->push_back(ink);
  }
  return s;
}

// Runs steps on a second thread, each after a pause, while the test's own
// thread sits in a modal loop.
class feeder {
 public:
  explicit feeder(std::vector<std::function<void()>> steps, int pause_ms = 80)
      : t_([steps, pause_ms] {
          for (auto& s : steps) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
            s();
          }
        }) {}
  ~feeder() { t_.join(); }

 private:
  std::thread t_;
};

inline std::string sourcedir() {
  const char* s = std::getenv("VYX_SOURCE_DIR");
  if (s && *s) return s;
#ifdef VYX_MENU_SOURCE_DIR
  return VYX_MENU_SOURCE_DIR;
#else
  return ".";
#endif
}

// Reads a PNG through netpbm into RGB triples; empty when it cannot.
inline std::vector<uint8_t> readpng(const std::string& path, int* w, int* h) {
  std::vector<uint8_t> rgb;
  std::string cmd = "pngtopnm '" + path + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return rgb;
  int maxval = 0;
  if (std::fscanf(p, "P6 %d %d %d", w, h, &maxval) == 3 && maxval == 255) {
    std::fgetc(p);
    rgb.resize(size_t(*w) * size_t(*h) * 3);
    if (std::fread(rgb.data(), 1, rgb.size(), p) != rgb.size()) rgb.clear();
  }
  pclose(p);
  return rgb;
}

// Writes the surface to `name` in the working directory and compares it
// with tests/gui/ref/`name`.  With VYX_UPDATE_REFS=1 the picture becomes the
// new reference (and is copied to `docname` under docs/ when given).
// Returns an empty string on a match, else what differs.
inline std::string matchref(const std::string& name, const std::string& docname = "") {
  if (!gfx::write_png(name.c_str())) return "cannot write " + name;
  const std::string ref = sourcedir() + "/tests/gui/ref/" + name;
  const char* upd = std::getenv("VYX_UPDATE_REFS");
  if (upd && std::strcmp(upd, "1") == 0) {
    std::string cmd = "cp '" + name + "' '" + ref + "'";
    if (!docname.empty()) cmd += " && cp '" + name + "' '" + sourcedir() + "/docs/" + docname + "'";
    if (std::system(cmd.c_str()) != 0) return "cannot update " + ref;
  }
  int w = 0, h = 0;
  std::vector<uint8_t> rgb = readpng(ref, &w, &h);
  if (rgb.empty() || w != gfx::kWidth || h != gfx::kHeight) return "cannot read " + ref;
  std::vector<uint8_t> s = surface();
  int bad = 0, fx = -1, fy = -1;
  for (int i = 0; i < gfx::kWidth * gfx::kHeight; i++) {
    uint32_t c = gfx::kPalette[s[size_t(i)]];
    if (rgb[size_t(i) * 3] != ((c >> 16) & 0xFF) || rgb[size_t(i) * 3 + 1] != ((c >> 8) & 0xFF) ||
        rgb[size_t(i) * 3 + 2] != (c & 0xFF)) {
      if (bad++ == 0) fx = i % gfx::kWidth, fy = i / gfx::kWidth;
    }
  }
  if (!bad) return "";
  return std::to_string(bad) + " pixels differ from " + ref + ", first at (" + std::to_string(fx) +
         ", " + std::to_string(fy) + ")";
}

// The main screen as start-up builds it: the menu bar with its five menus,
// an empty terminal area and the status bar showing the built-in settings.
struct mainscreen {
  menubar bar{2, 2, getmaxx() - 4, 12, 1, 15, 12, 0};
  statbar stat{2, getmaxy() - 15, getmaxx() - 5, 11, 1, 1, 0};
  mainscreen() {
    addmainmenus(bar);
    bar.show();
    setfillstyle(SOLID_FILL, BLACK);
    bar_area();
    stat.setparms(0, 8, 1);
    stat.setbaud(2400);
    stat.setterm(1);
    stat.setduplx(0);
    stat.setlfi(0);
    stat.setlfo(0);
    stat.show();
  }
  static void bar_area() { ::bar(0, 17, getmaxx(), 17 + getmaxy() - 34 - 1); }
};

}  // namespace menutest

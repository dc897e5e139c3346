#include "xfer/fltrstat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "gui/gmouse.h"
#include "gui/panel.h"
#include "host/clock.h"
#include "host/graphics.h"
#include "xfer/tones.h"

namespace {

// "1", eleven dots, "50", eleven dots, "100": 28 characters, 224 pixels.
const char kScale[] =
    "1\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "50\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA\xFA"
    "100";

void copy29(char (&dst)[30], const char* src) {
  std::memset(dst, 0, sizeof dst);
  if (src) std::strncpy(dst, src, 29);
}

// The name part of a path: what follows its last directory separator.
const char* name_part(const char* path) {
  const char* s = std::strrchr(path, '/');
  return s ? s + 1 : path;
}

panel* make(int x, int y, int w, int h, int io, int k) {
  panel* p = new (std::nothrow) panel(x, y, w, h, 1, io, 7, k);
  if (!p) {
    closegraph();
    std::fprintf(stderr, "Memory allocation error in FlTrStat::FlTrStat.\n");
    std::exit(1);
  }
  return p;
}

void text(int x, int y, const char* s) {
  setcolor(15);
  settextjustify(LEFT_TEXT, CENTER_TEXT);
  outtextxy(x, y, s);
}

// A number field going from `was` to `now`: when both have as many digits,
// only the character cells from the first that differs are painted over in
// the field's grey and drawn again, which gives the pixels a whole repaint
// would.  Returns false when the field has to be drawn whole.
bool retext(int x, int y, const char* was, const char* now) {
  std::size_t n = std::strlen(now);
  if (std::strlen(was) != n) return false;
  std::size_t i = 0;
  while (i < n && was[i] == now[i]) ++i;
  if (i == n) return true;
  fillsettingstype keep;
  getfillsettings(&keep);
  setfillstyle(SOLID_FILL, 7);
  int left = x + 8 * static_cast<int>(i);
  bar(left, y - 4, x + 8 * static_cast<int>(n) - 1, y + 3);
  setfillstyle(keep.pattern, keep.color);
  text(left, y, now + i);
  return true;
}

}  // namespace

std::vector<std::string>& FlTrStat::trail() {
  static std::vector<std::string> t;
  return t;
}

FlTrStat::FlTrStat(int x, int y, const char* Hdg, const char* nm)
    : X(x), Y(y), Shown(0), pkt(0), tries(0), percent(0) {
  status[0] = 0;
  std::memset(status, 0, sizeof status);
  copy29(Heading, Hdg);
  copy29(Name, nm);
  BkPanel = make(X - 119, Y - 45, 238, 77, 1, 1);
  NmPanel = make(X - 63, Y - 27, 176, 10, 0, 0);
  PktPanel = make(X - 50, Y - 12, 44, 10, 0, 0);
  TryPanel = make(X + 42, Y - 12, 24, 10, 0, 0);
  SttPanel = make(X - 50, Y + 3, 163, 10, 0, 0);
  PckPanel = make(X - 112, Y + 17, 225, 10, 0, 0);
}

FlTrStat::~FlTrStat() {
  if (Shown) BkPanel->hide();
  Shown = 0;
  // Each is exactly a panel, never a derived widget.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  delete PckPanel;
  delete SttPanel;
  delete TryPanel;
  delete PktPanel;
  delete NmPanel;
  delete BkPanel;
#pragma GCC diagnostic pop
}

void FlTrStat::drawscale() { outtextxy(X - 112, Y + 22, kScale); }

void FlTrStat::drawbar() {
  setcolor(14);
  setfillstyle(SOLID_FILL, 14);
  // ceil(percent * 2.24) pixels past the left edge, corners inclusive.
  bar(X - 112, Y + 17, X - 112 + (percent * 224 + 99) / 100, Y + 27);
}

void FlTrStat::show() {
  BkPanel->show();
  NmPanel->show();
  PktPanel->show();
  TryPanel->show();
  SttPanel->show();
  PckPanel->show();
  mouse.hide();
  setcolor(15);
  settextjustify(CENTER_TEXT, CENTER_TEXT);
  outtextxy(X, Y - 36, Heading);
  settextjustify(LEFT_TEXT, CENTER_TEXT);
  outtextxy(X - 114, Y - 22, "FILE:");
  outtextxy(X - 114, Y - 7, "Packet:");
  outtextxy(X + 6, Y - 7, "Try:");
  outtextxy(X - 114, Y + 8, "Status:");
  drawscale();
  outtextxy(X - 61, Y - 22, Name);
  char b[16];
  std::snprintf(b, sizeof b, "%d", pkt);
  outtextxy(X - 48, Y - 7, b);
  std::snprintf(b, sizeof b, "%d", tries);
  outtextxy(X + 50, Y - 7, b);
  outtextxy(X - 48, Y + 8, status);
  drawbar();
  Shown = 1;
  mouse.show();
}

void FlTrStat::hide() {
  Shown = 0;
  BkPanel->hide();
}

void FlTrStat::setname(const char* Nm) {
  copy29(Name, Nm);
  if (!Shown) return;
  mouse.hide();
  NmPanel->show();
  text(X - 61, Y - 22, name_part(Name));
  mouse.show();
}

// A shown field is repainted only when its value changes: the same value
// would draw the same pixels again, and transfers set them on every block.
void FlTrStat::setcount(int& field, int v, panel* p, int x, int y) {
  if (v < 0) v = 0;
  int was = field;
  field = v;
  if (!Shown || v == was) return;
  char a[16], b[16];
  std::snprintf(a, sizeof a, "%d", was);
  std::snprintf(b, sizeof b, "%d", v);
  mouse.hide();
  if (!retext(x, y, a, b)) {
    p->show();
    text(x, y, b);
  }
  mouse.show();
}

void FlTrStat::setpknum(int Pkt) { setcount(pkt, Pkt, PktPanel, X - 48, Y - 7); }

void FlTrStat::settry(int Try) { setcount(tries, Try, TryPanel, X + 50, Y - 7); }

void FlTrStat::setpcnt(int pcnt) {
  int v = pcnt < 0 ? 0 : pcnt > 100 ? 100 : pcnt;
  bool same = v == percent;
  percent = v;
  if (!Shown || same) return;
  mouse.hide();
  PckPanel->show();
  // The scale in whatever colour and justification the last drawing left.
  drawscale();
  drawbar();
  mouse.show();
}

void FlTrStat::setstat(const char* Stat) {
  char before[30];
  std::memcpy(before, status, sizeof before);
  copy29(status, Stat);
  std::vector<std::string>& t = trail();
  if (t.empty() || t.back() != status) {
    if (t.size() >= 256) t.erase(t.begin());
    t.emplace_back(status);
  }
  if (!Shown || std::memcmp(before, status, sizeof before) == 0) return;
  mouse.hide();
  SttPanel->show();
  text(X - 48, Y + 8, status);
  mouse.show();
}

int endxfer(FlTrStat& Status, const char* text, int tone, unsigned pause_ms, int result) {
  if (text) Status.setstat(text);
  if (tone > 0) TnUp();
  if (tone < 0) TnDn();
  if (pause_ms) delay(pause_ms);
  Status.hide();
  return result;
}

/*
 * Builds a column of radio buttons from a comma-separated list, draws it under a heading and runs
 * the choice by mouse or keyboard. The constructor only stores texts and buttons; show() sizes the
 * box and gives the buttons their places. BtnSel holds the choice, counted from 1 with 0 for none,
 * and can be set before the panel is drawn.
 */
#include "gui/radiopanel.h"

#include <cstring>

#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "gui/mids.h"
#include "host/events.h"

namespace {
constexpr int kCh = 8;  // height of the font's "A"
}  // namespace

radiopanel::radiopanel(int x, int y, int w, int h, int d, const char* Hdr, const char* list, int k)
    : panel(x, y, w, h, d, 1, BLUE, k), Header(Hdr ? Hdr : "") {
  if (!list) list = "";
  int begin = 0;
  for (;;) {
    const int comma = find_char2(list, ',', begin);
    const int end = comma < 0 ? int(std::strlen(list)) : comma;
    // Items past kMaxItems are scanned but dropped. An empty list still makes one item, and a
    // trailing comma adds an empty one.
    if (NumItems < kMaxItems) {
      char* text = mids(list, begin, end - begin);
      Items[NumItems] = text;
      delete[] text;
      Buttons[NumItems].emplace(0, 0, kCh / 2 + 2, BLACK, 0);
      ++NumItems;
    }
    if (comma < 0) break;
    begin = comma + 1;
  }
}

void radiopanel::show() {
  const int D = Depth;
  // With 3 items, an inner height under 44 grows to 62.
  if (Height - 2 * D < (kCh + 3) * (NumItems + 1)) Height = (kCh + 7) * (NumItems + 1) + 2 * D + 2;
  if (Width - 2 * D < textwidth(Header.c_str())) Width = textwidth(Header.c_str()) + 2 * D + 2;
  for (int i = 0; i < NumItems; ++i)
    if (Width - 2 * D < kCh + textwidth(Items[i].c_str()) + 16) Width = kCh + textwidth(Items[i].c_str()) + 2 * D + 18;
  mouse.hide();
  {
    gsettings keep(true);
    panel::show();
    setcolor(TextClr);
    // Centres heading and rows as one block: 3 items take 3 * 15 + 8 = 53 pixels, so the heading
    // starts 26 above the middle.
    const int y0 = Y + Height / 2 - ((kCh + 7) * NumItems + kCh) / 2;
    settextjustify(CENTER_TEXT, TOP_TEXT);
    outtextxy(X + Width / 2, y0, Header.c_str());
    for (int i = 0; i < NumItems; ++i) {
      const int y = y0 + (i + 1) * (kCh + 7);
      Buttons[i]->moveto(X + D + 10, y + kCh / 2);
      Buttons[i]->show();
      // Must follow the button's show(), which paints an empty socket and clears its selected
      // state.
      if (BtnSel == i + 1) Buttons[i]->select();
      setcolor(TextClr);
      settextjustify(LEFT_TEXT, TOP_TEXT);
      outtextxy(X + D + kCh + 16, y, Items[i].c_str());
    }
  }
  mouse.show();
}

void radiopanel::hide() {
  // The buttons lie on top of the panel, so they are taken away first.
  for (int i = 0; i < NumItems; ++i) Buttons[i]->hide();
  gbase::hide();
}

void radiopanel::setbtnclr(int c) {
  for (int i = 0; i < NumItems; ++i) Buttons[i]->chgclr(c);
}

int radiopanel::btnhit() {
  for (int i = 0; i < NumItems; ++i)
    if (Buttons[i]->hit()) return i + 1;
  return 0;
}

// The old dot is removed by show(), which repaints that button's bare socket.
void radiopanel::selectbtn(int no) {
  if (no < 1 || no > NumItems) return;
  // Before the panel is shown only the choice is kept; show() draws it.
  if (BtnSel && isShown) Buttons[BtnSel - 1]->show();
  if (isShown) Buttons[no - 1]->select();
  BtnSel = no;
}

void radiopanel::btnclear() {
  if (BtnSel && isShown) Buttons[BtnSel - 1]->show();
  BtnSel = 0;
}

int radiopanel::checkforevent() {
  if (!isShown) return 0;
  for (;;) {
    // Read before the tests below, so that input arriving during them ends the wait instead of
    // being slept through.
    const uint64_t seen = host::activity();
    int status = 0;
    if (host::exit_requested(&status)) return 0;
    if (mouse.getbutton(1)) {
      if (const int b = btnhit()) {
        selectbtn(b);
        return 1;
      }
    }
    if (keyhit()) {
      const int k = getkey();
      if (k == 13) return 1;
      if (k == 27) return 0;
      continue;
    }
    host::wait_activity(seen, 1000);
  }
}

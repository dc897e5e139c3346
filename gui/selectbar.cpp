/*
 * Edits a line of text and, through a drop-down button, lets an item of one comma-separated string
 * replace it. getinput() alternates between the inherited editor and droplist(), which follows
 * mouse and keys, highlights through selitem() and puts the chosen item in the field with
 * preset(). Both share pulled_down, which gates the list's drawing and hit tests, and
 * itm_selected, which counts from 1 and is 0 when nothing is highlighted. Showing, hiding, moving
 * or resizing the field closes the list first.
 */
#include "gui/selectbar.h"

#include <cstring>

#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "gui/mids.h"
#include "gui/modal.h"
#include "host/events.h"

namespace {
constexpr int kCh = 8;  // height of the font's "A"
constexpr int kDown = 80, kUpKey = 256 + 72, kDownKey = 256 + 80, kEnter = 13, kEsc = 27;

}  // namespace

// The list's height comes from num_itms, and that from List, so the members must stay declared in
// this order. Three items give 10 * 3 + 2 = 32 pixels.
selectbar::selectbar(int x, int y, int w, const char* Lst, int bw, int h, int c, int bc, int k)
    : instrn(x, y, w, h, 1, c, k),
      List(Lst ? Lst : ""),
      num_itms(count_items(List.c_str())),
      BW(bw),
      PlDn(x, y + h + 2, w, (kCh + 2) * num_itms + 2, 1, 0, c, 1),
      DnBtn(x + w + 4, y + 1, bw, h - 2, 1, bc, 1, 0, "\x17", k) {}

void selectbar::show() {
  pushup();
  instrn::show();
  DnBtn.show();
}

void selectbar::hide() {
  pushup();
  gbase::hide();
  DnBtn.hide();
}

void selectbar::moveto(int x, int y) {
  pushup();
  instrn::moveto(x, y);
  PlDn.moveto(x, y + Height);
  DnBtn.moveto(x + Width + 2, y + 1);
}

void selectbar::resize(int w, int h) {
  pushup();
  instrn::resize(w, h);
  // X and Y are the box's corner; stepping in by Depth gives the face's corner, which moveto()
  // works from.
  const int x = X + Depth, y = Y + Depth;
  PlDn.moveto(x, y + Height);
  PlDn.resize(w, (kCh + 2) * num_itms + 2);
  DnBtn.moveto(x + Width + 2, y + 1);
  DnBtn.resize(BW, h - 2);
}

void selectbar::setbkgclr(int c) {
  instrn::setbkgclr(c);
  PlDn.setbkgclr(c);
}

char* selectbar::itemtext(int itm) const {
  const char* list = List.c_str();
  int begin = 0;
  // Skips itm - 1 commas: in "A,BB,C" item 2 begins at 2 and ends before the comma at 4.
  for (int i = 1; i < itm; ++i) begin = find_char(list, ',', begin) + 1;
  return mids(list, begin, find_char(list, ',', begin) - begin);
}

char* selectbar::getitem() { return itm_selected ? itemtext(itm_selected) : nullptr; }

void selectbar::pulldown() {
  mouse.hide();
  {
    gsettings keep(true);
    PlDn.show();
    // Redrawing drops the highlight, which is how clritem() works.
    itm_selected = 0;
    setcolor(TxtColor);
    settextjustify(LEFT_TEXT, CENTER_TEXT);
    for (int i = 0; i < num_itms; ++i) {
      char* t = itemtext(i + 1);
      outtextxy(X + 4, Y + Height + 3 + kCh / 2 + i * (kCh + 2), t);
      delete[] t;
    }
    pulled_down = 1;
  }
  mouse.show();
}

void selectbar::pushup() {
  // Lets callers close the list without asking whether it is open.
  if (!pulled_down) return;
  PlDn.hide();
  pulled_down = 0;
}

void selectbar::selitem(int itm) {
  if (itm < 1 || itm > num_itms) return;
  itm_selected = itm;
  if (!pulled_down) return;
  mouse.hide();
  {
    gsettings keep(true);
    // Rows are 10 pixels high; the text below lands at b + 5, exactly where pulldown() drew it.
    const int b = Y + Height + 2 + (kCh + 2) * (itm - 1);
    setfillstyle(SOLID_FILL, Hi_Clr);
    bar(X + 3, b, X + Width - 4, b + kCh + 1);
    setcolor(TxtColor);
    settextjustify(LEFT_TEXT, CENTER_TEXT);
    char* t = itemtext(itm);
    outtextxy(X + 4, b + kCh / 2 + 1, t);
    delete[] t;
  }
  mouse.show();
}

int selectbar::itmhit() {
  if (!pulled_down || !PlDn.hit()) return 0;
  // Offsets 0 to 9 give item 1 and 10 to 19 item 2; the rows below the last item give a number too
  // high, turned into 0.
  const int i = (mouse.getmY() - Y - Height - 2) / (kCh + 2) + 1;
  return i < 0 || i > num_itms ? 0 : i;
}

// The list is open: follows the mouse and the keys until a choice is made
// or the list is closed.  Returns with the list closed, for more editing.
void selectbar::droplist(bool bykey) {
  push();
  for (;;) {  // the press that opened it
    const uint64_t seen = host::activity();
    if (!mouse.btnpressed() || !btnhit() || quitting()) break;
    host::wait_activity(seen, 1000);
  }
  rels();
  pulldown();
  if (bykey) selitem(1);

  // Without a highlight the field keeps its text. Closing leaves itm_selected alone, so
  // itmselected() still tells the choice afterwards.
  auto choose = [this] {
    if (char* t = getitem()) {
      preset(t);
      delete[] t;
      instrn::show();
    }
    pushup();
  };
  for (;;) {
    // Read before the input is tested, so that something arriving in between is not slept through.
    const uint64_t seen = host::activity();
    if (quitting()) {
      pushup();
      return;
    }
    if (!btnhit() && DnBtn.is_selected()) rels();
    if (mouse.getbutton(1)) {
      // Follows the pointer while the button is held, until it leaves both
      // the list and the button (which closes the list).
      bool following = true;
      for (;;) {
        const uint64_t seen2 = host::activity();
        if (!mouse.getbutton(1) || quitting()) break;
        if (following) {
          if (btnhit()) {
            if (!DnBtn.is_selected()) push();
          } else if (DnBtn.is_selected()) {
            rels();
          }
          const int i = itmhit();
          if (i && i != itm_selected) {
            clritem();
            selitem(i);
          }
          if (!pnlhit() && !btnhit() && pulled_down) {
            rels();
            pushup();
            // From here the loop only waits for the button to come up; with the list closed,
            // itmhit() gives 0 and droplist() returns.
            following = false;
          }
        }
        host::wait_activity(seen2, 1000);
      }
      if (itmhit()) {
        choose();
        return;
      }
      // Released on the button, the list stays open for a second click or the keys; released
      // anywhere else off the items, it closes.
      if (!btnhit() || !pulled_down) {
        pushup();
        return;
      }
      rels();
      continue;
    }
    if (keyhit()) {
      const int k = getkey();
      if (k == kDownKey) {
        if (itm_selected < num_itms) {
          // Taken before clritem(), which sets itm_selected to 0.
          const int next = itm_selected + 1;
          clritem();
          selitem(next);
        }
      } else if (k == kUpKey) {
        if (itm_selected != 1) {
          // With nothing highlighted, Up goes to item 1; neither arrow wraps round.
          const int prev = itm_selected > 1 ? itm_selected - 1 : 1;
          clritem();
          selitem(prev);
        }
      } else if (k == kEnter) {
        choose();
        return;
      } else if (k == kEsc) {
        pushup();
        return;
      }
      continue;
    }
    host::wait_activity(seen, 1000);
  }
}

char* selectbar::getinput() {
  for (;;) {
    char* text = instrn::getinput(0);
    const bool bykey = lastkey() == kDown;
    // A press on the drop-down button ended the editing (not a key typed
    // while the pointer happens to rest on the button).
    const bool bymouse = lastkey() == 0 && btnhit();
    if (quitting() || (!bykey && !bymouse)) return text;
    droplist(bykey);
  }
}

/*
 * Keeps the headings and their items as linked lists, draws them and runs the menu dialogue.
 * addmenu builds the lists, show places the headings, and menuselect, pulldown and itemselect then
 * open a menu step by step, each relying on the state set by the one before. Closing runs
 * backwards through itemclear, pushup and menuclear, since the first two do nothing once
 * MenuSelected is 0. Menus and items are numbered from 1, with 0 for none. checkforevent drives
 * these steps from keys and mouse and leaves the choice in the last... fields.
 */
#include "gui/menubar.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>

#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "gui/modal.h"
#include "host/events.h"
#include "host/graphics.h"

namespace {

// The mouse pointer stays hidden while an object of this lives.
struct pointerhidden {
  pointerhidden() { mouse.hide(); }
  ~pointerhidden() { mouse.show(); }
};

[[noreturn]] void fatal(const char* msg, int code) {
  closegraph();
  std::cerr << msg << std::endl;
  std::exit(code);
}

void fbar(int colour, int l, int t, int r, int b) {
  setfillstyle(SOLID_FILL, colour);
  bar(l, t, r, b);
}

// The list holds x, y pairs, so 8 numbers make 4 points. The drawing colour is set too because
// fillpoly outlines the shape in it.
void fpoly(int colour, std::initializer_list<int> pts) {
  setcolor(colour);
  setfillstyle(SOLID_FILL, colour);
  fillpoly(int(pts.size() / 2), pts.begin());
}

bool isseparator(const itemTYPE* it) { return std::strcmp(it->Item, "LINE") == 0; }
// Rows that fail this test get no item number, here and in every count below.
bool isselectable(const itemTYPE* it) { return it->Item[0] != '\0' && !isseparator(it); }

// Both far edges belong to the box: cx = 10 with cw = 5 covers 10 to 14, and a width of 0 matches
// nothing.
bool inside(int x, int y, int cx, int cy, int cw, int ch) {
  return x >= cx && x <= cx + cw - 1 && y >= cy && y <= cy + ch - 1;
}

// The limit of 39 leaves room for the terminator in the 40-byte Heading and Item arrays; longer
// text is cut.
void copy39(char* dst, const char* src, int n) {
  if (n > 39) n = 39;
  if (n < 0) n = 0;
  std::memcpy(dst, src, size_t(n));
  dst[n] = '\0';
}

}  // namespace

// Hot-key letters start in the text colour and stand out only after sethkhiclr.
menubar::menubar(int x, int y, int w, int h, int c, int tc, int hc, int k)
    : panel(x, y, w, h, 2, 1, c, k), TxtColor(tc), HiColor(hc), HkHiColor(tc) {}

menubar::~menubar() {
  // A saved pull-down background is released without drawing anything.
  PulledDown = 0;
  while (Menus) delmenu(1);
}

// ---- building ---------------------------------------------------------------

void menubar::addmenu(const char* heading, const char* items, int Key) {
  if (!heading) heading = "";
  if (!items) items = "";
  MenuTYPE* m = new (std::nothrow) MenuTYPE;
  if (!m) fatal("Memory allocation error while making menu item. ", 1);
  copy39(m->Heading, heading, int(std::strlen(heading)));
  m->X = m->Y = m->Width = 0;
  m->Height = Height;
  m->Items = nullptr;
  m->NextMenu = nullptr;
  m->hotkey = Key;
  // Appending at the tail makes a menu's number follow the order of the addmenu calls.
  MenuTYPE** tail = &Menus;
  while (*tail) tail = &(*tail)->NextMenu;
  *tail = m;
  NumMenus++;

  itemTYPE** itail = &m->Items;
  int begin = 0;
  const int len = int(std::strlen(items));
  // Each comma ends a row, so "Open,LINE,,Quit" gives four rows, the third empty. An empty list
  // still gives one empty row.
  for (;;) {
    int comma = find_char(items, ',', begin);
    int end = comma < 0 ? len : comma;
    itemTYPE* it = new (std::nothrow) itemTYPE;
    if (!it) fatal("Memory allocation error while making menu item.", 1);
    copy39(it->Item, items + begin, end - begin);
    it->X = it->Y = it->Width = it->Height = 0;
    it->NextItem = nullptr;
    *itail = it;
    itail = &it->NextItem;
    if (comma < 0) break;
    begin = comma + 1;
  }
}

// Later menus move down by one number. The bar is not redrawn here: the remaining headings keep
// their places until the next show().
void menubar::delmenu(int no) {
  if (PulledDown) pushup();
  if (no < 1) return;
  MenuTYPE** link = &Menus;
  for (int i = 1; *link && i < no; i++) link = &(*link)->NextMenu;
  MenuTYPE* m = *link;
  if (!m) return;
  *link = m->NextMenu;
  for (itemTYPE* it = m->Items; it;) {
    itemTYPE* next = it->NextItem;
    delete it;
    it = next;
  }
  delete m;
  NumMenus--;
  // The selection stays with its menu: with 3 selected, deleting 2 makes it 2.
  if (MenuSelected == no) MenuSelected = 0;
  else if (MenuSelected > no) MenuSelected--;
}

void menubar::setbkgclr(int C) { Color = C; }

MenuTYPE* menubar::findmenu(int no) const {
  if (no < 1) return nullptr;
  MenuTYPE* m = Menus;
  for (int i = 1; m && i < no; i++) m = m->NextMenu;
  return m;
}

// In "Open,LINE,Quit" number 2 is Quit, while item() counts every row and gives LINE for 2.
itemTYPE* menubar::finditem(MenuTYPE* m, int no) const {
  if (!m || no < 1) return nullptr;
  int n = 0;
  for (itemTYPE* it = m->Items; it; it = it->NextItem)
    if (isselectable(it) && ++n == no) return it;
  return nullptr;
}

const MenuTYPE* menubar::menu(int no) const { return findmenu(no); }

const itemTYPE* menubar::item(int menu, int row) const {
  MenuTYPE* m = findmenu(menu);
  if (!m || row < 1) return nullptr;
  itemTYPE* it = m->Items;
  for (int i = 1; it && i < row; i++) it = it->NextItem;
  return it;
}

// ---- drawing ------------------------------------------------------------------

// The heading's text from column x, one character at a time; the letter
// after "~" in the hot-key colour, the "~" itself neither drawn nor counted.
void menubar::drawheading(const MenuTYPE* m, int x) const {
  settextjustify(LEFT_TEXT, CENTER_TEXT);
  const int y = Y + Height / 2;
  char one[2] = {0, 0};
  bool hot = false;
  for (const char* p = m->Heading; *p; p++) {
    if (*p == '~') {
      hot = true;
      continue;
    }
    setcolor(hot ? HkHiColor : TxtColor);
    hot = false;
    one[0] = *p;
    outtextxy(x, y, one);
    x += 8;
  }
}

void menubar::show() {
  // The inside must hold an 8-pixel character and 2 pixels more; with Depth 2 a lower bar grows to
  // 14.
  if (Height - 2 * Depth < 10) Height = 8 + 2 * Depth + 2;
  panel::show();
  pointerhidden ph;
  gsettings gs(true);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  int x = X + Depth + 5;
  for (MenuTYPE* m = Menus; m; m = m->NextMenu) {
    drawheading(m, x);
    // The box starts 4 pixels left of the text, and menuselect and menuclear add the 4 again when
    // redrawing. Its width counts the "~" too: "~File" gives 5 * 8 + 8 = 48. Boxes lie 8 pixels
    // apart.
    m->X = x - 4;
    m->Y = Y + Depth;
    m->Width = int(std::strlen(m->Heading)) * 8 + 8;
    m->Height = Height - 2 * Depth;
    x += m->Width + 8;
  }
  MenuSelected = 0;
}

// An earlier highlight is not removed, so call menuclear first when changing menus. An unknown
// number changes nothing.
void menubar::menuselect(int no) {
  if (!isShown || !no) return;
  MenuTYPE* m = findmenu(no);
  if (!m) return;
  pointerhidden ph;
  gsettings gs(true);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  fbar(HiColor, m->X + 1, m->Y + 1, m->X + m->Width, m->Y + m->Height - 2);
  drawheading(m, m->X + 4);
  MenuSelected = no;
}

void menubar::menuclear() {
  if (!isShown || !MenuSelected) return;
  MenuTYPE* m = findmenu(MenuSelected);
  if (m) {
    pointerhidden ph;
    gsettings gs(true);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
    fbar(Color, m->X + 1, m->Y + 1, m->X + m->Width, m->Y + m->Height - 2);
    drawheading(m, m->X + 4);
  }
  NumItems = 0;
  MenuSelected = 0;
}

// Works in three passes: measure the widest text and total height, give every row that width, then
// draw while noting each row's place for drawitem and itemhit. No item is selected yet.
void menubar::pulldown() {
  if (!isShown || !MenuSelected || PulledDown) return;
  MenuTYPE* m = findmenu(MenuSelected);
  if (!m) return;
  const int mx = m->X;
  const int T = Y + Height - Depth;
  int a = 0;
  int rows = 0;
  NumItems = 0;
  for (itemTYPE* it = m->Items; it; it = it->NextItem) {
    if (!isseparator(it)) {
      int tw = int(std::strlen(it->Item)) * 8;
      if (tw > a) a = tw;
    }
    rows += isseparator(it) ? 5 : 12;
  }
  // One character's width is added as margin: a longest text of 4 characters gives 32 + 8 = 40.
  a += 8;
  for (itemTYPE* it = m->Items; it; it = it->NextItem) {
    it->Width = a;
    it->Height = 12;
  }
  // BW and BH are the right and bottom edges, not sizes; pdhit compares against them as such. For
  // "Open,LINE,Quit" rows is 12 + 5 + 12 = 29, so BH is T + 41, and the bottom cap ends at T + 40.
  BX = mx - 1;
  BY = T + 1;
  BW = mx + a + 10;
  BH = T + rows + 12;

  pointerhidden ph;
  gsettings gs(true);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  // Must come before the first bar is drawn, or pushup would put back parts of the menu.
  MenuBkg.save(BX, BY, BW, BH);

  // Color + 8 is the bright partner of a colour from 0 to 7 in the 16-colour palette.
  const int F = Color, L = Color + 8, S = 8;
  // top cap
  fbar(F, mx, T + 1, mx + a + 8, T + 5);
  fbar(S, mx + 3, T + 4, mx + a + 4, T + 5);
  fbar(S, mx + a + 8, T + 1, mx + a + 9, T + 5);
  fpoly(L, {mx, T + 1, mx - 1, T + 2, mx - 1, T + 5, mx, T + 5});
  fpoly(L, {mx + a + 5, T + 4, mx + a + 4, T + 5, mx + a + 5, T + 5});

  settextjustify(LEFT_TEXT, CENTER_TEXT);
  int y = T + 6;
  for (itemTYPE* it = m->Items; it; it = it->NextItem) {
    it->X = mx + 5;
    it->Y = y;
    if (isseparator(it)) {
      fbar(F, mx, y, mx + a + 8, y + 4);
      fbar(S, mx + 3, y + 3, mx + a + 5, y + 4);
      fbar(S, mx + a + 8, y, mx + a + 9, y + 4);
      fpoly(S, {mx + 3, y, mx + 3, y + 1, mx + 4, y});
      fbar(L, mx - 1, y, mx, y + 4);
      fbar(L, mx + 3, y, mx + a + 5, y + 1);
      fpoly(L, {mx + a + 5, y + 3, mx + a + 4, y + 4, mx + a + 5, y + 4});
      y += 5;
      continue;
    }
    const int h = 12;
    // The face goes down first because the edge strips are drawn over it.
    fbar(F, mx, y, mx + a + 9, y + h - 1);
    fbar(S, mx + 3, y, mx + 4, y + h - 1);
    fbar(S, mx + a + 8, y, mx + a + 9, y + h - 1);
    fbar(L, mx - 1, y, mx, y + h - 1);
    fbar(L, mx + a + 4, y, mx + a + 5, y + h - 1);
    // An empty row is drawn but not counted, which keeps NumItems equal to the highest number
    // finditem accepts.
    if (it->Item[0]) {
      setcolor(TxtColor);
      outtextxy(mx + 8, y + h / 2, it->Item);
      NumItems++;
    }
    y += h;
  }
  // bottom cap
  fbar(S, mx - 1, y, mx + a + 9, y + 5);
  // Covers all but two columns and two rows of the bar before it, which remain as the shadow.
  fbar(F, mx, y, mx + a + 7, y + 3);
  fbar(L, mx + 3, y, mx + a + 5, y + 1);
  fpoly(L, {mx - 1, y, mx, y, mx, y + 3, mx - 1, y + 5});
  fpoly(S, {mx + 3, y, mx + 3, y + 1, mx + 4, y});

  PulledDown = 1;
}

// ItemSelected is left alone, and itemclear ignores a closed menu; closeall therefore clears the
// item first.
void menubar::pushup() {
  if (!isShown || !MenuSelected || !PulledDown) return;
  pointerhidden ph;
  MenuBkg.restore();
  PulledDown = 0;
}

// An item's row in the open pull-down on `bg`: the highlight or the menu's colour.
void menubar::drawitem(const itemTYPE* it, int bg) const {
  pointerhidden ph;
  gsettings gs(true);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  // Stays inside the frame: with a = 40 it runs from mx + 6 to mx + 42, and the light strip begins
  // at mx + 44.
  fbar(bg, it->X + 1, it->Y, it->X + it->Width - 3, it->Y + it->Height - 1);
  settextjustify(LEFT_TEXT, CENTER_TEXT);
  setcolor(TxtColor);
  outtextxy(it->X + 3, it->Y + it->Height / 2, it->Item);
}

void menubar::itemselect(int no) {
  if (!isShown || !MenuSelected || !PulledDown || !no) return;
  itemTYPE* it = finditem(findmenu(MenuSelected), no);
  if (!it) return;
  drawitem(it, HiColor);
  ItemSelected = no;
}

void menubar::itemclear() {
  if (!isShown || !MenuSelected || !PulledDown || !ItemSelected) return;
  if (itemTYPE* it = finditem(findmenu(MenuSelected), ItemSelected)) drawitem(it, Color);
  ItemSelected = 0;
}

// ---- hit tests ----------------------------------------------------------------

int menubar::menuhit() {
  if (!isShown) return 0;
  const int x = mouse.getmX(), y = mouse.getmY();
  int no = 1;
  for (MenuTYPE* m = Menus; m; m = m->NextMenu, no++)
    if (inside(x, y, m->X, m->Y, m->Width, m->Height)) return no;
  return 0;
}

int menubar::pdhit() {
  if (!PulledDown) return 0;
  const int x = mouse.getmX(), y = mouse.getmY();
  return x >= BX && x <= BW && y >= BY && y <= BH;
}

// Uses the places noted by the last pulldown() of this menu and does not ask whether it is still
// open; that is the caller's part.
int menubar::itemhit() {
  if (!isShown || !MenuSelected) return 0;
  MenuTYPE* m = findmenu(MenuSelected);
  if (!m) return 0;
  const int x = mouse.getmX(), y = mouse.getmY();
  int no = 0;
  for (itemTYPE* it = m->Items; it; it = it->NextItem) {
    if (!isselectable(it)) continue;
    no++;
    if (inside(x, y, it->X, it->Y, it->Width, it->Height)) return no;
  }
  return 0;
}

// ---- keys ---------------------------------------------------------------------

int menubar::ishtkey(int keypd) {
  if (!keypd) return 0;  // a menu added with 0 has no hot key
  int no = 1;
  for (MenuTYPE* m = Menus; m; m = m->NextMenu, no++)
    if (m->hotkey == keypd) return no;
  return 0;
}

// Peeks at the next key. keyhit() comes first because getkey() would wait, and getkey() has
// emptied the slot that putbk() needs.
int menubar::htkypressed() {
  if (!keyhit()) return 0;
  int k = getkey();
  putbk(k);
  return k >= 256 ? ishtkey(k - 256) : 0;
}

int menubar::find_char(const char* str, char fnd, int begin) {
  if (!str) return -1;
  if (begin < 0) begin = 0;
  const int len = int(std::strlen(str));
  for (int i = begin; i < len; i++)
    if (str[i] == fnd) return i;
  return -1;
}

char* menubar::mids(const char* strn, int begin, int count) {
  const int len = strn ? int(std::strlen(strn)) : 0;
  if (begin < 0) begin = 0;
  // begin is clipped before count, whose limit depends on it: mids("COM1", 2, 9) gives "M1". A
  // null string gives an empty one.
  if (begin > len) begin = len;
  if (count < 0) count = 0;
  if (count > len - begin) count = len - begin;
  char* s = new (std::nothrow) char[size_t(count) + 1];
  if (!s) fatal("Memory allocation error in menubar::mids.", -1);
  if (count) std::memcpy(s, strn + begin, size_t(count));
  s[count] = '\0';
  return s;
}

// ---- the menu interaction -------------------------------------------------------

// Item highlight off, pull-down closed, heading highlight off: the idle bar.
void menubar::closeall() {
  itemclear();
  pushup();
  menuclear();
}

// Returns at once unless a key is waiting, a heading is being clicked or a menu is already
// selected. A first key that is not the bar's goes back for the caller; after that the loop keeps
// control until a choice or a close.
void menubar::checkforevent() {
  lastMenuSelected = lastItemSelected = 0;
  const bool key = keyhit();
  if (!key && !(mouse.getbutton(1) && menuhit()) && !MenuSelected) return;

  if (key) {
    const int k = getkey();
    if (k < 256) {
      putbk(k);
      return;
    }
    const int sc = k - 256;
    // F10 lights the first heading without opening it; a hot key opens its menu directly.
    if (sc == 0x44) {
      menuselect(1);
    } else if (int m = ishtkey(sc)) {
      menuselect(m);
      pulldown();
    } else {
      putbk(k);
      return;
    }
  }

  auto choose = [this] {
    // Copied before closeall(), which sets both to 0.
    lastItemSelected = ItemSelected;
    lastMenuSelected = MenuSelected;
    closeall();
  };

  for (;;) {
    // Taken before the polls, so that activity during them still counts as new in the wait below.
    const uint64_t seen = host::activity();
    if (quitting()) {
      closeall();
      return;
    }
    if (mouse.getbutton(1)) {
      if (int m = menuhit()) {
        closeall();
        menuselect(m);
        pulldown();
        itemselect(1);
        // Without this wait the held button would count as another click on the next pass.
        waitrelease();
        continue;
      }
      // Only the rows of a pull-down that is drawn can be picked.
      if (int i = PulledDown ? itemhit() : 0) {
        // The row is fixed at the press and reported at the release, wherever the pointer is by
        // then.
        itemclear();
        itemselect(i);
        waitrelease();
        choose();
        return;
      }
      // Also reached by a press on a separator or empty row. lastevntmenu() and lastevntitem()
      // stay 0.
      closeall();
      return;
    }
    if (keyhit()) {
      const int k = getkey();
      if (k == 27) {
        closeall();
        return;
      }
      if (k == 13) {
        if (!PulledDown) {
          pulldown();
          itemselect(1);
          continue;
        }
        // Enter with no row lit, as just after a hot key, reports the menu with item 0.
        choose();
        return;
      }
      if (k < 256) continue;
      const int sc = k - 256;
      if (sc == 0x48) {  // Up
        int n = ItemSelected - 1;
        if (n < 1) n = 1;
        itemclear();
        itemselect(n);
      } else if (sc == 0x50) {  // Down
        if (PulledDown) {
          // After a hot key ItemSelected is 0, so Down lights item 1. At the last item it stays
          // there.
          int n = ItemSelected + 1;
          if (n > NumItems) n = NumItems;
          itemclear();
          itemselect(n);
        } else {
          pulldown();
          itemselect(1);
        }
      } else if (sc == 0x4D || sc == 0x4B) {  // Right, Left
        // The ends do not wrap: Right on the last heading selects it again. An open menu stays
        // open across the move.
        int n = MenuSelected + (sc == 0x4D ? 1 : -1);
        if (n > NumMenus) n = NumMenus;
        if (n < 1) n = 1;
        if (PulledDown) {
          closeall();
          menuselect(n);
          pulldown();
          itemselect(1);
        } else {
          menuclear();
          menuselect(n);
        }
      } else if (int m = ishtkey(sc)) {
        closeall();
        menuselect(m);
        pulldown();
      }
      continue;
    }
    host::wait_activity(seen, 500);
  }
}

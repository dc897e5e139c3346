#pragma once

#include <cstdint>

#include "gui/panel.h"

// One row of a pull-down menu.  "LINE" is a separator, "" an empty row.
struct itemTYPE {
  char Item[40];
  int X, Y, Width, Height;
  itemTYPE* NextItem;
};

// One heading of the bar with its items.
struct MenuTYPE {
  char Heading[40];
  int X, Y, Width, Height;
  itemTYPE* Items;
  MenuTYPE* NextMenu;
  int hotkey;  // scan code of the heading's Alt+letter
};

// The strip of menu headings along the top of the screen with its pull-down
// menus.  checkforevent() runs the whole menu interaction and leaves the
// choice in lastevntmenu() / lastevntitem().
class menubar : public panel {
 public:
  menubar(int x, int y, int w, int h, int c, int tc, int hc, int k);
  ~menubar();

  void addmenu(const char* heading, const char* items, int Key);
  void delmenu(int no);

  void setbkgclr(int C) override;
  void settextclr(int C) { TxtColor = C; }
  void sethighclr(int C) { HiColor = C; }
  void sethkhiclr(int C) { HkHiColor = C; }

  void show() override;
  void pulldown();
  void pushup();

  int menuhit();
  int pdhit();
  int itemhit();

  void menuselect(int no);
  void menuclear();
  void itemselect(int no);
  void itemclear();
  int menuselected() { return MenuSelected; }
  int itemselected() { return ItemSelected; }

  void checkforevent();
  int lastevntmenu() { return lastMenuSelected; }
  int lastevntitem() { return lastItemSelected; }

  int htkypressed();
  int ishtkey(int keypd);

  // Index of the first `fnd` in `str` at or after `begin`, or -1.
  static int find_char(const char* str, char fnd, int begin);
  // A new string (release with delete[]) of up to `count` characters of
  // `strn` from `begin`; the range is clipped to the string.
  static char* mids(const char* strn, int begin, int count);

  // For tests and the screen-shot code: the state of the pull-down.
  int pulleddown() const { return PulledDown; }
  int numitems() const { return NumItems; }
  int nummenus() const { return NumMenus; }
  int bkgpages() const { return MenuBkg.pages(); }
  const MenuTYPE* menu(int no) const;
  const itemTYPE* item(int menu, int row) const;  // row counts every row from 1

 private:
  MenuTYPE* findmenu(int no) const;
  itemTYPE* finditem(MenuTYPE* m, int no) const;  // selectable items only
  void drawheading(const MenuTYPE* m, int x) const;
  void drawitem(const itemTYPE* it, int bg) const;
  void closeall();

  int TxtColor, HiColor, HkHiColor;
  int BX = 0, BY = 0, BW = 0, BH = 0;
  int MenuSelected = 0;
  int ItemSelected = 0;
  int lastMenuSelected = 0;
  int lastItemSelected = 0;
  int PulledDown = 0;
  int NumMenus = 0;
  int NumItems = 0;
  // The screen under the open pull-down.
  saveunder MenuBkg{saveunder::ems_or_heap, "Error allocating memory for PDM background in menubar.", 1};
  MenuTYPE* Menus = nullptr;
};

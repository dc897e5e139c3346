#pragma once

#include <string>

#include "gui/button.h"
#include "gui/instrn.h"
#include "gui/panel.h"

// A text field with a drop-down button and a pull-down list of choices (one
// comma-separated string).  getinput() edits the field; Down in the field or
// a click on the button opens the list, where the arrow keys or the mouse
// pick a choice that replaces the field's text, and editing goes on.
class selectbar : public instrn {
 public:
  selectbar(int x, int y, int w, const char* Lst, int bw, int h, int c, int bc, int k);

  void show() override;
  void hide() override;
  void moveto(int x, int y) override;   // the field's face
  void resize(int w, int h) override;   // the field's face
  void setbkgclr(int c) override;       // field and list; no redraw

  char* getinput();                     // with the list
  char* inptstrn() { return instrn::getinput(0); }  // without it

  void pulldown();
  void pushup();
  void push() { DnBtn.select(); }
  void rels() { DnBtn.show(); }
  void selitem(int itm);                // 1..num_itms; other values change nothing
  void clritem() { pulldown(); }
  int itmselected() const { return itm_selected; }
  char* getitem();                      // a copy (delete[]) of the highlighted item, or null
  int itmhit();
  int btnhit() { return DnBtn.hit(); }
  int pnlhit() { return PlDn.hit(); }
  void setbtnclr(int c) { DnBtn.setextclr(c); }
  void sethiclr(int c) { Hi_Clr = c; }

  int pulleddown() const { return pulled_down; }
  int numitems() const { return num_itms; }

 private:
  char* itemtext(int itm) const;        // a copy of item itm (from 1)
  void droplist(bool bykey);            // the open list, until it closes

  std::string List;
  int num_itms;
  int BW;
  panel PlDn;
  button DnBtn;
  int pulled_down = 0;
  int itm_selected = 0;
  int Hi_Clr = 12;
};

#pragma once

#include <optional>
#include <string>

#include "gui/panel.h"
#include "gui/rbutton.h"

// A raised panel with a heading and a column of radio buttons, one for each
// item of a comma-separated list (at most 20).  show() grows the panel to
// fit the heading and the items, so callers may give a small box.
class radiopanel : public panel {
 public:
  static constexpr int kMaxItems = 20;

  radiopanel(int x, int y, int w, int h, int d, const char* Hdr, const char* list, int k);

  void show() override;
  void hide() override;

  void setbtnclr(int c);               // every button's dot colour; no redraw
  void settextclr(int c) { TextClr = c; }
  int btnhit();                        // item (from 1) under the pointer, 0 for none
  void selectbtn(int no);              // 1..NumItems; other values change nothing
  int btnselected() const { return BtnSel; }
  void btnclear();
  // Waits for a click on a button (selects it: 1), Enter (1) or Esc (0);
  // other keys are read and ignored.  0 at once when the panel is hidden.
  int checkforevent();

  int numitems() const { return NumItems; }
  const char* item(int i) const { return i >= 1 && i <= NumItems ? Items[i - 1].c_str() : nullptr; }
  rbutton& radio(int i) { return *Buttons[i - 1]; }

 private:
  std::optional<rbutton> Buttons[kMaxItems];
  std::string Header;
  std::string Items[kMaxItems];
  int NumItems = 0;
  int TextClr = 15;
  int BtnSel = 0;
};

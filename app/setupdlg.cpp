/*
 * Runs the Setup menu's modal dialogs. The port, rate and terminal choosers build a radio panel
 * and share run_chooser. The two forms have loops of their own around a focus number, edit working
 * copies, and write to CurStat only after Done, so Quit, Esc or the program's end leaves the
 * record as it was. The loops wait for the mouse button to come up, so that one press acts once.
 */
#include "app/setupdlg.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "comm/rates.h"
#include "gui/button.h"
#include "gui/gmouse.h"
#include "gui/instrn.h"
#include "gui/keyboard.h"
#include "gui/modal.h"
#include "gui/panel.h"
#include "gui/radiopanel.h"
#include "gui/rbutton.h"
#include "host/events.h"
#include "host/graphics.h"

namespace {

constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kUp = 256 + 72;
constexpr int kDown = 256 + 80;
constexpr int kLeft = 256 + 75;
constexpr int kRight = 256 + 77;

// Sleeps until the left button is up (or the program is asked to end).
void wait_release() {
  for (;;) {
    const uint64_t seen = host::activity();
    if (!mouse.getbutton(1) || quitting()) return;
    host::wait_activity(seen, 100);
  }
}

// What the dialog loop is to do next: the left button down, a key, or the
// program asked to end; sleeps until one of them.
enum class Input { Mouse, Key, Quit };
Input next_input() {
  for (;;) {
    // Read before the three tests, so that input arriving after them is not slept through. The
    // request to end is tested first and wins over waiting input.
    const uint64_t seen = host::activity();
    if (quitting()) return Input::Quit;
    if (mouse.getbutton(1)) return Input::Mouse;
    if (keyhit()) return Input::Key;
    host::wait_activity(seen, 1000);
  }
}

// A dialog's back panel and its labels in white, justified left and `vjust`,
// drawn with the pointer out of the way.
struct Label {
  int x, y;
  const char* text;
};
void show_back(panel& back, int vjust, std::initializer_list<Label> labels) {
  mouse.hide();
  {
    gsettings keep(true);
    back.show();
    setcolor(15);
    settextjustify(LEFT_TEXT, vjust);
    for (const Label& l : labels) outtextxy(l.x, l.y, l.text);
  }
  mouse.show();
}

}  // namespace

int run_chooser(radiopanel& p, int initial, bool esc_clears, bool release) {
  const int N = p.numitems();
  for (;;) {
    // The panel itself holds the current item, with 0 for none. From 0, Tab, Down and Up all go to
    // item 1. With four items, Tab on item 4 goes to 1 while Down stays on 4.
    const int n = p.btnselected();
    Input in = next_input();
    if (in == Input::Quit) {
      // The program's end counts as Esc, so a half-made choice is not returned.
      esc_clears ? p.btnclear() : p.selectbtn(initial);
      break;
    }
    if (in == Input::Mouse) {
      if (const int b = p.btnhit()) {
        p.selectbtn(b);
        if (release) wait_release();
        break;
      }
      // Without this wait the held button would make next_input report the same press again and
      // again.
      wait_release();  // a press beside the items does nothing
      continue;
    }
    const int k = getkey();
    if (k == kTab) {
      p.selectbtn(n >= N ? 1 : n + 1);
    } else if (k == kDown) {
      p.selectbtn(n >= N ? N : n + 1);
    } else if (k == kUp) {
      p.selectbtn(n <= 1 ? 1 : n - 1);
    } else if (k == kEnter) {
      break;
    } else if (k == kEsc) {
      esc_clears ? p.btnclear() : p.selectbtn(initial);
      break;
    }
  }
  p.hide();
  return p.btnselected();
}

int set_port(int dp) {
  radiopanel p(30, 30, 100, 20, 1, "Set CommPort", "COM1:,COM2:,COM3:,COM4:", 1);
  p.selectbtn(dp);
  p.show();
  // With esc_clears false, Esc gives back the current port and not 0.
  return run_chooser(p, dp, false, false);
}

int set_baud(int db) {
  radiopanel p(30, 30, 100, 20, 1, "Set Baud Rate", kRateList, 1);
  const long rate = rate_of(db);
  // Items count from 1 and kRates from 0, hence i + 1 here and - 1 in the return: 57600 is item 7,
  // kRates[6].
  int initial = 7;  // 57600 for a rate that is no item
  for (int i = 0; i < kNumRates; ++i)
    if (kRates[i] == rate) initial = i + 1;
  p.selectbtn(initial);
  p.show();
  const int item = run_chooser(p, initial, false, false);
  // An item outside the list falls back to `initial`, which keeps the index inside kRates.
  return static_cast<int>(kRates[(item >= 1 && item <= kNumRates ? item : initial) - 1]);
}

int set_term(int dt) {
  radiopanel p(30, 30, 100, 20, 1, "Set Terminal", "ANSI,VT100,ASCII", 1);
  p.selectbtn(dt);
  p.show();
  return run_chooser(p, dt, false, false);
}

// ---- Misc Parms ---------------------------------------------------------------

void SetParms(DEFAULTS& CurStat) {
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  panel back(cx - 79, cy - 53, 166, 115, 2, 1, 1, 1);
  // Items of the focus: 1-3 parity, 4-5 data bits, 6-7 stop bits, 8 Done, 9 Quit.
  const int bx[7] = {cx - 70, cx - 10, cx + 50, cx - 70, cx - 10, cx - 70, cx - 10};
  const int by[7] = {cy - 34, cy - 34, cy - 34, cy - 4, cy - 4, cy + 26, cy + 26};
  std::unique_ptr<rbutton> rb[7];
  for (int i = 0; i < 7; ++i) rb[i] = std::make_unique<rbutton>(bx[i], by[i], 5, 4, 0);
  button done(cx - 73, cy + 44, 40, 12, 1, 7, 1, 0, "Done", 0);
  button quit(cx + 41, cy + 44, 40, 12, 1, 7, 1, 0, "Quit", 0);

  show_back(back, CENTER_TEXT,
            {{cx - 70, cy - 45, "Parity:"},
             {cx - 61, cy - 34, "None"},
             {cx - 1, cy - 34, "Even"},
             {cx + 59, cy - 34, "Odd"},
             {cx - 70, cy - 15, "Data Bits:"},
             {cx - 61, cy - 4, "7"},
             {cx - 1, cy - 4, "8"},
             {cx - 70, cy + 15, "Stop Bits:"},
             {cx - 61, cy + 26, "1"},
             {cx - 1, cy + 26, "2"}});
  for (auto& b : rb) b->show();
  done.show();
  quit.show();

  // Working values; the group of each radio button and the value it stands for.
  int value[3] = {CurStat.Parity, CurStat.DataB, CurStat.StopB};
  const int group[7] = {0, 0, 0, 1, 1, 2, 2};
  const int meaning[7] = {0, 1, 2, 7, 8, 1, 2};
  // Button 4, labelled 8, has group 1 and meaning 8, so it is chosen while value[1] is 8. A record
  // value that no button stands for leaves its group without a dot, and Done writes it back
  // unchanged.
  auto chosen = [&](int i) { return value[group[i]] == meaning[i]; };
  for (int i = 0; i < 7; ++i)
    if (chosen(i)) rb[i]->select();

  // Showing a radio button draws it without its dot, so a chosen one must be selected again. An
  // unchosen one thereby loses the dot that focus_on gave it.
  auto unfocus = [&](int f) {
    if (f <= 7) {
      rb[f - 1]->chgclr(4);
      rb[f - 1]->show();
      if (chosen(f - 1)) rb[f - 1]->select();
    } else {
      button& b = f == 8 ? done : quit;
      b.setextclr(15);
      b.show();
    }
  };
  // The focused radio button gets a dot even if it is not the chosen one. `value` stays as it is
  // until choose is called.
  auto focus_on = [&](int f) {
    if (f <= 7) {
      rb[f - 1]->chgclr(7);
      rb[f - 1]->show();
      rb[f - 1]->select();
    } else {
      button& b = f == 8 ? done : quit;
      b.setextclr(8);
      b.show();
    }
  };
  // A radio button chosen: the others of its group lose their dots.
  auto choose = [&](int i) {
    for (int j = 0; j < 7; ++j)
      if (group[j] == group[i] && j != i && rb[j]->is_selected()) rb[j]->show();
    value[group[i]] = meaning[i];
    rb[i]->chgclr(8);
    rb[i]->show();
    rb[i]->select();
  };
  auto press = [&](int f) {
    button& b = f == 8 ? done : quit;
    b.setextclr(8);
    b.select();
  };

  // Indexed by the focus, with entry 0 unused; an entry equal to its own index means there is
  // nowhere to go. Odd (3) has no data-bits button below it, so down[3] is 5, the button for 8.
  static const int up[10] = {0, 1, 2, 3, 1, 2, 4, 5, 6, 7};
  static const int down[10] = {0, 4, 5, 5, 6, 7, 8, 9, 8, 9};
  static const int left[10] = {0, 1, 1, 2, 4, 4, 6, 6, 8, 8};
  static const int right[10] = {0, 2, 3, 3, 5, 5, 7, 7, 9, 9};
  int focus = 1;
  int pressed = 0;  // 8 Done, 9 Quit
  while (!pressed) {
    Input in = next_input();
    // The highlight is removed before the input is looked at, so each key branch that keeps the
    // form open has to draw the focus or the choice again.
    unfocus(focus);
    if (in == Input::Quit) {
      pressed = 9;
      break;
    }
    if (in == Input::Mouse) {
      for (int i = 0; i < 7; ++i)
        if (rb[i]->hit()) {
          choose(i);
          focus = i + 1;
        }
      if (done.hit()) pressed = focus = 8;
      if (quit.hit()) pressed = focus = 9;
      if (pressed) press(pressed);
      wait_release();
      continue;
    }
    const int k = getkey();
    int to = focus;
    if (k == kUp) to = up[focus];
    if (k == kDown) to = down[focus];
    if (k == kLeft) to = left[focus];
    if (k == kRight) to = right[focus];
    // An arrow at the edge leaves `to` equal to `focus`, yet still comes here to restore the
    // highlight that unfocus removed.
    if (to != focus || k == kUp || k == kDown || k == kLeft || k == kRight) {
      focus = to;
      focus_on(focus);
    } else if (k == kEnter) {
      if (focus <= 7)
        choose(focus - 1);
      else
        press(pressed = focus);
    } else if (k == kEsc) {
      press(pressed = 9);
    } else {
      focus_on(focus);
    }
  }
  if (pressed == 8) {
    CurStat.Parity = value[0];
    CurStat.DataB = value[1];
    CurStat.StopB = value[2];
  }
  back.hide();
}

// ---- Directories ----------------------------------------------------------------

void SetDirs(DEFAULTS& CurStat) {
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  panel back(cx - 146, cy - 53, 292, 121, 2, 1, 1, 1);
  instrn field[3] = {instrn(cx - 142, cy - 33, 280, 10, 1, 7, 0),
                     instrn(cx - 142, cy, 280, 10, 1, 7, 0),
                     instrn(cx - 142, cy + 33, 280, 10, 1, 7, 0)};
  button done(cx - 140, cy + 52, 40, 10, 1, 7, 1, 0, "Done", 0);
  button quit(cx + 100, cy + 52, 40, 10, 1, 7, 1, 0, "Quit", 0);

  show_back(back, TOP_TEXT,
            {{cx - 142, cy - 42, "System Path"},
             {cx - 142, cy - 10, "Upload Path"},
             {cx - 142, cy + 25, "Download Path"}});
  const std::string paths[3] = {path_field(CurStat.SystPath), path_field(CurStat.ULPath),
                                path_field(CurStat.DLPath)};
  for (int i = 0; i < 3; ++i) {
    field[i].preset(paths[i].c_str());
    field[i].show();
  }
  done.show();
  quit.show();

  auto plain = [&] {
    for (button* b : {&done, &quit}) {
      b->setextclr(15);
      b->show();
    }
  };
  auto focused = [&](int f) {
    button& b = f == 4 ? done : quit;
    b.setextclr(8);
    b.show();
  };
  int focus = 1;
  int pressed = 0;  // 4 Done, 5 Quit
  // Each pass handles one input and then, if a path field has the focus, runs that field's editor.
  // The key that ended the editor is put back and steers the next pass: Enter in field 1 returns
  // as Down, which moves the focus to 2 and opens that editor.
  while (!pressed) {
    if (quitting()) {
      pressed = 5;
      break;
    }
    if (mouse.getbutton(1)) {
      plain();
      for (int i = 0; i < 3; ++i)
        if (field[i].hit()) focus = i + 1;
      if (done.hit()) pressed = focus = 4;
      if (quit.hit()) pressed = focus = 5;
      if (pressed) {
        button& b = pressed == 4 ? done : quit;
        b.setextclr(8);
        b.select();
      }
      wait_release();
    } else if (keyhit()) {
      const int k = getkey();
      if (focus <= 3 && k != kUp && k != kDown && k != kEsc) {
        putbk(k);  // typed ahead: the field's editor takes it
      } else {
        plain();
        if (k == kUp && focus > 1) --focus;
        if (k == kDown && focus < 5) ++focus;
        if (focus >= 4) focused(focus);
        if (k == kEnter && focus >= 4) {
          pressed = focus;
          (pressed == 4 ? done : quit).select();
        } else if (k == kEsc) {
          pressed = focus = 5;
          quit.setextclr(8);
          quit.select();
        }
      }
    } else if (focus >= 4) {
      const uint64_t seen = host::activity();
      // The input is tested again because the tests above ran before `seen` was read. With the
      // focus on a field there is no wait here, as control goes on to getinput.
      if (!keyhit() && !mouse.getbutton(1) && !quitting()) host::wait_activity(seen, 1000);
    }
    // Once a button is pressed the editor must not open again, or the form would not close at
    // once.
    if (!pressed && focus <= 3) {
      instrn& f = field[focus - 1];
      f.getinput(0);
      const int last = f.lastkey();
      if (last == kEsc) putbk(kEsc);
      else if (last == 80 || last == kEnter) putbk(kDown);
      else if (last == 72) putbk(kUp);
    }
  }
  if (pressed == 4) {
    char* dirs[3] = {CurStat.SystPath, CurStat.ULPath, CurStat.DLPath};
    for (int i = 0; i < 3; ++i) {
      char text[256] = {};
      field[i].gettext(text);
      // The first 29 characters, NUL-filled to the field's 40 bytes.
      std::memset(dirs[i], 0, kPathSize);
      // The copy brings no terminating NUL; the fill before it supplies one and also clears the
      // tail of a longer old path.
      std::memcpy(dirs[i], text, strnlen(text, 29));
    }
  }
  back.hide();
}

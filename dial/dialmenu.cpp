/*
 * Shows a phone list as rows of name buttons over a bar of eight commands, and dials, edits and
 * stores its entries. Dial_Menu() builds a directory object and stays in run() until the window
 * closes. Mouse and keys only move the focus, mark names or press command buttons; a later step of
 * the same loop pass finds the pressed buttons and calls their methods. Those work on List and on
 * Names, its parallel row of buttons, which must be kept in step. A successful call changes the
 * caller's settings and port and presses Quit.
 */
#include "dial/dialmenu.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "comm/commport.h"
#include "dial/dialer.h"
#include "dial/pledit.h"
#include "gui/button.h"
#include "gui/filedlg.h"
#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "gui/panel.h"
#include "host/clock.h"
#include "host/events.h"
#include "host/graphics.h"
#include "xfer/tones.h"

namespace {

constexpr int kCommands = 8;
enum { DIAL = 1, EDIT, DELETE, ADD, LOAD, SAVE, TOGGLE, QUIT };
const char* const kCaptions[kCommands] = {"~Dial", "~Edit", "Dele~te", "~Add",
                                          "~Load", "~Save", "To~ggle", "~Quit"};
// Alt+D, Alt+E, Alt+T, Alt+A, Alt+L, Alt+S, Alt+G, Alt+Q.
const int kHotKeys[kCommands] = {288, 274, 276, 286, 294, 287, 290, 272};

constexpr int kDown = 336, kUp = 328, kEsc = 27, kTab = 9, kEnter = 13, kSpace = 32;

int file_dialog(std::string& Filename, const char* Prompt) { return Get_Filename(Filename, Prompt); }
filequestion g_ask = file_dialog;
std::string g_notice;

// Rows are 14 pixels apart: entry 0 starts at 42, entry 3 at 84. edit() repeats this spacing in
// its own coordinates, so change both together.
int entry_y(int i) { return 42 + 14 * i; }

void text(int x, int y, int horiz, const char* s) {
  setcolor(15);
  settextjustify(horiz, CENTER_TEXT);
  outtextxy(x, y, s);
}

// Names[i] belongs to List[i], and the used slots run from 0 without a gap. Loops over the rows
// stop at the first null button, so a method that takes an entry out has to close the hole.
class directory {
public:
  directory(commport* comm, DEFAULTS* cur)
      : COMM(comm), CurStat(cur), Window(30, 23, 580, 394, 1, 1, 7, 1) {}
  ~directory() {
    dropbuttons();
    for (button*& b : Commands) delete b;
  }
  void run();

private:
  bool open();
  bool buildbuttons();
  void dropbuttons();
  void headings();
  void values(int i);
  void redraw();
  void notice(const std::string& s);
  void focus_entry(int to);
  void focus_command(int to, bool press);
  void toggle_mark(int i);
  void restate(int i);
  bool marked(int i) { return Names[i] && Names[i]->is_selected(); }
  int count() const {
    int n = 0;
    while (n < kListEntries && Names[n]) ++n;
    return n;
  }
  button* make_name(int i);
  bool save_to(const std::string& file);

  void dial();
  void edit();
  void remove();
  void add();
  void load();
  void save();

  commport* COMM;
  DEFAULTS* CurStat;
  panel Window;
  button* Commands[kCommands] = {};
  // One slot more than List, never filled, so that a full list still ends in a null.
  button* Names[kListEntries + 1] = {};
  List_Entry List[kListEntries];
  std::string CurFile = kPhoneFile;
  std::string FileName;
  // EFocus counts entries from 0; CFocus counts commands from 1, with 0 for none yet. View is 0
  // for line settings, 1 for statistics.
  int EFocus = 0, CFocus = 0, View = 0;
  bool Closing = false;
};

button* directory::make_name(int i) {
  return new (std::nothrow) button(34, entry_y(i), 240, 10, 1, 7, 1, 0, List[i].Name, 0);
}

bool directory::buildbuttons() {
  for (int i = 0; i < kListEntries && List[i].Name[0]; ++i) {
    // The button shows the name as the record holds it, cut to its field.
    char name[30];
    std::memcpy(name, List[i].Name, 29);
    name[29] = 0;
    // Writing all 30 bytes back leaves the record's name with a zero at index 29 even if it came
    // without one.
    std::memcpy(List[i].Name, name, 30);
    Names[i] = make_name(i);
    if (!Names[i]) {
      mouse.hide();
      text(321, 220, CENTER_TEXT, "Not enough memory to create list!");
      mouse.show();
      delay(1000);
      return false;
    }
  }
  return true;
}

void directory::dropbuttons() {
  for (button*& b : Names) {
    delete b;
    // The null matters as much as the delete: the row loops and marked() would otherwise use a
    // freed button.
    b = nullptr;
  }
}

void directory::headings() {
  gsettings keep(true);
  if (View == 0) {
    const struct { int x; const char* t; } h[] = {
        {34, "Name"}, {286, "Phone #"}, {448, "Baud"}, {510, "Term"}, {564, "Parms"}};
    for (auto& c : h) text(c.x, 31, LEFT_TEXT, c.t);
  } else {
    const struct { int x; const char* t; } h[] = {{34, "Name"}, {286, "Times Calld"},
                                                 {385, "Last Call"}, {470, "ALO"},
                                                 {507, "ALI"}, {544, "Duplex"}};
    for (auto& c : h) text(c.x, 31, LEFT_TEXT, c.t);
  }
  setcolor(8);
  setlinestyle(SOLID_LINE, 1, THICK_WIDTH);
  line(34, 37, 604, 37);
}

void directory::values(int i) {
  gsettings keep(true);
  const List_Entry& e = List[i];
  int y = entry_y(i) + 5;
  if (View == 0) {
    text(286, y, LEFT_TEXT, field(e.Number).c_str());
    text(448, y, LEFT_TEXT, field(e.Baud).c_str());
    text(510, y, LEFT_TEXT, field(e.Term).c_str());
    text(572, y, LEFT_TEXT, field(e.Parms).c_str());
  } else {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", e.NumCalls);
    text(326, y, CENTER_TEXT, buf);
    std::snprintf(buf, sizeof buf, "%d/%d/%d", e.LastCall.da_mon, e.LastCall.da_day,
                  e.LastCall.da_year);
    text(421, y, CENTER_TEXT, buf);
    text(482, y, CENTER_TEXT, e.ALFot ? "Yes" : "No");
    text(519, y, CENTER_TEXT, e.ALFin ? "Yes" : "No");
    text(568, y, CENTER_TEXT, e.Duplex ? "Half" : "Full");
  }
}

bool directory::open() {
  for (int k = 0; k < kCommands; ++k) {
    Commands[k] = new (std::nothrow) button(45 + 70 * k, 400, 52, 10, 1, 7, 1, 0, kCaptions[k], 0);
    if (!Commands[k]) return false;
    Commands[k]->sethkhiclr(10);
    Commands[k]->setextclr(15);
  }
  mouse.hide();
  Window.show();
  for (button* b : Commands) b->show();
  headings();
  mouse.show();

  PLload(List, kPhoneFile);
  CurFile = kPhoneFile;
  if (!buildbuttons()) return false;
  mouse.hide();
  for (int i = 0; Names[i]; ++i) {
    Names[i]->show();
    values(i);
  }
  mouse.show();
  return true;
}

void directory::redraw() {
  mouse.hide();
  Window.show();
  for (button* b : Commands) b->show();
  headings();
  // Each name returns to its plain colours through show(), so marks and the focus colour are lost
  // on a redraw.
  for (int i = 0; Names[i]; ++i) {
    Names[i]->setbkgclr(7);
    Names[i]->setextclr(15);
    Names[i]->show();
    values(i);
  }
  mouse.show();
}

// A one-line message over the window, in its own grey, for a moment.
void directory::notice(const std::string& s) {
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  int w = 8 * static_cast<int>(s.size()) + 16;
  if (w > 600) w = 600;
  g_notice = s;
  gsettings keep(true);
  panel p(cx - w / 2, cy - 10, w, 20, 2, 1, 7, 1);
  mouse.hide();
  p.show();
  text(cx, cy, CENTER_TEXT, s.c_str());
  mouse.show();
  delay(2000);
  p.hide();
}

void directory::restate(int i) {
  if (!Names[i]) return;
  mouse.hide();
  if (Names[i]->is_selected())
    Names[i]->select();
  else
    Names[i]->show();
  mouse.show();
}

void directory::focus_entry(int to) {
  if (Names[EFocus]) {
    Names[EFocus]->setextclr(15);
    restate(EFocus);
  }
  EFocus = to;
  if (Names[EFocus]) {
    Names[EFocus]->setextclr(8);
    restate(EFocus);
  }
}

void directory::toggle_mark(int i) {
  if (!Names[i]) return;
  mouse.hide();
  if (Names[i]->is_selected()) {
    Names[i]->setbkgclr(7);
    Names[i]->show();
  } else {
    Names[i]->setbkgclr(12);
    Names[i]->select();
  }
  mouse.show();
}

void directory::focus_command(int to, bool press) {
  mouse.hide();
  if (CFocus) {
    button* old = Commands[CFocus - 1];
    old->setextclr(15);
    if (old->is_selected())
      old->select();
    else
      old->show();
  }
  CFocus = to;
  button* b = Commands[CFocus - 1];
  b->setextclr(8);
  if (press || b->is_selected())
    b->select();
  else
    b->show();
  mouse.show();
}

bool directory::save_to(const std::string& file) {
  std::string why;
  if (PLsave(List, file, why)) return true;
  notice("Cannot save " + file + ": " + why);
  return false;
}

void directory::dial() {
  bool any = false;
  for (int i = 0; Names[i]; ++i) any = any || marked(i);
  // With nothing marked, the endless loop below would turn without dialing.
  if (!any) return;
  for (;;) {
    for (int i = 0; Names[i]; ++i) {
      if (marked(i)) {
        List_Entry& e = List[i];
        // Restored after a failed attempt, so an entry without a usable rate falls back on the
        // original one: from 9600, a failed entry at 2400 leaves 9600 for the next.
        int before = CurStat->Baud;
        CurStat->Baud = entry_rate(e, before);
        COMM->chgbaud(CurStat->Baud);
        if (Try_Dial(COMM, field(e.Number).c_str(), field(e.Name).c_str())) {
          e.NumCalls = static_cast<int16_t>(e.NumCalls + 1);
          std::tm t = host::local_time();
          e.LastCall.da_year = static_cast<int16_t>(t.tm_year + 1900);
          e.LastCall.da_day = static_cast<int8_t>(t.tm_mday);
          e.LastCall.da_mon = static_cast<int8_t>(t.tm_mon + 1);
          apply_entry(e, *CurStat);
          COMM->chgsettings(CurStat->Parity, CurStat->DataB, CurStat->StopB);
          TnUp();
          // Ends the loop in run() the normal way, so the new call count and date go out with the
          // closing save.
          focus_command(QUIT, true);
          return;
        }
        CurStat->Baud = before;
        COMM->chgbaud(before);
      }
      // A key that interrupts Try_Dial() stays in the keyboard buffer and is read here: Escape
      // ends the rounds, another key only cuts that attempt short.
      if (keyhit() && getkey() == kEsc) return;
    }
  }
}

void directory::edit() {
  for (int i = 0; Names[i]; ++i) {
    if (!marked(i) || !PLedit(List[i])) continue;
    delete Names[i];
    Names[i] = make_name(i);
    if (!Names[i]) {
      notice("Not enough memory to create list!");
      // The null slot would cut off the entries after it, so the window closes unsaved instead of
      // going on.
      Closing = true;
      return;
    }
    mouse.hide();
    Names[i]->show();
    gsettings keep;
    setfillstyle(SOLID_FILL, 7);
    // Clears the value columns of this row first, or the old text would show through the new.
    bar(286, 43 + 14 * i, 604, 51 + 14 * i);
    values(i);
    mouse.show();
  }
}

void directory::remove() {
  // The first pass empties the marked entries and leaves holes; marks are read from the buttons,
  // so it comes before any move.
  for (int i = 0; i < kListEntries; ++i) {
    if (!marked(i)) continue;
    delete Names[i];
    Names[i] = nullptr;
    List_Entry& e = List[i];
    e.Name[0] = e.Number[0] = e.Baud[0] = e.Term[0] = e.Parms[0] = 0;
  }
  // The second pass fills each hole from the next used slot. With A B C D and B, C removed, slot 1
  // takes D from slot 3; slot 2 then finds nothing behind it and the loop stops.
  for (int p = 0; p < kListEntries; ++p) {
    if (Names[p]) continue;
    int q = p + 1;
    while (q < kListEntries && !Names[q]) ++q;
    if (q >= kListEntries) break;
    Names[p] = Names[q];
    Names[q] = nullptr;
    Names[p]->moveto(34, entry_y(p));
    List[p] = List[q];
    List_Entry& old = List[q];
    old.Name[0] = old.Number[0] = old.Baud[0] = old.Term[0] = old.Parms[0] = 0;
  }
  redraw();
  int n = count();
  // The old index may lie past the end now; the last entry takes the focus, or 0 if the list is
  // empty.
  EFocus = n > 0 ? n - 1 : 0;
}

void directory::add() {
  int i = count();
  if (i >= kListEntries) return;
  PLblank(List[i]);
  Names[i] = make_name(i);
  if (!Names[i]) {
    notice("Not enough memory to create list!");
    return;
  }
  mouse.hide();
  Names[i]->show();
  values(i);
  mouse.show();
}

void directory::load() {
  FileName = kPhoneFile;
  if (!g_ask(FileName, "Load which file?") || FileName.empty()) return;
  // Read into a copy, so a file that is refused leaves the present list and its buttons untouched.
  List_Entry scratch[kListEntries];
  if (PLload(scratch, FileName.c_str()) != 1) {
    notice("Not a phone list: " + FileName);
    return;
  }
  std::memcpy(List, scratch, sizeof List);
  CurFile = FileName;
  dropbuttons();
  if (!buildbuttons()) {
    Closing = true;  // the window closes without saving
    return;
  }
  redraw();
  EFocus = 0;
}

void directory::save() {
  FileName = kPhoneFile;
  if (!g_ask(FileName, "Save to what file?") || FileName.empty()) return;
  // A file that cannot be written does not become the one the list goes to.
  if (save_to(FileName)) CurFile = FileName;
}

void directory::run() {
  if (!open()) {
    mouse.hide();
    Window.hide();
    mouse.show();
    return;
  }
  while (!Commands[QUIT - 1]->is_selected() && !Closing) {
    // Read before the input is polled, so that activity arriving during this pass counts as new
    // for the wait at the end.
    uint64_t seen = host::activity();
    bool busy = false;
    if (mouse.getbutton(1)) {
      busy = true;
      for (int i = 0; Names[i]; ++i) {
        if (Names[i]->hit()) {
          focus_entry(i);
          toggle_mark(i);
          break;
        }
      }
      for (int k = 0; k < kCommands; ++k)
        if (Commands[k]->hit()) focus_command(k + 1, true);
      // Waits for the release, so that one press of the button toggles a mark once.
      while (mouse.btnpressed()) {
        uint64_t s = host::activity();
        if (mouse.btnpressed()) host::wait_activity(s, 100);
      }
    }
    if (keyhit()) {
      busy = true;
      int key = getkey();
      int n = count();
      if (key == kDown) {
        if (EFocus + 1 < n) focus_entry(EFocus + 1);
      } else if (key == kUp) {
        if (EFocus > 0) focus_entry(EFocus - 1);
      } else if (key == kSpace) {
        // A redraw resets the focus colour without moving EFocus, so it is painted again before
        // the mark changes.
        focus_entry(EFocus);
        toggle_mark(EFocus);
      } else if (key == kTab) {
        // Wraps round: 0 goes to 1, 7 to 8 and 8 back to 1.
        focus_command(CFocus % kCommands + 1, false);
      } else if (key == kEnter) {
        if (CFocus) focus_command(CFocus, true);
      } else if (key == kEsc) {
        focus_command(QUIT, true);
      } else {
        for (int k = 0; k < kCommands; ++k)
          if (key == kHotKeys[k]) focus_command(k + 1, true);
      }
    }
    // Quit is left out because the outer loop tests it. Closing stops the remaining commands once
    // a button could not be made.
    for (int k = DIAL; k <= TOGGLE && !Closing; ++k) {
      button* b = Commands[k - 1];
      if (!b->is_selected()) continue;
      busy = true;
      mouse.hide();
      // Released before the command runs; a button left selected would run again on the next pass.
      b->show();
      mouse.show();
      switch (k) {
        case DIAL: dial(); break;
        case EDIT: edit(); break;
        case DELETE: remove(); break;
        case ADD: add(); break;
        case LOAD: load(); break;
        case SAVE: save(); break;
        case TOGGLE:
          View = 1 - View;
          redraw();
          break;
      }
    }
    if (!busy) host::wait_activity(seen, 1000);
  }
  bool save = !Closing;
  dropbuttons();
  if (save) save_to(CurFile);
  mouse.hide();
  Window.hide();
  mouse.show();
}

}  // namespace

void set_dial_file_question(filequestion ask) { g_ask = ask ? ask : file_dialog; }

const std::string& dial_notice() { return g_notice; }

int entry_rate(const List_Entry& e, int dflt) {
  std::string b = field(e.Baud);
  // Digits only, six at most, so the value fits an int: "115200" is taken, while an empty text or
  // "1200x" gives dflt.
  if (b.empty() || b.find_first_not_of("0123456789") != std::string::npos || b.size() > 6)
    return dflt;
  long v = std::atol(b.c_str());
  return v > 0 ? static_cast<int>(v) : dflt;
}

// Leaves the rate alone; dial() has set it through entry_rate() before the call.
void apply_entry(const List_Entry& e, DEFAULTS& d) {
  d.Duplex = e.Duplex;
  d.ILft = e.ALFin;
  d.OLft = e.ALFot;
  std::string p = field(e.Parms);
  if (p.size() >= 1) {
    // The position in this string is the parity code. "E71" gives parity 1, 7 data bits and 1 stop
    // bit; "N9" gives parity 0 and keeps the other two settings.
    const char* letters = "NEOMS";
    const char* at = std::strchr(letters, std::toupper(static_cast<unsigned char>(p[0])));
    // strchr also finds the closing zero of the string, which the test of *at rules out.
    if (at && *at) d.Parity = static_cast<int>(at - letters);
  }
  if (p.size() >= 2 && p[1] >= '5' && p[1] <= '8') d.DataB = p[1] - '0';
  if (p.size() >= 3 && (p[2] == '1' || p[2] == '2')) d.StopB = p[2] - '0';
  std::string t = field(e.Term);
  if (t.size() >= 2) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[1])));
    if (c == 'N') d.Term = 1;
    if (c == 'T') d.Term = 2;
    if (c == 'S') d.Term = 3;
  }
}

void Dial_Menu(commport* COMM, DEFAULTS* CurStat) {
  directory d(COMM, CurStat);
  d.run();
}

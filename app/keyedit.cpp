/*
 * Lets the user view, retype, load and save key macros in a modal dialog that works straight on
 * the shared KeyTable. The pressed buttons are its state: the chosen keys and the one modifier
 * pick codes from keys, and each_pressed hands them in turn to the view or edit dialog.
 * display_form and parse_form turn macro bytes into text that can be typed, and back. A retyped
 * macro is in force as soon as Enter stores it, but reaches the table file only through Save.
 */
#include "app/keyedit.h"

#include <cstring>
#include <iostream>
#include <string>

#include "app/keytable.h"
#include "app/say.h"
#include "gui/button.h"
#include "gui/gmouse.h"
#include "gui/instrn.h"
#include "gui/keyboard.h"
#include "gui/modal.h"
#include "gui/panel.h"
#include "host/events.h"
#include "host/graphics.h"

namespace keyedit {

// Home is button 13, so its plain code is keys[13] = 0x147 = 327, the entry Set_Ttable fills with
// ESC [ 1 ~ for ANSI and VT100. The order within a group must match kLabels in Edit_Ttable.
const int keys[100] = {
    // plain
    0x13B, 0x13C, 0x13D, 0x13E, 0x13F, 0x140, 0x141, 0x142, 0x143, 0x144, 0, 0,
    0x152, 0x147, 0x149, 0x153, 0x14F, 0x151, 0x148, 0x150, 0x14B, 0x14D, 0, 0, 0,
    // Alt
    0x168, 0x169, 0x16A, 0x16B, 0x16C, 0x16D, 0x16E, 0x16F, 0x170, 0x171, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // Shift
    0x154, 0x155, 0x156, 0x157, 0x158, 0x159, 0x15A, 0x15B, 0x15C, 0x15D, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // Ctrl
    0x15E, 0x15F, 0x160, 0x161, 0x162, 0x163, 0x164, 0x165, 0x166, 0x167, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// ESC [ A comes out as \[[A, since 27 + 64 = 91 is the code of [. The length is tested before each
// byte, so a control byte met at 29 characters makes the result 31 long.
std::string display_form(const char* entry, int size) {
  std::string out;
  for (int i = 0; i < size && entry[i] != '\0' && out.size() < 30; ++i) {
    const unsigned char b = static_cast<unsigned char>(entry[i]);
    if (b < 32) {
      out += '\\';
      out += static_cast<char>(b + 64);
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// \M gives 77 - 64 = 13. A backslash at the end, or before a character outside @ to _, is kept as
// itself. At most size - 1 bytes are stored, which leaves room for the NUL.
void parse_form(const std::string& text, char* entry, int size) {
  int n = 0;
  for (size_t i = 0; i < text.size() && n < size - 1; ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] >= '@' && text[i + 1] <= '_') {
      entry[n++] = static_cast<char>(text[i + 1] - 64);
      ++i;
    } else {
      entry[n++] = c;
    }
  }
  entry[n] = '\0';
}

}  // namespace keyedit

namespace {

constexpr int kEnter = 13, kEsc = 27;
constexpr int kAltD = 0x120, kAltE = 0x112, kAltS = 0x11F, kAltL = 0x126, kAltV = 0x12F;
constexpr int kFieldChars = 24;   // what the view and edit fields hold

char* entry_of(int c) { return KeyTable + c * kKeyEntrySize; }

// The panel and field both entry dialogs use, with their two lines of text.
struct EntryDialog {
  EntryDialog(const char* top, const char* bottom)
      : cx(getmaxx() / 2), cy(getmaxy() / 2),
        Frame(cx - 130, cy - 26, 260, 52, 2, 1, 7, 1),
        Field(cx - 100, cy - 8, 200, 15, 1, 7, 0) {
    Frame.show();
    say(cx, cy - 18, top);
    say(cx, cy + 18, bottom);
  }
  void preset(int c) {
    std::string form = keyedit::display_form(entry_of(c), kKeyEntrySize);
    if (form.size() > kFieldChars) form.resize(kFieldChars);
    Field.preset(form.c_str());
    Field.show();
  }
  void close() {
    mouse.hide();
    Field.hide();
    Frame.hide();
    mouse.show();
  }
  // Declared before Frame and Field, because members are initialised in this order and both take
  // their position from cx and cy.
  int cx, cy;
  panel Frame;
  instrn Field;
};

}  // namespace

void ViewTableEntry(int c) {
  if (c == 0) return;
  EntryDialog d("The Macro is:", "Press [Esc] to quit.");
  d.preset(c);
  for (;;) {
    uint64_t seen = host::activity();
    if (quitting()) break;
    if (keyhit()) {
      if (getkey() == kEsc) break;
      continue;
    }
    host::wait_activity(seen, 1000);
  }
  d.close();
}

void EditTableEntry(int c) {
  if (c == 0) return;
  EntryDialog d("Please enter the new macro", "or press [Esc] to quit.");
  d.preset(c);
  int how = 0;
  do {
    d.Field.getinput(0);
    how = d.Field.lastkey();
  } while (how != kEnter && how != kEsc && !quitting());
  // A last key other than Enter leaves the entry as it was.
  if (how == kEnter) {
    char text[64] = {};
    d.Field.gettext(text);
    // kKeyMacroMax + 1 is the 31 bytes of one entry, so a long text cannot run into the next key's
    // macro.
    keyedit::parse_form(text, entry_of(c), kKeyMacroMax + 1);
  }
  d.close();
}

void Edit_Ttable(int Term, const char* Path) {
  using keyedit::keys;
  const int cx = getmaxx() / 2, cy = getmaxy() / 2;
  panel Frame(cx - 197, cy - 72, 394, 144, 2, 1, 7, 1);
  button View(cx - 190, cy + 54, 40, 12, 1, 7, 1, 0, "~View", 0);
  button Edit(cx - 138, cy + 54, 40, 12, 1, 7, 1, 0, "~Edit", 0);
  button Done(cx - 48, cy + 54, 92, 12, 1, 7, 1, 0, "~Done", 0);
  button Save(cx + 98, cy + 54, 40, 12, 1, 7, 1, 0, "~Save", 0);
  button Load(cx + 150, cy + 54, 40, 12, 1, 7, 1, 0, "~Load", 0);
  button* commands[] = {&View, &Edit, &Done, &Save, &Load};
  for (button* b : commands) b->sethkhiclr(10);

  Frame.show();
  static const char* const kNames[] = {"ANSI", "VT100", "ASCII"};
  std::string title = "\xC4\xC4\xC4 Edit ";
  if (Term >= 1 && Term <= 3) title += kNames[Term - 1];
  title += " Macro Table \xC4\xC4\xC4";
  say(cx, cy - 65, title.c_str());
  for (button* b : commands) b->show();

  // The 25 key buttons: F1-F12, the editing keys, the arrows, the modifiers.
  static const char* const kLabels[25] = {
      "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
      "Inst", "Home", "PgUp", "Del", "End", "PgDn", "\x18", "\x19", "\x1B", "\x1A",
      "Shft", "Ctrl", "Alt"};
  int kx[25], ky[25], kw[25];
  // F1 starts at cx - 190 and F12 at cx - 190 + 352 = cx + 162, so with a width of 28 the row ends
  // at cx + 190.
  for (int i = 0; i < 12; ++i) kx[i] = cx - 190 + 32 * i, ky[i] = cy - 46, kw[i] = 28;
  const int rows[3] = {cy - 13, cy + 4, cy + 21};
  for (int i = 0; i < 3; ++i) {
    kx[12 + i] = cx - 174, ky[12 + i] = rows[i], kw[12 + i] = 40;
    kx[15 + i] = cx - 126, ky[15 + i] = rows[i], kw[15 + i] = 40;
    kx[22 + i] = cx + 140, ky[22 + i] = rows[i], kw[22 + i] = 40;
  }
  const int ax[4] = {cx - 16, cx - 16, cx - 48, cx + 16};
  const int ay[4] = {cy - 13, cy + 21, cy + 4, cy + 4};
  for (int i = 0; i < 4; ++i) kx[18 + i] = ax[i], ky[18 + i] = ay[i], kw[18 + i] = 32;
  button* key[25];
  for (int i = 0; i < 25; ++i) {
    key[i] = new button(kx[i], ky[i], kw[i], 10, 1, 7, 1, 0, kLabels[i], 0);
    key[i]->show();
  }
  button& Shft = *key[22];
  button& Ctrl = *key[23];
  button& Alt = *key[24];
  // Presses the modifier given as true and releases the others, for which show() draws the button
  // unpressed again. The callers pass at most one true, so code_of has a single group to choose.
  auto setmods = [&](bool s, bool c, bool a) {
    for (auto [b, on] : {std::pair{&Shft, s}, {&Ctrl, c}, {&Alt, a}}) {
      if (on && !b->is_selected()) b->select();
      if (!on && b->is_selected()) b->show();
    }
  };
  auto releaseall = [&]() {
    for (button* b : key)
      if (b->is_selected()) b->show();
  };
  // The code of key button b in the group of the modifier pressed.
  auto code_of = [&](int b) {
    // The offsets follow the groups of keys: with Shift pressed, F1 gives keys[0 + 50] = 0x154.
    if (Alt.is_selected()) return keys[b + 25];
    if (Ctrl.is_selected()) return keys[b + 75];
    if (Shft.is_selected()) return keys[b + 50];
    return keys[b];
  };
  auto each_pressed = [&](void (*dialog)(int)) {
    for (int b = 0; b < 22; ++b) {
      if (!key[b]->is_selected()) continue;
      // F11 and F12 have the code 0, on which both dialogs return at once.
      dialog(code_of(b));
      key[b]->show();
    }
  };

  mouse.arm();
  mouse.show();
  while (!Done.is_selected() && !quitting()) {
    const uint64_t seen = host::activity();
    bool acted = false;
    if (mouse.getbutton(1)) {
      for (int b = 0; b < 22; ++b)
        if (key[b]->hit() && !key[b]->is_selected()) key[b]->select();
      for (int m = 22; m < 25; ++m) {
        if (!key[m]->hit()) continue;
        // A click on the pressed modifier releases it; a click on another one moves the choice
        // there.
        const bool was = key[m]->is_selected();
        setmods(m == 22 && !was, m == 23 && !was, m == 24 && !was);
      }
      for (button* b : commands)
        if (b->hit()) b->select();
      waitrelease();
      acted = true;
    }
    if (keyhit()) {
      const int k = getkey();
      acted = true;
      if (k == kEnter || k == kEsc || k == kAltD) Done.select();
      else if (k == kAltE) Edit.select();
      else if (k == kAltS) Save.select();
      else if (k == kAltL) Load.select();
      else if (k == kAltV) View.select();
      else
        for (int j = 0; j < 100; ++j) {
          if (keys[j] != k) continue;
          // 0x154 is found at j = 50, which is button 0 in group 2, so F1 and Shft go down. A
          // plain code is in group 0 and releases the modifiers.
          if (!key[j % 25]->is_selected()) key[j % 25]->select();
          const int g = j / 25;
          setmods(g == 2, g == 3, g == 1);
        }
    }
    if (Edit.is_selected()) {
      each_pressed(EditTableEntry);
      // Done only after the dialogs, since code_of reads the modifiers for each key.
      setmods(false, false, false);
      Edit.show();
    }
    if (View.is_selected()) {
      each_pressed(ViewTableEntry);
      View.show();
    }
    if (Load.is_selected()) {
      // This replaces KeyTable, so macros retyped since the last Save are gone.
      Load_Ttable(Term, Path);
      releaseall();
      Load.show();
    }
    if (Save.is_selected()) {
      std::string why;
      if (!Save_Ttable(Term, Path, &why)) {
        // Told in the dialog's own style, on the title line, for a moment.
        const std::string line = "Cannot save: " + why;
        say(cx, cy + 38, line.substr(0, 46).c_str());
      }
      releaseall();
      Save.show();
    }
    // After an action the loop goes round at once to look for more input. seen was read before the
    // checks, so input that came since then ends the wait.
    if (!acted) host::wait_activity(seen, 500);
  }
  mouse.hide();
  Frame.hide();
  mouse.show();
  for (button* b : key) delete b;
}

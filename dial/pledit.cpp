/*
 * Runs a modal dialog that edits copies of one record and writes them back unless Quit is pressed
 * when the loop ends. Focus ties the parts together: run() moves it on clicks and keys, look()
 * redraws the item losing or gaining it, and edit_field() hands control to the focused text field.
 * A key that ends a field's editing is pushed back, so the next pass of the loop handles it like a
 * key typed outside a field. The pressed state of Done and Quit is what ends the loop.
 */
#include "dial/pledit.h"

#include <cstring>

#include "gui/button.h"
#include "gui/gmouse.h"
#include "gui/instrn.h"
#include "gui/keyboard.h"
#include "gui/panel.h"
#include "gui/rbutton.h"
#include "gui/selectbar.h"
#include "host/events.h"
#include "host/graphics.h"

namespace {

// run() compares getkey() with these codes, while lastkey() of a field is compared with the bare
// scan codes below. edit_field() converts between them: 72 becomes 328, which is 256 + 72.
constexpr int kUp = 328, kDown = 336, kTab = 9, kEnter = 13, kEsc = 27;
constexpr int kScanUp = 72, kScanDown = 80;
// The order is the focus order, and the code relies on it: up to PARMS are text fields, from RATE
// to PARMS they are select bars, and FULL to LFOUT are options.
enum { NAME = 1, NUMBER, RATE, TERM, PARMS, FULL, HALF, LFIN, LFOUT, DONE, QUIT };

// Copies at most n characters and fills the rest of the n with zero bytes.
template <std::size_t N>
void copy_n(char* dst, const char (&src)[N], std::size_t n) {
  std::size_t i = 0;
  // The i < N test ends the copy at the array's edge, because a record's text may fill its field
  // without a NUL.
  for (; i < n && i < N && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
}

// The source size is unknown here, so src needs a NUL or n readable characters. No NUL is added
// when the text fills all n bytes.
void copy_text(char* dst, const char* src, std::size_t n) {
  std::size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
}

void label(int x, int y, const char* s) {
  setcolor(15);
  settextjustify(LEFT_TEXT, CENTER_TEXT);
  outtextxy(x, y, s);
}

class editor {
public:
  explicit editor(List_Entry& e)
      : Entry(e),
        Window(236, 206, 208, 161, 2, 1, 7, 1),
        Name(240, 221, 176, 10, 1, 7, 0),
        Number(240, 249, 136, 10, 1, 7, 0),
        Rate(240, 277, 50, "300,1200,2400,19200,57600", 8, 10, 7, 7, 0),
        Term(317, 277, 50, "ANSI,VT100,ASCII", 8, 10, 7, 7, 0),
        Parms(391, 277, 34, "N81,E71,O71", 8, 10, 7, 7, 0),
        Full(245, 308, 5, 4, 0),
        Half(314, 308, 5, 4, 0),
        In(245, 335, 5, 4, 0),
        Out(314, 335, 5, 4, 0),
        Done(240, 350, 40, 12, 1, 7, 1, 0, "Done", 0),
        Quit(400, 350, 40, 12, 1, 7, 1, 0, "Quit", 0) {}
  int run();

private:
  bool on(int f) const {
    // Full covers every value but 1, so exactly one of the two duplex options is on even if the
    // record holds, say, 2.
    if (f == FULL) return Duplex != 1;
    if (f == HALF) return Duplex == 1;
    if (f == LFIN) return AlfIn != 0;
    if (f == LFOUT) return AlfOut != 0;
    return false;
  }
  rbutton* option(int f) {
    switch (f) {
      case FULL: return &Full;
      case HALF: return &Half;
      case LFIN: return &In;
      case LFOUT: return &Out;
      default: return nullptr;
    }
  }
  void dot(int f, bool focused);
  void look(int f, bool focus);  // the look with or without the focus
  void choose_duplex(int d);
  void toggle(int f);
  void edit_field();

  List_Entry& Entry;
  panel Window;
  instrn Name, Number;
  selectbar Rate, Term, Parms;
  rbutton Full, Half, In, Out;
  button Done, Quit;
  char name[30] = {}, number[20] = {}, rate[10] = {}, terminal[10] = {}, settings[5] = {};
  int Duplex = 0, AlfIn = 0, AlfOut = 0;
  int Focus = NAME;
};

void editor::dot(int f, bool focus) {
  rbutton* r = option(f);
  bool is_on = on(f);
  // One dot shows both state and focus: colour 8 is on with focus, 7 is off with focus, 4 is no
  // focus. An option that is off is still drawn with select() while focused, so the focus stays
  // visible.
  r->chgclr(focus ? (is_on ? 8 : 7) : 4);
  if (is_on || focus)
    r->select();
  else
    r->show();
}

void editor::look(int f, bool focus) {
  if (option(f)) {
    dot(f, focus);
  } else if (f == DONE || f == QUIT) {
    button& b = f == DONE ? Done : Quit;
    b.setextclr(focus ? 8 : 15);
    // button::show() clears the pressed state, so a pressed button must be redrawn with select()
    // or run() would miss the press.
    if (b.is_selected())
      b.select();
    else
      b.show();
  }
}

void editor::choose_duplex(int d) {
  Duplex = d;
  int chosen = d == 1 ? HALF : FULL, other = d == 1 ? FULL : HALF;
  dot(chosen, true);
  // The other option is drawn off without going through dot(), as the focus is on the chosen one.
  option(other)->chgclr(4);
  option(other)->show();
}

void editor::toggle(int f) {
  int& v = f == LFIN ? AlfIn : AlfOut;
  v = v ? 0 : 1;
  dot(f, true);
}

void editor::edit_field() {
  instrn* field = nullptr;
  char* copy = nullptr;
  std::size_t n = 0;
  // True for the select bars, which makes the downcast below valid; the two kinds of field are
  // read through different getinput() calls.
  bool bar = Focus >= RATE;
  switch (Focus) {
    case NAME: field = &Name; copy = name; n = 29; break;
    case NUMBER: field = &Number; copy = number; n = 19; break;
    case RATE: field = &Rate; copy = rate; n = 5; break;
    case TERM: field = &Term; copy = terminal; n = 5; break;
    case PARMS: field = &Parms; copy = settings; n = 3; break;
    default: return;
  }
  const char* text = bar ? static_cast<selectbar*>(field)->getinput() : field->getinput(0);
  copy_text(copy, text, n);
  int k = field->lastkey();
  // Leaving keys become focus moves for run(): Enter and Tab both go down. The down arrow does so
  // only for a plain field, not for a select bar.
  if (k == kScanUp) {
    putbk(kUp);
  } else if (k == kEnter || k == kTab || (!bar && k == kScanDown)) {
    putbk(kDown);
  } else if (k == kEsc) {
    putbk(kEsc);
  }
}

int editor::run() {
  copy_n(name, Entry.Name, 29);
  copy_n(number, Entry.Number, 19);
  copy_n(rate, Entry.Baud, 5);
  copy_n(terminal, Entry.Term, 5);
  copy_n(settings, Entry.Parms, 3);
  Duplex = Entry.Duplex;
  AlfIn = Entry.ALFin;
  AlfOut = Entry.ALFot;

  gsettings keep(true);
  mouse.hide();
  Window.show();
  label(240, 214, "Name:");
  label(240, 242, "Number:");
  label(240, 270, "Baud:");
  label(317, 270, "Term:");
  label(387, 270, "Parms:");
  label(240, 297, "Duplex:");
  label(254, 310, "Full");
  label(323, 310, "Half");
  label(240, 324, "Append Linefeeds:");
  label(254, 337, "In");
  label(323, 337, "Out");
  Name.preset(name);
  Number.preset(number);
  Rate.preset(rate);
  Term.preset(terminal);
  Parms.preset(settings);
  // What the fields can hold is what they show, and what Done writes back.
  copy_text(name, Name.buffer(), 29);
  copy_text(number, Number.buffer(), 19);
  copy_text(rate, Rate.buffer(), 5);
  copy_text(terminal, Term.buffer(), 5);
  copy_text(settings, Parms.buffer(), 3);
  Name.show();
  Number.show();
  Rate.show();
  Term.show();
  Parms.show();
  for (int f = FULL; f <= LFOUT; ++f) dot(f, false);
  Done.setextclr(15);
  Quit.setextclr(15);
  Done.show();
  Quit.show();
  mouse.show();

  for (;;) {
    if (Quit.is_selected()) break;
    if (Done.is_selected()) {
      if (name[0]) break;
      // Done needs a name: the button comes up again and the dialog goes on.
      mouse.hide();
      Done.show();
      mouse.show();
    }
    // Sampled before the input checks, so that activity arriving during them is not lost to the
    // wait at the end of the pass.
    uint64_t seen = host::activity();
    bool busy = false;

    if (mouse.getbutton(1)) {
      busy = true;
      mouse.hide();
      // The old item loses its focus look before the hit tests below can change Focus.
      look(Focus, false);
      bool dropdown = false;
      if (Name.hit()) {
        Focus = NAME;
      } else if (Number.hit()) {
        Focus = NUMBER;
      } else if (Rate.hit() || Rate.btnhit()) {
        Focus = RATE;
        dropdown = Rate.btnhit();
      } else if (Term.hit() || Term.btnhit()) {
        Focus = TERM;
        dropdown = Term.btnhit();
      } else if (Parms.hit() || Parms.btnhit()) {
        Focus = PARMS;
        dropdown = Parms.btnhit();
      } else if (Full.hit()) {
        Focus = FULL;
        choose_duplex(0);
      } else if (Half.hit()) {
        Focus = HALF;
        choose_duplex(1);
      } else if (In.hit()) {
        Focus = LFIN;
        toggle(LFIN);
      } else if (Out.hit()) {
        Focus = LFOUT;
        toggle(LFOUT);
      } else if (Done.hit()) {
        Focus = DONE;
        Done.select();
      } else if (Quit.hit()) {
        Focus = QUIT;
        Quit.select();
      }
      mouse.show();
      // Waiting for the release makes one click toggle an option once, not on each pass. A click
      // on a bar's drop-down button skips the wait and goes on to edit_field().
      if (!dropdown) {
        while (mouse.btnpressed()) {
          uint64_t s = host::activity();
          if (mouse.btnpressed()) host::wait_activity(s, 100);
        }
      }
    }

    if (keyhit()) {
      int k = getkey();
      if (k == kUp || k == kDown || k == kTab || k == kEnter || k == kEsc) {
        busy = true;
        mouse.hide();
        look(Focus, false);
        if (k == kDown || k == kTab) {
          // Tab wraps from Quit to the name, while the down arrow stops at Quit.
          if (Focus < QUIT) ++Focus;
          else if (k == kTab) Focus = NAME;
        } else if (k == kUp) {
          if (Focus > NAME) --Focus;
        }
        look(Focus, true);
        if (k == kEnter) {
          if (Focus == FULL || Focus == HALF) {
            choose_duplex(Focus == HALF ? 1 : 0);
            // Enter on an option sets it, then moves on through a pushed-back down key.
            putbk(kDown);
          } else if (Focus == LFIN || Focus == LFOUT) {
            toggle(Focus);
            putbk(kDown);
          } else if (Focus == DONE) {
            Done.select();
          } else if (Focus == QUIT) {
            Quit.select();
          }
        } else if (k == kEsc) {
          // Escape presses Quit, so the code after the loop takes the path that leaves the record
          // unchanged.
          Quit.setextclr(8);
          Quit.select();
        }
        mouse.show();
        if (k == kEsc) break;
      } else if (Focus <= PARMS) {
        putbk(k);  // typing, for the field's editing below
      }
    }

    // A focused text field takes control here on each pass, until one of its leaving keys or a
    // click moves Focus.
    if (Focus <= PARMS && !Quit.is_selected()) {
      busy = true;
      edit_field();
    }
    if (!busy) host::wait_activity(seen, 1000);
  }

  mouse.hide();
  int result = 0;
  if (Quit.is_selected()) {
    Quit.show();
  } else {
    Done.show();
    copy_text(Entry.Name, name, 29);
    copy_text(Entry.Number, number, 19);
    // The copies hold at most 5, 5 and 3 characters, so the wider counts here also store
    // terminating zeros: "57600" is followed by two.
    copy_text(Entry.Baud, rate, 7);
    copy_text(Entry.Term, terminal, 7);
    copy_text(Entry.Parms, settings, 4);
    Entry.Duplex = static_cast<int16_t>(Duplex);
    Entry.ALFin = static_cast<int16_t>(AlfIn);
    Entry.ALFot = static_cast<int16_t>(AlfOut);
    result = 1;
  }
  Window.hide();
  mouse.show();
  return result;
}

}  // namespace

int PLedit(List_Entry& Entry) {
  editor e(Entry);
  return e.run();
}

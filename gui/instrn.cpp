/*
 * Shows and edits one line of text in a panel. getinput runs the edit: it draws the cursor, waits
 * for a key or the left button, changes the text, the cursor or the highlight, and repaints, until
 * a closing key or a press outside the field ends it. Buffer is made by preset or, failing that,
 * by getinput, and holds up to MaxLen bytes and a terminator. Pointer is the cursor's index in the
 * text, View the first column shown, and the two highlight ends may stand in either order.
 */
#include "gui/instrn.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "gui/modal.h"
#include "host/clock.h"
#include "host/events.h"
#include "host/graphics.h"

namespace {

// Ties hide and show to a scope, so that the show level stays balanced on every way out of it.
struct pointerhidden {
  pointerhidden() { mouse.hide(); }
  ~pointerhidden() { mouse.show(); }
};

// Key codes, as scan codes of extended keys and as characters.
enum { kHome = 71, kUp = 72, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kIns = 82, kDel = 83 };
enum { kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27 };

}  // namespace

instrn::instrn(int x, int y, int w, int h, int d, int c, int k) : panel(x, y, w, h, d, 0, c, k) {}

instrn::~instrn() { delete[] Buffer; }

void instrn::makebuffer(const char* fatalmsg) {
  delete[] Buffer;
  Buffer = nullptr;
  // Without a set capacity the text is limited to the columns that fit in the box.
  MaxLen = Capacity > 0 ? Capacity : visible();
  if (MaxLen < 0) MaxLen = 0;
  View = 0;
  // The extra byte is for the terminator, and the zero fill makes the new buffer an empty string.
  Buffer = new (std::nothrow) char[size_t(MaxLen) + 1]();
  if (!Buffer) {
    closegraph();
    std::cerr << fatalmsg << std::endl;
    std::exit(1);
  }
}

int instrn::textlen() const { return Buffer ? int(std::strlen(Buffer)) : 0; }

void instrn::show() {
  if (Height < 10) Height = 10;
  panel::show();
  if (!Buffer) return;
  pointerhidden ph;
  gsettings gs(true);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  drawtext();
}

void instrn::settxtclr(int clr) {
  TxtColor = clr;
  if (isShown) {
    hide();
    show();
  }
}

void instrn::setcsrclr(int clr) {
  CsrColor = clr;
  if (isShown) {
    hide();
    show();
  }
}

void instrn::preset(const char* B) {
  makebuffer("Memory allocation error in instrn::preset");
  if (B) std::strncpy(Buffer, B, size_t(MaxLen));
  View = 0;
  // strncpy writes no terminator when B has MaxLen bytes or more.
  Buffer[MaxLen] = '\0';
}

void instrn::gettext(char* text) {
  if (!text) return;
  // text needs room for the whole string and its terminator, at most MaxLen + 1 bytes.
  std::strcpy(text, Buffer ? Buffer : "");
}

void instrn::clear() {
  delete[] Buffer;
  Buffer = nullptr;
  inkey = 0;
}

// ---- drawing (the caller hides the pointer and keeps the settings) ----------

void instrn::erasetext() {
  setfillstyle(SOLID_FILL, Color);
  bar(X + Depth, Y + Depth, X + Width - Depth - 1, Y + Height - Depth - 1);
}

// Characters are 8 pixels wide and 4 pixels stay free inside the frame: width 100 and depth 1 give
// 94 / 8 = 11 columns. A very narrow box can give a negative number, which the callers turn into
// 0.
int instrn::visible() const { return (Width - 2 * Depth - 4) / 8; }

// k counts from the start of the text: with X 110, Depth 1 and View 5, column 7 lies at 113 + 16 =
// 129.
int instrn::colx(int k) const { return X + Depth + 2 + 8 * (k - View); }

bool instrn::scrollview() {
  // Moves the view no further than the cursor requires. With 11 columns, View 0 and the cursor at
  // 15, View becomes 4; the result tells the caller whether a repaint is needed.
  const int was = View, vis = visible() > 0 ? visible() : 0;
  if (Pointer < View) View = Pointer;
  if (Pointer > View + vis) View = Pointer - vis;
  if (View > textlen()) View = textlen();
  if (View < 0) View = 0;
  return View != was;
}

void instrn::showend() {
  const int len = textlen(), vis = visible() > 0 ? visible() : 0;
  // A text of 40 bytes in 11 columns is shown from byte 29.
  View = len > vis ? len - vis : 0;
}

void instrn::drawtext() {
  setcolor(TxtColor);
  settextjustify(LEFT_TEXT, CENTER_TEXT);
  const int len = textlen();
  // Keeps the copy below inside the text should View lie beyond its end.
  const int from = View < len ? View : len;
  int n = len - from;
  if (n > visible()) n = visible() > 0 ? visible() : 0;
  std::string shown(Buffer + from, size_t(n));
  outtextxy(X + Depth + 3, Y + Height / 2 + 1, shown.c_str());
}

void instrn::drawhilight(int left, int hi) {
  setfillstyle(SOLID_FILL, HiClr);
  const int vis = visible() > 0 ? visible() : 0;
  // Limits the bar to the shown columns when the highlight runs on past the right edge.
  if (hi > View + vis) hi = View + vis;
  if (hi < View) hi = View;
  bar(left, Y + Depth, colx(hi), Y + Height - Depth - 1);
}

void instrn::hilight(int start, int end) {
  if (!Buffer) return;
  const int len = textlen();
  if (start < 0) start = 0;
  if (start > len) start = len;
  if (end > len) end = len;
  if (end < 0) end = 0;
  // Stored even while the field is hidden; getinput paints the range when it starts.
  Hilight_Begin = start;
  Hilight_End = end;
  if (start == end || !isShown) return;
  pointerhidden ph;
  gsettings gs(true);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  const int lo = start < end ? start : end, hi = start < end ? end : start;
  // A highlight from the first column starts at the frame; one further in
  // starts at its own column, so that the bar shows what is selected.
  drawhilight(lo <= View ? X + Depth + 1 : colx(lo), hi);
  drawtext();
}

// ---- editing -------------------------------------------------------------------

void instrn::deletehilight() {
  const int len = textlen();
  // A selection made leftwards has its end before its beginning, so the two are sorted first.
  int lo = Hilight_Begin < Hilight_End ? Hilight_Begin : Hilight_End;
  int hi = Hilight_Begin < Hilight_End ? Hilight_End : Hilight_Begin;
  // A mouse highlight may reach past the text; only the text is deleted.
  if (lo > len) lo = len;
  if (hi > len) hi = len;
  if (lo < 0) lo = 0;
  Pointer = lo;
  // With "abcdef", lo 1 and hi 3, "def" moves to index 1 and the bytes after it are zeroed, which
  // leaves "adef".
  std::memmove(Buffer + lo, Buffer + hi, size_t(len - hi));
  std::memset(Buffer + lo + (len - hi), 0, size_t(MaxLen - (lo + len - hi)));
  // Equal ends mean no highlight, whatever their value.
  Hilight_Begin = Hilight_End;
}

void instrn::typechar(char ch) {
  if (MaxLen < 1) return;  // no room at all
  auto shiftright = [this] {
    // Runs from the end backwards so that each byte is copied before it is overwritten. In a full
    // buffer the last character drops out: "abcde" with Pointer 1 becomes "abbcd" before the new
    // character is stored.
    for (int i = MaxLen - 1; i > Pointer; i--) Buffer[i] = Buffer[i - 1];
  };
  if (Hilight_Begin != Hilight_End) {
    // Replacing a highlight inserts the character even in overwrite mode, so the text behind the
    // highlight is not typed over.
    deletehilight();
    if (Pointer > MaxLen - 1) Pointer = MaxLen - 1;
    shiftright();
    Hilight_Begin = Hilight_End = Pointer + 1;
  } else {
    // In a full field the cursor steps back to the last place, so typing at the end replaces the
    // last character.
    if (Pointer > MaxLen - 1) Pointer = MaxLen - 1;
    if (instmode) shiftright();
  }
  Buffer[Pointer] = ch;
  Pointer++;
}

// Waits up to ms, returning early when a key is waiting or the left button
// is down outside the field.
void instrn::blinkpause(int ms) {
  const uint32_t deadline = millis() + uint32_t(ms);
  for (;;) {
    const uint64_t seen = host::activity();
    if (keyhit() || (mouse.getbutton(1) && !hit()) || quitting()) return;
    // The signed difference stays right when the millisecond count wraps: a deadline of 50 at time
    // 4294967286 leaves 60.
    const int32_t left = int32_t(deadline - millis());
    if (left <= 0) return;
    host::wait_activity(seen, left);
  }
}

char* instrn::getinput(int hi_init) {
  if (!isShown) {
    // A hidden field returns an empty string at once and leaves inkey as it was.
    Empty[0] = '\0';
    return Empty;
  }
  gsettings gs(true);
  setlinestyle(SOLID_LINE, 1, NORM_WIDTH);
  if (!Buffer) {
    makebuffer("Memory allocation error in instrn::getinput");
    Pointer = 0;
    hide();
    show();
  }
  // preset does not touch Pointer, so a shorter new text can leave it past the end.
  if (Pointer > textlen()) Pointer = textlen();
  if (scrollview()) {
    pointerhidden ph;
    erasetext();
    drawtext();
  }
  // Selects the whole text, so that the first character typed replaces it.
  if (hi_init == 1) {
    Hilight_Begin = 0;
    Hilight_End = textlen();
  }
  if (Hilight_Begin != Hilight_End) {
    // As hilight() draws it: from the frame when it starts at column 0.
    pointerhidden ph;
    const int lo = Hilight_Begin < Hilight_End ? Hilight_Begin : Hilight_End;
    const int hi = Hilight_Begin < Hilight_End ? Hilight_End : Hilight_Begin;
    drawhilight(lo <= View ? X + Depth + 1 : colx(lo), hi);
    drawtext();
  }
  for (;;) {  // wait until the buttons are up
    const uint64_t seen = host::activity();
    // A button still held from the click that chose the field would otherwise start a highlight.
    if (!mouse.btnpressed() || quitting()) break;
    host::wait_activity(seen, 100);
  }

  const int top = Y + Depth, bottom = Y + Height - Depth - 1;
  for (;;) {
    const uint64_t seen = host::activity();
    const int cx = colx(Pointer);
    {
      pointerhidden ph;
      setcolor(CsrColor);
      line(cx, top + 2, cx, bottom - 2);
    }
    if (CsrBlink) {
      blinkpause(100);
      {
        pointerhidden ph;
        setcolor(Color);
        line(cx, top + 1, cx, bottom);
      }
      blinkpause(100);
    }
    if (quitting()) {
      // Quitting looks like Esc to the caller.
      inkey = kEsc;
      break;
    }
    const bool key = keyhit();
    const bool button = mouse.getbutton(1);
    if (!key && !button) {
      // With blinking on, the two pauses have already done the waiting.
      if (!CsrBlink) host::wait_activity(seen, 500);
      continue;
    }

    if (button && hit()) {
      show();
      auto column = [this] {
        int c = View + (mouse.getmX() - X) / 8;
        // Limited by MaxLen and not by the text, so a drag may reach beyond the last character;
        // deletehilight cuts it back.
        if (c > MaxLen) c = MaxLen;
        return c < 0 ? 0 : c;
      };
      // The drag sets only the highlight. The cursor moves to its lower end once typing or
      // deleting removes the highlighted text.
      Hilight_Begin = Hilight_End = column();
      for (;;) {
        const uint64_t seen2 = host::activity();
        if (!mouse.getbutton(1) || !hit() || quitting()) break;
        const int c = column();
        if (c != Hilight_End) {
          Hilight_End = c;
          pointerhidden ph;
          erasetext();
          const int lo = Hilight_Begin < c ? Hilight_Begin : c;
          const int hi = Hilight_Begin < c ? c : Hilight_Begin;
          // A start scrolled off to the left is drawn from View, or the bar would begin outside
          // the box.
          drawhilight(colx(lo > View ? lo : View), hi);
          drawtext();
        }
        host::wait_activity(seen2, 100);
      }
      continue;
    }
    if (button) {
      // Zero tells the caller that a press outside ended the input; the press itself is left for
      // the caller to poll.
      inkey = 0;
      break;
    }

    const int k = getkey();
    bool leave = false;
    if (k < 256) {
      inkey = k;
      switch (k) {
        case kBackspace:
          if (Hilight_Begin != Hilight_End) {
            deletehilight();
          } else if (Pointer > 0) {
            const int len = textlen();
            // The count includes the terminator: "abcd" with Pointer 2 becomes "acd", and the
            // cursor moves to 1.
            std::memmove(Buffer + Pointer - 1, Buffer + Pointer, size_t(len - Pointer + 1));
            Pointer--;
          }
          break;
        case kTab:
        case kEnter:
        case kEsc:
          leave = true;
          break;
        default:
          typechar(char(k));
          break;
      }
    } else {
      inkey = k - 256;
      const int before = Pointer;
      bool moved = true;
      switch (inkey) {
        case kHome: Pointer = 0; break;
        case kEnd: Pointer = textlen(); break;
        case kLeft: if (Pointer > 0) Pointer--; break;
        // The terminator stops the cursor at the end of the text.
        case kRight: if (Buffer[Pointer]) Pointer++; break;
        default: moved = false; break;
      }
      if (moved) {
        if (getkbflags() & 3) {
          // Shift grows the highlight from its anchor; a selection that
          // starts here is anchored where the cursor stood.
          if (Hilight_Begin == Hilight_End) Hilight_Begin = before;
          // From cursor 4, Shift with Left pressed twice gives 4 and 2, so the end can lie before
          // the beginning.
          Hilight_End = Pointer;
        } else {
          Hilight_Begin = Hilight_End = Pointer;
        }
      } else {
        switch (inkey) {
          case kIns: instmode = !instmode; break;
          case kDel:
            if (Hilight_Begin != Hilight_End) {
              deletehilight();
            } else {
              // Here too the terminator moves along: "abcd" with Pointer 1 becomes "acd", and the
              // cursor stays.
              const int len = textlen();
              if (Pointer < len)
                std::memmove(Buffer + Pointer, Buffer + Pointer + 1, size_t(len - Pointer));
            }
            break;
          case kUp:
          case kDown: leave = true; break;
          default: break;  // other extended keys are ignored
        }
      }
    }
    if (leave) {
      // Dropped so that the next call does not start with an old selection.
      Hilight_Begin = Hilight_End;
      break;
    }
    // The view must be settled before painting, as the column positions depend on it. The
    // background comes first, then the bar, and the text on top.
    scrollview();
    pointerhidden ph;
    erasetext();
    if (Hilight_Begin != Hilight_End) {
      const int lo = Hilight_Begin < Hilight_End ? Hilight_Begin : Hilight_End;
      const int hi = Hilight_Begin < Hilight_End ? Hilight_End : Hilight_Begin;
      drawhilight(colx(lo > View ? lo : View), hi);
    }
    drawtext();
  }

  show();
  {
    pointerhidden ph;
    // Leaves the bare text, without cursor or highlight.
    erasetext();
    drawtext();
  }
  // This is the field's own buffer, which preset, clear and the destructor free, so a caller that
  // keeps the text must copy it.
  return Buffer;
}

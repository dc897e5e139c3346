/*
 * Asks whether to leave the program and blocks in its own event loop until a mouse click or a key
 * gives an answer. Clicks on the two buttons, the arrows and Tab go through the focus lambda,
 * which keeps onyes and the button colours in step; setting pressed ends the loop. The result is 1
 * only for Yes; Quit, Esc and the close button give 0.
 */
#include "app/confexit.h"

#include "gui/button.h"
#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "gui/panel.h"
#include "gui/wndow.h"
#include "host/events.h"
#include "host/graphics.h"

namespace {
enum { kTab = 9, kEnter = 13, kEsc = 27, kLeft = 256 + 75, kRight = 256 + 77 };
}  // namespace

int ConfExit() {
  const int midx = getmaxx() / 2, midy = getmaxy() / 2;
  wndow win(midx - 80, midy - 44, 160, 76, 1, 2, "Quit VyxTerm", 1);
  button yes(midx - 58, midy + 9, 48, 12, 2, LIGHTGRAY, 1, 0, "Yes", 0);
  button quit(midx + 10, midy + 9, 48, 12, 2, LIGHTGRAY, 1, 0, "Quit", 0);

  win.show();
  yes.setextclr(DARKGRAY);
  yes.show();
  quit.setextclr(WHITE);
  quit.show();
  mouse.hide();
  {
    gsettings keep(true);
    setcolor(WHITE);
    settextjustify(CENTER_TEXT, CENTER_TEXT);
    outtextxy(midx, midy - 10, "Really want to go?");
  }
  mouse.show();

  bool onyes = true;  // the focus
  int pressed = 0;    // 1 Yes, 2 Quit
  auto focus = [&](bool y) {
    onyes = y;
    (onyes ? quit : yes).setextclr(WHITE);
    (onyes ? yes : quit).setextclr(DARKGRAY);
    yes.show();
    quit.show();
  };
  while (!pressed) {
    const uint64_t seen = host::activity();
    int status = 0;
    // pressed is still 0 here, so the caller gets 0 and mainloop::run finds the exit request on
    // its next turn.
    if (host::exit_requested(&status)) break;  // a script's exit: no question
    if (mouse.getbutton(1)) {
      if (win.clbtnhit()) {  // the window's own close button: stay
        win.clbtnprs();
        pressed = 2;
      } else if (yes.hit() || quit.hit()) {
        focus(yes.hit() != 0);
        (onyes ? yes : quit).select();
        pressed = onyes ? 1 : 2;
      }
      // Waits for the release, so that one click is not handled twice.
      while (mouse.btnpressed()) {
        const uint64_t s2 = host::activity();
        if (!mouse.btnpressed()) break;
        host::wait_activity(s2, 1000);
      }
      continue;
    }
    if (keyhit()) {
      const int k = getkey();
      bool y = onyes;
      if (k == kTab) y = !onyes;
      if (k == kRight) y = false;
      if (k == kLeft) y = true;
      // Both buttons are redrawn before select() below; the other order would draw over the
      // pressed look.
      focus(y);
      if (k == kEsc) {
        quit.select();
        pressed = 2;
      } else if (k == kEnter) {
        (onyes ? yes : quit).select();
        pressed = onyes ? 1 : 2;
      }
      continue;
    }
    // seen was read before the input checks, so an event that came since then ends the wait at
    // once.
    host::wait_activity(seen, 1000);
  }
  win.hide();
  return pressed == 1;
}

// The graphics screen: opens the 640 by 480, 16-colour mode of the graphics
// library and closes it again, resetting the mouse each time.
#include "gui/screen.h"

#include <cstdlib>
#include <iostream>

#include "gui/gmouse.h"
#include "gui/keyboard.h"
#include "host/display.h"
#include "host/graphics.h"
#include "host/input.h"

namespace {

[[noreturn]] void graphics_fatal(const char* what, int code) {
  std::cerr << what << grapherrormsg(code) << std::endl;
  std::cerr << "Press any key to halt:" << std::flush;
  // Keys only arrive through a window; without one nobody could answer.
  if (!host::display_is_headless()) getkey();
  std::cerr << std::endl;
  std::exit(1);
}

}  // namespace

// The global SCREEN and the global mouse live in different translation units,
// so the order in which the two are built and destroyed is the linker's.  The
// constructor and destructor therefore reset the mouse driver directly, as
// gmouse::init does, without touching the `mouse` object: the effect on the
// pointer is the same, and it holds in either order.
screen::screen(int mode) {
  open(mode);
  host::reset_mouse();
  host::set_pointer_visible(false);
}

screen::~screen() {
  host::set_pointer_visible(false);
  closegraph();
  host::reset_mouse();
}

void screen::init(int mode) {
  open(mode);
  mouse.init();
}

void screen::open(int mode) {
  int drv = registerfarbgidriver(nullptr);
  int err = graphresult();
  if (drv < 0 || err != grOk) graphics_fatal("Graphics load error: ", drv < 0 ? drv : err);
  gdriver = VGA;
  gmode = mode;
  initgraph(&gdriver, &gmode, "");
  err = graphresult();
  if (err != grOk) graphics_fatal("Graphics init error: ", err);
}

void screen::close() {
  mouse.hide();
  closegraph();
  mouse.init();
}

// The one screen of the program, opened before main and closed after it.
screen SCREEN(2);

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

// The global `mouse` is built before SCREEN and destroyed after it: both
// carry an initialisation priority (gui/gmouse.cpp has the lower one), so the
// order holds whatever the link order of the libraries.
screen::screen(int mode) { init(mode); }

screen::~screen() { close(); }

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
screen SCREEN __attribute__((init_priority(1002)))(2);

/*
 * Asks the host about a requested exit and sleeps between looks at the mouse buttons.
 */
#include "gui/modal.h"

#include "gui/gmouse.h"
#include "host/events.h"

bool quitting() {
  int status = 0;
  return host::exit_requested(&status);
}

void waitrelease() {
  for (;;) {
    const uint64_t seen = host::activity();
    if (!mouse.btnpressed() || quitting()) return;
    host::wait_activity(seen, 100);
  }
}

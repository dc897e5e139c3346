// Ctrl-Break: the handler runs on the foreground thread when Ctrl+Break is
// pressed in the window or SIGINT arrives (checked in keyhit/getkey and waits).
#pragma once

void ctrlbrk(int (*handler)());
int setcbrk(int cbrkvalue);

namespace host {
// Runs the registered handler if Ctrl+Break or SIGINT came since the last
// call; true when it ran.  Called on the foreground thread only: keyhit()
// and getkey() call it, and so may any other foreground wait.
bool run_pending_break();
}  // namespace host

// Ctrl-Break: the handler runs on the foreground thread when Ctrl+Break is
// pressed in the window or SIGINT arrives (checked in keyhit/getkey and waits).
#pragma once

void ctrlbrk(int (*handler)());
int setcbrk(int cbrkvalue);

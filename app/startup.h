// The program from its command line to its exit status: the checks, start-up
// in order, the main loop, and shutdown.
#pragma once

int vyxterm_main(int argc, char** argv);

// The Ctrl-Break handler: hands the main loop a Ctrl-C (key code 3).
int hndlbrk();

// Main, Shell: the user's shell in the terminal the program was started from,
// or in a terminal emulator of the desktop when there is no such terminal.
#pragma once

#include <string>

// Runs the shell and waits until it ends.  False, with the reason in
// `message`, when there is nowhere to run it.
bool run_dos_shell(std::string& message);
// True when a shell can run in the terminal the program was started from.
bool shell_has_terminal();

// Running another program: is a file executable, does this program have a
// terminal, and run a program in the foreground until it ends.
#pragma once

#include <string>
#include <vector>

namespace host {

// True when `path` names a file this user may execute.
bool is_executable(const std::string& path);

// True when standard input and output are both a terminal.
bool have_terminal();

// Runs argv[0] (a path, not searched for) with the arguments and waits,
// sleeping, until it ends.  While the child runs, this program ignores
// SIGINT and SIGQUIT so that Ctrl-C reaches the child only; the child gets
// the default handling.  False when the program could not be started.
bool run_and_wait(const std::vector<std::string>& argv);

}  // namespace host
